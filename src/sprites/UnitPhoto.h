// The sprite store: every registered sprite set with its frames (loaded at registration
// or on demand, within a cache limit scaled to the machine's memory), the 24-bit back
// buffer with its clip rectangle, the drawing modes, the record list with its save area,
// the presentation onto the display surface and the gamma fade.
#pragma once

#include "platform/DXDraw.h"
#include "sprites/AnimationCatalogue.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The back buffer's fixed geometry: 1024 x 768 pixels of B, G, R, whatever the mode.
constexpr int PhotoBufferWidth = 1024, PhotoBufferHeight = 768;
constexpr int PhotoBufferPitch = PhotoBufferWidth * 3;
constexpr size_t PhotoBufferSize = size_t(PhotoBufferPitch) * PhotoBufferHeight; // 2,359,296
constexpr size_t AlphaTableSize = 64 * 256 * 256;                                  // 4,194,304
constexpr const char* AlphaFileName = "Alpha.dat";
constexpr const char* AnimationFileName = "Animation.dat";

// Draw modes of DrawFrame.
enum : uint8_t {
    dmOpaque = 0,
    dmKeyed = 1,
    dmMasked = 3,
    dmMaskedAlpha = 4,
    dmLift = 7,
};

// Record modes.
enum : uint8_t {
    rmDrawOnly = 0,
    rmSaveAndRecord = 1,
    rmRecordOnly = 2,
};

// A horizontal run of pixels of one frame row that a mode draws: Start and Length in
// frame columns. In mask runs Opaque tells a mask of 255 from a partial cover.
struct PhotoRunType {
    int32_t Start = 0, Length = 0;
    bool Opaque = false;
};

struct PhotoFrameType {
    int32_t Width = 0, Height = 0;
    int32_t HotX = 0, HotY = 0; // an anchored draw puts the top-left at (X - HotX, Y - HotY)
    bool TrueColour = false;
    // The blocks: empty stands for "none". Palette is 256 x (B, G, R, reserved); Pixels
    // Width x Height indices or Width x Height x 3 bytes B, G, R; Mask Width x Height
    // bytes, 0 transparent, 255 opaque.
    std::vector<uint8_t> Palette, Pixels, Mask;
    uint8_t KeyIndex = 0;
    uint8_t Alpha = 0; // frame-wide opacity, 255 after every load
    std::array<uint8_t, 3> KeyColour{}; // B, G, R
    int32_t WrapX = 0, WrapY = 0;
    bool HalfDraw = false;

    // Built with the pixels at load: for each row r the runs [RowFirst[r], RowFirst[r+1])
    // of the pixels that are not the colour key (KeyRuns) and whose mask is not 0
    // (MaskRuns), left to right.
    std::vector<PhotoRunType> KeyRuns, MaskRuns;
    std::vector<int32_t> KeyRowFirst, MaskRowFirst;

    bool HasPixels() const { return !Pixels.empty(); }
};

using PhotoSetType = std::vector<PhotoFrameType>;

struct PhotoDataType {
    std::string Name; // as registered, without folder and ".seq"
    int32_t UsageCounter = 0;
    bool Loaded = false;
    bool KeepMask = false;
    bool DemandLoad = false;
    // The last load failed and was logged; drawing does not try the file again (an
    // explicit LoadPhotoSet does), so a broken file is reported once, not every tick.
    bool LoadFailed = false;
    PhotoSetType Frames;
};

// One entry of the record list: a rectangle already clipped, and its saved background
// (Width x 3 bytes per row in the save area) or null when only the rectangle was recorded.
struct SavedRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    const uint8_t* Pixels = nullptr;
};

// A rectangle as SaveRect gives it: all four values 0 when nothing of it is visible.
struct TPhotoRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TPhotoRect&) const = default;
};

class TPhoto {
public:
    TPhoto();

    // Until ResetScreen reads the display mode, the menus' 640x480.
    int32_t ClipLeft = 0, ClipTop = 0, ClipRight = 639, ClipBottom = 479; // inclusive
    // The area of SetRedrawArea, inclusive; the whole buffer when none is set.
    int32_t RedrawLeft = 0, RedrawTop = 0, RedrawRight = PhotoBufferWidth - 1,
            RedrawBottom = PhotoBufferHeight - 1;
    int32_t ScreenWidth = 640, ScreenHeight = 480;
    // 32-bit words and bytes per screen row for 16, 24 and 32 bits per pixel.
    int32_t RowWords16 = 0, RowBytes16 = 0, RowWords24 = 0, RowBytes24 = 0, RowWords32 = 0,
            RowBytes32 = 0;
    // The set index is the position. Registration keeps an index of the names beside it;
    // the array may be replaced, cleared or resized from outside (the index is rebuilt
    // when its size or storage changes), but a name in place changes only by AddPhotoSet.
    std::vector<PhotoDataType> Sets;
    std::vector<uint8_t> BackBuffer; // PhotoBufferSize bytes once the tables are loaded
    std::vector<uint8_t> SaveArea;   // PhotoBufferSize bytes, used as a stack
    int32_t Pitch = PhotoBufferPitch;
    std::vector<uint8_t> AlphaTable; // AlphaTableSize bytes: [L][source][destination]
    // The table holds d + (s - d) x L / 63 rounded, so blending may be computed exactly.
    bool AlphaExact = false;
    std::vector<SavedRect> Records;
    // The saved rectangles of the picture before the current one (X, Y, Width, Height;
    // no pixels). Its saved sprites were taken off the back buffer, but the display
    // surface that showed them comes back with every second flip and still holds them,
    // so PresentDirty presents these rectangles too.
    std::vector<SavedRect> PreviousSaved;
    uint8_t RecordMode = rmDrawOnly;
    size_t SaveNext = 0; // offset of the next free byte of the save area
    int32_t LoadedCount = 0;
    int64_t CacheLimit = 0; // most sets in memory before one is unloaded
    // Indexed by name when loaded; an array changed from outside is indexed again at the
    // next lookup once its size or storage differs.
    std::vector<AnimationInfoType> Catalogue;
    TGammaRamp StartGamma = TGammaRamp::Identity();

    // Start-up: gamma, Memory.dat (from DatFolder), buffers, Alpha.dat and Animation.dat
    // (from ExeFolder, the program folder). Raises EInOutError or EConvertError when
    // Memory.dat or Alpha.dat cannot be read.
    void LoadSpriteTables(const std::string& FileName);
    void ResetScreen();
    // The sets registered before the first battle began (menus, panel, fonts) are the
    // run's; the later ones belong to the battles. Called at every reset of the battle
    // state: the first call notes how many the run has, every later one drops the sets
    // registered since, so each battle registers its own from the same index on.
    void ReleaseBattleSets() {
        if (RunSetCount < 0)
            RunSetCount = int64_t(Sets.size());
        else if (int64_t(Sets.size()) > RunSetCount)
            Sets.resize(size_t(RunSetCount));
    }
    // As at the start of the program: no set is known to be the run's yet.
    void ForgetRunSets() { RunSetCount = -1; }
    int64_t RunSetCount = -1;

    int32_t AddPhotoSet(const std::string& Name, bool KeepMask, bool DemandLoad);
    int32_t LoadPhotoSet(int32_t SetIndex);
    void UnloadPhotoSet(int32_t SetIndex);
    void StampPhotoSet(int32_t SetIndex);
    int32_t GetFrameHigh(int32_t SetIndex) const;
    FrameInfo GetFrameInfo(int32_t SetIndex, int32_t FrameIndex) const;
    void SetFrameAlpha(int32_t SetIndex, int32_t FrameIndex, uint8_t Alpha);
    void SetFrameWrap(int32_t SetIndex, int32_t FrameIndex, int32_t WrapX, int32_t WrapY);
    void SetHalfDraw(int32_t SetIndex, bool On);

    void SetClip(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    void ResetClip();
    // A part of the picture drawn again (inclusive buffer pixels): every draw keeps the
    // clip rule of the clip rectangle (the screen) and only its pixels and its recorded
    // rectangle are held inside the area, so the part comes out as it does in the whole
    // picture. A clip rectangle set to the part would leave out there a sprite of which
    // only the part's first or last column or row lies inside it.
    void SetRedrawArea(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
    void ResetRedrawArea(); // the whole buffer
    // The visible part of a rectangle under the clip rule (all 0 when invisible).
    TPhotoRect SaveRect(int64_t X, int64_t Y, int64_t Width, int64_t Height) const;
    void DrawFrame(int32_t X, int32_t Y, bool Anchor, uint8_t Mode, int32_t SetIndex,
                   int32_t FrameIndex);
    void SetRecordMode(uint8_t Mode) { RecordMode = Mode; }
    uint8_t GetRecordMode() const { return RecordMode; }
    // Starts a picture; the saved rectangles of the picture ending become PreviousSaved.
    void ClearRecords();
    void RestoreSaved();

    void PresentAll();
    // The recorded rectangles, then PreviousSaved.
    void PresentDirty();
    void GrabScreen();
    void ClearScreen();
    void ScaleGamma(uint16_t Level, TGammaRamp& Ramp) const;
    void SetGamma(const TGammaRamp& Ramp);
    void RestoreGamma();

    // The sprite cache limit: round((memory MiB + 1) x factor) + offset.
    static int64_t ComputeCacheLimit(int64_t MemoryMiB, double Factor, int64_t Offset);
    // Total memory in MiB from a meminfo file's MemTotal line; 0 when it cannot be read.
    static int64_t InstalledMemoryMiB(const std::string& MemInfoPath = "/proc/meminfo");
    // True when the table holds d + (s - d) x L / 63 rounded to the nearest everywhere.
    static bool IsExactAlphaTable(const std::vector<uint8_t>& Table);

private:
    struct TClipped; // a visible destination rectangle and where its source starts

    bool ValidSet(int32_t SetIndex) const {
        return SetIndex >= 0 && size_t(SetIndex) < Sets.size();
    }
    bool ValidFrame(int32_t SetIndex, int32_t FrameIndex) const {
        return ValidSet(SetIndex) && FrameIndex >= 0 &&
               size_t(FrameIndex) < Sets[size_t(SetIndex)].Frames.size();
    }
    void ReleasePixels(PhotoDataType& Set);
    // The lookups of AddPhotoSet by upper-cased name, with the linear scans' results:
    // the first slot / entry whose upper-cased name equals Upper, -1 / null when none.
    // The empty name is held by the free slots, so it gives the first of them.
    int32_t FindSet(const std::string& Upper);
    const AnimationInfoType* FindCatalogueEntry(const std::string& Upper);
    void IndexSets();
    void IndexCatalogue();
    void NoteSetName(size_t Index, const std::string& Upper);
    void ReportLoadingError(const std::string& Name, const std::string& Message);
    bool ReadFrames(PhotoDataType& Set, bool Append, std::string& Error);
    std::string SequencePath(const std::string& Name) const;
    void RecordRect(int64_t X, int64_t Y, int64_t Width, int64_t Height);
    bool Clip(int64_t X, int64_t Y, int64_t Width, int64_t Height, TClipped& C) const;
    void BlitOpaque(const PhotoFrameType& F, const TClipped& C);
    void BlitKeyed(const PhotoFrameType& F, const TClipped& C);
    void BlitMasked(const PhotoFrameType& F, const TClipped& C, bool WithAlpha);
    void BlitLift(const PhotoFrameType& F, const TClipped& C);
    void BlendRun(uint8_t* Dst, const uint8_t* Src, const uint8_t* Mask, int Count, unsigned Scale);
    // The row buffer of the blitters: the colours of one clipped row.
    std::vector<uint8_t> RowColours;

    // Upper-cased name -> first slot holding it; slots with an empty name (the next
    // registration takes the smallest); the array as it was when indexed.
    std::unordered_map<std::string, int32_t> SetByName;
    std::set<int32_t> FreeSlots;
    size_t IndexedSets = 0;
    const PhotoDataType* IndexedSetsData = nullptr;
    // Upper-cased name -> first catalogue entry holding it.
    std::unordered_map<std::string, int32_t> EntryByName;
    size_t IndexedEntries = 0;
    const AnimationInfoType* IndexedEntriesData = nullptr;
};

// Builds the run lists of a frame from its pixels and mask (done at every load).
void BuildFrameRuns(PhotoFrameType& Frame);

extern TPhoto Photo;
