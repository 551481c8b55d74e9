// Directions and angles: the component table, bearings, the direction sectors, corners,
// turns and truncation.
#include "data/UnitUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(Directions, ComponentsAreTheConstantsAsWritten) {
    struct TCase {
        int32_t Direction;
        float X, Y;
    };
    const TCase cases[] = {
        {1, 0.44f, -0.89f}, {2, 1.0f, 0.0f},  {3, 0.44f, 0.89f}, {4, -0.44f, 0.89f},
        {5, -1.0f, 0.0f},   {6, -0.44f, -0.89f}, {0, 0, 0},         {7, 0, 0},
        {-1, 0, 0},         {INT32_MIN, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Direction);
        EXPECT_EQ(DirectionX(c.Direction), c.X); // exactly the single constants, not normalised
        EXPECT_EQ(DirectionY(c.Direction), c.Y);
    }
}

TEST(Directions, ArcSinDegrees) {
    struct TCase {
        float X, Degrees;
    };
    const TCase cases[] = {
        {1.0f, 90.0f}, {1.5f, 90.0f}, {-1.0f, -90.0f}, {-7.0f, -90.0f}, {0.0f, 0.0f},
        {0.5f, 30.0f}, {-0.5f, -30.0f}, {0.70710678f, 45.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.X);
        EXPECT_NEAR(ArcSinDegrees(c.X), c.Degrees, 1e-4);
    }
}

TEST(Directions, DirectionAngleIsClockwiseFromStraightUp) {
    struct TCase {
        float DY, DX, Angle;
    };
    const TCase cases[] = {
        {0, 0, 0},    {-1, 0, 0},   {0, 1, 90},   {1, 0, 180},  {0, -1, 270},
        {-1, 1, 45},  {1, 1, 135},  {1, -1, 225}, {-1, -1, 315}, {-20, 10, 26.565f},
        {-3e30f, 0, 0}, // squares beyond the range of a single
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "DY " << c.DY << " DX " << c.DX);
        float a = DirectionAngle(c.DY, c.DX);
        EXPECT_NEAR(a, c.Angle, 1e-3);
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 360.0f);
    }
    // Components without a bearing give 0 rather than a value no table can place.
    EXPECT_EQ(DirectionAngle(std::numeric_limits<float>::quiet_NaN(), 1), 0.0f);
    EXPECT_EQ(DirectionAngle(1, std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(Directions, DirectionToFollowsTheSectors) {
    struct TCase {
        int32_t X1, Y1, X2, Y2, Direction;
    };
    const TCase cases[] = {
        {0, 0, 0, 0, 1},      // same point
        {0, 0, 10, -20, 1},   // 26.57 rounds to 27
        {0, 0, 0, -5, 6},     // straight up: the tie of 6 and 1 is 6
        {0, 0, 0, 5, 3},      // straight down
        {0, 0, -5, 0, 5},     // left
        {0, 0, 5, 0, 2},      // right
        {0, 0, 20, -10, 2},   // 63.4
        {0, 0, 20, 10, 2},    // 116.6
        {0, 0, 10, 20, 3},    // 153.4
        {0, 0, -10, 20, 4},   // 206.6
        {0, 0, -20, 10, 5},   // 243.4
        {0, 0, -20, -10, 5},  // 296.6
        {0, 0, -10, -20, 6},  // 333.4
        {0, 0, -1, -1000, 1}, // 359.94 rounds to 360, which is 1
        {0, 0, 1000, -1732, 1},   // 30.0: the middle of sector 1
        {0, 0, 866, -500, 1},     // 60.0: the last degree of sector 1
        {0, 0, 875, -485, 2},     // 61.0: the first of sector 2
        {0, 0, 1000, 1732, 3},    // 150
        {0, 0, 866, 500, 2},      // 120.0: the last degree of sector 2
        {0, 0, 857, 515, 3},      // 121.0: the first of sector 3
        {100, 100, 110, 80, 1},   // relative to the first point
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.X1 << "," << c.Y1 << ") to (" << c.X2 << "," << c.Y2 << ")");
        EXPECT_EQ(DirectionTo(c.X1, c.Y1, c.X2, c.Y2), c.Direction);
    }
}

TEST(Directions, DirectionToOfFarApartPointsDoesNotOverflow) {
    // The differences are taken in 64 bits; UBSan would stop an overflow here.
    EXPECT_EQ(DirectionTo(INT32_MIN, 0, INT32_MAX, 1), 2);
    EXPECT_EQ(DirectionTo(0, INT32_MAX, 1, INT32_MIN), 1);
    EXPECT_EQ(DirectionTo(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), 6);
    EXPECT_TRUE(NearCorner(INT32_MIN, 0, INT32_MAX, 1)); // 90: a corner
}

TEST(Directions, NearCornerWithinTenDegreesOfEveryCorner) {
    struct TCase {
        int32_t DX, DY;
        bool Near;
        const char* What;
    };
    const TCase cases[] = {
        {0, 0, false, "same point"},
        {10, 0, true, "90"},
        {10, -10, false, "45"},
        {643, -766, true, "40.0"},
        {656, -755, false, "41.0"},
        {342, -940, true, "20.0"},
        {326, -946, false, "19.0"},
        {0, -10, false, "0"},
        {0, 10, false, "180"},
        {-10, 0, true, "270"},
        {-500, -866, true, "330"},
        {500, 866, true, "150"},
        {-866, 500, false, "240"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(NearCorner(5, 5, 5 + c.DX, 5 + c.DY), c.Near);
    }
}

TEST(Directions, TurnStepsCountsTheShorterWayRound) {
    // Row From, column To.
    const int32_t expected[6][6] = {
        {0, 1, 2, 3, 2, 1}, {1, 0, 1, 2, 3, 2}, {2, 1, 0, 1, 2, 3},
        {3, 2, 1, 0, 1, 2}, {2, 3, 2, 1, 0, 1}, {1, 2, 3, 2, 1, 0},
    };
    for (int32_t from = 1; from <= 6; ++from)
        for (int32_t to = 1; to <= 6; ++to) {
            SCOPED_TRACE(testing::Message() << from << " to " << to);
            EXPECT_EQ(TurnSteps(from, to), expected[from - 1][to - 1]);
        }
    // Outside 1..6 the directions are taken modulo 6: always 0..3, never undefined.
    EXPECT_EQ(TurnSteps(0, 6), 0);
    EXPECT_EQ(TurnSteps(7, 1), 0);
    for (int32_t v : {INT32_MIN, -13, -1, 0, 99, INT32_MAX}) {
        EXPECT_GE(TurnSteps(v, 3), 0);
        EXPECT_LE(TurnSteps(v, 3), 3);
    }
}

TEST(Directions, TruncToIntTowardZeroOrZeroWhenTooLarge) {
    struct TCase {
        float X;
        int32_t Result;
    };
    const TCase cases[] = {
        {-2.7f, -2},
        {2.7f, 2},
        {3e10f, 0},
        {-3e10f, 0},
        {0.0f, 0},
        {2147483520.0f, 2147483520}, // the largest single below 2^31
        {2147483648.0f, 0},          // 2^31 does not fit
        {-2147483648.0f, INT32_MIN}, // -2^31 does
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.X);
        EXPECT_EQ(TruncToInt(c.X), c.Result);
    }
}

} // namespace
