// TFX: the kinds of effect from the "[FX]" section, starting an effect with its speed,
// the per-tick pass that moves, animates and ends the running effects (with their
// sounds, follow-ups and the releases of the units on their target hex), and drawing.
#include "battlefield/UnitFX.h"

#include "battlefield/UnitFXUnits.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitCrypt.h"
#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <cmath>
#include <limits>

TFX FX;

namespace {

// A frame held to 0..High (0 when a set has no frames at all).
int32_t LimitFrame(int32_t Frame, int32_t High) {
    return std::max(std::min(Frame, High), 0);
}

// The frame of a set of High + 1 headings that shows the direction of flight (VX, VY):
// the bearing's share of the circle, rounded, held to the set.
int32_t HeadingFrame(float VX, float VY, int32_t High) {
    const float heading = DirectionAngle(VY, VX);
    return LimitFrame(RoundToInt(heading * float(High + 1) / 360.0f), High);
}

float Difference(int32_t To, int32_t From) {
    return float(int64_t(To) - int64_t(From));
}

bool Moving(const FXInfoType& K) {
    return K.Motion == fmStraight || K.Motion == fmBallistic;
}

// How far along its flight an effect is, 1 at the end point: measured along x. A flight
// straight up or down (start and end x equal) counts the share of its time that has
// passed instead, which is what the progress along x measures on every other flight (its
// x speed is constant). A flight that cannot advance (the same start and end point, a
// speed of 0 or not a number) is there at once.
float Progress(const FXDataType& E, const FXInfoType& K) {
    constexpr float there = std::numeric_limits<float>::infinity();
    if (std::isnan(K.Speed) || K.Speed == 0.0f) return there;
    const float dx = Difference(E.ToX, E.FromX);
    if (dx != 0.0f) return std::fabs((E.X - float(E.FromX)) / dx);
    const float dy = Difference(E.ToY, E.FromY);
    if (dy == 0.0f) return there;
    return float(E.Ticks) * std::fabs(K.Speed) / std::fabs(dy);
}

void PlaySound(const std::string& Name) {
    if (!Name.empty()) Map.PlayEffectByName(Name, true, true);
}

} // namespace

int32_t FXSetOf(const FXInfoType& K, int32_t Direction) {
    if (K.Orientation == foHeading) return K.Sets[0];
    if (K.Orientation == foPerDirection && Direction >= 1 && Direction <= 6)
        return K.Sets[size_t(Direction - 1)];
    return -1;
}

const FXInfoType* TFX::KindOf(int32_t Kind) const {
    return Kind >= 1 && size_t(Kind) <= FXKinds.size() ? &FXKinds[size_t(Kind - 1)] : nullptr;
}

// ---- The kinds ----

void TFX::LoadFXText(const std::string& BattleFileName) {
    FXKinds.clear();
    OpenSectionFile(BattleFileName, "[FX]", "FX.dat");
    std::string line;
    bool opened = false;
    for (;;) {
        NextDataLine(line);
        if (DataFileEnd()) break;
        const std::string text = TrimLine(line);
        if (text.empty() || text[0] == '!') continue;
        const std::string upper = UpperText(text);
        if (upper == "[FX]") {
            opened = true;
            continue;
        }
        if (!opened) continue;
        if (upper == "[END]") break;
        // One kind: the numbers keep what was read before a bad character, an empty
        // field gives 0; the bytes take the low 8 bits of the number.
        SetFieldLine(text);
        FXInfoType k;
        k.Name = NextField(false);
        k.StartSound = NextField(false);
        k.EndSound = NextField(false);
        k.Motion = uint8_t(LeadingInt(NextField(false)));
        k.Orientation = uint8_t(LeadingInt(NextField(false)));
        k.Speed = LeadingFloat(NextField(false));
        k.Gravity = LeadingFloat(NextField(false));
        k.NextKind = LeadingInt(NextField(false));
        k.NextMode = uint8_t(LeadingInt(NextField(false)));
        k.TriggerFrame = LeadingInt(NextField(false));
        const size_t names = k.Orientation == foPerDirection ? 6
                             : k.Orientation == foHeading    ? 1
                                                             : 0;
        for (size_t i = 0; i < names; ++i) {
            k.SetNames[i] = NextField(true);
            // An empty name registers nothing: the slot has no set.
            if (!k.SetNames[i].empty()) k.Sets[i] = Photo.AddPhotoSet(k.SetNames[i], true, false);
        }
        FXKinds.push_back(std::move(k));
    }
}

// ---- Starting an effect ----

void TFX::StartEffect(int32_t Kind, int32_t Direction, int32_t FromX, int32_t FromY, int32_t ToX,
                      int32_t ToY, int32_t TargetColumn, int32_t TargetRow) {
    const FXInfoType* kind = KindOf(Kind);
    if (!kind) return;
    const FXInfoType& K = *kind;

    auto free =
        std::find_if(FXList.begin(), FXList.end(), [](const FXDataType& e) { return e.Kind == 0; });
    if (free == FXList.end()) {
        if (FXList.size() >= MaxRunningEffects) {
            // No room: nothing is shown, and the units on the target hex do not wait.
            FXStartHitAnimationAt(TargetColumn, TargetRow);
            FXStartDeathAnimationAt(TargetColumn, TargetRow);
            return;
        }
        free = FXList.insert(FXList.end(), FXDataType{});
    }
    FXDataType& e = *free;
    e = FXDataType{};
    e.Kind = Kind;
    e.Direction = Direction;
    e.FromX = FromX;
    e.FromY = FromY;
    e.ToX = ToX;
    e.ToY = ToY;
    e.TargetColumn = TargetColumn;
    e.TargetRow = TargetRow;
    e.X = float(FromX);
    e.Y = float(FromY);

    if (Moving(K)) {
        const float dx = Difference(ToX, FromX), dy = Difference(ToY, FromY);
        const float length = std::sqrt(dx * dx + dy * dy);
        e.VX = dx;
        e.VY = dy;
        if (length > 0) {
            e.VX = dx / length * K.Speed;
            e.VY = dy / length * K.Speed;
        }
        if (K.Motion == fmBallistic && length > 0) {
            // T ticks of flight along the straight line; the vertical speed starts so that
            // gravity brings the effect down to the end height at the end.
            const float s = std::sqrt(e.VX * e.VX + e.VY * e.VY);
            if (s > 0) {
                const float t = std::sqrt(dx * dx + dy * dy) / s;
                e.VY = dy / t - K.Gravity * t / 2;
            }
        }
    }
    if (K.Orientation == foHeading)
        e.Frame = HeadingFrame(e.VX, e.VY, Photo.GetFrameHigh(K.Sets[0]));

    PlaySound(K.StartSound);
    FXStartHitAnimationAt(TargetColumn, TargetRow);
}

void TFX::StartFollowUp(size_t Entry, const FXInfoType& K) {
    // A copy: the start may append to the list.
    const FXDataType e = FXList[Entry];
    if (K.NextMode == 0)
        StartEffect(K.NextKind, e.Direction, e.FromX, e.FromY, e.ToX, e.ToY, -1, -1);
    else if (K.NextMode == 1)
        StartEffect(K.NextKind, e.Direction, e.ToX, e.ToY, e.ToX, e.ToY, -1, -1);
}

// ---- The tick ----

void TFX::FXTick() {
    // The entries running when the pass begins, in list order; an effect started during
    // the pass (a follow-up, possibly in a slot freed before) first moves in the next tick.
    const size_t count = FXList.size();
    PassRunning.resize(count);
    for (size_t i = 0; i < count; ++i)
        PassRunning[i] = FXList[i].Kind >= 1;

    for (size_t i = 0; i < count; ++i) {
        if (!PassRunning[i]) continue;
        const FXInfoType* kind = KindOf(FXList[i].Kind);
        if (!kind) continue;
        const FXInfoType& K = *kind; // the kinds do not change during the pass
        {
            FXDataType& e = FXList[i];
            e.X += e.VX;
            e.Y += e.VY;
            if (K.Motion == fmBallistic) e.VY += K.Gravity;
            if (e.Ticks < std::numeric_limits<int32_t>::max()) ++e.Ticks;
        }

        if (Moving(K)) {
            FXDataType& e = FXList[i];
            const float r = Progress(e, K);
            bool arrived;
            if (K.Orientation == foPerDirection) {
                const int32_t high = Photo.GetFrameHigh(FXSetOf(K, e.Direction));
                e.Frame = LimitFrame(RoundToInt(float(high + 1) * r), high);
                arrived = !(r <= 1); // beyond the end point
            } else if (K.Orientation == foHeading) {
                e.Frame = HeadingFrame(e.VX, e.VY, Photo.GetFrameHigh(K.Sets[0]));
                arrived = !(r < 1); // at the end point
            } else {
                // No pictures: the flight still arrives, as one with a set per direction.
                arrived = !(r <= 1);
            }
            if (arrived) {
                PlaySound(K.EndSound);
                if (K.TriggerFrame < 0) StartFollowUp(i, K);
                FXDataType& done = FXList[i];
                done.Kind = 0;
                FXStartDeathAnimationAt(done.TargetColumn, done.TargetRow);
            }
        } else {
            // In place (a motion above 2 too: it has no speed): one frame a tick. Past the
            // last frame it ends, releasing its hex, and the pass ends here.
            FXDataType& e = FXList[i];
            e.Frame = Saturate(int64_t(e.Frame) + 1);
            if (e.Frame > Photo.GetFrameHigh(FXSetOf(K, e.Direction))) {
                e.Kind = 0;
                FXStartDeathAnimationAt(e.TargetColumn, e.TargetRow);
                return;
            }
        }

        // The trigger frame starts the follow-up on every tick that shows it.
        const FXDataType& e = FXList[i];
        if (e.Kind >= 1 && K.NextKind >= 1 && K.TriggerFrame >= 0 && e.Frame == K.TriggerFrame) {
            const int32_t column = e.TargetColumn, row = e.TargetRow;
            StartFollowUp(i, K);
            FXStartDeathAnimationAt(column, row);
        }
    }
}

// ---- Drawing ----

void TFX::DrawEffects() {
    if (!Settings.Effects) return;
    for (const FXDataType& e : FXList) {
        const FXInfoType* kind = KindOf(e.Kind);
        if (!kind) continue;
        const int32_t set = FXSetOf(*kind, e.Direction);
        if (set < 0) continue;
        const float x = e.X - float(Ground.ScrollX) + float(UnitDrawOffsetX);
        const float y = e.Y - float(Ground.ScrollY) + float(UnitDrawOffsetY);
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        Photo.DrawFrame(RoundToInt(x), RoundToInt(y), true, dmMasked, set, e.Frame);
    }
}
