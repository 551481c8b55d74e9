// The visual effects: flights and their arrival tick by tick (straight, ballistic, straight
// up, of no length, the kinds whose motion or orientation has no pictures or no speed), the
// heading frames, effects that play in place and the end of the pass they end in, trigger
// frames and follow-ups, the sounds, slots, drawing with and without the Effects setting,
// the kinds read from a battle file or FX.dat, and the releases of the units on the target
// hex, also through the units' own shots.
#include "units/UnitsFixture.h"

#include "battlefield/UnitFX.h"
#include "data/UnitErrors.h"
#include "media/SoundBank.h"
#include "media/UnitSound.h"
#include "platform/Clock.h"
#include "platform/DXSound.h"
#include "platform/HeadlessAudio.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The three bytes are blue, green, red, in the order in which Pixel copies them from the back
// buffer, so 255 in the last place is red.
const TColour Red{0, 0, 255};

// The sets are written as sequence files of solid 3 x 3 frames (hot spot in the middle);
// the FX bank holds the sounds "Start" and "End" on a headless device whose clock stands
// still, so a sound started plays on until it is stopped.
class Effects : public UnitsTest {
protected:
    // Members are built in the order of their declaration, Clock, Audio, Device, and each takes
    // the one before it. Declaring them in another order would hand a constructor an object that
    // does not exist yet.
    Effects() : Audio(Clock), Device(Audio) {}
    void SetUp() override {
        UnitsTest::SetUp();
        FX = TFX();
        Settings.Effects = 1;
        Settings.SoundOn = 1;
        Settings.SoundVolume = 100;
        // The global points at a member of this fixture, so it is valid only until the test object
        // is destroyed; TearDown clears it again.
        DXSound = &Device;
        TWaveFormat format;
        format.Channels = 1;
        format.SamplesPerSec = 8000;
        format.BitsPerSample = 8;
        // 16000 samples at 8000 a second are two seconds of sound, and 0x80 is the middle level of
        // unsigned 8-bit samples, that is, silence.
        const std::vector<uint8_t> wave = EncodeWave(format, std::vector<uint8_t>(16000, 0x80));
        Folder.Write(SoundFolder + "FX.snd", EncodeSoundBank({{"Start", wave}, {"End", wave}}));
        Sound.LoadSoundSet("FX");
        ASSERT_EQ(Sound.EffectCount, 2);
    }
    // The sounds are released while the device still exists and DXSound still points to it; only
    // then is the pointer cleared. The members themselves are destroyed after TearDown.
    void TearDown() override {
        Sound.ReleaseSound();
        DXSound = nullptr;
    }

    static bool Playing(const std::string& name) {
        return Sound.EffectPlaying(Sound.FindEffect(name));
    }
    static void StopSounds() { Sound.StopAllSounds(); }

    // A set of the given frames in the sprite store, loaded at once as the kinds' are.
    int32_t Set(const std::string& name, int frames, TColour colour = Red) {
        WriteSet(name, std::vector<TSequenceFrame>(size_t(frames), SolidFrame(3, 3, 1, 1, colour)));
        return Photo.AddPhotoSet(name, true, false);
    }
    // A kind with the same set in every slot; its number.
    static int32_t AddKind(uint8_t motion, uint8_t orientation, float speed, int32_t set,
                           float gravity = 0) {
        // Kinds are numbered from 1, since a Kind of 0 in the running list marks a finished slot.
        // The size after push_back is therefore the number of the kind just added: the first gets
        // 1 and lies at index 0.
        FXInfoType k;
        k.Motion = motion;
        k.Orientation = orientation;
        k.Speed = speed;
        k.Gravity = gravity;
        k.Sets.fill(set);
        FX.FXKinds.push_back(k);
        return int32_t(FX.FXKinds.size());
    }
    // Refers into the FXKinds list, which AddKind may reallocate and FX = TFX() empties, so the
    // reference is used at once and not kept across either.
    static FXInfoType& Kind(int32_t n) { return FX.FXKinds[size_t(n - 1)]; }
    static FXDataType& E(size_t i) { return FX.FXList[i]; }
    static size_t Running() {
        return size_t(std::count_if(FX.FXList.begin(), FX.FXList.end(),
                                    [](const FXDataType& e) { return e.Kind != 0; }));
    }
    // A unit on the hex waiting for both its releases.
    int32_t Waiting(int32_t column, int32_t row) {
        // Both flags are lowered after the unit is placed, so that a flag found true later can
        // only have been raised by an effect.
        const int32_t u = PlaceUnit(1, column, row);
        Active.Units[size_t(u)].HitReady = Active.Units[size_t(u)].DeathReady = false;
        return u;
    }
    ActiveDataType& U(int32_t i) { return Active.Units[size_t(i)]; }

    // A pixel takes three bytes and a row PhotoBufferPitch bytes, so Pixel(80, 80) reads from byte
    // 80 x PhotoBufferPitch + 240. Nothing checks the range; the point must lie within the buffer.
    static TColour Pixel(int x, int y) {
        TColour c;
        std::memcpy(c.data(), &Photo.BackBuffer[size_t(y) * PhotoBufferPitch + size_t(x) * 3], 3);
        return c;
    }
    static void ClearBuffer() {
        std::fill(Photo.BackBuffer.begin(), Photo.BackBuffer.end(), uint8_t(0));
    }

    TTestClock Clock;
    THeadlessAudio Audio;
    TDXSound Device;
};

// ---- Flights: the tick of arrival ----

struct TFlightCase {
    const char* Name;
    uint8_t Motion, Orientation;
    float Speed, Gravity;
    int32_t FromX, FromY, ToX, ToY;
    int Arrival; // the FXTick pass in which the effect arrives
};

TEST_F(Effects, AFlightArrivesOnItsTickAndOnlyThenReleasesTheDeathsOnItsTargetHex) {
    const TFlightCase cases[] = {
        // r = 1 at the tenth tick is not past the end point; r = 1.1 at the eleventh is.
        {"straight, a set per direction", 1, 0, 10, 0, 0, 0, 100, 0, 11},
        {"straight, headings: r >= 1", 1, 1, 10, 0, 0, 0, 100, 0, 10},
        {"leftwards", 1, 0, 10, 0, 100, 0, 0, 0, 11},
        {"ballistic", 2, 0, 10, 1, 0, 100, 100, 100, 11},
        {"ballistic, headings", 2, 1, 10, 1, 0, 100, 100, 100, 10},
        {"straight down: by its time", 1, 0, 10, 0, 50, 0, 50, 100, 11},
        {"straight up, headings", 1, 1, 10, 0, 50, 100, 50, 0, 10},
        {"ballistic straight up", 2, 0, 10, 1, 50, 100, 50, 0, 11},
        {"start and end the same point", 1, 0, 10, 0, 40, 40, 40, 40, 1},
        {"speed 0 cannot fly", 1, 0, 0, 0, 0, 0, 100, 0, 1},
        {"speed not a number", 2, 1, std::nanf(""), 1, 0, 0, 100, 0, 1},
        {"orientation 2 flies without pictures", 1, 2, 10, 0, 0, 0, 100, 0, 11},
    };
    const int32_t set = Set("fx10", 10);
    for (const TFlightCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts with an empty list, so its effect is in slot 0 and its kind has number
        // 1. The picture set lives in Photo and outlasts the reset, which is why it is made once
        // before the loop.
        FX = TFX();
        Active.Units.clear();
        const int32_t target = Waiting(5, 5);
        const int32_t kind = AddKind(c.Motion, c.Orientation, c.Speed, set, c.Gravity);
        Kind(kind).EndSound = "End";
        FX.StartEffect(kind, 2, c.FromX, c.FromY, c.ToX, c.ToY, 5, 5);
        EXPECT_TRUE(U(target).HitReady) << "the start releases the struck animation";
        // Runs the passes before the arrival: ten of them for an arrival of 11, none for an
        // arrival of 1, where the single FXTick after the loop must end the effect. The ASSERT
        // stops at the first pass in which the effect is gone too early.
        for (int tick = 1; tick < c.Arrival; ++tick) {
            FX.FXTick();
            ASSERT_EQ(E(0).Kind, kind) << "tick " << tick;
            EXPECT_FALSE(U(target).DeathReady) << "tick " << tick;
        }
        EXPECT_FALSE(Playing("End"));
        FX.FXTick();
        EXPECT_EQ(E(0).Kind, 0) << "arrived";
        EXPECT_TRUE(U(target).DeathReady);
        EXPECT_TRUE(Playing("End"));
        // The clock stands still, so "End" would go on playing into the next case and fail its
        // check that the sound is silent before the arrival.
        StopSounds();
    }
}

TEST_F(Effects, AStraightFlightShowsItsProgressAndHoldsItsLastFrameAtTheEnd) {
    const int32_t kind = AddKind(1, 0, 10, Set("fx10", 10));
    FX.StartEffect(kind, 2, 0, 0, 100, 0, -1, -1);
    EXPECT_EQ(E(0).Frame, 0);
    EXPECT_EQ(E(0).VX, 10.0f);
    EXPECT_EQ(E(0).VY, 0.0f);
    // The frame is the progress times the ten frames, held at the last index: after tick 4 r is
    // 0.4 and the frame 4, after tick 10 r is 1 and 10 is held to 9. X can be compared exactly
    // because small multiples of 10 have no rounding error in a float.
    for (int tick = 1; tick <= 10; ++tick) {
        FX.FXTick();
        EXPECT_EQ(E(0).X, 10.0f * tick);
        EXPECT_EQ(E(0).Frame, std::min(tick, 9)) << "tick " << tick;
    }
    FX.FXTick();
    EXPECT_EQ(E(0).Kind, 0);
    // Ending an effect sets only its Kind to 0; the other fields of the slot keep their last
    // values until the slot is taken again, so they can still be read here.
    EXPECT_EQ(E(0).Frame, 9) << "held at the last frame";
}

TEST_F(Effects, ABallisticFlightClimbsFirstAndComesDownToTheEndHeight) {
    const int32_t kind = AddKind(2, 0, 10, Set("fx10", 10), 1);
    FX.StartEffect(kind, 2, 0, 100, 100, 100, -1, -1);
    // T = 10 ticks: VX 10, VY = 0 / 10 - 1 x 10 / 2.
    EXPECT_EQ(E(0).VX, 10.0f);
    // Y grows downwards on the screen, so a negative VY climbs.
    EXPECT_EQ(E(0).VY, -5.0f);
    std::vector<float> heights;
    for (int tick = 1; tick <= 11; ++tick) {
        // Each pass moves by the speed it finds and adds the gravity afterwards. The steps are -5,
        // -4, -3, -2, -1, 0, 1 and so on, so the sixth step is 0 and the height 85 appears twice.
        // After ten steps the sum is -5, a height of 95, and the eleventh step of +5 brings it to
        // 100.
        FX.FXTick();
        heights.push_back(E(0).Y);
    }
    // 100 - 5, - 4, ...: the top after five ticks, then down again.
    const std::vector<float> expected{95, 91, 88, 86, 85, 85, 86, 88, 91, 95, 100};
    EXPECT_EQ(heights, expected);
    EXPECT_EQ(E(0).Kind, 0);
}

TEST_F(Effects, AHeadingSetShowsTheDirectionOfFlightRoundedHalvesToEven) {
    struct {
        int32_t DX, DY;
        int32_t Frame;
    } const cases[] = {
        {0, -100, 0},    // straight up
        {100, -100, 0},  // 45 degrees: 0.5 of a frame, to the even 0
        {100, 0, 1},     // right
        {100, 100, 2},   // 135: 1.5, to 2
        {0, 100, 2},     // down
        {-100, 100, 2},  // 225: 2.5, to 2
        {-100, 0, 3},    // left
        {-100, -100, 3}, // 315: 3.5 rounds to 4, held to the last frame
    };
    // Taken as a copy, not a reference, because every case below replaces FX and with it the list
    // the kind was added to. The copy keeps the number of its picture set, which stays valid in
    // Photo.
    const FXInfoType heading = Kind(AddKind(1, 1, 10, Set("fx4", 4)));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.DX) + "," + std::to_string(c.DY));
        FX = TFX();
        FX.FXKinds.push_back(heading);
        // The angle runs clockwise from straight up and is divided by the 90 degrees of each of
        // the four frames: a flight to the right is 90 / 90 = 1. At 10 a tick along at least 100
        // pixels the effect is still flying after the one tick below, so the frame is checked both
        // as the start sets it and as a tick does.
        FX.StartEffect(1, 2, 200, 200, 200 + c.DX, 200 + c.DY, -1, -1);
        EXPECT_EQ(E(0).Frame, c.Frame) << "at the start";
        FX.FXTick();
        EXPECT_EQ(E(0).Frame, c.Frame) << "in flight";
    }
}

TEST_F(Effects, AFallingFlightTurnsItsHeadingFrameAsItFlies) {
    // 16 headings of 22.5 degrees; speeds (10, -5 + tick) after each tick.
    const int32_t kind = AddKind(2, 1, 10, Set("fx16", 16), 1);
    // The flight starts with the speed (10, -5), which is 63.4 degrees clockwise from up; 63.4 /
    // 22.5 = 2.8 rounds to frame 3.
    FX.StartEffect(kind, 2, 0, 100, 100, 100, -1, -1);
    EXPECT_EQ(E(0).Frame, 3) << "63.4 degrees: up and right";
    for (int tick = 1; tick <= 5; ++tick)
        FX.FXTick();
    // After five ticks the speed is (10, 0), 90 degrees, and 90 / 22.5 is exactly 4.
    EXPECT_EQ(E(0).Frame, 4) << "level at the top";
    for (int tick = 6; tick <= 10; ++tick)
        FX.FXTick();
    // The speed is now (10, 5), and 116.6 / 22.5 = 5.2 gives frame 5. A kind with headings arrives
    // as soon as r is 1, so this tenth pass both turns the frame and frees the slot: the frame is
    // set in the pass of arrival too.
    EXPECT_EQ(E(0).Frame, 5) << "116.6 degrees: down and right, as it arrives";
    EXPECT_EQ(E(0).Kind, 0);
}

// ---- Effects in place ----

TEST_F(Effects, AnEffectInPlaceEndsPastItsLastFrameAndTheRestOfThatPassWaits) {
    const int32_t kind = AddKind(0, 0, 0, Set("fx4", 4));
    const int32_t target = Waiting(3, 3);
    FX.StartEffect(kind, 2, 10, 10, 10, 10, 3, 3);
    // The second effect is equal to the first but lies behind it in the list and has no target
    // hex. Any difference between the two comes only from their order in the pass.
    FX.StartEffect(kind, 2, 20, 20, 20, 20, -1, -1);
    for (int tick = 1; tick <= 3; ++tick) {
        FX.FXTick();
        EXPECT_EQ(E(0).Frame, tick);
        EXPECT_EQ(E(1).Frame, tick);
        EXPECT_FALSE(U(target).DeathReady);
    }
    // The frames 0 to 3 have been shown; this fourth pass would need frame 4, so the effect ends.
    // The second effect loses this pass and ends one later, in the fifth.
    FX.FXTick();
    EXPECT_EQ(E(0).Kind, 0);
    EXPECT_TRUE(U(target).DeathReady);
    EXPECT_EQ(E(1).Kind, kind);
    EXPECT_EQ(E(1).Frame, 3) << "not advanced in the pass that the first one ended";
    FX.FXTick();
    EXPECT_EQ(E(1).Kind, 0);
}

struct TInPlaceCase {
    const char* Name;
    uint8_t Motion, Orientation;
    int32_t Direction;
    int Ticks; // the pass in which it ends
};

TEST_F(Effects, KindsWithoutAPictureForTheirDirectionOrWithoutSpeedPlayInPlace) {
    const TInPlaceCase cases[] = {
        {"one set, another direction: plays its one set", 0, 1, 5, 4},
        {"a set per direction", 0, 0, 5, 4},
        {"a direction outside 1..6: no set, one tick", 0, 0, 7, 1},
        {"orientation 2: no set, one tick", 0, 2, 1, 1},
        {"motion 3: no speed, plays in place", 3, 0, 2, 4},
    };
    const int32_t set = Set("fx4", 4);
    for (const TInPlaceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FX = TFX();
        Active.Units.clear();
        const int32_t target = Waiting(4, 4);
        FXInfoType k;
        k.Motion = c.Motion;
        k.Orientation = c.Orientation;
        // The speed is set although these kinds do not fly, and the start below names an end point
        // 100 pixels away. A VX of 0 and an X that stays 0 thus come from the motion of the kind
        // and not from a missing speed or distance.
        k.Speed = 10;
        k.Sets[0] = set; // one set: slot 1 only
        if (c.Orientation == 0) k.Sets.fill(set);
        FX.FXKinds.push_back(k);
        FX.StartEffect(1, c.Direction, 0, 0, 100, 0, 4, 4);
        EXPECT_EQ(E(0).VX, 0.0f);
        // With a picture the effect lasts as many passes as its set has frames, four here. Without
        // one there is nothing to play, so the first pass ends it and the target does not wait any
        // longer.
        for (int tick = 1; tick < c.Ticks; ++tick) {
            FX.FXTick();
            ASSERT_EQ(E(0).Kind, 1) << "tick " << tick;
        }
        FX.FXTick();
        EXPECT_EQ(E(0).Kind, 0);
        EXPECT_EQ(E(0).X, 0.0f);
        EXPECT_TRUE(U(target).DeathReady);
    }
}

// ---- Follow-ups ----

TEST_F(Effects, ATriggerFrameStartsItsFollowUpOnEveryTickThatShowsIt) {
    // Frames of a 4-frame set along 100 pixels at 10 a tick: round(4 r) is 2 at r = 0.4,
    // 0.5 (2.0) and 0.6.
    const int32_t puff = AddKind(0, 0, 0, Set("puff", 6));
    const int32_t kind = AddKind(1, 0, 10, Set("fx4", 4));
    Kind(kind).NextKind = puff;
    // Mode 1 starts the follow-up at the end point of the flight: its From and To are both (100,
    // 50), wherever the flight is at that moment.
    Kind(kind).NextMode = 1;
    Kind(kind).TriggerFrame = 2;
    const int32_t target = Waiting(6, 6);
    FX.StartEffect(kind, 3, 0, 50, 100, 50, 6, 6);
    std::vector<int> started;
    for (int tick = 1; tick <= 11; ++tick) {
        const size_t before = FX.FXList.size();
        // Lowered again before each pass, so that the check below sees the release of this pass
        // and not one left over from an earlier follow-up.
        U(target).DeathReady = false;
        FX.FXTick();
        // A start adds to the list only when no finished slot is free. The puff has six frames, so
        // the one started at tick 4 still plays at ticks 5 and 6, and each of the three starts
        // makes the list one longer.
        if (FX.FXList.size() > before) {
            started.push_back(tick);
            EXPECT_TRUE(U(target).DeathReady) << "each follow-up releases the target's deaths";
        }
    }
    EXPECT_EQ(started, (std::vector<int>{4, 5, 6}));
    for (size_t i = 1; i < FX.FXList.size(); ++i) {
        const FXDataType& f = E(i);
        EXPECT_EQ(f.FromX, 100);
        EXPECT_EQ(f.FromY, 50);
        EXPECT_EQ(f.ToX, 100);
        EXPECT_EQ(f.Direction, 3);
        EXPECT_EQ(f.TargetColumn, -1) << "a follow-up has no target hex";
        EXPECT_EQ(f.TargetRow, -1);
    }
}

TEST_F(Effects, AFollowUpOnArrivalStartsByItsModeAndFirstShowsFrameZero) {
    struct {
        uint8_t Mode;
        std::optional<std::array<int32_t, 4>> Path; // none: no follow-up
    } const cases[] = {
        {0, std::array<int32_t, 4>{0, 0, 100, 0}},
        {1, std::array<int32_t, 4>{100, 0, 100, 0}},
        {2, std::nullopt},
    };
    // A unit whose map record lies off the grid keeps its coordinates; -1, -1 is no hex.
    const int32_t nowhere = Waiting(-1, -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        FX = TFX();
        const int32_t puff = AddKind(0, 0, 0, Set("puff", 6));
        // At 50 a tick the 100 pixels are done after two passes, and with headings r = 1 is enough
        // to arrive.
        const int32_t kind = AddKind(1, 1, 50, Set("fx1", 1));
        Kind(kind).NextKind = puff;
        // Mode 0 gives the follow-up the whole path of the flight, (0, 0) to (100, 0); mode 1
        // gives it the end point as both start and end; mode 2 starts nothing on arrival.
        Kind(kind).NextMode = c.Mode;
        // No frame has the number -1, so the follow-up cannot start during the flight and waits
        // for the arrival.
        Kind(kind).TriggerFrame = -1;
        FX.StartEffect(kind, 4, 0, 0, 100, 0, 2, 2);
        FX.FXTick();
        FX.FXTick(); // arrives: the follow-up starts before the slot is free
        EXPECT_EQ(E(0).Kind, 0);
        if (!c.Path) {
            EXPECT_EQ(FX.FXList.size(), 1u);
            continue;
        }
        // The flight still holds slot 0 when its follow-up looks for a place, so the follow-up
        // goes into slot 1 and the list grows to two.
        ASSERT_EQ(FX.FXList.size(), 2u);
        const FXDataType& f = E(1);
        EXPECT_EQ(f.Kind, puff);
        EXPECT_EQ((std::array<int32_t, 4>{f.FromX, f.FromY, f.ToX, f.ToY}), *c.Path);
        EXPECT_EQ(f.Frame, 0);
        EXPECT_EQ(f.TargetColumn, -1);
        // Eight passes are more than the six that the six-frame puff needs.
        for (int tick = 0; tick < 8; ++tick)
            FX.FXTick(); // the follow-up plays and ends
        EXPECT_EQ(E(1).Kind, 0);
        // The follow-up carries -1, -1 as its target, the same coordinates as this unit. Comparing
        // the hexes alone would match the two and release the unit, so the check fails if -1 is
        // ever taken for a real place.
        EXPECT_FALSE(U(nowhere).HitReady || U(nowhere).DeathReady)
            << "a follow-up tells no unit anything";
    }
}

TEST_F(Effects, AFollowUpInAFreeSlotFurtherOnFirstMovesInTheNextTick) {
    const int32_t puff = AddKind(0, 0, 0, Set("puff", 6));
    // With a set per direction the flight must pass its end point: r is 1 after the first tick and
    // 2 after the second, so it arrives in the second.
    const int32_t kind = AddKind(1, 0, 100, Set("fx1", 1));
    Kind(kind).NextKind = puff;
    Kind(kind).NextMode = 1;
    Kind(kind).TriggerFrame = -1;
    FX.StartEffect(kind, 1, 0, 0, 100, 0, -1, -1);
    FX.StartEffect(puff, 1, 0, 0, 0, 0, -1, -1);
    // Setting Kind to 0 by hand makes a free slot behind the flight. The follow-up will take it,
    // and the same pass comes to that slot after it has been filled; an ordinary advance there
    // would skip frame 0.
    E(1).Kind = 0; // a finished slot after the flight
    FX.FXTick();   // r = 1
    FX.FXTick();   // arrives; its follow-up goes into slot 1, which the pass reaches next
    EXPECT_EQ(E(1).Kind, puff);
    EXPECT_EQ(E(1).Frame, 0) << "not advanced in the pass that started it";
    FX.FXTick();
    EXPECT_EQ(E(1).Frame, 1);
}

// ---- Starting ----

TEST_F(Effects, AKindOutsideTheListStartsNothingAndReleasesNothing) {
    AddKind(0, 0, 0, Set("fx4", 4));
    Kind(1).StartSound = "Start";
    const int32_t target = Waiting(2, 2);
    // The list holds one kind, so 1 is the only valid number: 0 and -1 lie below it, 2 is the
    // first above it and INT32_MAX the largest possible. All are turned away before a slot is
    // taken, a sound started or a unit released.
    for (int32_t kind : {0, -1, 2, INT32_MAX}) {
        SCOPED_TRACE(kind);
        FX.StartEffect(kind, 1, 0, 0, 10, 10, 2, 2);
        EXPECT_TRUE(FX.FXList.empty());
        EXPECT_FALSE(U(target).HitReady);
        EXPECT_FALSE(Playing("Start"));
    }
    FX.StartEffect(1, 1, 0, 0, 10, 10, 2, 2);
    EXPECT_EQ(FX.FXList.size(), 1u);
    EXPECT_TRUE(U(target).HitReady);
    // A start raises only HitReady; DeathReady has to wait for the end of the effect.
    EXPECT_FALSE(U(target).DeathReady);
    EXPECT_TRUE(Playing("Start"));
    // The release reaches only the target hex.
    const int32_t other = Waiting(3, 2);
    FX.StartEffect(1, 1, 0, 0, 10, 10, 2, 2);
    EXPECT_FALSE(U(other).HitReady);
}

TEST_F(Effects, AFinishedSlotIsTakenByTheNextStart) {
    const int32_t kind = AddKind(0, 0, 0, Set("fx1", 1));
    FX.StartEffect(kind, 1, 1, 1, 1, 1, -1, -1);
    FX.StartEffect(kind, 1, 2, 2, 2, 2, -1, -1);
    FX.FXTick(); // the first ends, and the pass with it
    // The one-frame effect in slot 0 ended in its first pass, and that pass stopped there. Slot 1
    // is therefore still running, and the next start has to take slot 0 without touching it.
    ASSERT_EQ(E(0).Kind, 0);
    FX.StartEffect(kind, 1, 3, 3, 3, 3, -1, -1);
    EXPECT_EQ(FX.FXList.size(), 2u);
    EXPECT_EQ(E(0).Kind, kind);
    EXPECT_EQ(E(0).FromX, 3);
    EXPECT_EQ(E(0).Frame, 0);
    EXPECT_EQ(E(1).FromX, 2);
}

TEST_F(Effects, AChainOfKindsThatStartEachOtherStaysWithinTheListAndReleasesAtOnceWhenFull) {
    // A flight whose only frame is its trigger frame starts another of itself every tick.
    const int32_t kind = AddKind(1, 1, 1, Set("fx1", 1));
    Kind(kind).NextKind = kind;
    Kind(kind).NextMode = 0;
    // The set has a single frame, so every tick of the flight shows frame 0 and starts one more
    // flight.
    Kind(kind).TriggerFrame = 0;
    FX.StartEffect(kind, 1, 0, 0, 1000, 0, -1, -1);
    for (int tick = 0; tick < 12; ++tick)
        FX.FXTick(); // twice as many each tick
    // A new effect does not move in the pass that starts it, so the number doubles with each pass:
    // 1, 2, 4, and without a limit 4096 after twelve. At 1 pixel a tick none of them gets to the
    // end of its 1000 pixels, so no slot comes free and the list must stand exactly at the limit.
    EXPECT_EQ(FX.FXList.size(), TFX::MaxRunningEffects);
    const int32_t target = Waiting(7, 7);
    FX.StartEffect(kind, 1, 0, 0, 1000, 0, 7, 7);
    EXPECT_EQ(FX.FXList.size(), TFX::MaxRunningEffects);
    EXPECT_TRUE(U(target).HitReady);
    EXPECT_TRUE(U(target).DeathReady) << "nothing will fly to it, so it does not wait";
}

// ---- Drawing ----

TEST_F(Effects, EffectsAreDrawnAtTheirPlaceLessTheScrollOnlyWhileTheSettingIsOn) {
    const int32_t kind = AddKind(1, 0, 10, Set("fx10", 10));
    Kind(kind).StartSound = "Start";
    Ground.ScrollX = 30;
    Ground.ScrollY = 20;
    const int32_t target = Waiting(5, 5);
    FX.StartEffect(kind, 2, 100, 100, 300, 100, 5, 5);
    FX.FXTick(); // at (110, 100): on the screen at (80, 80)
    ClearBuffer();
    FX.DrawEffects();
    // The 3 x 3 frame has its hot spot in the middle and covers 79 to 81 in both directions. Pixel
    // 79 is thus its first and 82 the first one beside it.
    EXPECT_EQ(Pixel(80, 80), Red);
    EXPECT_EQ(Pixel(79, 79), Red);
    EXPECT_EQ(Pixel(82, 80), (TColour{0, 0, 0}));

    // Off: the effect still sounds, moves and releases; it is only not drawn.
    FX = TFX();
    // "Start" is still playing from the first half; unless it is stopped, the check below would
    // pass without a new start.
    StopSounds();
    Settings.Effects = 0;
    FX.FXKinds.push_back(FXInfoType{});
    FX.FXKinds[0].Motion = 1;
    FX.FXKinds[0].Speed = 100;
    FX.FXKinds[0].StartSound = "Start";
    FX.FXKinds[0].EndSound = "End";
    FX.FXKinds[0].Sets.fill(Photo.AddPhotoSet("fx10", true, false));
    U(target).HitReady = U(target).DeathReady = false;
    FX.StartEffect(1, 2, 100, 100, 300, 100, 5, 5);
    EXPECT_TRUE(Playing("Start"));
    EXPECT_TRUE(U(target).HitReady);
    FX.FXTick();
    // The flight goes 100 pixels a tick, so it is at (200, 100), which less the scroll of (30, 20)
    // is (170, 80) on the screen. That is where the pixel is looked for after the drawing.
    EXPECT_EQ(E(0).X, 200.0f);
    ClearBuffer();
    FX.DrawEffects();
    EXPECT_EQ(Pixel(170, 80), (TColour{0, 0, 0}));
    FX.FXTick();
    FX.FXTick();
    EXPECT_EQ(E(0).Kind, 0);
    EXPECT_TRUE(Playing("End"));
    EXPECT_TRUE(U(target).DeathReady);
}

TEST_F(Effects, AHeadingKindDrawsItsOneSetAndAnEffectWithoutASetDrawsNothing) {
    const TColour blue{255, 0, 0};
    const int32_t heading = AddKind(1, 1, 10, Set("fxblue", 4, blue));
    // A set that cannot be found gives -1, and the kind carries it in every slot. The effect can
    // still be started and drawn; it only shows nothing.
    const int32_t missing = AddKind(1, 0, 10, Photo.AddPhotoSet("NoSuchSet", true, false));
    EXPECT_EQ(Kind(missing).Sets[0], -1);
    FX.StartEffect(heading, 5, 50, 50, 150, 50, -1, -1);
    FX.StartEffect(missing, 5, 50, 60, 150, 60, -1, -1);
    // No tick has run, so both effects are at their start points. They lie 10 pixels apart and the
    // blue frame reaches only from 49 to 51, so it cannot colour the point checked for the other
    // one.
    ClearBuffer();
    FX.DrawEffects();
    EXPECT_EQ(Pixel(50, 50), blue);
    EXPECT_EQ(Pixel(50, 60), (TColour{0, 0, 0}));
}

// ---- The kinds from the text ----

class EffectsText : public Effects {
protected:
    // The two kinds of set differ in length so that the tests can tell from the last frame's index
    // which one was loaded: 7 for the arrow, 4 for the smoke.
    void SetUp() override {
        Effects::SetUp();
        Set("ARROW", 8);
        for (int d = 1; d <= 6; ++d)
            Set("SMOKE_" + std::to_string(d), 5);
    }
};

TEST_F(EffectsText, TheBattleFilesOwnSectionReplacesTheSharedFile) {
    WriteText(DatFolder + "FX.dat", {"[FX]", "Shared, , , 0, 0, 0, 0, 0, 0, -1, smoke_1", "[END]"});
    // The section is found in spite of its lower case and the spaces around it, comment and empty
    // lines are passed over, and [END] closes it, so the line after it is no kind. The fields are
    // name, start sound, end sound, motion, orientation, speed, gravity, next kind, next mode,
    // trigger frame and then the set names, which are turned into capitals.
    WriteText(DatFolder + "Own.dat", {"[CONTROL]", "1,2", "[END]", " [fx] ", "! a comment", "",
                                      "Arrow, Start, End, 2, 1, 12.5, 0.5, 0, 0, -1, arrow",
                                      "[END]", "Ignored, , , 0, 0, 0, 0, 0, 0, -1"});
    WriteText(DatFolder + "Plain.dat", {"[CONTROL]", "[END]"});

    FX.LoadFXText("Own.dat");
    ASSERT_EQ(FX.FXKinds.size(), 1u);
    const FXInfoType& a = FX.FXKinds[0];
    EXPECT_EQ(a.Name, "Arrow");
    EXPECT_EQ(a.StartSound, "Start");
    EXPECT_EQ(a.EndSound, "End");
    EXPECT_EQ(a.Motion, 2);
    EXPECT_EQ(a.Orientation, 1);
    EXPECT_EQ(a.Speed, 12.5f);
    EXPECT_EQ(a.Gravity, 0.5f);
    EXPECT_EQ(a.TriggerFrame, -1);
    EXPECT_EQ(a.SetNames[0], "ARROW");
    EXPECT_GE(a.Sets[0], 0);
    EXPECT_EQ(Photo.GetFrameHigh(a.Sets[0]), 7);

    // Plain.dat has no [FX] section of its own, so the kinds come from FX.dat. They replace the
    // list and are not added to it.
    FX.LoadFXText("Plain.dat");
    ASSERT_EQ(FX.FXKinds.size(), 1u) << "the kinds of before are replaced";
    EXPECT_EQ(FX.FXKinds[0].Name, "Shared");

    // A user battle's file comes from the user folder.
    UserBattle = true;
    WriteText(UserFolder + "Mine.dat",
              {"[FX]", "Mine, , , 0, 0, 0, 0, 0, 0, -1, smoke_2", "Two, , , 0, 2", "[END]"});
    FX.LoadFXText("Mine.dat");
    // The second line stops after its orientation and still counts as a kind, so a short line does
    // not shift the numbers of the kinds after it.
    ASSERT_EQ(FX.FXKinds.size(), 2u);
    EXPECT_EQ(FX.FXKinds[0].Name, "Mine");
}

TEST_F(EffectsText, AKindLineTakesItsNumbersAsFarAsTheyReadAndItsSetNamesByOrientation) {
    WriteText(
        DatFolder + "FX.dat",
        {"[END]", "Before, , , 1, 1, 1, 1, 1, 1, 1, arrow", "[FX]",
         "Six, , , 0, 0, , , 3, 1, 2, smoke_1, smoke_2, smoke_3, smoke_4, smoke_5, smoke_6, arrow",
         "One, , , 1, 1, 9x, 0.25y, 7z, 1, -2, arrow, smoke_1, smoke_2",
         "None, , , 1, 2, 10, 0, 0, 0, -1, arrow", "Short, , , 0, 0, 0, 0, 0, 0, -1, smoke_1",
         "Missing, , , 0, 1, 0, 0, 0, 0, -1, nothing_here"});
    WriteText(DatFolder + "Battle.dat", {"[CONTROL]", "[END]"});
    // Battle.dat has no section, so the lines of FX.dat are read. The [END] and the line in front
    // of [FX] there have no effect: the reading begins at the section's heading.
    FX.LoadFXText("Battle.dat");
    ASSERT_EQ(FX.FXKinds.size(), 5u)
        << "the lines before [FX] are not kinds; the file's end ends it";

    const FXInfoType& six = FX.FXKinds[0];
    EXPECT_EQ(six.Speed, 0.0f) << "an empty field gives 0";
    EXPECT_EQ(six.NextKind, 3);
    EXPECT_EQ(six.NextMode, 1);
    EXPECT_EQ(six.TriggerFrame, 2);
    // With orientation 0 the six names go to the six directions in their order. The seventh name
    // on the line, the arrow, is left unread.
    for (int d = 0; d < 6; ++d) {
        EXPECT_EQ(six.SetNames[size_t(d)], "SMOKE_" + std::to_string(d + 1));
        EXPECT_EQ(Photo.GetFrameHigh(six.Sets[size_t(d)]), 4);
    }

    const FXInfoType& one = FX.FXKinds[1];
    EXPECT_EQ(one.Speed, 9.0f) << "what was read before the bad character";
    EXPECT_EQ(one.Gravity, 0.25f);
    EXPECT_EQ(one.NextKind, 7);
    // Negative numbers are read with their sign, so a trigger frame of -2 stays -2 and is not
    // brought to -1.
    EXPECT_EQ(one.TriggerFrame, -2);
    EXPECT_EQ(one.SetNames[0], "ARROW");
    EXPECT_EQ(one.SetNames[1], "") << "orientation 1 reads one set name";
    EXPECT_EQ(one.Sets[1], -1);

    const FXInfoType& none = FX.FXKinds[2];
    EXPECT_EQ(none.SetNames[0], "") << "other orientations read none";
    EXPECT_EQ(none.Sets, (std::array<int32_t, 6>{-1, -1, -1, -1, -1, -1}));

    const FXInfoType& shortLine = FX.FXKinds[3];
    EXPECT_GE(shortLine.Sets[0], 0);
    EXPECT_EQ(shortLine.Sets[1], -1) << "a missing name is no set, not the store's first";

    // The kind stays in the list with no set, so the loading goes on, and the name of the set is
    // found in the log.
    EXPECT_EQ(FX.FXKinds[4].Sets[0], -1) << "a set that cannot be loaded";
    EXPECT_NE(Log().find("NOTHING_HERE"), std::string::npos) << Log();
}

TEST_F(EffectsText, AFileThatCannotBeReadIsAnInputError) {
    WriteText(DatFolder + "Plain.dat", {"[CONTROL]", "[END]"});
    std::filesystem::remove(DatFolder + "FX.dat");
    ResetDataReader();
    // Written out as try and catch because the text of the error matters here: it has to name
    // FX.dat, the file that was looked for last, and not the battle file, which was read without
    // trouble.
    try {
        FX.LoadFXText("Plain.dat");
        ADD_FAILURE() << "no section of its own and no FX.dat";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("FX.dat"), std::string::npos)
            << "the error names it: " << e.what();
    }
    EXPECT_THROW(FX.LoadFXText("Absent.dat"), EInOutError);
    WriteFileBytes(DatFolder + "Broken.dat", std::vector<uint8_t>{7, 0, 0});
    ResetDataReader();
    EXPECT_THROW(FX.LoadFXText("Broken.dat"), EInOutError);
}

// ---- Through the units' shots ----

// Frames per state: Ready 4, Done 2, fidgets 3, Walk 9, Melee 5, Shoot 5, Struck 3,
// Shot 3, Death 4.
constexpr std::array<int, 11> TypeFrames{4, 2, 3, 3, 3, 9, 5, 5, 3, 3, 4};

TEST_F(Effects, AUnitsMissileReleasesItsTargetsStruckAnimationAtItsStartAndTheDeathOnArrival) {
    KnowTypeSets("inf", TypeFrames);
    KnowTypeSets("lord", TypeFrames);
    KnowSet("banner", 3);
    TTypeSpec t;
    // The four numbers are the frame, the number of the kind and the offset of the start point
    // from the shooter. Index 7 is Shoot in the order of TypeFrames, and with 0, -10 the arrow
    // starts 10 pixels above the unit's own point.
    t.GroupEmit[7] = "2,1,0,-10"; // the Shoot animation's frame 2 starts kind 1
    TTypeSpec lord;
    lord.Sets = "lord";
    LoadCatalogue(CatalogueText({t}, {lord}));
    // This has to be the first kind added after SetUp: the catalogue text above names it by its
    // number 1.
    const int32_t arrow = AddKind(1, 1, 20, Set("fx8", 8));
    Kind(arrow).StartSound = "Start";

    const int32_t s = PlaceUnit(1, 2, 2);
    const int32_t v = Waiting(8, 2);
    U(s).State = usShoot;
    U(s).TargetUnit = v;
    U(s).TargetColumn = 8;
    U(s).TargetRow = 2;
    U(s).TargetX = U(v).X;
    U(s).TargetY = U(v).Y;
    U(v).State = usShot;
    // The target has no strength left and is to die, but both its flags are down, so it has to
    // wait for the arrow.
    U(v).Strength = 0;
    Active.UpdateUnits(); // frame 1
    EXPECT_TRUE(FX.FXList.empty());
    EXPECT_FALSE(U(v).HitReady);
    Active.UpdateUnits(); // frame 2: the arrow starts
    // An ASSERT, because E(0) below would read outside an empty list.
    ASSERT_EQ(FX.FXList.size(), 1u);
    EXPECT_TRUE(Playing("Start"));
    EXPECT_TRUE(U(v).HitReady);
    EXPECT_FALSE(U(v).DeathReady);
    EXPECT_EQ(E(0).FromX, U(s).X);
    EXPECT_EQ(E(0).FromY, U(s).Y - 10);
    EXPECT_EQ(E(0).ToX, U(v).X + AimOffsetX);
    // Arrives once it has passed the target's x, and only then does the target die.
    int ticks = 0;
    // The limit of 100 passes makes an arrow that never arrives fail the test instead of hanging
    // it.
    while (E(0).Kind != 0 && ticks < 100) {
        EXPECT_FALSE(U(v).DeathReady);
        FX.FXTick();
        ++ticks;
    }
    const float distance = std::hypot(float(E(0).ToX - E(0).FromX), float(E(0).ToY - E(0).FromY));
    // With headings the arrow arrives in the first pass with r of at least 1, which is the
    // distance over 20 rounded up. For 110 pixels that is 6 passes against 5.5, so the difference
    // stays below one pass.
    EXPECT_NEAR(ticks, distance / 20, 1.0);
    EXPECT_TRUE(U(v).DeathReady);
}

} // namespace
