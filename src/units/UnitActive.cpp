// TActive's catalogue: the text section "[ACTIVE]" with "[LEADER]", "[WEAPON]" and
// "[ARMOR]", the general unit settings of its first record, the Polish type words, the
// type queries and the choice of equipment.
#include "units/UnitActive.h"

#include "data/UnitCrypt.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "sprites/UnitPhoto.h"
#include "units/UnitActiveLocal.h"

#include <cmath>

using namespace active_local;

TActive Active;

// ---- The type words of the map files ----

std::string TranslateUnitName(const std::string& Text) {
    // Code page 1250: \xB3 is l with stroke, \xF3 o acute, \x9C s acute, \xE6 c acute.
    static const char* const Pairs[12][2] = {
        {"ch\xB3op", "peasant"},       {"piech\xF3r", "infantry"},
        {"\xB3ucznik", "bowman"},      {"kusznik", "crossbowman"},
        {"konny", "horseman"},         {"litwin", "horseman"},
        {"rycerz", "knight"},          {"go\x9C\xE6 zakonu", "order's guest"},
        {"bombarda", "bombard"},       {"katapulta", "catapult"},
        {"arkabalista", "spear catapult"}, {"sztandar", "banner"},
    };
    const std::string t = TrimLine(Text);
    const std::string upper = UpperText(t);
    for (const auto& pair : Pairs)
        if (t == pair[0] || upper == UpperText(pair[0])) return pair[1];
    return t;
}

// ---- Loading ----
//
// The grammar of the section (lines trimmed; markers compared upper-cased; empty lines and
// lines starting with "!" skipped between records, but not inside one; "[END]" ends the
// reading once a marker has been seen; fields split at commas):
//
//   [ACTIVE]
//   A: GroupMarkerSet, GroupMarkerFrame, OwnDamageFont, OtherDamageFont, DamageRiseStep,
//      DamageShowTime, OwnStrengthBar, OtherStrengthBar, OwnDoneStrengthBar,
//      OtherDoneStrengthBar, AmmoBar
//   B: ExperiencePerFight, ExperienceMaxGain, MoraleLossFactor, MoraleSwingMax,
//      ReadinessStep, ReadinessMax, HealPerTurn, HealLimitPercent
//   then unit types, 16 lines each:
//    1: Name, Class 1..5, Side, PassValue, Engine, CommandRange, CommandBonus,
//       EquipmentPicture, N, N weapon numbers (1-based), M, M armour numbers, Ammunition
//    2: six FidgetChance        3: six WalkSpeed           (directions 1..6)
//    4: six MeleeHitEmits       5: six ShotHitEmits        (EmitFrame, EmitKind, EmitX, EmitY)
//    6..16: the groups of states 0..10: SoundName, then per direction SetName and an emit
//   [LEADER]   leader types, 16 lines each:
//    1: Name, Class 1..5, Side, Engine, CommandRange, CommandBonus, BannerSetName
//    2..16: as a unit type's
//   [WEAPON]   Name, PanelLeft, PanelTop, PanelRight, PanelBottom, Training, Price, Spare1,
//              RangeShown, Spare2, RangeBonus, MeleeBonus, ShotBonus, MeleeAttack x5, ShotAttack x5
//   [ARMOR]    Name, PanelLeft, PanelTop, PanelRight, PanelBottom, Training, Price,
//              MeleeBonus, ShotBonus, MeleeDefence x5, ShotDefence x5
//   [END]

namespace {

// The catalogue's numbers keep what was read before the first bad character.
int32_t NextLeadingInt() { return LeadingInt(NextField(false)); }
float NextLeadingFloat() { return LeadingFloat(NextField(false)); }

std::string RecordLine() {
    std::string line;
    NextDataLine(line);
    return TrimLine(line);
}

ActiveEmitType FieldEmit() {
    ActiveEmitType e;
    e.EmitFrame = NextLeadingInt();
    e.EmitKind = NextLeadingInt();
    e.EmitX = NextLeadingInt();
    e.EmitY = NextLeadingInt();
    return e;
}

// A class field, 1..5 in the file: its 0-based value, or -1 outside the table.
int32_t FieldClass() {
    const int32_t v = NextLeadingInt();
    return v >= 1 && v <= ActiveClassCount ? v - 1 : -1;
}

// A list of 1-based numbers preceded by its count, stored 0-based. A line holds at most
// 128 fields, so a longer count can only be made of missing fields (numbers 0, outside
// every table); such a list is cut and the record marked for rejection.
std::vector<int32_t> FieldNumberList(bool& TooLong) {
    const int32_t count = NextLeadingInt();
    std::vector<int32_t> list;
    const int32_t kept = std::min(count, 256);
    for (int32_t i = 0; i < kept; ++i) list.push_back(int32_t(int64_t(NextLeadingInt()) - 1) );
    if (count > kept) TooLong = true;
    return list;
}

int32_t AddSet(const std::string& Name, bool DemandLoad) { return Photo.AddPhotoSet(Name, true, DemandLoad); }

std::string FileNameOf(const std::string& Path) {
    const size_t slash = Path.find_last_of('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

} // namespace

void TActive::ReadAnimationLines(ActiveAnimationType& Anim) {
    SetFieldLine(RecordLine());
    for (float& v : Anim.FidgetChance) v = NextLeadingFloat();
    SetFieldLine(RecordLine());
    for (float& v : Anim.WalkSpeed) v = NextLeadingFloat();
    SetFieldLine(RecordLine());
    for (ActiveEmitType& e : Anim.MeleeHitEmits) e = FieldEmit();
    SetFieldLine(RecordLine());
    for (ActiveEmitType& e : Anim.ShotHitEmits) e = FieldEmit();
    for (int s = 0; s < ActiveStateCount; ++s) {
        SetFieldLine(RecordLine());
        Anim.SoundNames[size_t(s)] = NextField(false);
        for (int d = 0; d < ActiveDirectionCount; ++d) {
            std::string& name = Anim.SetNames[size_t(s)][size_t(d)];
            name = NextField(false);
            Anim.Sets[size_t(s)][size_t(d)] = AddSet(name, true);
            Anim.Emits[size_t(s)][size_t(d)] = FieldEmit();
        }
    }
}

void TActive::LoadActive(const std::string& FileName) {
    // 1. The battle file when it holds the section, else Active.dat (always in DatFolder).
    const std::string path = OpenSectionFile(FileName, "[ACTIVE]", "Active.dat");
    std::string line;

    // 2., 3. The records.
    UnitTypes.clear();
    LeaderTypes.clear();
    Weapons.clear();
    Armors.clear();
    enum class TSection { None, General, UnitRecords, LeaderRecords, WeaponRecords, ArmorRecords } section = TSection::None;
    bool markerSeen = false;
    std::vector<bool> listTooLong; // per unit type
    for (;;) {
        NextDataLine(line);
        if (DataFileEnd()) break;
        const std::string text = TrimLine(line);
        if (text.empty() || text[0] == '!') continue;
        const std::string upper = UpperText(text);
        if (upper == "[END]" && markerSeen) break;
        if (upper == "[ACTIVE]" || upper == "[LEADER]" || upper == "[WEAPON]" || upper == "[ARMOR]") {
            markerSeen = true;
            section = upper == "[ACTIVE]"   ? TSection::General
                      : upper == "[LEADER]" ? TSection::LeaderRecords
                      : upper == "[WEAPON]" ? TSection::WeaponRecords
                                            : TSection::ArmorRecords;
            continue;
        }
        SetFieldLine(text);
        switch (section) {
        case TSection::None:
            break;
        case TSection::General: {
            // 4. Line A, then line B; the records after it are unit types.
            GroupMarkerSetName = NextField(false);
            GroupMarkerFrame = NextLeadingInt();
            OwnDamageFontName = NextField(false);
            OtherDamageFontName = NextField(false);
            DamageRiseStep = NextLeadingInt();
            DamageShowTime = NextLeadingInt();
            OwnStrengthBarName = NextField(false);
            OtherStrengthBarName = NextField(false);
            OwnDoneStrengthBarName = NextField(false);
            OtherDoneStrengthBarName = NextField(false);
            AmmoBarName = NextField(false);
            GroupMarkerSet = AddSet(GroupMarkerSetName, false);
            OwnDamageFont = AddSet(OwnDamageFontName, false);
            OtherDamageFont = AddSet(OtherDamageFontName, false);
            OwnStrengthBar = AddSet(OwnStrengthBarName, false);
            OtherStrengthBar = AddSet(OtherStrengthBarName, false);
            OwnDoneStrengthBar = AddSet(OwnDoneStrengthBarName, false);
            OtherDoneStrengthBar = AddSet(OtherDoneStrengthBarName, false);
            AmmoBar = AddSet(AmmoBarName, false);
            BarFrames = Photo.GetFrameHigh(OwnStrengthBar);
            SetFieldLine(RecordLine());
            ExperiencePerFight = NextLeadingFloat();
            ExperienceMaxGain = NextLeadingFloat();
            MoraleLossFactor = NextLeadingFloat();
            MoraleSwingMax = NextLeadingFloat();
            ReadinessStep = NextLeadingFloat();
            ReadinessMax = NextLeadingFloat();
            HealPerTurn = NextLeadingInt();
            HealLimitPercent = NextLeadingFloat();
            section = TSection::UnitRecords;
            break;
        }
        case TSection::UnitRecords: {
            // 5. A unit type of 16 lines.
            ActiveInfoType t;
            bool tooLong = false;
            t.Name = NextField(false);
            const int32_t cls = FieldClass();
            t.Rejected = cls < 0;
            t.Class = uint8_t(std::max(cls, 0));
            t.Side = NextLeadingInt();
            t.PassValue = NextLeadingFloat();
            t.Engine = NextLeadingInt();
            t.CommandRange = NextLeadingInt();
            t.CommandBonus = NextLeadingFloat();
            t.EquipmentPicture = NextLeadingInt();
            t.Weapons = FieldNumberList(tooLong);
            t.Armors = FieldNumberList(tooLong);
            t.Ammunition = NextLeadingInt();
            ReadAnimationLines(t);
            listTooLong.push_back(tooLong);
            UnitTypes.push_back(std::move(t));
            break;
        }
        case TSection::LeaderRecords: {
            // 6. A leader type of 16 lines.
            ActiveLeaderInfoType t;
            t.Name = NextField(false);
            const int32_t cls = FieldClass();
            t.Rejected = cls < 0;
            t.Class = uint8_t(std::max(cls, 0));
            t.Side = NextLeadingInt();
            t.Engine = NextLeadingInt();
            t.CommandRange = NextLeadingInt();
            t.CommandBonus = NextLeadingFloat();
            t.BannerSetName = NextField(false);
            t.BannerSet = AddSet(t.BannerSetName, true);
            ReadAnimationLines(t);
            if (t.Rejected)
                LogLoadingError(FileNameOf(path) + ": leader type " +
                                std::to_string(LeaderTypes.size() + 1) + " \"" + t.Name +
                                "\" has a class outside 1..5 and is rejected");
            LeaderTypes.push_back(std::move(t));
            break;
        }
        case TSection::WeaponRecords: {
            // 7. A weapon of one line.
            WeaponInfoType w;
            w.Name = NextField(false);
            w.PanelLeft = NextLeadingInt();
            w.PanelTop = NextLeadingInt();
            w.PanelRight = NextLeadingInt();
            w.PanelBottom = NextLeadingInt();
            w.Training = NextLeadingFloat();
            w.Price = NextLeadingInt();
            w.Spare1 = NextLeadingInt();
            w.RangeShown = NextLeadingInt();
            w.Spare2 = NextLeadingFloat();
            w.RangeBonus = NextLeadingFloat();
            w.MeleeBonus = NextLeadingInt();
            w.ShotBonus = NextLeadingInt();
            for (float& v : w.MeleeAttack) v = NextLeadingFloat();
            for (float& v : w.ShotAttack) v = NextLeadingFloat();
            Weapons.push_back(std::move(w));
            break;
        }
        case TSection::ArmorRecords: {
            ArmorInfoType a;
            a.Name = NextField(false);
            a.PanelLeft = NextLeadingInt();
            a.PanelTop = NextLeadingInt();
            a.PanelRight = NextLeadingInt();
            a.PanelBottom = NextLeadingInt();
            a.Training = NextLeadingFloat();
            a.Price = NextLeadingInt();
            a.MeleeBonus = NextLeadingInt();
            a.ShotBonus = NextLeadingInt();
            for (float& v : a.MeleeDefence) v = NextLeadingFloat();
            for (float& v : a.ShotDefence) v = NextLeadingFloat();
            Armors.push_back(std::move(a));
            break;
        }
        }
    }

    // The weapons and armours may follow the types that name them, so the numbers are
    // checked once everything is read.
    for (size_t i = 0; i < UnitTypes.size(); ++i) {
        ActiveInfoType& t = UnitTypes[i];
        std::string reason;
        if (t.Rejected) reason = "a class outside 1..5";
        if (reason.empty() && listTooLong[i]) reason = "more weapon or armour numbers than its line holds";
        for (int32_t w : t.Weapons)
            if (reason.empty() && (w < 0 || size_t(w) >= Weapons.size()))
                reason = "weapon " + std::to_string(int64_t(w) + 1) + ", which the weapon table does not hold";
        for (int32_t a : t.Armors)
            if (reason.empty() && (a < 0 || size_t(a) >= Armors.size()))
                reason = "armour " + std::to_string(int64_t(a) + 1) + ", which the armour table does not hold";
        if (reason.empty()) continue;
        t.Rejected = true;
        LogLoadingError(FileNameOf(path) + ": unit type " + std::to_string(i + 1) + " \"" +
                        t.Name + "\" names " + reason + " and is rejected");
    }

    // 8. The battle part starts afresh.
    SelectedUnit = -1;
    MovesRunning = true;
    Units.clear();
    Reserve.clear();
    DamageNumbersOn = false;
    ShowStrengthBars = true;
    TopUnitValue = 0;
}

// ---- Type lookups ----

const ActiveInfoType* TActive::FindUnitType(int32_t TypeNumber) const {
    if (TypeNumber < 1 || size_t(TypeNumber) > UnitTypes.size()) return nullptr;
    const ActiveInfoType& t = UnitTypes[size_t(TypeNumber) - 1];
    return t.Rejected ? nullptr : &t;
}

const ActiveLeaderInfoType* TActive::FindLeaderType(int32_t TypeNumber) const {
    if (TypeNumber < 1 || size_t(TypeNumber) > LeaderTypes.size()) return nullptr;
    const ActiveLeaderInfoType& t = LeaderTypes[size_t(TypeNumber) - 1];
    return t.Rejected ? nullptr : &t;
}

const ActiveInfoType* TActive::UnitTypeOf(const ActiveDataType& Rec) const {
    return Rec.IsLeader ? nullptr : FindUnitType(Rec.TypeNumber);
}

const ActiveAnimationType* TActive::AnimationOf(const ActiveDataType& Rec) const {
    if (Rec.IsLeader) return FindLeaderType(Rec.TypeNumber);
    return FindUnitType(Rec.TypeNumber);
}

int32_t TActive::TypeSide(const ActiveDataType& Rec) const {
    if (Rec.IsLeader) {
        const ActiveLeaderInfoType* t = FindLeaderType(Rec.TypeNumber);
        return t ? t->Side : 0;
    }
    const ActiveInfoType* t = FindUnitType(Rec.TypeNumber);
    return t ? t->Side : 0;
}

// ---- Equipment ----

int32_t TActive::ChooseWeaponSlot(const ActiveInfoType& Type, float Experience) const {
    for (size_t i = Type.Weapons.size(); i-- > 0;) {
        const int32_t w = Type.Weapons[i];
        if (w >= 0 && size_t(w) < Weapons.size() && !(Weapons[size_t(w)].Training > Experience)) return int32_t(i);
    }
    return 0;
}

int32_t TActive::ChooseArmorSlot(const ActiveInfoType& Type, float Experience) const {
    for (size_t i = Type.Armors.size(); i-- > 0;) {
        const int32_t a = Type.Armors[i];
        if (a >= 0 && size_t(a) < Armors.size() && !(Armors[size_t(a)].Training > Experience)) return int32_t(i);
    }
    return 0;
}

const WeaponInfoType* TActive::CurrentWeapon(const ActiveDataType& Rec) const {
    // Always the unit-type catalogue: a leader's number is looked up there too.
    const ActiveInfoType* t = FindUnitType(Rec.TypeNumber);
    if (!t || Rec.WeaponSlot < 0 || size_t(Rec.WeaponSlot) >= t->Weapons.size()) return nullptr;
    const int32_t w = t->Weapons[size_t(Rec.WeaponSlot)];
    return w >= 0 && size_t(w) < Weapons.size() ? &Weapons[size_t(w)] : nullptr;
}

const ArmorInfoType* TActive::CurrentArmor(const ActiveDataType& Rec) const {
    const ActiveInfoType* t = FindUnitType(Rec.TypeNumber);
    if (!t || Rec.ArmorSlot < 0 || size_t(Rec.ArmorSlot) >= t->Armors.size()) return nullptr;
    const int32_t a = t->Armors[size_t(Rec.ArmorSlot)];
    return a >= 0 && size_t(a) < Armors.size() ? &Armors[size_t(a)] : nullptr;
}

// ---- Type queries by unit ----

uint8_t TActive::GetUnitClass(int32_t Unit) const {
    if (!ValidUnit(Unit)) return 0;
    const ActiveDataType& u = Units[size_t(Unit)];
    if (u.IsLeader) {
        const ActiveLeaderInfoType* t = FindLeaderType(u.TypeNumber);
        return t ? t->Class : 0;
    }
    const ActiveInfoType* t = FindUnitType(u.TypeNumber);
    return t ? t->Class : 0;
}

float TActive::GetUnitPassValue(int32_t Unit) const {
    // Looked up in the unit-type catalogue even for a leader (0 when it holds no such type).
    if (!ValidUnit(Unit)) return 0;
    const ActiveInfoType* t = FindUnitType(Units[size_t(Unit)].TypeNumber);
    return t ? t->PassValue : 0;
}

int32_t TActive::GetUnitEngine(int32_t Unit) const {
    if (!ValidUnit(Unit)) return 0;
    const ActiveDataType& u = Units[size_t(Unit)];
    if (u.IsLeader) {
        const ActiveLeaderInfoType* t = FindLeaderType(u.TypeNumber);
        return t ? t->Engine : 0;
    }
    const ActiveInfoType* t = FindUnitType(u.TypeNumber);
    return t ? t->Engine : 0;
}

bool TActive::IsUnitEngine(int32_t Unit) const { return GetUnitEngine(Unit) != 0; }

int32_t TActive::GetUnitCommandRange(int32_t Unit) const {
    if (!ValidUnit(Unit)) return 0;
    const ActiveDataType& u = Units[size_t(Unit)];
    if (u.IsLeader) {
        const ActiveLeaderInfoType* t = FindLeaderType(u.TypeNumber);
        return t ? t->CommandRange : 0;
    }
    const ActiveInfoType* t = FindUnitType(u.TypeNumber);
    return t ? t->CommandRange : 0;
}

int32_t TActive::GetTypeAmmo(int32_t Unit) const {
    if (!ValidUnit(Unit) || Units[size_t(Unit)].IsLeader) return 0;
    const ActiveInfoType* t = FindUnitType(Units[size_t(Unit)].TypeNumber);
    return t ? t->Ammunition : 0;
}

int32_t TActive::GetWeaponMeleeBonus(int32_t Unit) const {
    const WeaponInfoType* w = ValidUnit(Unit) ? CurrentWeapon(Units[size_t(Unit)]) : nullptr;
    return w ? w->MeleeBonus : 0;
}

int32_t TActive::GetWeaponShotBonus(int32_t Unit) const {
    const WeaponInfoType* w = ValidUnit(Unit) ? CurrentWeapon(Units[size_t(Unit)]) : nullptr;
    return w ? w->ShotBonus : 0;
}

float TActive::GetUnitWeaponRangeBonus(int32_t Unit) const {
    const WeaponInfoType* w = ValidUnit(Unit) ? CurrentWeapon(Units[size_t(Unit)]) : nullptr;
    return w ? w->RangeBonus : 0;
}

int32_t TActive::GetArmorMeleeBonus(int32_t Unit) const {
    const ArmorInfoType* a = ValidUnit(Unit) ? CurrentArmor(Units[size_t(Unit)]) : nullptr;
    return a ? a->MeleeBonus : 0;
}

int32_t TActive::GetArmorShotBonus(int32_t Unit) const {
    const ArmorInfoType* a = ValidUnit(Unit) ? CurrentArmor(Units[size_t(Unit)]) : nullptr;
    return a ? a->ShotBonus : 0;
}
