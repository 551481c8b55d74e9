// TMap's two load stages: the battle text ("[MAP]", "[TARGET]", "[MORTAL]") and the map
// file's geometry, exits, class list and zone list.
//
// Grammar of the battle text (lines trimmed; markers compared upper-cased; empty lines and
// lines starting with "!" skipped, patch rows included, except where the "[MAP]" group
// takes its lines as they come; fields split at commas, case kept; a number that does not
// convert reads as 0):
//
//   [MAP]
//   MapName                         "-": the battle file's name less its last 4 characters
//   Title, MusicDelayMs, BattleBank, BriefingBank, Voice1, Voice2, ...   (as it comes)
//   Set1, Set2, Set3, Set4, Set5, Set6, Set7                             (as it comes)
//   Mark2, Mark3, Mark4                                                  (as it comes)
//   Name, Flag, MoveCost, SightCost, Height, Crossing, 20 modifiers      one line per class
//   [TARGET]
//   Set, Column, Row, X, Y, TypeIndex, ShowOnFall1, ShowOnFall2, HideOnFall, MaxStrength,
//     PatchLeft, PatchTop, PatchRight, PatchBottom
//   v, v, ...      one line per patch row, one value per hex; (PatchBottom - PatchTop + 1)
//                  rows whatever the width
//   [MORTAL]
//   Column, Row, Value
//   [END]          ends the reading once a section has been seen
#include "battlefield/UnitMap.h"

#include "battlefield/MapFile.h"
#include "battlefield/UnitGround.h"
#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t NextInt() {
    return FieldInt(NextField(false));
}
float NextFloat() {
    return FieldFloat(NextField(false));
}

// Registers a sprite set with the sprite store (mask kept, loaded now) and gives its index.
int32_t RegisterSet(const std::string& name) {
    return Photo.AddPhotoSet(name, true, false);
}

// The next line that is neither empty nor a comment, trimmed; false at the end of the file.
bool NextContentLine(std::string& line) {
    for (;;) {
        std::string raw;
        NextDataLine(raw);
        if (DataFileEnd()) return false;
        line = TrimLine(raw);
        if (!line.empty() && line[0] != '!') return true;
    }
}

// The next line as it comes, trimmed (empty at the end of the file).
std::string NextRawLine() {
    std::string raw;
    NextDataLine(raw);
    return TrimLine(raw);
}

} // namespace

void TMap::LoadMapText(const std::string& BattleFileName) {
    const std::string file = OpenSectionFile(BattleFileName, "[MAP]", "Map.dat");

    // Loading replaces everything of the previous battle.
    OverlaySetNames = {};
    OverlaySets.fill(-1);
    MarkSymbols = {};
    HexClasses.assign(1, MapHexClassInfoType{});
    Targets.clear();
    VitalHexes.clear();
    MapTitle.clear();
    MusicDelay = 0;
    BattleBank.clear();
    BriefingBank.clear();
    BriefingItems.clear();
    MapFileName.clear();

    enum { secNone, secClasses, secTargets, secMortal } section = secNone;
    bool sectionSeen = false;
    std::string line;
    while (NextContentLine(line)) {
        std::string upper = UpperText(line);
        if (upper == "[END]") {
            if (sectionSeen) break;
            continue;
        }
        if (upper == "[MAP]") {
            sectionSeen = true;
            section = secClasses;
            std::string first;
            if (!NextContentLine(first)) break;
            SetFieldLine(first);
            std::string name = NextField(false);
            if (name == "-")
                name = BattleFileName.size() > 4
                           ? BattleFileName.substr(0, BattleFileName.size() - 4)
                           : "";
            MapFileName = name + ".map";

            SetFieldLine(NextRawLine());
            MapTitle = NextField(false);
            MusicDelay = NextInt();
            BattleBank = NextField(false);
            BriefingBank = NextField(false);
            for (std::string item = NextField(false); !item.empty(); item = NextField(false))
                BriefingItems.push_back(item);

            SetFieldLine(NextRawLine());
            for (std::string& n : OverlaySetNames)
                n = NextField(false);
            for (size_t i = 0; i < OverlaySets.size(); ++i)
                OverlaySets[i] = RegisterSet(OverlaySetNames[i]);

            SetFieldLine(NextRawLine());
            for (int32_t& m : MarkSymbols)
                m = NextInt();

            HexClasses.assign(1, MapHexClassInfoType{});
            continue;
        }
        if (upper == "[TARGET]") {
            sectionSeen = true;
            section = secTargets;
            continue;
        }
        if (upper == "[MORTAL]") {
            sectionSeen = true;
            section = secMortal;
            continue;
        }

        SetFieldLine(line);
        switch (section) {
        case secNone:
            break; // before the first section
        case secClasses: {
            MapHexClassInfoType k;
            k.Name = NextField(false);
            k.Flag = NextInt() != 0;
            k.MoveCost = NextFloat();
            k.SightCost = NextFloat();
            k.Height = NextFloat();
            k.Crossing = uint8_t(NextInt());
            for (auto& unitClass : k.Modifiers)
                for (float& m : unitClass)
                    m = NextFloat();
            HexClasses.push_back(std::move(k));
            break;
        }
        case secTargets: {
            MapTargetType t;
            t.SetName = NextField(false);
            t.Column = NextInt();
            t.Row = NextInt();
            t.X = NextInt();
            t.Y = NextInt();
            t.TypeIndex = NextInt();
            t.ShowOnFall1 = NextInt();
            t.ShowOnFall2 = NextInt();
            t.HideOnFall = NextInt();
            t.MaxStrength = NextInt();
            t.Strength = t.MaxStrength;
            t.PatchLeft = NextInt();
            t.PatchTop = NextInt();
            t.PatchRight = NextInt();
            t.PatchBottom = NextInt();
            int64_t width = int64_t(t.PatchRight) - t.PatchLeft + 1;
            const int64_t height = int64_t(t.PatchBottom) - t.PatchTop + 1;
            // The rows follow the line whatever the width: a rectangle of no columns still
            // has its (empty) rows, one of no rows has none.
            const int64_t rows = std::max<int64_t>(height, 0);
            if (width < 1 || height < 1) width = 0;
            if (width > MaxMapColumns || height > MaxMapRows) {
                // No grid is that large; its rows are passed over (up to the end of the
                // file) and the target is left out.
                std::string skipped;
                for (int64_t r = 0; r < rows; ++r)
                    if (!NextContentLine(skipped)) break;
                LogLoadingError(file + ": target " + t.SetName + " has a patch of " +
                                std::to_string(int64_t(t.PatchRight) - t.PatchLeft + 1) + " x " +
                                std::to_string(height) + " hexes, more than any map holds; left out");
                break;
            }
            t.Patch.reserve(size_t(width * rows));
            for (int64_t r = 0; r < rows; ++r) {
                // Patch rows are data lines like any other: empty and "!" lines between
                // them are skipped. Past the end of the file a row reads as zeros.
                std::string row;
                if (!NextContentLine(row)) row.clear();
                SetFieldLine(row);
                for (int64_t c = 0; c < width; ++c)
                    t.Patch.push_back(uint8_t(NextInt()));
            }
            t.Set = RegisterSet(t.SetName);
            t.Unit = -1;
            // Shown once the target has fallen; negative numbers name no scenery.
            Ground.SetSceneryVisible(t.ShowOnFall1, false);
            Ground.SetSceneryVisible(t.ShowOnFall2, false);
            Targets.push_back(std::move(t));
            break;
        }
        case secMortal: {
            MapVitalType v;
            v.Column = NextInt();
            v.Row = NextInt();
            v.Value = NextInt();
            VitalHexes.push_back(v);
            break;
        }
        }
    }

    RedrawMap = true;
    Ground.SetGroundRedraw(true);
    BriefingDone = false;
    BriefingPos = 0;
    MusicCountdown = MusicDelay;
    ShowSight = true;
}

void TMap::LoadMapFile(const std::string& FileName) {
    std::string path = (UserBattle ? UserFolder : MapFolder) + FileName;
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    MapFileData d;
    try {
        d = ReadMapFile(bytes, MapSectionBit(msGeometry) | MapSectionBit(msExits) |
                                   MapSectionBit(msClasses) | MapSectionBit(msZones));
    } catch (const EMapFileError& e) {
        throw EMapFileError(e.ErrorCode, path + ": " + e.what());
    }

    // The file is whole: the grid is replaced.
    OriginX = d.OriginX;
    OriginY = d.OriginY;
    Columns = d.Columns;
    Rows = d.Rows;
    Hexes.assign(size_t(Columns) * size_t(Rows), MapHexType{});
    for (size_t i = 0; i < Hexes.size(); ++i)
        Hexes[i].Exits = d.Exits[i];
    SavedHexes.clear();

    // Entries name hexes 1-based; those off the grid are left out.
    auto FileHex = [this](const MapHexValue& e) -> MapHexType* {
        if (e.Column == INT32_MIN || e.Row == INT32_MIN) return nullptr; // no 0-based value
        return HexAt(e.Column - 1, e.Row - 1);
    };
    size_t offGrid = 0, unknownClass = 0;
    for (const MapHexValue& e : d.Classes) {
        MapHexType* h = FileHex(e);
        if (!h) {
            ++offGrid;
            continue;
        }
        h->ClassIndex = e.Value;
        if (e.Value < 0 || size_t(e.Value) >= HexClasses.size()) ++unknownClass;
    }
    if (offGrid > 0)
        LogLoadingError(path + ": " + std::to_string(offGrid) +
                       " class list entries name hexes off the " + std::to_string(Columns) + " x " +
                       std::to_string(Rows) + " grid; left out");
    if (unknownClass > 0)
        LogLoadingError(path + ": " + std::to_string(unknownClass) +
                       " hexes name a class the battle's " + std::to_string(HexClasses.size() - 1) +
                       " classes do not hold; they have class 0's values");
    offGrid = 0;
    for (const MapHexValue& e : d.Zones) {
        MapHexType* h = FileHex(e);
        if (!h) {
            ++offGrid;
            continue;
        }
        h->Zone = e.Value;
    }
    if (offGrid > 0)
        LogLoadingError(path + ": " + std::to_string(offGrid) +
                       " zone list entries name hexes off the " + std::to_string(Columns) + " x " +
                       std::to_string(Rows) + " grid; left out");

    // Hook (UnitWeather): for (auto [c, r] : WaterSpotHexes(Weather.WaterClass))
    //     Weather.AddWaterSpot(HexCentreX(c, r), HexCentreY(c, r));
    RedrawMap = true;
    BriefingDone = false;
    BriefingPos = 0;
    MusicCountdown = MusicDelay;
    ShowSight = true;
}

std::vector<std::pair<int32_t, int32_t>> TMap::WaterSpotHexes(int32_t WaterClass) const {
    std::vector<std::pair<int32_t, int32_t>> spots;
    for (int32_t c = 0; c < Columns; ++c)
        for (int32_t r = 0; r < Rows; ++r) {
            if (GetHex(c, r).ClassIndex != WaterClass) continue;
            bool inner = true;
            for (int32_t d = 1; d <= 6 && inner; ++d) {
                int32_t nc, nr;
                GetNeighbour(c, r, d, nc, nr);
                inner = GetHex(nc, nr).ClassIndex == WaterClass;
            }
            if (inner) spots.emplace_back(c, r);
        }
    return spots;
}
