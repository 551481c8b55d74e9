// Drawing the menu: the background in record mode 0, then in record mode 1 (taken off
// again after presenting) the hot button, the options screens' state markers and volume
// bars, the gallery's overview or detail view, and the mouse cursor.
#include "menu/UnitMenu.h"

#include "app/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "platform/DXDraw.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <limits>

namespace {

// The region of a pair of options (on, off) that is chosen.
int32_t Choice(bool First, int32_t FirstRegion) { return First ? FirstRegion : FirstRegion + 1; }

} // namespace

void TMenu::DrawLitFrame(int Screen, int32_t Number) {
    const MenuRegion& r = Region(Screen, Number);
    if (r.Frame <= 0) return;
    Photo.DrawFrame(r.DrawX, r.DrawY, false, dmOpaque, ScreenSets[size_t(Screen)], r.Frame);
}

// The chosen option of every group of the options screens, drawn lit for as long as the
// screen is shown; the volume bars light up to the current level.
void TMenu::DrawStateMarkers() {
    switch (MenuScreen) {
    case 3:
        // "Leave the battle" is not on the background: its button shows only while a
        // battle runs (region 6 holds its unlit picture), lit when the mouse is over it.
        if (BattleRunning && Hot != 3) DrawLitFrame(3, 6);
        break;
    case 4:
        switch (Settings.Width) {
        case 1024: DrawLitFrame(4, 3); break;
        case 800: DrawLitFrame(4, 4); break;
        case 640: DrawLitFrame(4, 5); break;
        default: break;
        }
        DrawLitFrame(4, Choice(Settings.UnitAlpha != 0, 6));
        if (Settings.BitCount == 24 || Settings.BitCount == 32) DrawLitFrame(4, 8);
        if (Settings.BitCount == 16) DrawLitFrame(4, 9);
        DrawLitFrame(4, Choice(Settings.Effects != 0, 10));
        DrawLitFrame(4, Choice(Settings.Details != 0, 12));
        break;
    case 5:
        for (int32_t k = 0; k < 8; ++k) {
            if (int64_t(Settings.MusicVolume) >= 30 + 10 * k) DrawLitFrame(5, 13 + k);
            if (int64_t(Settings.SoundVolume) >= 30 + 10 * k) DrawLitFrame(5, 21 + k);
        }
        if (Settings.SoundRate == 44100) DrawLitFrame(5, 7);
        if (Settings.SoundRate == 22050) DrawLitFrame(5, 8);
        DrawLitFrame(5, Choice(Settings.SoundOption != 0, 9));
        if (Settings.SoundBits == 16) DrawLitFrame(5, 11);
        if (Settings.SoundBits == 8) DrawLitFrame(5, 12);
        break;
    default: break;
    }
}

void TMenu::DrawGallery() {
    if (GalleryDetail) {
        DrawGalleryDetail();
        return;
    }
    for (size_t side = 0; side < 2; ++side) {
        const GalleryGridType& grid = Gallery.Grids[side];
        const int64_t perColumn = std::max(grid.PerColumn, 1);
        const std::vector<GalleryUnitType>& units = GalleryUnits[side];
        for (size_t n = 0; n < units.size(); ++n) {
            const int64_t x = grid.GridX + int64_t(n) / perColumn * grid.ColumnSpacing;
            const int64_t y = grid.GridY + int64_t(n) % perColumn * grid.RowSpacing;
            Photo.DrawFrame(Saturate(x), Saturate(y), true, dmMasked, Gallery.Set, units[n].Portrait);
        }
    }
}

void TMenu::DrawGalleryDetail() {
    const std::vector<GalleryUnitType>& units = GalleryUnits[size_t(GallerySide & 1)];
    if (GalleryUnit < 0 || size_t(GalleryUnit) >= units.size()) return;
    const GalleryUnitType& unit = units[size_t(GalleryUnit)];

    DrawLitFrame(20, GallerySide == 0 ? 1 : 2);

    if (!unit.AnimationSets.empty()) {
        const size_t choice = size_t(std::clamp<int32_t>(AnimationChoice, 0, int32_t(unit.AnimationSets.size()) - 1));
        Photo.DrawFrame(Gallery.AnimX, Gallery.AnimY, true, dmMasked, unit.AnimationSets[choice], AnimationFrame);
    }

    // The labels right-aligned at the statistics X, each followed by its pips.
    const int32_t pipSet = ScreenSets[20];
    const FrameInfo pip = Photo.GetFrameInfo(pipSet, Gallery.PipFrame);
    const int64_t firstPipX = int64_t(Gallery.StatsX) + Gallery.PipOffsetX;
    for (int line = 0; line < GalleryStatCount; ++line) {
        const int32_t y = Saturate(int64_t(Gallery.StatsY) + int64_t(line) * Gallery.StatsSpacing);
        const std::string label = GalleryStatLabels[size_t(line)];
        DrawText(label, MenuFontA, Gallery.StatsX, 2, int32_t(label.size()), y);
        int64_t x = firstPipX;
        for (int32_t i = 0; i < unit.Stats[size_t(line)]; ++i) {
            if (x - pip.HotX >= PhotoBufferWidth) break; // nothing further can be seen
            Photo.DrawFrame(Saturate(x), y, true, dmOpaque, pipSet, Gallery.PipFrame);
            if (pip.Width <= 0) break;
            x += pip.Width;
        }
    }
    const int32_t priceY = Saturate(int64_t(Gallery.StatsY) + int64_t(GalleryStatCount) * Gallery.StatsSpacing);
    DrawText("Price", MenuFontA, Gallery.StatsX, 2, 5, priceY);
    const std::string price = std::to_string(unit.Price);
    DrawText(price, MenuFontB, Saturate(firstPipX), 0, int32_t(price.size()), priceY);

    const std::vector<std::string> lines = GalleryDescriptionLines(unit);
    for (size_t line = 0; line < lines.size(); ++line) {
        const int64_t y = int64_t(Gallery.DescY) + int64_t(line) * Gallery.DescSpacing;
        const std::string& text = lines[line];
        DrawText(text, MenuFontB, Gallery.DescX, 0, int32_t(text.size()), Saturate(y));
    }
}

std::vector<std::string> TMenu::GalleryDescriptionLines(const GalleryUnitType& Unit) const {
    if (Gallery.DescWidth <= 0) return Unit.Description;
    std::vector<std::string> lines;
    for (const std::string& text : Unit.Description) {
        if (text.empty()) {
            lines.push_back(text); // an empty line stays a gap
            continue;
        }
        for (std::string& line : WrapText(text, MenuFontB, Gallery.DescWidth))
            lines.push_back(std::move(line));
    }
    if (Gallery.DescLines > 0 && lines.size() > size_t(Gallery.DescLines))
        lines.resize(size_t(Gallery.DescLines));
    return lines;
}

void TMenu::DrawMenu(bool Full) {
    if (!DXDraw || !DXDraw->CanDraw()) return;
    const int screen = MenuScreen;
    const int32_t set = ScreenSets[size_t(screen)];

    // 1. The background, kept in the back buffer until the next full redraw. Screen 6
    // shows one of two backgrounds: the frames of its regions 1 and 2, where they say.
    Photo.ClearRecords();
    Photo.SetRecordMode(rmDrawOnly);
    if (FullRedraw) {
        Photo.ClearScreen();
        if (screen == 6) {
            const MenuRegion& b = Region(6, View == 0 ? 1 : 2);
            if (b.Frame >= 0) Photo.DrawFrame(b.DrawX, b.DrawY, false, dmOpaque, set, b.Frame);
        } else {
            Photo.DrawFrame(OriginX[size_t(screen)], OriginY[size_t(screen)], false, dmOpaque, set, 0);
        }
    }

    // 2. What changes from tick to tick, taken off again after presenting.
    Photo.SetRecordMode(rmSaveAndRecord);
    if (Hot > 0) DrawLitFrame(screen, Hot);
    DrawStateMarkers();
    if (screen == 20) DrawGallery();
    if (screen == 6) DrawBattleSelection();
    if (screen == 19) DrawLoadingScreen();
    DrawLoadError();

    // 3. The cursor.
    if (screen != 21 && (screen != 19 || LoadingComplete()))
        Photo.DrawFrame(MouseX, MouseY, true, dmMasked, CommonSet, 0);

    // 4. A full redraw is presented whole, and once more when the other of the two
    // display surfaces that the flip alternates between is the one drawn on, so that
    // both hold the new background.
    const TDirectDrawSurface* target = &DXDraw->Surface();
    const bool all = FullRedraw || (PresentAllAgain && target != FullSurface);
    if (FullRedraw) {
        FullSurface = target;
        PresentAllAgain = true;
    } else if (all) {
        PresentAllAgain = false;
    }
    std::vector<TRect> drawn;
    for (const SavedRect& r : Photo.Records) drawn.push_back({r.X, r.Y, r.Width, r.Height});
    for (const TRect& r : PreviousRects) Photo.Records.push_back({r.X, r.Y, r.Width, r.Height, nullptr});
    PreviousRects = std::move(drawn);
    if (all)
        Photo.PresentAll();
    else
        Photo.PresentDirty();
    if (Full) Photo.RestoreSaved();
    Photo.SetRecordMode(rmDrawOnly);
    FullRedraw = false;
}
