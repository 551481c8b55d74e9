// Fuzz target of the sequence file and the sprite store's reading path: the input is
// decoded as a whole sequence file (checking what is accepted), as an Animation
// catalogue, and then written as a set's file that the store registers (pixels read,
// and headers only for a set loaded on demand), loads and draws in every mode,
// wrapped, half-drawn and recorded, before presenting and restoring. Nothing may read
// or write outside the input and the buffers.
#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "platform/HeadlessBackend.h"
#include "sprites/AnimationCatalogue.h"
#include "sprites/SequenceFile.h"
#include "sprites/UnitPhoto.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_sequence: %s\n", what);
    std::abort();
}

void CheckDecoded(std::span<const uint8_t> bytes) {
    std::vector<TSequenceFrame> frames;
    std::string error;
    bool ok = DecodeSequenceFile(bytes, frames, error);
    if (ok != error.empty()) Fail("result and error text disagree");
    size_t total = 8;
    for (const TSequenceFrame& f : frames) {
        const size_t n = size_t(f.PixelCount());
        if (f.Pixels.size() != (f.TrueColour ? 3 * n : n)) Fail("pixel block size");
        if (f.Mask.size() != (f.HasMask ? n : 0)) Fail("mask block size");
        if (f.Palette.size() != (f.TrueColour ? 0 : SequencePaletteSize)) Fail("palette size");
        total += (f.TrueColour ? 21 : 19) + size_t(f.PayloadSize());
    }
    if (!frames.empty() && total > bytes.size()) Fail("decoded more than the input");
    if (ok && total != bytes.size()) Fail("an accepted file is not all frame records");
    // What was accepted is written back to a file of the same length that decodes to
    // the same frames (flag bytes other than 0 and 1 are written as 1).
    if (!ok) return;
    std::vector<uint8_t> again = EncodeSequenceFile(frames);
    std::vector<TSequenceFrame> back;
    if (again.size() != bytes.size() || !DecodeSequenceFile(again, back, error) || back.size() != frames.size())
        Fail("accepted file does not round-trip");
    for (size_t i = 0; i < frames.size(); ++i) {
        const TSequenceFrame &a = frames[i], &b = back[i];
        if (a.TrueColour != b.TrueColour || a.HasMask != b.HasMask || a.Width != b.Width ||
            a.Height != b.Height || a.HotX != b.HotX || a.HotY != b.HotY || a.Pixels != b.Pixels ||
            a.Mask != b.Mask || a.Palette != b.Palette ||
            (a.TrueColour ? a.KeyColour != b.KeyColour : a.KeyIndex != b.KeyIndex))
            Fail("a frame changed in the round trip");
    }
}

struct TWorld {
    TWorld() : Backend("/nonexistent/vostrane"), Draw(Backend) {
        char pattern[] = "/tmp/fuzz-sequence-XXXXXX";
        if (!::mkdtemp(pattern)) Fail("mkdtemp");
        BuildFolderTable(std::string(pattern) + "/");
        std::filesystem::create_directories(DatFolder);
        std::filesystem::create_directories(SeqFolder);
        LogFile = ExeFolder + ErrorLogName;
        CreateEmptyFile(LogFile);
        WriteDataFile(DatFolder + "Memory.dat", {"[MEMORY]", "0,3", "[END]"});
        std::vector<uint8_t> alpha(AlphaTableSize);
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 2654435761u >> 13);
        WriteFileBytes(ExeFolder + AlphaFileName, alpha);
        std::vector<AnimationInfoType> catalogue = {{"Listed", {{8, 8, 1, 1}, {3, 40, 0, 0}, {0, 0, 0, 0}}}};
        WriteFileBytes(ExeFolder + AnimationFileName, EncodeAnimationCatalogue(catalogue));
        Application.Initialize(Backend);
        Draw.Display.BitCount = 16;
        // A small screen: presenting and grabbing it stays cheap beside the drawing.
        Draw.Display.Width = 96;
        Draw.Display.Height = 64;
        Draw.Initialize();
        DXDraw = &Draw;
        Photo.LoadSpriteTables("Memory.dat");
    }
    ~TWorld() {
        std::error_code ignored;
        std::filesystem::remove_all(ExeFolder, ignored);
    }
    THeadlessBackend Backend;
    TDXDraw Draw;
};

void DrawAll(int32_t set, uint8_t seed) {
    const int32_t high = std::min(Photo.GetFrameHigh(set), 40);
    for (int32_t f = 0; f <= high; ++f) {
        Photo.SetFrameAlpha(set, f, uint8_t(seed * 37 + f));
        Photo.SetFrameWrap(set, f, (seed & 1) ? f - 7 : 0, (seed & 2) ? 3 - f : 0);
        for (uint8_t mode : {0, 1, 3, 4, 7, 9}) {
            Photo.DrawFrame(5, 5, false, mode, set, f);
            Photo.DrawFrame(90, 60, true, mode, set, f);
            Photo.DrawFrame(-3, 62, (seed & 4) != 0, mode, set, f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TWorld world;
    std::span<const uint8_t> input(data, size);
    CheckDecoded(input);
    std::vector<AnimationInfoType> entries;
    DecodeAnimationCatalogue(input, entries);

    const uint8_t seed = size > 0 ? data[size - 1] : 0;
    WriteFileBytes(SeqFolder + "Fuzz.seq", input);
    WriteFileBytes(SeqFolder + "Listed.seq", input);
    CreateEmptyFile(LogFile);
    Photo.Sets.clear();
    Photo.ResetScreen();
    Photo.ClearRecords();
    Photo.SetRecordMode(seed % 3);
    const int32_t loaded = Photo.AddPhotoSet("Fuzz", (seed & 8) != 0, false);
    const int32_t lazy = Photo.AddPhotoSet("FUZZ2", true, true);
    const int32_t listed = Photo.AddPhotoSet("listed", (seed & 16) != 0, true);
    (void)lazy;
    Photo.SetHalfDraw(loaded, (seed & 32) != 0);
    Photo.SetHalfDraw(listed, (seed & 64) != 0);
    for (int32_t set = 0; set < int32_t(Photo.Sets.size()); ++set) DrawAll(set, seed);
    Photo.LoadPhotoSet(listed);
    DrawAll(listed, uint8_t(seed + 1));
    Photo.PresentDirty();
    Photo.PresentAll();
    Photo.RestoreSaved();
    Photo.GrabScreen();
    if (Photo.SaveNext > Photo.SaveArea.size()) Fail("save area overrun");
    return 0;
}
