// The sprite store's sets: start-up (Memory.dat, Alpha.dat, Animation.dat), registration,
// loading and unloading of pixels under the cache limit, usage counting, frame queries.
#include "sprites/UnitPhoto.h"

#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "platform/Application.h"
#include "sprites/SequenceFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>

TPhoto Photo;

TPhoto::TPhoto() {
    RowColours.resize(size_t(PhotoBufferWidth) * 3 + 64);
}

// ---- start-up ------------------------------------------------------------------------

namespace {

// The numbers of a Memory.dat line: "" gives 0; a field that does not convert leaves the
// value as it was (the text tables never reject a line).
void ConvertReal(const std::string& field, double& value) {
    if (field.empty()) value = 0;
    else TryFieldFloat(field, value);
}

void ConvertInteger(const std::string& field, int64_t& value) {
    int32_t v = 0;
    if (field.empty()) value = 0;
    else if (TryFieldInt(field, v)) value = v;
}

} // namespace

int64_t TPhoto::ComputeCacheLimit(int64_t MemoryMiB, double Factor, int64_t Offset) {
    double scaled = std::nearbyint(double(MemoryMiB + 1) * Factor);
    // A factor out of all proportion is held to a count of sets that can exist.
    scaled = std::clamp(scaled, -1e15, 1e15);
    return int64_t(scaled) + Offset;
}

int64_t TPhoto::InstalledMemoryMiB(const std::string& MemInfoPath) {
    std::ifstream in(MemInfoPath);
    std::string key;
    while (in >> key) {
        if (key == "MemTotal:") {
            int64_t kib = 0;
            if (in >> kib && kib > 0) return kib / 1024;
            return 0;
        }
        std::getline(in, key);
    }
    return 0;
}

bool TPhoto::IsExactAlphaTable(const std::vector<uint8_t>& Table) {
    if (Table.size() < AlphaTableSize) return false;
    const uint8_t* p = Table.data();
    for (int l = 0; l < 64; ++l)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                if (*p++ != uint8_t((s * l + d * (63 - l) + 31) / 63)) return false;
    return true;
}

void TPhoto::LoadSpriteTables(const std::string& FileName) {
    // 1. The gamma ramp the display had at start, which RestoreGamma gives back.
    if (DXDraw) {
        TGammaRamp ramp;
        if (DXDraw->GetGammaRamp(ramp)) StartGamma = ramp;
    }

    // 2. Memory.dat: the cache factor and offset.
    double factor = 2.0;
    int64_t offset = 0;
    OpenDataFile(DatFolder + FileName);
    bool inSection = false;
    std::string line;
    while (true) {
        NextDataLine(line);
        if (DataFileEnd()) break;
        line = TrimLine(line);
        std::string upper = UpperText(line);
        if (upper.empty() || upper[0] == '!') continue;
        if (!inSection) {
            inSection = upper == "[MEMORY]";
            continue;
        }
        if (upper == "[END]") break;
        SetFieldLine(line);
        ConvertReal(NextField(false), factor);
        ConvertInteger(NextField(false), offset);
    }
    CacheLimit = ComputeCacheLimit(InstalledMemoryMiB(), factor, offset);

    // 3. The back buffer and the save area.
    BackBuffer.assign(PhotoBufferSize, 0);
    SaveArea.assign(PhotoBufferSize, 0);
    Pitch = PhotoBufferPitch;

    // 4. The Alpha table, from the program folder whatever the working directory.
    std::vector<uint8_t> alpha = ReadFileBytes(ExeFolder + AlphaFileName);
    if (alpha.size() < AlphaTableSize) RaiseInOutError(ioReadBeyondEnd);
    alpha.resize(AlphaTableSize);
    AlphaTable = std::move(alpha);
    AlphaExact = IsExactAlphaTable(AlphaTable);

    // 5. The Animation catalogue; a damaged or missing file keeps what could be read.
    Catalogue.clear();
    try {
        std::vector<uint8_t> bytes = ReadFileBytes(ExeFolder + AnimationFileName);
        DecodeAnimationCatalogue(bytes, Catalogue);
    } catch (const EInOutError&) {
    }
    IndexCatalogue();

    // 6.
    ResetScreen();
    Sets.clear();
    IndexSets();
}

void TPhoto::ResetScreen() {
    int width = MenuDisplayWidth, height = MenuDisplayHeight;
    if (DXDraw && DXDraw->Initialized()) {
        width = DXDraw->Width();
        height = DXDraw->Height();
    } else if (DXDraw) {
        width = DXDraw->Display.Width;
        height = DXDraw->Display.Height;
    }
    // The back buffer is 1024 x 768 whatever the mode: a larger display shows its
    // top-left part, so no drawing or presentation can leave the buffer.
    ScreenWidth = std::clamp(width, 1, PhotoBufferWidth);
    ScreenHeight = std::clamp(height, 1, PhotoBufferHeight);
    RowWords16 = ScreenWidth * 2 / 4;
    RowBytes16 = ScreenWidth * 2;
    RowWords24 = ScreenWidth * 3 / 4;
    RowBytes24 = ScreenWidth * 3;
    RowWords32 = ScreenWidth * 4 / 4;
    RowBytes32 = ScreenWidth * 4;
    ResetClip();
    ResetRedrawArea();
    ClearRecords();
    PreviousSaved.clear(); // the surfaces of the new mode hold nothing of the old one
    RecordMode = rmDrawOnly;
}

// ---- registration and loading ----------------------------------------------------------

std::string TPhoto::SequencePath(const std::string& Name) const {
    std::string path = SeqFolder + Name + ".seq";
    if (FileExists(path)) return path;
    return SeqFolder2 + Name + ".seq";
}

void TPhoto::ReportLoadingError(const std::string& Name, const std::string& Message) {
    std::string text = LoadingErrorLine(SeqFolder + Name + ".seq : " + Message);
    WriteErrorLog(text);
    if (DXDraw && !DXDraw->FullScreen) Application.MessageBox(text, Application.Title());
}

void TPhoto::ReleasePixels(PhotoDataType& Set) {
    for (PhotoFrameType& f : Set.Frames) {
        f.Palette = {};
        f.Pixels = {};
        f.Mask = {};
        f.KeyRuns = {};
        f.MaskRuns = {};
        f.KeyRowFirst = {};
        f.MaskRowFirst = {};
    }
    Set.Loaded = false;
    Set.UsageCounter = 0;
}

namespace {

void TakeHeader(PhotoFrameType& f, const TSequenceFrameHeader& h) {
    f.TrueColour = h.TrueColour;
    f.KeyIndex = h.KeyIndex;
    f.KeyColour = h.KeyColour;
    f.HotX = h.HotX;
    f.HotY = h.HotY;
    f.Width = h.Width;
    f.Height = h.Height;
    f.Alpha = 255;
    f.WrapX = f.WrapY = 0;
}

} // namespace

// Reads the set's file. Append (registration): one frame per record until the end, the
// pixels skipped for a DemandLoad set. Otherwise (loading): records into the existing
// frames until the file or the list ends. False with the error text on any failure.
bool TPhoto::ReadFrames(PhotoDataType& Set, bool Append, std::string& Error) {
    TSequenceReader reader;
    if (!reader.Open(SequencePath(Set.Name)) || !reader.ReadSignature()) {
        Error = reader.Error();
        return false;
    }
    const bool readPixels = !(Append && Set.DemandLoad);
    size_t index = 0;
    while (!reader.AtEnd() && (Append || index < Set.Frames.size())) {
        TSequenceFrameHeader header;
        if (!reader.ReadHeader(header)) break;
        if (Append) Set.Frames.emplace_back();
        PhotoFrameType& f = Set.Frames[index++];
        TakeHeader(f, header);
        if (!readPixels) {
            reader.SkipPayload();
            continue;
        }
        bool keepMask = header.HasMask && Set.KeepMask;
        std::vector<uint8_t> palette;
        if (!reader.ReadPayload(header.TrueColour ? nullptr : &palette, &f.Pixels,
                                keepMask ? &f.Mask : nullptr))
            break;
        if (!header.TrueColour) f.Palette = std::move(palette);
        BuildFrameRuns(f);
    }
    if (!reader.Error().empty()) {
        Error = reader.Error();
        return false;
    }
    return true;
}

namespace {

// Text equals Upper once upper-cased by UpperText's rule (a..z only), without a copy.
bool SameUpper(const std::string& Text, const std::string& Upper) {
    if (Text.size() != Upper.size()) return false;
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != Upper[i]) return false;
    }
    return true;
}

} // namespace

// ---- lookups by name -------------------------------------------------------------------

// Registration without the index scanned every slot and the whole catalogue, upper-casing
// each name: quadratic in the ~1,700 sets of the unit catalogue.

void TPhoto::IndexSets() {
    SetByName.clear();
    FreeSlots.clear();
    for (size_t i = 0; i < Sets.size(); ++i) {
        if (Sets[i].Name.empty())
            FreeSlots.insert(int32_t(i));
        else
            SetByName.try_emplace(UpperText(Sets[i].Name), int32_t(i)); // the first one wins
    }
    IndexedSets = Sets.size();
    IndexedSetsData = Sets.data();
}

void TPhoto::IndexCatalogue() {
    EntryByName.clear();
    for (size_t i = 0; i < Catalogue.size(); ++i)
        EntryByName.try_emplace(UpperText(Catalogue[i].Name), int32_t(i));
    IndexedEntries = Catalogue.size();
    IndexedEntriesData = Catalogue.data();
}

int32_t TPhoto::FindSet(const std::string& Upper) {
    if (Sets.size() != IndexedSets || Sets.data() != IndexedSetsData) IndexSets();
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t found = -1;
        if (Upper.empty()) {
            if (!FreeSlots.empty()) found = *FreeSlots.begin();
        } else if (auto it = SetByName.find(Upper); it != SetByName.end()) {
            found = it->second;
        }
        if (found < 0) return -1;
        // A slot changed from outside is caught here and the whole array indexed again.
        if (size_t(found) < Sets.size() && SameUpper(Sets[size_t(found)].Name, Upper)) return found;
        IndexSets();
    }
    return -1;
}

const AnimationInfoType* TPhoto::FindCatalogueEntry(const std::string& Upper) {
    if (Catalogue.size() != IndexedEntries || Catalogue.data() != IndexedEntriesData)
        IndexCatalogue();
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = EntryByName.find(Upper);
        if (it == EntryByName.end()) return nullptr;
        const size_t i = size_t(it->second);
        if (i < Catalogue.size() && SameUpper(Catalogue[i].Name, Upper)) return &Catalogue[i];
        IndexCatalogue();
    }
    return nullptr;
}

// Slot Index now holds a name of that upper-cased form.
void TPhoto::NoteSetName(size_t Index, const std::string& Upper) {
    if (Upper.empty()) {
        FreeSlots.insert(int32_t(Index));
    } else {
        FreeSlots.erase(int32_t(Index));
        SetByName.try_emplace(Upper, int32_t(Index));
    }
    IndexedSets = Sets.size();
    IndexedSetsData = Sets.data();
}

int32_t TPhoto::AddPhotoSet(const std::string& Name, bool KeepMask, bool DemandLoad) {
    const std::string upper = UpperText(Name);
    if (const int32_t known = FindSet(upper); known >= 0) return known;

    // No slot holds the empty name here, so no slot is free: FindSet("") said so.
    const size_t index = FreeSlots.empty() ? Sets.size() : size_t(*FreeSlots.begin());
    if (index == Sets.size()) Sets.emplace_back();
    PhotoDataType& set = Sets[index];
    set = PhotoDataType{};
    set.Name = Name;
    set.KeepMask = KeepMask;
    set.DemandLoad = DemandLoad;
    NoteSetName(index, upper);

    if (DemandLoad) {
        if (const AnimationInfoType* entry = FindCatalogueEntry(upper)) {
            set.Frames.resize(entry->Frames.size());
            for (size_t f = 0; f < entry->Frames.size(); ++f) {
                set.Frames[f].Width = entry->Frames[f].Width;
                set.Frames[f].Height = entry->Frames[f].Height;
                set.Frames[f].HotX = entry->Frames[f].HotX;
                set.Frames[f].HotY = entry->Frames[f].HotY;
            }
            return int32_t(index);
        }
    }

    std::string error;
    if (!ReadFrames(set, true, error)) {
        ReleasePixels(set);
        set.LoadFailed = true;
        ReportLoadingError(Name, error);
        return -1;
    }
    set.Loaded = !DemandLoad;
    return int32_t(index);
}

int32_t TPhoto::LoadPhotoSet(int32_t SetIndex) {
    if (!ValidSet(SetIndex)) return -1;
    PhotoDataType& set = Sets[size_t(SetIndex)];
    ReleasePixels(set);

    LoadedCount = int32_t(std::count_if(Sets.begin(), Sets.end(),
                                        [](const PhotoDataType& s) { return s.Loaded; }));
    if (LoadedCount >= CacheLimit) {
        int32_t victim = -1;
        for (size_t i = 0; i < Sets.size(); ++i) {
            if (int32_t(i) == SetIndex || !Sets[i].Loaded || !Sets[i].DemandLoad) continue;
            if (victim < 0 || Sets[i].UsageCounter < Sets[size_t(victim)].UsageCounter)
                victim = int32_t(i);
        }
        if (victim >= 0) UnloadPhotoSet(victim);
    }

    std::string error;
    if (!ReadFrames(set, false, error)) {
        ReleasePixels(set);
        set.LoadFailed = true;
        ReportLoadingError(set.Name, error);
        return SetIndex;
    }
    set.LoadFailed = false;
    set.Loaded = true;
    return SetIndex;
}

void TPhoto::UnloadPhotoSet(int32_t SetIndex) {
    if (!ValidSet(SetIndex) || !Sets[size_t(SetIndex)].DemandLoad) return;
    ReleasePixels(Sets[size_t(SetIndex)]);
}

void TPhoto::StampPhotoSet(int32_t SetIndex) {
    if (Sets.empty()) return;
    // Counters are kept in 64 bits while they are moved, so no sum can wrap.
    int64_t low = Sets[0].UsageCounter;
    for (size_t i = 0; i < Sets.size(); ++i)
        if (int32_t(i) != SetIndex) low = std::min<int64_t>(low, Sets[i].UsageCounter);
    for (size_t i = 0; i < Sets.size(); ++i)
        if (int32_t(i) != SetIndex)
            Sets[i].UsageCounter = int32_t(std::clamp<int64_t>(Sets[i].UsageCounter - low,
                                                               INT32_MIN, INT32_MAX));
    int64_t high = Sets[0].UsageCounter;
    for (size_t i = 0; i < Sets.size(); ++i)
        if (int32_t(i) != SetIndex) high = std::max<int64_t>(high, Sets[i].UsageCounter);
    if (ValidSet(SetIndex))
        Sets[size_t(SetIndex)].UsageCounter = int32_t(std::min<int64_t>(high + 1, INT32_MAX));
}

// ---- frame queries ---------------------------------------------------------------------

int32_t TPhoto::GetFrameHigh(int32_t SetIndex) const {
    if (!ValidSet(SetIndex)) return 0;
    return int32_t(Sets[size_t(SetIndex)].Frames.size()) - 1;
}

FrameInfo TPhoto::GetFrameInfo(int32_t SetIndex, int32_t FrameIndex) const {
    if (!ValidFrame(SetIndex, FrameIndex)) return {};
    const PhotoFrameType& f = Sets[size_t(SetIndex)].Frames[size_t(FrameIndex)];
    return {f.Width, f.Height, f.HotX, f.HotY};
}

void TPhoto::SetFrameAlpha(int32_t SetIndex, int32_t FrameIndex, uint8_t Alpha) {
    if (ValidFrame(SetIndex, FrameIndex))
        Sets[size_t(SetIndex)].Frames[size_t(FrameIndex)].Alpha = Alpha;
}

void TPhoto::SetFrameWrap(int32_t SetIndex, int32_t FrameIndex, int32_t WrapX, int32_t WrapY) {
    if (!ValidFrame(SetIndex, FrameIndex)) return;
    PhotoFrameType& f = Sets[size_t(SetIndex)].Frames[size_t(FrameIndex)];
    f.WrapX = WrapX;
    f.WrapY = WrapY;
}

void TPhoto::SetHalfDraw(int32_t SetIndex, bool On) {
    if (!ValidSet(SetIndex)) return;
    for (PhotoFrameType& f : Sets[size_t(SetIndex)].Frames) f.HalfDraw = On;
}
