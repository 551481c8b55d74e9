// The sprite store's sets: start-up tables, registration, demand loading from the
// catalogue, the cache limit and its eviction rule, usage counters, failures.
#include "PhotoFixture.h"

#include "data/UnitErrors.h"
#include "data/UnitUtils.h"

#include <unistd.h>

namespace {

std::vector<TSequenceFrame> Frames(int count, int w = 4, int h = 3) {
    std::mt19937 rng(uint32_t(count * 31 + w));
    std::vector<TSequenceFrame> frames;
    for (int i = 0; i < count; ++i) frames.push_back(RandomFrame(rng, w + i, h, i % 2 == 1, true));
    return frames;
}

class PhotoStore : public ::testing::Test {
protected:
    void SetUp() override {
        Folder.WriteTables();
        Photo.LoadSpriteTables("Memory.dat");
    }
    // Registers a set in the catalogue and reloads the tables so that it is known.
    void UseCatalogue(const std::vector<AnimationInfoType>& catalogue) {
        Folder.WriteTables(ExactAlphaTable(), catalogue);
        Photo.LoadSpriteTables("Memory.dat");
    }
    TGameFolder Folder;
};

} // namespace

TEST_F(PhotoStore, RegistrationIgnoresLetterCaseAndLaterFlags) {
    Folder.WriteSequence("Knight", Frames(3));
    int32_t a = Photo.AddPhotoSet("Knight", false, false);
    ASSERT_EQ(a, 0);
    EXPECT_TRUE(Photo.Sets[0].Loaded);
    EXPECT_EQ(Photo.AddPhotoSet("kNIGHT", true, true), a);
    EXPECT_FALSE(Photo.Sets[0].KeepMask);
    EXPECT_FALSE(Photo.Sets[0].DemandLoad);
    EXPECT_EQ(Photo.Sets[0].Name, "Knight");
    // A second name gets the next slot; the file is found whatever its case on disk.
    Folder.WriteSequence("BOWMAN", Frames(2));
    EXPECT_EQ(Photo.AddPhotoSet("bowman", true, false), 1);
    EXPECT_EQ(Photo.GetFrameHigh(1), 1);
}

TEST_F(PhotoStore, HeadersAndPixelsOfAFileLoadedAtRegistration) {
    std::vector<TSequenceFrame> frames = Frames(4, 5, 2);
    Folder.WriteSequence("Set", frames);
    int32_t keep = Photo.AddPhotoSet("Set", true, false);
    ASSERT_EQ(Photo.GetFrameHigh(keep), 3);
    for (int i = 0; i < 4; ++i) {
        const PhotoFrameType& f = Photo.Sets[size_t(keep)].Frames[size_t(i)];
        EXPECT_EQ(Photo.GetFrameInfo(keep, i), (FrameInfo{frames[size_t(i)].Width, frames[size_t(i)].Height,
                                                           frames[size_t(i)].HotX, frames[size_t(i)].HotY}));
        EXPECT_EQ(f.Pixels, frames[size_t(i)].Pixels);
        EXPECT_EQ(f.Mask, frames[size_t(i)].Mask);
        EXPECT_EQ(f.Palette, frames[size_t(i)].Palette);
        EXPECT_EQ(f.Alpha, 255);
    }
    // Without KeepMask the masks are dropped, the rest is the same.
    Folder.WriteSequence("Other", frames);
    int32_t drop = Photo.AddPhotoSet("Other", false, false);
    for (const PhotoFrameType& f : Photo.Sets[size_t(drop)].Frames) {
        EXPECT_TRUE(f.Mask.empty());
        EXPECT_TRUE(f.HasPixels());
    }
}

TEST_F(PhotoStore, DemandSetOutsideTheCatalogueReadsOnlyHeaders) {
    std::vector<TSequenceFrame> frames = Frames(3);
    Folder.WriteSequence("Lazy", frames);
    int32_t s = Photo.AddPhotoSet("Lazy", true, true);
    ASSERT_GE(s, 0);
    EXPECT_FALSE(Photo.Sets[size_t(s)].Loaded);
    EXPECT_EQ(Photo.GetFrameHigh(s), 2);
    EXPECT_EQ(Photo.GetFrameInfo(s, 2).Width, frames[2].Width);
    for (const PhotoFrameType& f : Photo.Sets[size_t(s)].Frames) EXPECT_FALSE(f.HasPixels());
    Photo.DrawFrame(0, 0, false, dmOpaque, s, 0);
    EXPECT_TRUE(Photo.Sets[size_t(s)].Loaded);
    EXPECT_EQ(Photo.Sets[size_t(s)].Frames[1].Pixels, frames[1].Pixels);
}

// The catalogue decides the frame list of a demand set; the file fills what it can.
TEST_F(PhotoStore, CatalogueFramesAgainstLongerAndShorterFiles) {
    std::vector<FrameInfo> five;
    for (int i = 0; i < 5; ++i) five.push_back({10 + i, 20, 1, 2});
    UseCatalogue({{"SEVEN", five}, {"Three", five}});
    Folder.WriteSequence("Seven", Frames(7));
    Folder.WriteSequence("Three", Frames(3));

    int32_t seven = Photo.AddPhotoSet("seven", true, true);
    int32_t three = Photo.AddPhotoSet("Three", true, true);
    // Registration takes the catalogue's sizes without opening the file.
    EXPECT_EQ(Photo.GetFrameHigh(seven), 4);
    EXPECT_EQ(Photo.GetFrameInfo(seven, 4), (FrameInfo{14, 20, 1, 2}));
    EXPECT_EQ(Photo.Sets[size_t(seven)].Frames[0].Alpha, 0);

    EXPECT_EQ(Photo.LoadPhotoSet(seven), seven);
    EXPECT_TRUE(Photo.Sets[size_t(seven)].Loaded);
    EXPECT_EQ(Photo.GetFrameHigh(seven), 4);
    std::vector<TSequenceFrame> file = Frames(7);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Photo.GetFrameInfo(seven, i).Width, file[size_t(i)].Width); // the file's header wins
        EXPECT_TRUE(Photo.Sets[size_t(seven)].Frames[size_t(i)].HasPixels());
        EXPECT_EQ(Photo.Sets[size_t(seven)].Frames[size_t(i)].Alpha, 255);
    }

    Photo.LoadPhotoSet(three);
    EXPECT_TRUE(Photo.Sets[size_t(three)].Loaded);
    EXPECT_EQ(Photo.GetFrameHigh(three), 4);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Photo.Sets[size_t(three)].Frames[size_t(i)].HasPixels());
    for (int i = 3; i < 5; ++i) {
        EXPECT_FALSE(Photo.Sets[size_t(three)].Frames[size_t(i)].HasPixels());
        EXPECT_EQ(Photo.GetFrameInfo(three, i), (FrameInfo{10 + i, 20, 1, 2}));
    }
    EXPECT_EQ(Folder.Log(), "");
}

TEST_F(PhotoStore, UnloadOnlyForDemandSets) {
    Folder.WriteSequence("Fixed", Frames(2));
    Folder.WriteSequence("Lazy", Frames(2));
    int32_t fixed = Photo.AddPhotoSet("Fixed", true, false);
    int32_t lazy = Photo.AddPhotoSet("Lazy", true, true);
    Photo.LoadPhotoSet(lazy);
    Photo.Sets[size_t(lazy)].UsageCounter = 9;
    Photo.UnloadPhotoSet(fixed);
    EXPECT_TRUE(Photo.Sets[size_t(fixed)].Loaded);
    EXPECT_TRUE(Photo.Sets[size_t(fixed)].Frames[0].HasPixels());
    Photo.UnloadPhotoSet(lazy);
    EXPECT_FALSE(Photo.Sets[size_t(lazy)].Loaded);
    EXPECT_EQ(Photo.Sets[size_t(lazy)].UsageCounter, 0);
    EXPECT_FALSE(Photo.Sets[size_t(lazy)].Frames[0].HasPixels());
    EXPECT_EQ(Photo.GetFrameInfo(lazy, 1).Width, Frames(2)[1].Width); // sizes stay
    Photo.UnloadPhotoSet(-1);
    Photo.UnloadPhotoSet(99);
}

// At the limit one load unloads exactly one other demand set: the one with the smallest
// counter, the first on ties, never a set registered without DemandLoad.
TEST_F(PhotoStore, CacheEvictsTheLeastUsedDemandSet) {
    Photo.CacheLimit = 130;
    std::vector<TSequenceFrame> one = Frames(1);
    for (int i = 0; i < 131; ++i) Folder.WriteSequence("S" + std::to_string(i), one);
    // 10 fixed sets, 120 demand sets loaded: 130 in memory.
    for (int i = 0; i < 10; ++i) Photo.AddPhotoSet("S" + std::to_string(i), false, false);
    for (int i = 10; i < 131; ++i) Photo.AddPhotoSet("S" + std::to_string(i), false, true);
    for (int i = 10; i < 130; ++i) Photo.LoadPhotoSet(i);
    for (int i = 0; i < 130; ++i) Photo.Sets[size_t(i)].UsageCounter = 100 + i;
    Photo.Sets[3].UsageCounter = 0;   // fixed: never chosen
    Photo.Sets[70].UsageCounter = 5;  // the smallest demand counter...
    Photo.Sets[90].UsageCounter = 5;  // ...tied with a later one
    Photo.LoadPhotoSet(130);
    EXPECT_EQ(Photo.LoadedCount, 130);
    EXPECT_FALSE(Photo.Sets[70].Loaded);
    EXPECT_TRUE(Photo.Sets[90].Loaded);
    EXPECT_TRUE(Photo.Sets[3].Loaded);
    EXPECT_TRUE(Photo.Sets[130].Loaded);
    int loaded = 0;
    for (const PhotoDataType& s : Photo.Sets) loaded += s.Loaded;
    EXPECT_EQ(loaded, 130);

    // Below the limit nothing is unloaded.
    Photo.CacheLimit = 131;
    Photo.LoadPhotoSet(70);
    EXPECT_EQ(Photo.LoadedCount, 130);
    loaded = 0;
    for (const PhotoDataType& s : Photo.Sets) loaded += s.Loaded;
    EXPECT_EQ(loaded, 131);
}

TEST_F(PhotoStore, CacheWithOnlyFixedSetsUnloadsNothing) {
    Photo.CacheLimit = 2;
    for (int i = 0; i < 3; ++i) Folder.WriteSequence("F" + std::to_string(i), Frames(1));
    Photo.AddPhotoSet("F0", false, false);
    Photo.AddPhotoSet("F1", false, false);
    int32_t lazy = Photo.AddPhotoSet("F2", false, true);
    Photo.LoadPhotoSet(lazy);
    EXPECT_TRUE(Photo.Sets[0].Loaded && Photo.Sets[1].Loaded && Photo.Sets[2].Loaded);
    // Loading the only demand set again does not unload itself.
    Photo.LoadPhotoSet(lazy);
    EXPECT_TRUE(Photo.Sets[size_t(lazy)].Loaded);
}

TEST_F(PhotoStore, StampMovesCountersAndPutsTheSetOnTop) {
    struct Case {
        std::vector<int32_t> before;
        int32_t stamped;
        std::vector<int32_t> after;
    } cases[] = {
        {{5, 9, 7, 0}, 3, {0, 4, 2, 5}},    // min over the others (5), max + 1
        {{0, 9, 7, 4}, 0, {10, 9, 7, 4}},   // set 0's own counter starts the minimum
        {{3, 8, 6}, 1, {0, 4, 3}},          // the stamped set's old value plays no part
        {{4}, 0, {5}},                      // alone: m and M are its own counter
        {{2, 2, 2}, 2, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        TPhoto photo;
        for (int32_t v : c.before) {
            photo.Sets.emplace_back();
            photo.Sets.back().Name = "x";
            photo.Sets.back().UsageCounter = v;
        }
        photo.StampPhotoSet(c.stamped);
        std::vector<int32_t> got;
        for (const PhotoDataType& s : photo.Sets) got.push_back(s.UsageCounter);
        EXPECT_EQ(got, c.after) << "stamped " << c.stamped;
    }
}

TEST_F(PhotoStore, DrawingCountsUsageAndStampsAfterALoad) {
    for (int i = 0; i < 3; ++i) Folder.WriteSequence("U" + std::to_string(i), Frames(2));
    for (int i = 0; i < 3; ++i) Photo.AddPhotoSet("U" + std::to_string(i), false, i == 2);
    Photo.Sets[0].UsageCounter = 4;
    Photo.Sets[1].UsageCounter = 10;
    Photo.DrawFrame(0, 0, false, dmOpaque, 2, 0); // loads: counters 0, 6; set 2 gets 7, +1
    EXPECT_EQ(Photo.Sets[0].UsageCounter, 0);
    EXPECT_EQ(Photo.Sets[1].UsageCounter, 6);
    EXPECT_EQ(Photo.Sets[2].UsageCounter, 8);
    Photo.DrawFrame(0, 0, false, 99, 1, 1); // any mode counts
    Photo.DrawFrame(0, 0, false, dmOpaque, 1, 2); // an invalid frame does not
    Photo.DrawFrame(0, 0, false, dmOpaque, 5, 0);
    EXPECT_EQ(Photo.Sets[1].UsageCounter, 7);
}

TEST_F(PhotoStore, EmptySetsAndZeroSizeFrames) {
    Folder.WriteSequence("Empty", {});
    int32_t empty = Photo.AddPhotoSet("Empty", true, false);
    ASSERT_GE(empty, 0);
    EXPECT_EQ(Photo.GetFrameHigh(empty), -1);
    EXPECT_EQ(Photo.GetFrameInfo(empty, 0), FrameInfo{});
    EXPECT_EQ(Photo.GetFrameHigh(77), 0);
    EXPECT_EQ(Photo.GetFrameInfo(77, 0), FrameInfo{});
    EXPECT_EQ(Photo.GetFrameInfo(-1, 0), FrameInfo{});

    std::mt19937 rng(5);
    std::vector<TSequenceFrame> frames = {RandomFrame(rng, 0, 5, false, true), RandomFrame(rng, 3, 0, true, true),
                                          RandomFrame(rng, 2, 2, false, true)};
    Folder.WriteSequence("Zero", frames);
    int32_t zero = Photo.AddPhotoSet("Zero", true, false);
    ASSERT_GE(zero, 0);
    const PhotoSetType& f = Photo.Sets[size_t(zero)].Frames;
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].Palette.size(), 1024u); // the palette is there even without pixels
    EXPECT_FALSE(f[0].HasPixels());
    EXPECT_FALSE(f[1].HasPixels());
    EXPECT_EQ(f[2].Pixels, frames[2].Pixels); // and the record after them is read right
    std::vector<uint8_t> before = Photo.BackBuffer;
    Photo.SetRecordMode(rmSaveAndRecord);
    for (int mode : {0, 1, 3, 4, 7}) Photo.DrawFrame(10, 10, false, uint8_t(mode), zero, 0);
    EXPECT_TRUE(Photo.Records.empty());
    EXPECT_EQ(Photo.BackBuffer, before);
}

TEST_F(PhotoStore, FrameSettersIgnoreInvalidIndices) {
    Folder.WriteSequence("A", Frames(2));
    int32_t s = Photo.AddPhotoSet("A", true, false);
    Photo.SetFrameAlpha(s, 1, 77);
    Photo.SetFrameWrap(s, 0, -3, 4);
    Photo.SetHalfDraw(s, true);
    EXPECT_EQ(Photo.Sets[0].Frames[1].Alpha, 77);
    EXPECT_EQ(Photo.Sets[0].Frames[0].WrapX, -3);
    EXPECT_EQ(Photo.Sets[0].Frames[0].WrapY, 4);
    EXPECT_TRUE(Photo.Sets[0].Frames[0].HalfDraw && Photo.Sets[0].Frames[1].HalfDraw);
    Photo.SetFrameAlpha(s, 2, 1);
    Photo.SetFrameAlpha(1, 0, 1);
    Photo.SetFrameWrap(s, -1, 1, 1);
    Photo.SetHalfDraw(-1, false);
    Photo.SetHalfDraw(3, false);
    // A load gives every frame Alpha 255 and no wrap again.
    Photo.LoadPhotoSet(s);
    EXPECT_EQ(Photo.Sets[0].Frames[1].Alpha, 255);
    EXPECT_EQ(Photo.Sets[0].Frames[0].WrapX, 0);
}

TEST_F(PhotoStore, SecondFolderIsTheFallback) {
    // Both entries of the folder table are the same text; a second folder set up by a
    // test shows the order of the look-up.
    SeqFolder2 = Folder.Root + "Second/";
    Folder.WriteSequence("Only2", Frames(2), SeqFolder2);
    Folder.WriteSequence("Both", Frames(1), SeqFolder2);
    Folder.WriteSequence("Both", Frames(3));
    EXPECT_EQ(Photo.GetFrameHigh(Photo.AddPhotoSet("Only2", true, false)), 1);
    EXPECT_EQ(Photo.GetFrameHigh(Photo.AddPhotoSet("Both", true, false)), 2);
}

// Failures: the log line names SeqFolder, the set name and the message; a message box
// only in a window; -1 from registration; the slot keeps the name.
TEST_F(PhotoStore, LoadingErrorsAreLoggedAndShownOnlyInAWindow) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes; // empty: no file
        std::string message;
    };
    std::vector<uint8_t> good = EncodeSequenceFile(Frames(2));
    std::vector<uint8_t> badHeader = good;
    badHeader[7] = '2';
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);
    std::vector<uint8_t> shortHeader(good.begin(), good.begin() + 5);
    std::vector<Case> cases = {
        {"Missing", {}, "File not found"},
        {"BadHeader", badHeader, "Wrong version!"},
        {"Cut", cut, "Read beyond end of file"},
        {"Tiny", shortHeader, "Read beyond end of file"},
    };
    for (bool fullScreen : {true, false}) {
        TTestDisplay display(24, 640, 480, fullScreen);
        for (const Case& c : cases) {
            CreateEmptyFile(LogFile);
            std::string name = c.name + (fullScreen ? "F" : "W");
            if (!c.bytes.empty()) Folder.Write(SeqFolder + name + ".seq", c.bytes);
            size_t boxes = display.Backend.MessageBoxes.size();
            EXPECT_EQ(Photo.AddPhotoSet(name, true, false), -1) << name;
            std::string line = "Loading error: " + SeqFolder + name + ".seq : " + c.message;
            EXPECT_EQ(Folder.Log(), line + "\r\n");
            ASSERT_EQ(display.Backend.MessageBoxes.size(), boxes + (fullScreen ? 0 : 1));
            if (!fullScreen) {
                EXPECT_EQ(display.Backend.MessageBoxes.back().Text, line);
            }
            // The slot keeps the name: registering again returns it without a new error.
            int32_t again = Photo.AddPhotoSet(name, true, false);
            EXPECT_GE(again, 0);
            EXPECT_EQ(Photo.Sets[size_t(again)].Name, name);
            EXPECT_FALSE(Photo.Sets[size_t(again)].Loaded);
            // Drawing it neither draws nor tries the file again every time.
            for (int i = 0; i < 3; ++i) Photo.DrawFrame(0, 0, false, dmOpaque, again, 0);
            EXPECT_EQ(Folder.Log(), line + "\r\n");
        }
    }
}

TEST_F(PhotoStore, FailedDemandLoadKeepsTheSetUnloadedAndLogsOnce) {
    UseCatalogue({{"Gone", {{4, 4, 0, 0}}}});
    int32_t s = Photo.AddPhotoSet("Gone", true, true);
    ASSERT_GE(s, 0); // the catalogue needs no file
    EXPECT_EQ(Folder.Log(), "");
    for (int i = 0; i < 5; ++i) Photo.DrawFrame(0, 0, false, dmOpaque, s, 0);
    EXPECT_FALSE(Photo.Sets[size_t(s)].Loaded);
    EXPECT_EQ(Folder.Log(), "Loading error: " + SeqFolder + "Gone.seq : File not found\r\n");
    // An explicit load tries again, and succeeds once the file is there.
    Folder.WriteSequence("Gone", Frames(1, 4, 4));
    EXPECT_EQ(Photo.LoadPhotoSet(s), s);
    EXPECT_TRUE(Photo.Sets[size_t(s)].Loaded);
    EXPECT_EQ(Photo.LoadPhotoSet(-1), -1);
    EXPECT_EQ(Photo.LoadPhotoSet(1), -1);
}

// ---- start-up tables ------------------------------------------------------------------

// ---- lookups by name: the index against the linear rule ----------------------------------

namespace {

// The registration rule written as plain scans: the first slot of that upper-cased name,
// else the first slot with an empty name or a new one; a demand set listed in the
// catalogue (first entry of the name) needs no file; any other needs its file.
struct TRegistrationModel {
    std::vector<std::string> Slots;
    std::vector<AnimationInfoType> Catalogue;
    std::vector<std::string> Files; // sequence files present, found in any letter case

    // The index and, for a new demand set from the catalogue, its frame count (else -1).
    std::pair<int32_t, int> Add(const std::string& name, bool demand) {
        for (size_t i = 0; i < Slots.size(); ++i)
            if (UpperText(Slots[i]) == UpperText(name)) return {int32_t(i), -1};
        size_t index = 0;
        while (index < Slots.size() && !Slots[index].empty())
            ++index;
        if (index == Slots.size()) Slots.emplace_back();
        Slots[index] = name;
        if (demand)
            for (const AnimationInfoType& e : Catalogue)
                if (UpperText(e.Name) == UpperText(name))
                    return {int32_t(index), int(e.Frames.size())};
        for (const std::string& f : Files)
            if (UpperText(f) == UpperText(name)) return {int32_t(index), -1};
        return {-1, -1};
    }
};

std::vector<std::string> SlotNames(const TPhoto& photo) {
    std::vector<std::string> names;
    for (const PhotoDataType& s : photo.Sets)
        names.push_back(s.Name);
    return names;
}

} // namespace

// Names that differ only in letter case, a catalogue that lists a name twice (the first
// entry wins), the empty name (a failed registration leaves a free slot), the store reset
// and the arrays changed from outside, in random order against the plain scans.
TEST_F(PhotoStore, LookupsByNameGiveWhatTheScansGive) {
    const std::vector<std::string> pool = {"Knight", "KNIGHT", "knight", "Bow",  "bOW",  "Fixed",
                                           "FIXED",  "Gone",   "",       "Late", "late", "Other"};
    TRegistrationModel model;
    model.Catalogue = {{"knight", {{1, 1, 0, 0}}},
                       {"KNIGHT", {{1, 1, 0, 0}, {2, 2, 0, 0}}},
                       {"Bow", {{3, 3, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}}},
                       {"bow", {{4, 4, 0, 0}}}};
    model.Files = {"Fixed", "Other"};
    for (const std::string& f : model.Files)
        Folder.WriteSequence(f, Frames(2));
    UseCatalogue(model.Catalogue);
    const std::vector<AnimationInfoType> fromFile = model.Catalogue;
    std::mt19937 rng(5);
    for (int step = 0; step < 3000; ++step) {
        const uint32_t roll = rng() % 100;
        if (roll < 2) { // the store reset: tables loaded again, every set released
            Photo.LoadSpriteTables("Memory.dat");
            model.Slots.clear();
            model.Catalogue = fromFile;
        } else if (roll < 4) { // the catalogue grown from outside, as test fixtures do
            AnimationInfoType e{roll == 2 ? "LATE" : "late", {{5, 5, 0, 0}}};
            Photo.Catalogue.push_back(e);
            model.Catalogue.push_back(e);
        } else if (roll < 5) { // the array cut or grown from outside (new slots are free)
            const size_t size = rng() % (Photo.Sets.size() + 3);
            Photo.Sets.resize(size);
            model.Slots.resize(size);
        } else if (roll < 6 && !Photo.Sets.empty()) { // a slot emptied in place, then asked for
            const size_t i = rng() % Photo.Sets.size();
            const std::string name = Photo.Sets[i].Name;
            Photo.Sets[i] = PhotoDataType{};
            model.Slots[i].clear();
            const auto expected = model.Add(name, true);
            ASSERT_EQ(Photo.AddPhotoSet(name, true, true), expected.first) << "step " << step;
        } else {
            const std::string& name = pool[rng() % pool.size()];
            const bool demand = rng() % 4 != 0;
            const auto expected = model.Add(name, demand);
            const int32_t got = Photo.AddPhotoSet(name, true, demand);
            ASSERT_EQ(got, expected.first) << "step " << step << " \"" << name << "\"";
            if (expected.second >= 0) {
                EXPECT_EQ(Photo.GetFrameHigh(got), expected.second - 1)
                    << "step " << step << " " << name;
            }
        }
        ASSERT_EQ(SlotNames(Photo), model.Slots) << "step " << step;
    }
}

TEST_F(PhotoStore, AFailedEmptyNameLeavesAFreeSlotForTheNextName) {
    Folder.WriteSequence("A", Frames(1));
    Folder.WriteSequence("B", Frames(1));
    ASSERT_EQ(Photo.AddPhotoSet("A", true, false), 0);
    EXPECT_EQ(Photo.AddPhotoSet("", true, false), -1); // slot 1 holds the empty name
    EXPECT_EQ(Photo.AddPhotoSet("", true, false), 1);  // ... which the empty name finds
    EXPECT_EQ(Photo.AddPhotoSet("b", true, false), 1); // and a new name takes
    EXPECT_EQ(Photo.AddPhotoSet("B", true, false), 1);
    EXPECT_EQ(Photo.AddPhotoSet("", true, false), -1); // no free slot now: a new one
    EXPECT_EQ(Photo.Sets.size(), 3u);
    // The store reset forgets every name.
    Photo.LoadSpriteTables("Memory.dat");
    EXPECT_EQ(Photo.AddPhotoSet("b", true, false), 0);
    EXPECT_EQ(Photo.AddPhotoSet("a", true, false), 1);
}

TEST_F(PhotoStore, TheFirstCatalogueEntryOfANameWinsWhateverTheCase) {
    UseCatalogue(
        {{"Twice", {{1, 1, 0, 0}}}, {"TWICE", {{2, 2, 0, 0}, {2, 2, 0, 0}}}, {"twice", {}}});
    int32_t s = Photo.AddPhotoSet("tWiCe", true, true);
    ASSERT_EQ(s, 0);
    EXPECT_EQ(Photo.GetFrameInfo(s, 0), (FrameInfo{1, 1, 0, 0}));
    EXPECT_EQ(Photo.GetFrameHigh(s), 0);
    // A copied store indexes its own arrays.
    TPhoto copy = Photo;
    copy.Catalogue.insert(copy.Catalogue.begin(), AnimationInfoType{"NEW", {{7, 7, 0, 0}}});
    int32_t n = copy.AddPhotoSet("new", true, true);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(copy.GetFrameInfo(n, 0), (FrameInfo{7, 7, 0, 0}));
    EXPECT_EQ(copy.AddPhotoSet("TWICE", false, false), 0);
    EXPECT_EQ(Photo.AddPhotoSet("NEW", true, true), -1); // not in this store's catalogue
}

TEST(PhotoTables, CacheLimitFormula) {
    EXPECT_EQ(TPhoto::ComputeCacheLimit(64, 2.0, 0), 130);
    EXPECT_EQ(TPhoto::ComputeCacheLimit(64, 1.5, -3), 95); // 97.5 to even, 98, - 3
    EXPECT_EQ(TPhoto::ComputeCacheLimit(1, 1.25, 0), 2);   // 2.5 to even
    EXPECT_EQ(TPhoto::ComputeCacheLimit(2, 1.5, 0), 4);    // 4.5 to even
    EXPECT_EQ(TPhoto::ComputeCacheLimit(1023, 0.5, 7), 519);
}

TEST(PhotoTables, InstalledMemoryFromMeminfo) {
    TGameFolder folder;
    std::string path = folder.Root + "meminfo";
    folder.Write(path, std::vector<uint8_t>{});
    std::ofstream(path) << "MemFree:   1000 kB\nMemTotal:       65536 kB\nOther: 3\n";
    EXPECT_EQ(TPhoto::InstalledMemoryMiB(path), 64);
    std::ofstream(path) << "Nothing here\n";
    EXPECT_EQ(TPhoto::InstalledMemoryMiB(path), 0);
    EXPECT_EQ(TPhoto::InstalledMemoryMiB(folder.Root + "none"), 0);
    EXPECT_GT(TPhoto::InstalledMemoryMiB(), 0); // this machine's
}

TEST(PhotoTables, MemoryFileSection) {
    struct Case {
        std::vector<std::string> lines;
        double factor;
        int64_t offset;
    } cases[] = {
        {{"[MEMORY]", "[END]"}, 2.0, 0},
        {{"3.5,7", "[memory]", "  ! a comment", "", "1.5 , -4", "[END]", "9,9"}, 1.5, -4},
        {{"[MEMORY]", "1,1", "0.5,2"}, 0.5, 2},   // a later line wins; no [END] needed
        {{"[Memory]", "4"}, 4, 0},                 // an empty field gives 0
        {{"[MEMORY]", ",9"}, 0, 9},
        {{"[MEMORY]", "abc,x"}, 2.0, 0},           // malformed fields keep the value
        {{"[MEMORY]", "1.5,3", "+-0.5,+-5"}, 1.5, 3}, // one sign at most
        {{"[MEMORY]", "+1.25,+2"}, 1.25, 2},
        {{"2,5"}, 2.0, 0},                         // outside the section
    };
    int64_t mib = TPhoto::InstalledMemoryMiB();
    for (const Case& c : cases) {
        TGameFolder folder;
        folder.WriteTables();
        folder.WriteMemory(c.lines);
        TPhoto photo;
        photo.LoadSpriteTables("Memory.dat");
        EXPECT_EQ(photo.CacheLimit, TPhoto::ComputeCacheLimit(mib, c.factor, c.offset)) << c.lines[0];
    }
}

TEST(PhotoTables, StartUpStateAndTheProgramFolder) {
    TGameFolder folder;
    folder.WriteTables(ExactAlphaTable(), {{"Foo", {{1, 2, 3, 4}}}});
    TTestDisplay display(16, 800, 600);
    TGammaRamp ramp = TGammaRamp::Identity();
    ramp.Red[5] = 1234;
    display.Draw.SetGammaRamp(ramp);
    // Started from another working directory, the tables come from the program folder.
    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path("/");
    TPhoto photo;
    photo.Sets.resize(3);
    photo.LoadSpriteTables("Memory.dat");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(photo.BackBuffer.size(), 2359296u);
    EXPECT_EQ(photo.SaveArea.size(), 2359296u);
    EXPECT_EQ(photo.Pitch, 3072);
    EXPECT_EQ(photo.AlphaTable.size(), 4194304u);
    EXPECT_TRUE(photo.AlphaExact);
    ASSERT_EQ(photo.Catalogue.size(), 1u);
    EXPECT_EQ(photo.Catalogue[0].Frames[0], (FrameInfo{1, 2, 3, 4}));
    EXPECT_TRUE(photo.Sets.empty());
    EXPECT_EQ(photo.StartGamma, ramp);
    EXPECT_EQ(photo.ScreenWidth, 800);
    EXPECT_EQ(photo.ScreenHeight, 600);
    EXPECT_EQ(photo.RowWords16, 400);
    EXPECT_EQ(photo.RowBytes24, 2400);
    EXPECT_EQ(photo.RowBytes32, 3200);
    EXPECT_EQ(photo.ClipRight, 799);
    EXPECT_EQ(photo.ClipBottom, 599);
}

TEST(PhotoTables, AlphaTableFailuresEndStartUp) {
    TGameFolder folder;
    folder.WriteTables();
    std::vector<uint8_t> shortTable(AlphaTableSize - 1, 0);
    folder.Write(ExeFolder + AlphaFileName, shortTable);
    TPhoto photo;
    EXPECT_THROW(photo.LoadSpriteTables("Memory.dat"), EInOutError);
    std::filesystem::remove(ExeFolder + AlphaFileName);
    EXPECT_THROW(photo.LoadSpriteTables("Memory.dat"), EInOutError);
    std::filesystem::remove(DatFolder + "Memory.dat");
    ResetDataReader();
    EXPECT_THROW(photo.LoadSpriteTables("Memory.dat"), EInOutError);
}

TEST(PhotoTables, AnyOtherAlphaTableIsHonoured) {
    TGameFolder folder;
    std::vector<uint8_t> table = ExactAlphaTable();
    table[5 * 65536 + 200 * 256 + 3] ^= 1;
    table.push_back(0); // a longer file: only the first 4 MiB are the table
    folder.WriteTables(table);
    TPhoto photo;
    photo.LoadSpriteTables("Memory.dat");
    EXPECT_FALSE(photo.AlphaExact);
    EXPECT_EQ(photo.AlphaTable.size(), AlphaTableSize);
    EXPECT_TRUE(TPhoto::IsExactAlphaTable(ExactAlphaTable()));
}

TEST(PhotoTables, DamagedOrMissingCatalogueKeepsWhatWasRead) {
    TGameFolder folder;
    folder.WriteTables();
    std::vector<uint8_t> bytes = EncodeAnimationCatalogue(
        std::vector<AnimationInfoType>{{"A", {{1, 1, 0, 0}}}, {"B", {{2, 2, 0, 0}}}});
    bytes.pop_back(); // the last byte cut off
    folder.Write(ExeFolder + AnimationFileName, bytes);
    TPhoto photo;
    photo.LoadSpriteTables("Memory.dat");
    ASSERT_EQ(photo.Catalogue.size(), 1u);
    EXPECT_EQ(photo.Catalogue[0].Name, "A");
    std::filesystem::remove(ExeFolder + AnimationFileName);
    photo.LoadSpriteTables("Memory.dat");
    EXPECT_TRUE(photo.Catalogue.empty());
}
