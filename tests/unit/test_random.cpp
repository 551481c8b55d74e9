// The game's one random generator: state := state x 134775813 + 1 (mod 2^32); Random(n)
// is the high 32 bits of the unsigned product of the new state and n; RandomReal is the
// new state / 2^32. The expected values below were worked out by hand from those rules.
#include "data/UnitRandom.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, DrawsFollowTheGenerator) {
    struct TDraw {
        int32_t N;
        uint32_t State; // the state after the draw
        int32_t Value;
    };
    struct TCase {
        uint32_t Seed;
        std::vector<TDraw> Draws;
    };
    const TCase cases[] = {
        // 0 -> 1: 1 x 256 / 2^32 = 0; 1 -> 0x08088406: 134775814 x 100 / 2^32 = 3.14 -> 3.
        {0,
         {{256, 0x00000001u, 0},
          {100, 0x08088406u, 3},
          {6, 0xDC6DAC1Fu, 5},
          {1000000, 0x33DC589Cu, 202580}}},
        {1, {{256, 0x08088406u, 8}, {100, 0xDC6DAC1Fu, 86}, {6, 0x33DC589Cu, 1}}},
        // The state wraps modulo 2^32.
        {0xFFFFFFFFu, {{256, 0xF7F77BFCu, 247}, {100, 0x33A35BEDu, 20}, {6, 0x84FEFFA2u, 3}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Seed);
        RandSeed = c.Seed;
        for (const TDraw& d : c.Draws) {
            EXPECT_EQ(Random(d.N), d.Value);
            EXPECT_EQ(RandSeed, d.State);
        }
    }
}

TEST(Random, ZeroAndOneGiveZeroButStillStep) {
    RandSeed = 0x12345678u;
    EXPECT_EQ(Random(0), 0);
    uint32_t once = 0x12345678u * 134775813u + 1u;
    EXPECT_EQ(RandSeed, once);
    EXPECT_EQ(Random(1), 0);
    EXPECT_EQ(RandSeed, once * 134775813u + 1u);
}

TEST(Random, LargestStateGivesTheTopOfTheRange) {
    // 0x4D60AE66 steps to 0xFFFFFFFF, the largest state: Random(n) is then n - 1.
    for (int32_t n : {2, 256, 1000, 0x7FFFFFFF}) {
        RandSeed = 0x4D60AE66u;
        EXPECT_EQ(Random(n), n - 1) << n;
        EXPECT_EQ(RandSeed, 0xFFFFFFFFu);
    }
}

TEST(RandomReal, IsTheNewStateOverTwoToThe32) {
    RandSeed = 0;
    EXPECT_EQ(RandomReal(), 1.0 / 4294967296.0);
    EXPECT_EQ(RandomReal(), double(0x08088406u) / 4294967296.0);

    RandSeed = 0x26B05733u; // steps to 0
    EXPECT_EQ(RandomReal(), 0.0);
    RandSeed = 0x4D60AE66u; // steps to 0xFFFFFFFF
    double top = RandomReal();
    EXPECT_LT(top, 1.0);
    EXPECT_EQ(top, 4294967295.0 / 4294967296.0);

    RandSeed = 987654321u;
    for (int i = 0; i < 10000; ++i) {
        double r = RandomReal();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        ASSERT_EQ(r, double(RandSeed) / 4294967296.0);
    }
}

} // namespace
