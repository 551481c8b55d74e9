// TActive's drawing: the units in painter's order (all of them when the ground was drawn
// in full, else only the groups around what changed, over their repainted ground, so that
// the picture is the whole one pixel for pixel), and the labels over them: damage
// numbers, strength and ammunition bars.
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

bool TActive::HiddenInFog(const ActiveDataType& Rec) const {
    return Rec.Side != LocalSide && Rec.Strength > 0 && SightLimited && !GroundShowAll() && !PositionSeen(Rec);
}

bool TActive::IsDrawable(const ActiveDataType& Rec) const {
    // A leader riding with a unit shows as the unit's banner.
    if (!Rec.Visible || IsCarriedLeader(Rec) || !InView(Rec, ViewMarginX, ViewMarginY)) return false;
    return !HiddenInFog(Rec);
}

int64_t TActive::DrawKey(const ActiveDataType& Rec) const {
    // The ground's width in pixels is the row stride; corpses lie a whole ground higher.
    const int64_t stride = int64_t(Ground.TilesX) * TileWidth;
    const int64_t y = Rec.Alive ? int64_t(Rec.Y) : int64_t(Rec.Y) - int64_t(Ground.TilesY) * TileHeight;
    return Rec.X + y * stride;
}

namespace {

// The hex a unit is drawn on (its pixel position, as the scenery and half drawing see it).
void DrawHexOf(const ActiveDataType& Rec, int32_t& Column, int32_t& Row) {
    Column = Map.PixelToColumn(Rec.X, Rec.Y);
    Row = Map.PixelToRow(Rec.Y);
}

int64_t HexOrder(int32_t Column, int32_t Row) { return int64_t(Row) * Map.GetColumns() + Column; }

// A unit over a flagged terrain class (water, high grass) shows every other column, and
// the scenery after its hex is not drawn over it.
bool Halved(const ActiveDataType& Rec) {
    int32_t column, row;
    DrawHexOf(Rec, column, row);
    return Map.GetHexClass(column, row).Flag;
}

// The groups of a partial redraw. A rectangle comes out as the whole picture shows it
// when it is drawn again with every unit over it in the painter's order, and with the
// scenery the other units draw there: a unit draws after it every scenery piece that
// lies after its hex in hex order, wherever on the screen that piece stands.
class TDrawPlanner {
public:
    explicit TDrawPlanner(const TActive& Owner) : A(Owner) {
        for (int32_t i = 0; i < A.GetUnitCount(); ++i)
            if (A.IsDrawable(A.Units[size_t(i)])) Drawable.push_back(i);
        std::stable_sort(Drawable.begin(), Drawable.end(), [this](int32_t a, int32_t b) {
            return A.DrawKey(A.Units[size_t(a)]) < A.DrawKey(A.Units[size_t(b)]);
        });
        Footprints.resize(A.Units.size());
        SceneryAfter.assign(A.Units.size(), INT64_MAX);
        for (int32_t i : Drawable) {
            const ActiveDataType& u = A.Units[size_t(i)];
            Footprints[size_t(i)] = A.FootprintRect(u);
            int32_t column, row;
            DrawHexOf(u, column, row);
            if (!Halved(u)) SceneryAfter[size_t(i)] = HexOrder(column, row);
        }
        for (const GroundStaticType& g : Ground.SceneryItems)
            Pieces.push_back({g.Visible ? AnchoredRect(Ground.ScenerySet, g.Frame, g.X, g.Y) : ActiveRectType{},
                              HexOrder(g.Column, g.Row)});
        for (size_t k = 0; k < Pieces.size(); ++k) {
            const ActiveRectType& r = Pieces[k].Rect;
            if (r.Empty()) continue;
            ByTop.push_back(k);
            TallestPiece = std::max(TallestPiece, int64_t(r.Bottom) - r.Top);
        }
        std::sort(ByTop.begin(), ByTop.end(),
                  [this](size_t a, size_t b) { return Pieces[a].Rect.Top < Pieces[b].Rect.Top; });
    }

    std::vector<int32_t> Drawable; // in the painter's order

    // Appends one group: the units over the rectangle in the painter's order (First is in
    // it whatever its footprint) and, for a unit outside it, a SceneryOnly step when the
    // pieces after its hex reach into it. A run of such steps with no unit between them
    // draws nested sets of the rectangle's pieces (all those after some hex), so a step
    // whose pieces a later step of the run draws again changes nothing and is left out.
    void AddGroup(std::vector<ActiveDrawStepType>& Plan, const ActiveRectType& Rect, bool Opens,
                  int32_t First) const {
        const std::vector<int64_t> orders = OrdersIn(Rect);
        const size_t groupStart = Plan.size();
        size_t runStart = Plan.size();
        std::vector<size_t> runCounts; // pieces each step of the current run draws
        const auto closeRun = [&]() {
            std::vector<bool> kept(runCounts.size(), false);
            size_t most = 0;
            for (size_t k = runCounts.size(); k-- > 0;)
                if (runCounts[k] > most) {
                    most = runCounts[k];
                    kept[k] = true;
                }
            size_t keep = runStart;
            for (size_t k = 0; k < runCounts.size(); ++k)
                if (kept[k]) Plan[keep++] = Plan[runStart + k];
            Plan.resize(keep);
            runCounts.clear();
        };
        for (int32_t j : Drawable) {
            if (j == First || Overlap(Footprints[size_t(j)], Rect)) {
                closeRun();
                Plan.push_back({j, false, true, Rect});
                runStart = Plan.size();
                continue;
            }
            const size_t count = PiecesAfter(orders, j);
            if (count == 0) continue;
            Plan.push_back({j, false, true, Rect, true});
            runCounts.push_back(count);
        }
        closeRun();
        if (Opens && Plan.size() > groupStart) Plan[groupStart].OpensGroup = true;
    }

    // Where each scenery piece stands on the screen and what draws there this frame.
    std::vector<ActiveSceneryPlaceType> SceneryPlaces() const {
        std::vector<ActiveSceneryPlaceType> places(Pieces.size());
        for (size_t k = 0; k < Pieces.size(); ++k) {
            const ActiveRectType& rect = Pieces[k].Rect;
            if (OnScreen(rect).Empty()) continue;
            std::vector<ActiveDrawStepType> steps;
            AddGroup(steps, rect, false, -1);
            const std::vector<int64_t> orders = OrdersIn(rect);
            places[k].Rect = rect;
            for (const ActiveDrawStepType& s : steps) {
                places[k].Steps.push_back(s.SceneryOnly ? -1 : s.Unit);
                places[k].Steps.push_back(int64_t(PiecesAfter(orders, s.Unit)));
            }
        }
        return places;
    }

private:
    // The orders of the pieces over the rectangle (in no particular order: they are only
    // counted). Only pieces whose top lies within the tallest piece's height above the
    // rectangle can reach into it, so the search starts there in the pieces by top.
    std::vector<int64_t> OrdersIn(const ActiveRectType& Rect) const {
        std::vector<int64_t> orders;
        if (Rect.Empty()) return orders;
        const int64_t from = int64_t(Rect.Top) - TallestPiece;
        auto k = std::lower_bound(ByTop.begin(), ByTop.end(), from,
                                  [this](size_t a, int64_t top) { return Pieces[a].Rect.Top < top; });
        for (; k != ByTop.end() && Pieces[*k].Rect.Top <= Rect.Bottom; ++k)
            if (Overlap(Pieces[*k].Rect, Rect)) orders.push_back(Pieces[*k].Order);
        return orders;
    }
    size_t PiecesAfter(const std::vector<int64_t>& Orders, int32_t Unit) const {
        size_t count = 0;
        for (int64_t o : Orders) count += o > SceneryAfter[size_t(Unit)];
        return count;
    }

    struct TPiece {
        ActiveRectType Rect; // empty when it is not drawn
        int64_t Order;
    };
    const TActive& A;
    std::vector<ActiveRectType> Footprints;
    // Where the scenery drawn after a unit starts in hex order; INT64_MAX for a unit
    // whose hex draws none (half drawn).
    std::vector<int64_t> SceneryAfter;
    std::vector<TPiece> Pieces; // by scenery index
    std::vector<size_t> ByTop;  // the pieces drawn, by the top of their rectangle
    int64_t TallestPiece = 0;   // the largest Bottom - Top of a piece drawn
};

} // namespace

std::vector<ActiveDrawStepType> TActive::PlanUnitDrawing(bool Full, std::vector<ActiveSceneryPlaceType>* Places) const {
    const TDrawPlanner planner(*this);
    if (Places) *Places = planner.SceneryPlaces();
    std::vector<ActiveDrawStepType> plan;
    if (Full) {
        for (int32_t i : planner.Drawable) plan.push_back({i, false, false, {}});
        return plan;
    }
    // First the tiles the ground painted again under its moving pieces: every unit over
    // them, drawn in there once more (the ground has already been repainted there, so
    // the groups that follow see them as any other ground).
    for (const GroundRectType& g : Ground.AnimatedRects)
        planner.AddGroup(plan, {g.Left, g.Top, g.Right, g.Bottom}, false, -1);
    // One group for every unit that changed: its footprint, and the units over it. The
    // rectangle also covers all that was drawn for the unit last (its banner too), so a
    // unit that moved leaves no picture of itself behind.
    for (int32_t i = 0; i < GetUnitCount(); ++i) {
        const ActiveDataType& u = Units[size_t(i)];
        if (u.Drawn || !IsDrawable(u)) continue;
        planner.AddGroup(plan, Union(FootprintRect(u), u.DrawnArea), true, i);
    }
    // The ground again, and the units over it, where something is no longer drawn: the
    // place of a unit drawn before and not now (a leader that boarded its carrier, a unit
    // gone into the fog or out of view), and that of a scenery piece that the units draw
    // otherwise than in the last frame (when the last unit before its hex in hex order
    // walked past it, no unit draws it any more over the markings and units under it).
    const auto again = [&](const ActiveRectType& rect) {
        plan.push_back({-1, true, true, rect});
        planner.AddGroup(plan, rect, false, -1);
    };
    for (int32_t i = 0; i < GetUnitCount(); ++i) {
        const ActiveDataType& u = Units[size_t(i)];
        if (!u.DrawnArea.Empty() && !IsDrawable(u)) again(u.DrawnArea);
    }
    const std::vector<ActiveSceneryPlaceType> places = Places ? *Places : planner.SceneryPlaces();
    for (size_t k = 0; k < std::max(places.size(), SceneryPlaces.size()); ++k) {
        const ActiveSceneryPlaceType now = k < places.size() ? places[k] : ActiveSceneryPlaceType{};
        const ActiveSceneryPlaceType before = k < SceneryPlaces.size() ? SceneryPlaces[k] : ActiveSceneryPlaceType{};
        if (now == before) continue;
        if (!before.Rect.Empty() && before.Rect != now.Rect) again(before.Rect);
        if (!now.Rect.Empty()) again(now.Rect);
    }
    return plan;
}

void TActive::DrawUnits() {
    std::vector<ActiveSceneryPlaceType> places;
    const std::vector<ActiveDrawStepType> plan = PlanUnitDrawing(Ground.RedrawnThisFrame, &places);
    SceneryPlaces = std::move(places);
    const uint8_t mode = Settings.UnitAlpha ? dmMasked : dmKeyed;
    for (const ActiveDrawStepType& step : plan) {
        const ActiveRectType clip = step.Clipped ? OnScreen(step.GroupRect) : ActiveRectType{};
        if (step.Clipped && clip.Empty()) { // nothing of the group is on the screen
            if (step.Unit >= 0 && !step.SceneryOnly) {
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
        if (step.Clipped) Photo.SetRedrawArea(clip.Left, clip.Top, clip.Right, clip.Bottom);

        ActiveDataType& u = Units[size_t(step.Unit)];
        int32_t column, row;
        DrawHexOf(u, column, row);
        if (step.SceneryOnly) {
            Ground.DrawSceneryAfter(column, row);
            Photo.ResetRedrawArea();
            continue;
        }
        const ActiveRectType rect = FrameRect(u);
        if (rect.Empty()) {
            u.ScreenLeft = u.ScreenRight = u.X;
            u.ScreenTop = u.ScreenBottom = u.Y;
        } else {
            u.ScreenLeft = rect.Left, u.ScreenTop = rect.Top, u.ScreenRight = rect.Right, u.ScreenBottom = rect.Bottom;
        }
        u.DrawnArea = FootprintRect(u);
        const int32_t x = ScreenX(int64_t(u.X) + UnitDrawOffsetX), y = ScreenY(int64_t(u.Y) + UnitDrawOffsetY);
        const bool halved = Halved(u);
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
        if (step.Clipped) Photo.ResetRedrawArea();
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
        // Nor one the fog keeps off the picture (an engine, a unit of the other player at
        // this machine): its label would tell where it stands.
        if (HiddenInFog(u)) continue;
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
