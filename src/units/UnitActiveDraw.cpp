// TActive's drawing: the units in painter's order (all of them when the ground was drawn
// in full, else only the groups around the units that changed, over their repainted
// ground), and the labels over them: damage numbers, strength and ammunition bars.
#include "units/UnitActive.h"

#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitGlobal.h"
#include "sprites/UnitPhoto.h"
#include "sprites/UnitUtilsText.h"
#include "units/UnitActiveHooks.h"
#include "units/UnitActiveLocal.h"

#include <algorithm>

using namespace active_local;

namespace {

bool Overlap(const ActiveRectType& a, const ActiveRectType& b) {
    return !a.Empty() && !b.Empty() && a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom &&
           b.Top <= a.Bottom;
}

ActiveRectType Union(const ActiveRectType& a, const ActiveRectType& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// A battlefield rectangle on the screen; empty when none of it is on the screen.
ActiveRectType OnScreen(const ActiveRectType& r) {
    const int64_t left = int64_t(r.Left) - Ground.ScrollX, top = int64_t(r.Top) - Ground.ScrollY;
    const int64_t right = int64_t(r.Right) - Ground.ScrollX, bottom = int64_t(r.Bottom) - Ground.ScrollY;
    if (r.Empty() || right < 0 || bottom < 0 || left >= Photo.ScreenWidth || top >= Photo.ScreenHeight) return {};
    return {Saturate(left), Saturate(top), Saturate(right), Saturate(bottom)};
}

int32_t ScreenX(int64_t X) { return Saturate(X - Ground.ScrollX); }
int32_t ScreenY(int64_t Y) { return Saturate(Y - Ground.ScrollY); }

bool InView(const ActiveDataType& u, int32_t MarginX, int32_t MarginY) {
    const int64_t left = int64_t(Ground.ScrollX) - MarginX, top = int64_t(Ground.ScrollY) - MarginY;
    const int64_t right = int64_t(Ground.ScrollX) + Photo.ScreenWidth - 1 + MarginX;
    const int64_t bottom = int64_t(Ground.ScrollY) + Photo.ScreenHeight - 1 + MarginY;
    return u.X >= left && u.X <= right && u.Y >= top && u.Y <= bottom;
}

} // namespace

// ---- The painter's order ----

namespace {

// The rectangle of a frame drawn anchored at a battlefield point; empty for no frame.
ActiveRectType AnchoredRect(int32_t Set, int32_t Frame, int64_t X, int64_t Y) {
    const FrameInfo f = Photo.GetFrameInfo(Set, Frame);
    if (f.Width < 1 || f.Height < 1) return {};
    const int64_t left = X - f.HotX, top = Y - f.HotY;
    return {Saturate(left), Saturate(top), Saturate(left + f.Width - 1), Saturate(top + f.Height - 1)};
}

} // namespace

ActiveRectType TActive::FrameRect(const ActiveDataType& Rec) const {
    return AnchoredRect(UnitSet(Rec, Rec.State, Rec.Direction), Rec.Frame,
                        int64_t(Rec.X) + UnitDrawOffsetX, int64_t(Rec.Y) + UnitDrawOffsetY);
}

ActiveRectType TActive::FootprintRect(const ActiveDataType& Rec) const {
    const int64_t x = int64_t(Rec.X) + UnitDrawOffsetX, y = int64_t(Rec.Y) + UnitDrawOffsetY;
    ActiveRectType r = FrameRect(Rec);
    if (Rec.GroupSelected) r = Union(r, AnchoredRect(GroupMarkerSet, GroupMarkerFrame, x, y));
    if (!Rec.IsLeader && ValidUnit(Rec.Leader)) {
        const ActiveDataType& l = Units[size_t(Rec.Leader)];
        const ActiveLeaderInfoType* lt = FindLeaderType(l.TypeNumber);
        r = Union(r, AnchoredRect(lt ? lt->BannerSet : -1, l.BannerFrame, x + BannerOffsetX,
                                  y + BannerOffsetY));
    }
    return r;
}

bool TActive::IsDrawable(const ActiveDataType& Rec) const {
    // A leader riding with a unit shows as the unit's banner.
    if (!Rec.Visible || IsCarriedLeader(Rec) || !InView(Rec, ViewMarginX, ViewMarginY)) return false;
    const bool hidden = Rec.Side != LocalSide && Rec.Strength > 0 && SightLimited && !GroundShowAll() && !PositionSeen(Rec);
    return !hidden;
}

int64_t TActive::DrawKey(const ActiveDataType& Rec) const {
    // The ground's width in pixels is the row stride; corpses lie a whole ground higher.
    const int64_t stride = int64_t(Ground.TilesX) * TileWidth;
    const int64_t y = Rec.Alive ? int64_t(Rec.Y) : int64_t(Rec.Y) - int64_t(Ground.TilesY) * TileHeight;
    return Rec.X + y * stride;
}

std::vector<ActiveDrawStepType> TActive::PlanUnitDrawing(bool Full) const {
    std::vector<int32_t> drawable;
    for (int32_t i = 0; i < GetUnitCount(); ++i)
        if (IsDrawable(Units[size_t(i)])) drawable.push_back(i);
    const auto byKey = [this](int32_t a, int32_t b) { return DrawKey(Units[size_t(a)]) < DrawKey(Units[size_t(b)]); };

    std::vector<ActiveDrawStepType> plan;
    if (Full) {
        std::stable_sort(drawable.begin(), drawable.end(), byKey);
        for (int32_t i : drawable) plan.push_back({i, false, false, {}});
        return plan;
    }
    std::vector<ActiveRectType> footprints(Units.size());
    for (int32_t i : drawable)
        footprints[size_t(i)] = FootprintRect(Units[size_t(i)]);
    // First the tiles the ground painted again under its moving textures: every unit over
    // them, drawn in there once more (the ground has already been repainted there, so
    // the groups that follow see them as any other ground).
    for (const GroundRectType& g : Ground.AnimatedRects) {
        const ActiveRectType rect{g.Left, g.Top, g.Right, g.Bottom};
        std::vector<int32_t> members;
        for (int32_t j : drawable)
            if (Overlap(footprints[size_t(j)], rect)) members.push_back(j);
        std::stable_sort(members.begin(), members.end(), byKey);
        for (int32_t j : members)
            plan.push_back({j, false, true, rect});
    }
    // One group for every unit that changed: its footprint, and the units over it. The
    // rectangle also covers all that was drawn for the unit last (its banner too), so a
    // unit that moved leaves no picture of itself behind.
    for (int32_t i : drawable) {
        const ActiveDataType& u = Units[size_t(i)];
        if (u.Drawn) continue;
        const ActiveRectType rect = Union(footprints[size_t(i)], u.DrawnArea);
        std::vector<int32_t> members{i};
        for (int32_t j : drawable)
            if (j != i && Overlap(footprints[size_t(j)], rect)) members.push_back(j);
        std::stable_sort(members.begin(), members.end(), byKey);
        for (size_t k = 0; k < members.size(); ++k) plan.push_back({members[k], k == 0, true, rect});
    }
    // A unit drawn before that is not drawn now (a leader that boarded its carrier, a
    // unit gone into the fog or out of view): the ground again where it was, and the
    // units over that place.
    for (int32_t i = 0; i < GetUnitCount(); ++i) {
        const ActiveDataType& u = Units[size_t(i)];
        if (u.DrawnArea.Empty() || IsDrawable(u)) continue;
        plan.push_back({-1, true, true, u.DrawnArea});
        std::vector<int32_t> members;
        for (int32_t j : drawable)
            if (Overlap(footprints[size_t(j)], u.DrawnArea)) members.push_back(j);
        std::stable_sort(members.begin(), members.end(), byKey);
        for (int32_t j : members)
            plan.push_back({j, false, true, u.DrawnArea});
    }
    return plan;
}

void TActive::DrawUnits() {
    const std::vector<ActiveDrawStepType> plan = PlanUnitDrawing(Ground.RedrawnThisFrame);
    const uint8_t mode = Settings.UnitAlpha ? dmMasked : dmKeyed;
    for (const ActiveDrawStepType& step : plan) {
        const ActiveRectType clip = step.Clipped ? OnScreen(step.GroupRect) : ActiveRectType{};
        if (step.Clipped && clip.Empty()) { // nothing of the group is on the screen
            if (step.Unit >= 0) {
                ActiveDataType& u = Units[size_t(step.Unit)];
                u.Drawn = true;
                u.DrawnArea = FootprintRect(u);
            }
            continue;
        }
        if (step.OpensGroup) {
            Ground.RepaintRect(clip.Left, clip.Top, clip.Right, clip.Bottom);
            Map.DrawMapMarksIn(clip.Left, clip.Top, clip.Right, clip.Bottom);
        }
        if (step.Unit < 0) continue; // only the place of a unit no longer drawn
        if (step.Clipped) Photo.SetClip(clip.Left, clip.Top, clip.Right, clip.Bottom);

        ActiveDataType& u = Units[size_t(step.Unit)];
        const ActiveRectType rect = FrameRect(u);
        if (rect.Empty()) {
            u.ScreenLeft = u.ScreenRight = u.X;
            u.ScreenTop = u.ScreenBottom = u.Y;
        } else {
            u.ScreenLeft = rect.Left, u.ScreenTop = rect.Top, u.ScreenRight = rect.Right, u.ScreenBottom = rect.Bottom;
        }
        u.DrawnArea = FootprintRect(u);
        const int32_t x = ScreenX(int64_t(u.X) + UnitDrawOffsetX), y = ScreenY(int64_t(u.Y) + UnitDrawOffsetY);
        const int32_t column = Map.PixelToColumn(u.X, u.Y), row = Map.PixelToRow(u.Y);
        // Units over a flagged terrain class (water, high grass) show every other column.
        const bool halved = Map.GetHexClass(column, row).Flag;
        if (u.GroupSelected) {
            if (halved) Photo.SetHalfDraw(GroupMarkerSet, true);
            Photo.DrawFrame(x, y, true, mode, GroupMarkerSet, GroupMarkerFrame);
            if (halved) Photo.SetHalfDraw(GroupMarkerSet, false);
        }
        const int32_t set = UnitSet(u, u.State, u.Direction);
        if (halved) Photo.SetHalfDraw(set, true);
        Photo.DrawFrame(x, y, true, mode, set, u.Frame);
        if (halved) Photo.SetHalfDraw(set, false);
        if (!u.IsLeader && ValidUnit(u.Leader)) {
            const ActiveDataType& l = Units[size_t(u.Leader)];
            const ActiveLeaderInfoType* lt = FindLeaderType(l.TypeNumber);
            Photo.DrawFrame(Saturate(int64_t(x) + BannerOffsetX), Saturate(int64_t(y) + BannerOffsetY), true, mode,
                            lt ? lt->BannerSet : -1, l.BannerFrame);
        }
        if (!halved) Ground.DrawSceneryAfter(column, row);
        Units[size_t(step.Unit)].Drawn = true;
        if (step.Clipped) Photo.ResetClip();
    }
    // What is not drawn now leaves nothing to take away in the next frame.
    for (ActiveDataType& u : Units)
        if (!IsDrawable(u)) u.DrawnArea = {};
}

// ---- Labels ----

void TActive::DrawUnitLabels() {
    for (int32_t i = 0; i < GetUnitCount(); ++i) {
        const ActiveDataType& u = Units[size_t(i)];
        if (!u.Visible || !InView(u, 0, 0)) continue;
        const bool local = SideKind(u.Side) == 1;
        if (u.Strength > 0 && !local && !IsUnitEngine(i) && SightLimited && !PositionSeen(u)) continue; // the fog
        const int32_t x = ScreenX(int64_t(u.X) + UnitDrawOffsetX), y = ScreenY(int64_t(u.Y) + UnitDrawOffsetY);

        // 1. The losses of the last blow, rising.
        if (DamageNumbersOn && u.DamageShown > 0 && (u.State <= usFidget3 || !u.Alive)) {
            const std::string text = std::to_string(-int64_t(u.DamageShown));
            DrawText(text, local ? OwnDamageFont : OtherDamageFont, x, 1, int32_t(text.size()),
                     Saturate(int64_t(y) - u.DamageRise));
        }
        // 2. The bars of strength and, for the local player's shooters, ammunition.
        if (!ShowStrengthBars || u.IsLeader || !u.Alive) continue;
        const auto barFrame = [this](int64_t have, int64_t full) {
            // A strength raised above its start shows a full bar, not a frame past the last.
            return full > 0 ? int32_t(std::clamp<int64_t>(int64_t(BarFrames) * have / full, 0, BarFrames)) : 0;
        };
        const bool done = u.State == usDone || u.IsTarget;
        const int32_t bar = local ? (done ? OwnDoneStrengthBar : OwnStrengthBar)
                                  : (done ? OtherDoneStrengthBar : OtherStrengthBar);
        const int32_t frame = barFrame(u.Strength, u.MaxStrength);
        Photo.DrawFrame(x, y, true, dmMasked, bar, frame);
        const int32_t ammunition = GetTypeAmmo(i);
        if (ammunition >= 1 && local) {
            const FrameInfo f = Photo.GetFrameInfo(bar, frame);
            Photo.DrawFrame(Saturate(int64_t(x) + AmmoBarOffsetX),
                            Saturate(int64_t(y) + AmmoBarOffsetY + (int64_t(f.Height) - f.HotY) + 1), true, dmMasked,
                            AmmoBar, barFrame(u.Ammo, ammunition));
        }
    }
}
