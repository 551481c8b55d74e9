// The grid's geometry: neighbours on even and odd rows with clamping at every border,
// hex centres, directions and distances between hexes, and queries off the grid.
#include "MapFixture.h"

#include <cstdlib>

namespace {

struct THex {
    int32_t Column, Row;
    bool operator==(const THex&) const = default;
};

std::ostream& operator<<(std::ostream& os, const THex& h) { return os << "(" << h.Column << "," << h.Row << ")"; }

THex Neighbour(const TMap& map, THex h, int32_t direction) {
    THex n{};
    map.GetNeighbour(h.Column, h.Row, direction, n.Column, n.Row);
    return n;
}

TEST(MapGeometry, NeighboursOfEvenAndOddRows) {
    TMap map;
    MakeGrid(map, 8, 8);
    struct TCase {
        THex From;
        THex To[6]; // directions 1..6
    };
    const TCase cases[] = {
        // Even row: the rows above and below lean left.
        {{2, 2}, {{2, 1}, {3, 2}, {2, 3}, {1, 3}, {1, 2}, {1, 1}}},
        // Odd row: shifted right by half a hex, so the rows above and below lean right.
        {{2, 3}, {{3, 2}, {3, 3}, {3, 4}, {2, 4}, {1, 3}, {2, 2}}},
    };
    for (const TCase& c : cases)
        for (int32_t d = 1; d <= 6; ++d) {
            SCOPED_TRACE(testing::Message() << c.From << " direction " << d);
            EXPECT_EQ(Neighbour(map, c.From, d), c.To[d - 1]);
            EXPECT_FALSE(map.IsNeighbourOutside(c.From.Column, c.From.Row, d));
        }
}

TEST(MapGeometry, NeighboursOffTheGridClampToTheBorder) {
    TMap map;
    MakeGrid(map, 5, 4); // columns 0..4, rows 0..3; row 3 is odd
    struct TCase {
        THex From;
        int32_t Direction;
        THex To;
        bool Outside;
    };
    const TCase cases[] = {
        // Top-left corner (even row).
        {{0, 0}, 5, {0, 0}, true}, // the hex itself
        {{0, 0}, 6, {0, 0}, true},
        {{0, 0}, 1, {0, 0}, true},
        {{0, 0}, 4, {0, 1}, true},
        {{0, 0}, 3, {0, 1}, false},
        {{0, 0}, 2, {1, 0}, false},
        // Left border, odd row: the rows above and below lean right, so they stay inside.
        {{0, 1}, 6, {0, 0}, false},
        {{0, 1}, 4, {0, 2}, false},
        {{0, 1}, 5, {0, 1}, true},
        // Top border.
        {{2, 0}, 1, {2, 0}, true},
        {{2, 0}, 6, {1, 0}, true},
        // Right border, odd row.
        {{4, 1}, 1, {4, 0}, true},
        {{4, 1}, 2, {4, 1}, true},
        {{4, 1}, 3, {4, 2}, true},
        {{4, 1}, 4, {4, 2}, false},
        // Right border, even row: above and below stay inside.
        {{4, 2}, 1, {4, 1}, false},
        {{4, 2}, 2, {4, 2}, true},
        // Bottom-right corner (odd row).
        {{4, 3}, 3, {4, 3}, true},
        {{4, 3}, 4, {4, 3}, true},
        {{4, 3}, 2, {4, 3}, true},
        {{4, 3}, 6, {4, 2}, false},
        // Bottom border.
        {{2, 3}, 3, {3, 3}, true},
        {{2, 3}, 4, {2, 3}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " direction " << c.Direction);
        EXPECT_EQ(Neighbour(map, c.From, c.Direction), c.To);
        EXPECT_EQ(map.IsNeighbourOutside(c.From.Column, c.From.Row, c.Direction), c.Outside);
    }
}

TEST(MapGeometry, EveryNeighbourLeadsBackInTheOppositeDirection) {
    for (auto [columns, rows] : {std::pair{1, 1}, {1, 6}, {6, 1}, {7, 5}}) {
        TMap map;
        MakeGrid(map, columns, rows);
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c)
                for (int32_t d = 1; d <= 6; ++d) {
                    SCOPED_TRACE(testing::Message() << columns << "x" << rows << " (" << c << "," << r << ") " << d);
                    THex n = Neighbour(map, {c, r}, d);
                    EXPECT_TRUE(map.IsInside(n.Column, n.Row));
                    if (!map.IsNeighbourOutside(c, r, d)) {
                        EXPECT_EQ(Neighbour(map, n, (d + 2) % 6 + 1), (THex{c, r}));
                        EXPECT_EQ(map.HexDirection(c, r, n.Column, n.Row), d);
                    }
                }
    }
}

TEST(MapGeometry, OtherDirectionsAndEmptyMapsGiveTheHexItself) {
    TMap map;
    MakeGrid(map, 3, 3);
    EXPECT_EQ(Neighbour(map, {1, 1}, 0), (THex{1, 1}));
    EXPECT_EQ(Neighbour(map, {1, 1}, 7), (THex{1, 1}));
    EXPECT_EQ(Neighbour(map, {9, -4}, 0), (THex{2, 0})); // clamped
    EXPECT_FALSE(map.IsNeighbourOutside(1, 1, 0));
    EXPECT_TRUE(map.IsNeighbourOutside(5, 1, 0));
    // Coordinates at the ends of 32 bits are neither overflowed nor lost.
    EXPECT_EQ(Neighbour(map, {INT32_MAX, INT32_MAX}, 2), (THex{2, 2}));
    EXPECT_EQ(Neighbour(map, {INT32_MIN, INT32_MIN}, 6), (THex{0, 0}));
    EXPECT_TRUE(map.IsNeighbourOutside(INT32_MAX, 1, 2));

    TMap empty; // no map loaded yet
    EXPECT_EQ(Neighbour(empty, {3, 4}, 2), (THex{3, 4}));
    EXPECT_TRUE(empty.IsNeighbourOutside(0, 0, 2));
    EXPECT_EQ(empty.HexDistance(0, 0, 5, 5), 0);
}

TEST(MapGeometry, HexCentres) {
    TMap map;
    MakeGrid(map, 10, 10);
    struct TCase {
        int32_t OriginX, OriginY, Column, Row, X, Y;
    };
    const TCase cases[] = {
        {0, 0, 0, 0, 24, 24},     {0, 0, 0, 1, 48, 60},    {0, 0, 3, 2, 168, 96},
        {0, 0, 3, 3, 192, 132},   {100, -50, 0, 0, 124, -26}, {100, -50, 2, 5, 244, 154},
        {0, 0, -1, -1, 0, -12},   // off the grid: the same formula (-1 is an odd row)
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.OriginX << "," << c.OriginY << " hex (" << c.Column << ","
                                        << c.Row << ")");
        map.OriginX = c.OriginX;
        map.OriginY = c.OriginY;
        EXPECT_EQ(map.HexCentreX(c.Column, c.Row), c.X);
        EXPECT_EQ(map.HexCentreY(c.Column, c.Row), c.Y);
    }
    // Far off any grid the arithmetic wraps instead of overflowing (UBSan watches).
    map.OriginX = INT32_MAX;
    map.OriginY = INT32_MAX;
    (void)map.HexCentreX(INT32_MAX, 1);
    (void)map.HexCentreY(0, INT32_MAX);
}

TEST(MapGeometry, HexDirectionBetweenHexes) {
    TMap map;
    MakeGrid(map, 12, 12);
    struct TCase {
        THex From, To;
        int32_t Direction;
    };
    const TCase cases[] = {
        {{5, 4}, {5, 4}, 1},  // the same hex
        {{5, 4}, {5, 2}, 6},  // same x, above
        {{5, 4}, {5, 6}, 3},  // same x, below
        {{5, 4}, {9, 4}, 2},  // same row, right
        {{5, 4}, {1, 4}, 5},  // same row, left
        {{5, 4}, {8, 1}, 1},  // dx 168, dy -108: bearing 57
        {{5, 4}, {2, 1}, 6},  // dx -120, dy -108: bearing 312
        {{5, 4}, {5, 10}, 3}, // straight down, same x
        {{5, 4}, {4, 9}, 4},  // dx -24, dy 180: bearing 187.6
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " to " << c.To);
        EXPECT_EQ(map.HexDirection(c.From.Column, c.From.Row, c.To.Column, c.To.Row), c.Direction);
    }
}

// The hex distance of the offset grid by cube coordinates, independent of the walk.
int32_t CubeDistance(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    auto x = [](int32_t c, int32_t r) { return c - (r - (r & 1)) / 2; };
    int32_t x1 = x(c1, r1), z1 = r1, x2 = x(c2, r2), z2 = r2;
    int32_t y1 = -x1 - z1, y2 = -x2 - z2;
    return (std::abs(x1 - x2) + std::abs(y1 - y2) + std::abs(z1 - z2)) / 2;
}

TEST(MapGeometry, HexDistanceIsTheNumberOfSteps) {
    for (auto [columns, rows] : {std::pair{1, 9}, {9, 1}, {2, 2}, {11, 8}}) {
        TMap map;
        MakeGrid(map, columns, rows);
        for (int32_t a = 0; a < columns * rows; ++a)
            for (int32_t b = 0; b < columns * rows; ++b) {
                int32_t c1 = a % columns, r1 = a / columns, c2 = b % columns, r2 = b / columns;
                SCOPED_TRACE(testing::Message() << columns << "x" << rows << " (" << c1 << "," << r1 << ") to ("
                                                << c2 << "," << r2 << ")");
                EXPECT_EQ(map.HexDistance(c1, r1, c2, r2), CubeDistance(c1, r1, c2, r2));
            }
    }
}

TEST(MapGeometry, HexDistanceToAHexOffTheGridEnds) {
    // The walk of clamped steps never reaches such a hex; the distance is that to the
    // border hex it clamps to.
    TMap map;
    MakeGrid(map, 5, 5);
    EXPECT_EQ(map.HexDistance(0, 0, -3, 0), 0);
    EXPECT_EQ(map.HexDistance(2, 2, 10, 2), 2);
    EXPECT_EQ(map.HexDistance(0, 0, INT32_MAX, INT32_MIN), 4);
    // From a hex off the grid the first step enters it.
    EXPECT_EQ(map.HexDistance(-1, 0, 0, 0), 1);
    EXPECT_EQ(map.HexDistance(7, 7, 7, 7), 0);
}

TEST(MapGeometry, HexDistanceWithinAnswersAsTheWalk) {
    // Every pair of a few grids, starts and targets off the grid among them, against every
    // limit around the distance: the answer the walk gives, whether or not it is walked.
    for (auto [columns, rows] : {std::pair{1, 6}, {6, 1}, {2, 3}, {9, 8}}) {
        TMap map;
        MakeGrid(map, columns, rows);
        for (int32_t c1 = -2; c1 < columns + 2; ++c1)
            for (int32_t r1 = -2; r1 < rows + 2; ++r1)
                for (int32_t c2 = -2; c2 < columns + 2; ++c2)
                    for (int32_t r2 = -2; r2 < rows + 2; ++r2) {
                        const int32_t d = map.HexDistance(c1, r1, c2, r2);
                        for (int32_t limit : {-1, 0, 1, 2, 3, d - 1, d, d + 1})
                            ASSERT_EQ(map.HexDistanceWithin(c1, r1, c2, r2, limit), d <= limit)
                                << columns << "x" << rows << " (" << c1 << "," << r1 << ") to (" << c2 << "," << r2
                                << ") within " << limit;
                    }
    }
    TMap empty;
    EXPECT_TRUE(empty.HexDistanceWithin(0, 0, 5, 5, 0));
}

TEST(MapGeometry, QueriesOffTheGridAnswerTheirDefaults) {
    TMap map;
    MakeGrid(map, 4, 3);
    map.HexClasses.push_back({"Las", true, 2.0f, 3.0f, 1.0f, 1, {}});
    map.SetHexUnit(1, 1, 7);
    map.SetHexLeader(1, 1, 8);
    map.Hexes[1 * 4 + 1].Seen = 1;
    map.Hexes[1 * 4 + 1].ClassIndex = 1;
    EXPECT_EQ(map.GetHexUnit(1, 1), 7);
    EXPECT_EQ(map.GetHexLeader(1, 1), 8);
    EXPECT_EQ(map.GetHexSeen(1, 1), 1);
    EXPECT_EQ(map.GetHexClass(1, 1).Name, "Las");

    for (THex h : {THex{-1, 0}, THex{4, 0}, THex{0, -1}, THex{0, 3}, THex{INT32_MIN, INT32_MAX}}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(map.GetHexUnit(h.Column, h.Row), -1);
        EXPECT_EQ(map.GetHexLeader(h.Column, h.Row), -1);
        EXPECT_EQ(map.GetHexSeen(h.Column, h.Row), 0);
        MapHexType hex = map.GetHex(h.Column, h.Row);
        EXPECT_EQ(hex.Exits, 0);
        EXPECT_EQ(hex.Unit, -1);
        EXPECT_EQ(hex.Leader, -1);
        EXPECT_EQ(hex.ClassIndex, 0);
        EXPECT_EQ(hex.Zone, 0);
        EXPECT_EQ(map.GetHexClass(h.Column, h.Row).MoveCost, 1.0f); // the built-in class
        map.SetHexUnit(h.Column, h.Row, 3);
        map.SetHexLeader(h.Column, h.Row, 3);
        map.SetHexMark(h.Column, h.Row, 2);
    }
    // Nothing was written anywhere by the setters off the grid.
    for (const MapHexType& hex : map.Hexes) {
        EXPECT_NE(hex.Unit, 3);
        EXPECT_NE(hex.Leader, 3);
        EXPECT_EQ(hex.Mark, 0);
    }
}

TEST(MapGeometry, AClassIndexTheListDoesNotHoldGivesTheBuiltInClass) {
    TMap map;
    MakeGrid(map, 2, 1);
    map.HexClasses.push_back({"Woda", false, 5.0f, 1.0f, -1.0f, 2, {}});
    map.Hexes[0].ClassIndex = 2; // beyond the list
    map.Hexes[1].ClassIndex = -1;
    for (int32_t c = 0; c < 2; ++c) {
        MapHexClassInfoType k = map.GetHexClass(c, 0);
        EXPECT_EQ(k.Name, "");
        EXPECT_EQ(k.MoveCost, 1.0f);
        EXPECT_EQ(k.Modifiers[4][3], 1.0f);
    }
}

} // namespace
