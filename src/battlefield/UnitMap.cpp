// TMap: the grid model, its geometry (neighbours, centres, directions, distances), the
// hex queries and setters, marks, zones, targets, vital hexes, the saved copy of the
// hexes, and the per-tick work (music countdown, opening voices, deployment marks,
// target strength). The loaders are in UnitMapLoad.cpp.
//
// Hook points: the units, ground, weather and control units do not exist yet. Where TMap
// calls them, a comment "Hook (UnitName): call" stands at the exact place in the sequence.
#include "battlefield/UnitMap.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMapHooks.h"
#include "battlefield/UnitSearchUnits.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "media/UnitSound.h"
#include "platform/Application.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

TMap Map;

namespace {

constexpr int64_t MsPerDay = 86400000;

// Milliseconds since midnight by the game's clock.
int32_t TimeOfDayMs() {
    int64_t ms = Application.Clock().DateTimeMs() % MsPerDay;
    if (ms < 0) ms += MsPerDay;
    return int32_t(ms);
}

bool Occupied(const MapHexType& h) { return h.Unit >= 0 || h.Leader >= 0; }

} // namespace

TMap::TMap() { HexClasses.emplace_back(); }

// ---- Hex access ----

bool TMap::IsInside(int32_t Column, int32_t Row) const {
    return Column >= 0 && Column < Columns && Row >= 0 && Row < Rows;
}

MapHexType* TMap::HexAt(int32_t Column, int32_t Row) {
    if (!IsInside(Column, Row)) return nullptr;
    size_t i = size_t(Row) * size_t(Columns) + size_t(Column);
    return i < Hexes.size() ? &Hexes[i] : nullptr;
}

const MapHexType* TMap::HexAt(int32_t Column, int32_t Row) const {
    return const_cast<TMap*>(this)->HexAt(Column, Row);
}

MapHexType TMap::GetHex(int32_t Column, int32_t Row) const {
    const MapHexType* h = HexAt(Column, Row);
    return h ? *h : MapHexType{};
}

int32_t TMap::GetHexUnit(int32_t Column, int32_t Row) const {
    const MapHexType* h = HexAt(Column, Row);
    return h ? h->Unit : -1;
}

void TMap::SetHexUnit(int32_t Column, int32_t Row, int32_t Unit) {
    if (MapHexType* h = HexAt(Column, Row)) h->Unit = Unit;
}

int32_t TMap::GetHexLeader(int32_t Column, int32_t Row) const {
    const MapHexType* h = HexAt(Column, Row);
    return h ? h->Leader : -1;
}

void TMap::SetHexLeader(int32_t Column, int32_t Row, int32_t Leader) {
    if (MapHexType* h = HexAt(Column, Row)) h->Leader = Leader;
}

uint8_t TMap::GetHexSeen(int32_t Column, int32_t Row) const {
    const MapHexType* h = HexAt(Column, Row);
    return h ? h->Seen : 0;
}

MapHexClassInfoType TMap::GetHexClass(int32_t Column, int32_t Row) const {
    // A class index from the map file that the battle's class list does not hold would
    // read outside the list: such a hex has the built-in class.
    const MapHexType* h = HexAt(Column, Row);
    if (h && h->ClassIndex >= 0 && size_t(h->ClassIndex) < HexClasses.size())
        return HexClasses[size_t(h->ClassIndex)];
    return HexClasses.empty() ? MapHexClassInfoType{} : HexClasses[0];
}

// ---- Marks, sight and zones ----

void TMap::SetHexMark(int32_t Column, int32_t Row, uint8_t Mark) {
    MapHexType* h = HexAt(Column, Row);
    if (!h) return;
    h->Mark = Mark;
    RedrawMap = true;
    Ground.SetGroundRedraw(true);
}

void TMap::ClearMarks(uint8_t Mark) {
    for (MapHexType& h : Hexes) h.Mark = Mark;
    RedrawMap = true;
    Ground.SetGroundRedraw(true);
}

void TMap::ResetSight(uint8_t Value) {
    for (MapHexType& h : Hexes) {
        h.SeenBefore = h.Seen;
        h.Seen = Value;
    }
}

void TMap::MarkZone(uint8_t Mark) {
    for (MapHexType& h : Hexes) h.Mark = h.Zone == LocalSide && !Occupied(h) ? Mark : 0;
}

void TMap::MarkZoneSafe(uint8_t Mark) {
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Columns; ++c) {
            MapHexType* h = HexAt(c, r);
            if (!h) continue;
            if (h->Zone != LocalSide || Occupied(*h))
                h->Mark = 0;
            else if (!EnemyAdjacent(c, r))
                h->Mark = Mark;
        }
}

int32_t TMap::CountZoneHexes() const {
    return int32_t(std::count_if(Hexes.begin(), Hexes.end(), [](const MapHexType& h) { return h.Zone == LocalSide; }));
}

bool TMap::EnemyAdjacent(int32_t Column, int32_t Row) const {
    for (int32_t d = 1; d <= 6; ++d) {
        int32_t c, r;
        GetNeighbour(Column, Row, d, c, r);
        const MapHexType* h = HexAt(c, r);
        if (!h) continue;
        for (int32_t occupant : {h->Unit, h->Leader}) {
            if (occupant < 0) continue;
            if (MapUnitSide(occupant) != CurrentSide && MapUnitStrength(occupant) > 0) return true;
        }
    }
    return false;
}

// ---- Geometry ----

void TMap::ClampIntoGrid(int64_t Column, int64_t Row, int32_t& NewColumn, int32_t& NewRow) const {
    NewColumn = int32_t(std::clamp<int64_t>(Column, 0, Columns - 1));
    NewRow = int32_t(std::clamp<int64_t>(Row, 0, Rows - 1));
}

namespace {

// The neighbour on the unbounded grid; false for a direction outside 1..6 (the hex itself).
bool RawNeighbour(int32_t Column, int32_t Row, int32_t Direction, int64_t& c, int64_t& r) {
    int64_t d = (Row & 1) ? int64_t(Column) + 1 : int64_t(Column);
    c = Column;
    r = Row;
    switch (Direction) {
    case 1: c = d; r = int64_t(Row) - 1; return true;
    case 2: c = int64_t(Column) + 1; return true;
    case 3: c = d; r = int64_t(Row) + 1; return true;
    case 4: c = d - 1; r = int64_t(Row) + 1; return true;
    case 5: c = int64_t(Column) - 1; return true;
    case 6: c = d - 1; r = int64_t(Row) - 1; return true;
    default: return false;
    }
}

} // namespace

void TMap::GetNeighbour(int32_t Column, int32_t Row, int32_t Direction, int32_t& NewColumn,
                        int32_t& NewRow) const {
    int64_t c, r;
    RawNeighbour(Column, Row, Direction, c, r);
    if (Columns < 1 || Rows < 1) {
        NewColumn = Column;
        NewRow = Row;
        return;
    }
    ClampIntoGrid(c, r, NewColumn, NewRow);
}

bool TMap::IsNeighbourOutside(int32_t Column, int32_t Row, int32_t Direction) const {
    int64_t c, r;
    RawNeighbour(Column, Row, Direction, c, r);
    return c < 0 || c >= Columns || r < 0 || r >= Rows;
}

int32_t TMap::HexCentreX(int32_t Column, int32_t Row) const {
    int64_t x = int64_t(Column) * HexStepX + HexHalfX + ((Row & 1) ? HexHalfX : 0) + OriginX;
    return int32_t(x); // wraps for coordinates far off any grid, never undefined
}

int32_t TMap::HexCentreY(int32_t Column, int32_t Row) const {
    (void)Column;
    int64_t y = int64_t(Row) * HexStepY + HexOffsetY + OriginY;
    return int32_t(y);
}

int32_t TMap::HexDirection(int32_t Column1, int32_t Row1, int32_t Column2, int32_t Row2) const {
    if (Column1 == Column2 && Row1 == Row2) return 1;
    // The rules of DirectionTo on the two centres: straight up 6, straight down 3, level
    // 5 or 2, else the sector of the rounded bearing.
    return DirectionTo(HexCentreX(Column1, Row1), HexCentreY(Column1, Row1), HexCentreX(Column2, Row2),
                       HexCentreY(Column2, Row2));
}

int32_t TMap::HexDistance(int32_t Column1, int32_t Row1, int32_t Column2, int32_t Row2) const {
    if (Column1 == Column2 && Row1 == Row2) return 0;
    if (Columns < 1 || Rows < 1) return 0;
    // A walk of clamped steps never reaches a hex off the grid; it is aimed at the border
    // hex that hex clamps to, so every walk ends.
    int32_t tc, tr;
    ClampIntoGrid(Column2, Row2, tc, tr);
    int32_t c = Column1, r = Row1;
    // A walk that came back to a hex would go round for ever; no walk has more steps than
    // the grid has hexes.
    const int64_t limit = int64_t(Columns) * Rows + 1;
    int32_t steps = 0;
    while ((c != tc || r != tr) && steps < limit) {
        int32_t nc, nr;
        GetNeighbour(c, r, HexDirection(c, r, tc, tr), nc, nr);
        c = nc;
        r = nr;
        ++steps;
    }
    return steps;
}

bool TMap::HexDistanceWithin(int32_t Column1, int32_t Row1, int32_t Column2, int32_t Row2, int32_t Limit) const {
    if (Columns >= 1 && Rows >= 1 && IsInside(Column1, Row1)) {
        int32_t tc, tr;
        ClampIntoGrid(Column2, Row2, tc, tr);
        // The hexes between the two: odd rows lie half a hex to the right, so a hex's
        // column less half its row (rounded down) and its row are two axes of the grid.
        const int64_t x1 = Column1 - (Row1 - (Row1 & 1)) / 2, x2 = tc - (tr - (tr & 1)) / 2;
        const int64_t dx = x1 - x2, dz = int64_t(Row1) - tr;
        const int64_t apart = (std::abs(dx) + std::abs(dz) + std::abs(dx + dz)) / 2;
        if (apart > Limit) return false;
    }
    return HexDistance(Column1, Row1, Column2, Row2) <= Limit;
}

// ---- Saved hexes ----

void TMap::SaveHexes() { SavedHexes = Hexes; }

void TMap::RestoreHexes() {
    // A copy of another grid (none saved yet, or a map loaded since) would leave Hexes
    // of the wrong size.
    if (SavedHexes.size() == Hexes.size()) Hexes = SavedHexes;
}

void TMap::SetShowSight(bool Value) {
    if (ShowSight == Value) return;
    ShowSight = Value;
    RedrawMap = true;
    Ground.SetGroundRedraw(true);
}

// ---- Targets and vital hexes ----

void TMap::CreateTargets() {
    for (size_t i = 0; i < Targets.size(); ++i) {
        Targets[i].Unit = MapAddTarget(Targets[i].Column, Targets[i].Row, int32_t(i), Targets[i].MaxStrength,
                                       Targets[i].TypeIndex);
    }
}

void TMap::CreateVitalHexes() {
    for (const MapVitalType& v : VitalHexes) MapSetVitalUnitAt(v.Column, v.Row, v.Value);
}

void TMap::TargetFallen(int32_t TargetIndex) {
    if (TargetIndex < 0 || size_t(TargetIndex) >= Targets.size()) return;
    const MapTargetType& t = Targets[size_t(TargetIndex)];
    const int64_t width = int64_t(t.PatchRight) - t.PatchLeft + 1;
    // Only the part of the rectangle on the grid, and only values the patch holds.
    const int32_t top = std::max(t.PatchTop, 0), bottom = std::min(t.PatchBottom, Rows - 1);
    const int32_t left = std::max(t.PatchLeft, 0), right = std::min(t.PatchRight, Columns - 1);
    for (int32_t r = top; r <= bottom; ++r)
        for (int32_t c = left; c <= right; ++c) {
            // Both offsets fit in 33 bits; the product is formed only when it cannot
            // pass the patch's size.
            const int64_t row = int64_t(r) - t.PatchTop, column = int64_t(c) - t.PatchLeft;
            if (width < 1 || row > int64_t(t.Patch.size()) / width) continue;
            const int64_t i = row * width + column;
            MapHexType* h = HexAt(c, r);
            if (!h || i < 0 || size_t(i) >= t.Patch.size()) continue;
            uint8_t v = t.Patch[size_t(i)];
            if (v >= 128 && h->Unit >= 0) {
                MapKillUnit(h->Unit);
                MapUnitHexChanged();
            }
            h->Exits = v & 63;
        }
    // Negative numbers name no scenery and are ignored.
    Ground.SetSceneryVisible(t.HideOnFall, false);
    Ground.SetSceneryVisible(t.ShowOnFall1, true);
    Ground.SetSceneryVisible(t.ShowOnFall2, true);
}

// ---- Sound and the per-tick work ----

void TMap::PlayEffectByName(const std::string& Name, bool Restart, bool Force) {
    Sound.PlayEffect(Sound.FindEffect(Name), 0, Force, false, Restart, 0);
}

void TMap::StopEffectByName(const std::string& Name) { Sound.StopEffect(Sound.FindEffect(Name)); }

void TMap::BeginBattleProper() {
    // A network battle's first turn is the lobby's; otherwise the side to move begins its
    // turn now, in whichever view the battle opened (its time limit runs from here, its shop
    // is selected).
    if (NetGameRunning)
        MapSelectShopById(CurrentSide);
    else
        MapFirstTurn();
}

void TMap::StartBriefing() {
    if (!BriefingDone && BriefingPos >= 0 && size_t(BriefingPos) < BriefingItems.size()) {
        Sound.LoadEffectSet(BriefingBank);
        PlayEffectByName(BriefingItems[size_t(BriefingPos)], true, true);
    } else {
        // A battle without opening voices starts at once: its first turn begins here, as it
        // does when the last voice ends (the map's tick), or it would run without its turn's
        // start (its time limit, the damage numbers, the side's shop).
        const bool opening = !BriefingDone;
        Sound.LoadEffectSet(BattleBank);
        BriefingDone = true;
        if (opening) BeginBattleProper();
    }
    // The countdown to the music runs from here. Taken in both cases: a battle without
    // opening voices would otherwise count from a stale LastTick (the previous battle, or
    // midnight) and start its music at the first tick, whatever MusicDelay says.
    LastTick = TimeOfDayMs();
}

void TMap::StartBattleMusic() {
    Sound.StopAllMusic();
    // The ambience of the ground: its track of the ambience bank, the only entry of the
    // list. A bank that cannot be read leaves the battle without its ambience (logged)
    // rather than ending it from inside a tick.
    const std::string ambience = AmbienceName(Ground.GroundName);
    try {
        Sound.SetExtraList(SingleEntryList(ambience));
    } catch (const std::exception&) {
        try {
            WriteErrorLog("Loading error: " + SoundFolder + AmbienceBankName + ".snd");
        } catch (const std::exception&) {
        }
    }
    if (MusicCountdown > 0) return;
    Sound.PlayMusic(BattleMusicName, 0, 0);
    Sound.PlayExtra(ambience, 0, true, true, 0);
}

void TMap::MapTick() {
    // 1. The countdown to the battle music, by the time of day (a step over midnight
    //    counts nothing).
    if (MusicCountdown > 0) {
        int32_t now = TimeOfDayMs();
        if (now > LastTick) MusicCountdown -= now - LastTick;
        LastTick = now;
        if (MusicCountdown <= 0) {
            MusicCountdown = 0;
            StartBattleMusic();
        }
    }

    // 2. The opening voices, one after the other; then the battle proper starts.
    if (!BriefingDone) {
        bool playing = false;
        if (BriefingPos >= 0 && size_t(BriefingPos) < BriefingItems.size())
            playing = Sound.EffectPlaying(Sound.FindEffect(BriefingItems[size_t(BriefingPos)]));
        if (!playing) {
            ++BriefingPos;
            if (BriefingPos < 0 || size_t(BriefingPos) >= BriefingItems.size()) {
                BriefingDone = true;
                StartBriefing(); // loads the battle's bank
                BeginBattleProper();
            } else {
                PlayEffectByName(BriefingItems[size_t(BriefingPos)], true, true);
            }
        }
    }

    // 3. The deployment phases keep the free zone hexes marked.
    if (RedrawMap) {
        if (GameState == gsDeploy)
            MarkZone(1);
        else if (GameState == gsRecruit)
            MarkZoneSafe(1);
    }

    // 4. A target's damage picture follows its unit's strength.
    for (MapTargetType& t : Targets) {
        if (t.Unit < 0) continue;
        const int32_t strength = MapUnitStrength(t.Unit);
        if (strength != t.Strength) {
            t.Strength = strength;
            RedrawMap = true;
            Ground.SetGroundRedraw(true);
        }
    }
}
