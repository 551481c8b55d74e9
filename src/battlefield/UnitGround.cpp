// TGround: the ground sections of the battle file and the starting views of the map file,
// the ground layer of a battle frame, the scenery over units, the per-tick work (edge
// scrolling, animated pieces, smoke sources) and the scroll operations.
//
// Grammar of the ground sections (lines trimmed; markers compared upper-cased; lines
// starting with "!" skipped; empty lines skipped except in "[DESC]"; fields split at
// commas, case kept; a number that does not convert reads as 0; lines before the first
// section are ignored):
//
//   [GROUND]
//   GroundSet, GroundNumber, ScenerySet, BattleTitle       ScenerySet may be empty
//   [BACK]
//   Set, 0, Left, Top                                       an animated sprite at its anchor
//   Set, 1, Left, Top, Right, Bottom, SpeedX, SpeedY        a texture scrolling in its mask
//   Set, 2, Left, Top, Right, Bottom, SpeedX, SpeedY        a texture scrolling in its frame
//   [STATIC]
//   Column, Row, Frame, X, Y                                scenery in front of units
//   [DESC]
//   any text, one line of the description (empty lines kept)
//   [SMOKE]
//   X, Y, Active (0 or 1), Chance (0..1), Period (step ticks)
//   [BIRD]
//   FlyingCount, PerchingCount                              the first line
//   X, Y                                                    every later line: a perch
//   [END]                                                   ends the reading once a section has
//   been seen
//
// Hook points: the weather and the panel do not exist yet. Where the ground calls them, a
// comment "Hook (UnitName): call" stands at the exact place in the sequence.
#include "battlefield/UnitGround.h"

#include "battlefield/MapFile.h"
#include "battlefield/UnitMap.h"
#include "data/UnitCrypt.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "data/UnitRandom.h"
#include "data/UnitUtils.h"
#include "sprites/UnitPhoto.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

TGround Ground;

namespace {

int32_t NextInt() {
    return FieldInt(NextField(false));
}

// v - d with the wrap of 32-bit arithmetic: a texture's offset only matters modulo its
// size, and a counter that runs for ever must not overflow.
int32_t WrappingSub(int32_t v, int32_t d) {
    return int32_t(uint32_t(v) - uint32_t(d));
}

bool Details() {
    return Settings.Details != 0;
}

} // namespace

// ---- Loading ----

void TGround::LoadGroundText(const std::string& BattleFileName) {
    OpenDataFile((UserBattle ? UserFolder : DatFolder) + BattleFileName);

    // Loading replaces everything of the previous battle.
    GroundName.clear();
    GroundSet = -1;
    GroundNumber = 0;
    SceneryName.clear();
    ScenerySet = -1;
    BattleTitle.clear();
    BackItems.clear();
    SceneryItems.clear();
    Description.clear();
    SmokeSources.clear();
    BirdPoints.clear();
    BirdA = BirdB = 0;
    TilesX = TilesY = 0;

    enum { secNone, secGround, secBack, secStatic, secDesc, secSmoke, secBird } section = secNone;
    bool sectionSeen = false;
    bool birdFirst = false; // the next "[BIRD]" line is the one with the two counts
    for (;;) {
        std::string raw;
        NextDataLine(raw);
        if (DataFileEnd()) break;
        const std::string line = TrimLine(raw);
        if (line.empty()) {
            if (section == secDesc) Description.push_back(line);
            continue;
        }
        if (line[0] == '!') continue;
        const std::string upper = UpperText(line);
        if (upper == "[END]") {
            if (sectionSeen) break;
            continue;
        }
        static const std::pair<const char*, decltype(section)> markers[] = {
            {"[GROUND]", secGround}, {"[BACK]", secBack},   {"[STATIC]", secStatic},
            {"[DESC]", secDesc},     {"[SMOKE]", secSmoke}, {"[BIRD]", secBird},
        };
        bool isMarker = false;
        for (const auto& [text, s] : markers)
            if (upper == text) {
                section = s;
                isMarker = true;
            }
        if (isMarker) {
            sectionSeen = true;
            birdFirst = section == secBird;
            continue;
        }

        SetFieldLine(line);
        switch (section) {
        case secNone:
            break; // before the first section
        case secGround: {
            GroundName = NextField(false);
            GroundSet = Photo.AddPhotoSet(GroundName, false, false);
            GroundNumber = NextInt();
            SceneryName = NextField(false);
            ScenerySet = SceneryName.empty() ? -1 : Photo.AddPhotoSet(SceneryName, true, false);
            BattleTitle = NextField(false);
            break;
        }
        case secBack: {
            GroundBackType b;
            b.Name = NextField(false).substr(0, MaxGroundItemName);
            b.Set = Photo.AddPhotoSet(b.Name, true, false);
            b.Kind = uint8_t(NextInt());
            if (b.Kind == bkAnimated) {
                b.Left = NextInt();
                b.Top = NextInt();
                b.Frame = 0;
            } else if (b.Kind == bkMaskedTexture || b.Kind == bkOpaqueTexture) {
                b.Left = NextInt();
                b.Top = NextInt();
                b.Frame = NextInt(); // the right edge
                b.Bottom = NextInt();
                b.SpeedX = NextInt();
                b.SpeedY = NextInt();
                b.WrapX = b.WrapY = 0;
            }
            BackItems.push_back(std::move(b));
            break;
        }
        case secStatic: {
            GroundStaticType s;
            s.Column = NextInt();
            s.Row = NextInt();
            s.Frame = NextInt();
            s.X = NextInt();
            s.Y = NextInt();
            s.Visible = true;
            SceneryItems.push_back(s);
            break;
        }
        case secDesc:
            Description.push_back(line);
            break;
        case secSmoke: {
            GroundSmokeType s;
            s.X = NextInt();
            s.Y = NextInt();
            s.Active = NextInt() != 0;
            s.Chance = FieldFloat(NextField(false));
            s.Period = NextInt();
            s.Countdown = s.Period;
            SmokeSources.push_back(s);
            break;
        }
        case secBird: {
            int32_t x = NextInt(), y = NextInt();
            if (birdFirst) {
                BirdA = x;
                BirdB = y;
                birdFirst = false;
            } else {
                BirdPoints.emplace_back(x, y);
            }
            break;
        }
        }
    }

    // A ground set that could not be read has no frame 0: the ground is then 0 x 0 tiles.
    const FrameInfo picture = Photo.GetFrameInfo(GroundSet, 0);
    TilesX = std::max(picture.Width, 0) / TileWidth;
    TilesY = std::max(picture.Height, 0) / TileHeight;
    ScrollX = ScrollY = 0;
    Redraw = RedrawnThisFrame = true;
}

void TGround::LoadGroundViews(const std::string& FileName) {
    const std::string path = (UserBattle ? UserFolder : MapFolder) + FileName;
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    MapFileData d;
    try {
        d = ReadMapFile(bytes, MapSectionBit(msViews));
    } catch (const EMapFileError& e) {
        throw EMapFileError(e.ErrorCode, path + ": " + e.what());
    }
    StartViews.clear();
    size_t unusable = 0;
    for (const MapHexValue& v : d.StartViews) {
        // The file counts from 1; a coordinate with no 0-based value names no hex.
        if (v.Column == INT32_MIN || v.Row == INT32_MIN) {
            ++unusable;
            continue;
        }
        StartViews.push_back({v.Value, v.Column - 1, v.Row - 1});
    }
    if (unusable > 0)
        LogLoadingError(path + ": " + std::to_string(unusable) +
                       " starting views name no hex; left out");
    Redraw = true;
}

// ---- Drawing ----

void TGround::DrawGround() {
    RedrawnThisFrame = Redraw;
    AnimatedRects.clear();
    if (Redraw) {
        ClearBeyondPicture();
        Photo.DrawFrame(Saturate(-int64_t(ScrollX)), Saturate(-int64_t(ScrollY)), false, dmOpaque,
                        GroundSet, 0);
    }
    Map.DrawTargets();

    // The whole tiles that hold a texture, on the battlefield; the markings over the
    // texture are drawn again in them.
    const auto tiles = [](const GroundBackType& b) {
        return GroundRectType{
            Saturate(int64_t(b.Left / TileWidth) * TileWidth),
            Saturate(int64_t(b.Top / TileHeight) * TileHeight),
            Saturate(int64_t(b.Right() / TileWidth) * TileWidth + TileWidth - 1),
            Saturate(int64_t(b.Bottom / TileHeight) * TileHeight + TileHeight - 1)};
    };
    const auto marksIn = [this](const GroundRectType& r) {
        Map.DrawMapMarksIn(Saturate(int64_t(r.Left) - ScrollX), Saturate(int64_t(r.Top) - ScrollY),
                           Saturate(int64_t(r.Right) - ScrollX),
                           Saturate(int64_t(r.Bottom) - ScrollY));
    };
    // A battlefield rectangle painted again: the picture, the pieces and the textures at
    // their offsets of this frame, then its markings; the units are drawn over it again.
    const auto repaint = [&](const GroundRectType& r) {
        const int64_t left = int64_t(r.Left) - ScrollX, top = int64_t(r.Top) - ScrollY;
        const int64_t right = int64_t(r.Right) - ScrollX, bottom = int64_t(r.Bottom) - ScrollY;
        if (r.Right < r.Left || r.Bottom < r.Top || right < 0 || bottom < 0 || left >= Photo.ScreenWidth ||
            top >= Photo.ScreenHeight)
            return; // none of it on the screen
        RepaintRect(Saturate(left), Saturate(top), Saturate(right), Saturate(bottom));
        marksIn(r);
        AnimatedRects.push_back(r);
    };
    const uint8_t previousMode = Photo.GetRecordMode();
    Photo.SetRecordMode(rmRecordOnly);
    for (const GroundBackType& b : BackItems) {
        const int32_t x = Saturate(int64_t(b.Left) - ScrollX),
                      y = Saturate(int64_t(b.Top) - ScrollY);
        if (b.Kind == bkAnimated) {
            if (!Details()) continue;
            if (Redraw)
                Photo.DrawFrame(x, y, true, dmOpaque, b.Set, b.Frame);
            else
                // Drawn over the last frame, the piece would cover what the whole picture
                // draws over it (markings, units, scenery): its place is painted again.
                repaint(PiecePlace(b));
        } else if (b.Kind == bkMaskedTexture || b.Kind == bkOpaqueTexture) {
            if (Redraw) {
                Photo.SetFrameWrap(b.Set, 0, b.WrapX, b.WrapY);
                Photo.DrawFrame(x, y, false, b.Kind == bkMaskedTexture ? dmMasked : dmOpaque, b.Set,
                                0);
            } else if (Details()) {
                // A masked texture blended over its own last frame would build up; its tiles
                // get the picture, the pieces and this texture at its new offsets instead.
                // One texture after the other, so where two share tiles nothing is
                // blended twice.
                repaint(tiles(b));
            }
        }
    }
    // Over the full picture the markings of the textures' tiles come after all of them.
    if (Redraw && Details())
        for (const GroundBackType& b : BackItems)
            if (b.Kind == bkMaskedTexture || b.Kind == bkOpaqueTexture) marksIn(tiles(b));
    Photo.SetRecordMode(previousMode);

    if (Redraw) {
        // The full picture covered the panel.
        // Hook (UnitPanel): draw the panel again: Panel.DrawPanel();
    }
    Redraw = false;
}

void TGround::ClearBeyondPicture() const {
    if (Photo.BackBuffer.empty()) return;
    const int64_t width = std::min<int64_t>(Photo.ScreenWidth, PhotoBufferWidth);
    const int64_t height = std::min<int64_t>(Photo.ScreenHeight, PhotoBufferHeight);
    const FrameInfo picture = Photo.GetFrameInfo(GroundSet, 0);
    // The picture's columns and rows on the screen, [left, right) and [top, bottom).
    const int64_t left = std::clamp<int64_t>(-int64_t(ScrollX), 0, width);
    const int64_t right = std::clamp<int64_t>(-int64_t(ScrollX) + std::max(picture.Width, 0), left, width);
    const int64_t top = std::clamp<int64_t>(-int64_t(ScrollY), 0, height);
    const int64_t bottom = std::clamp<int64_t>(-int64_t(ScrollY) + std::max(picture.Height, 0), top, height);
    if (left == 0 && right == width && top == 0 && bottom == height) return; // covered
    const auto clear = [](int64_t row, int64_t from, int64_t to) {
        if (to > from)
            std::memset(Photo.BackBuffer.data() + size_t(row) * PhotoBufferPitch + size_t(from) * 3, 0,
                        size_t(to - from) * 3);
    };
    for (int64_t row = 0; row < height; ++row) {
        if (row < top || row >= bottom || left == right) {
            clear(row, 0, width);
        } else {
            clear(row, 0, left);
            clear(row, right, width);
        }
    }
}

GroundRectType TGround::PiecePlace(const GroundBackType& Item) {
    // Every frame's rectangle, so the place also covers the frame shown last.
    GroundRectType r;
    for (int32_t f = 0; f <= Photo.GetFrameHigh(Item.Set); ++f) {
        const FrameInfo i = Photo.GetFrameInfo(Item.Set, f);
        if (i.Width < 1 || i.Height < 1) continue;
        const int64_t left = int64_t(Item.Left) - i.HotX, top = int64_t(Item.Top) - i.HotY;
        const GroundRectType g{Saturate(left), Saturate(top), Saturate(left + i.Width - 1),
                               Saturate(top + i.Height - 1)};
        r = r.Right < r.Left ? g
                             : GroundRectType{std::min(r.Left, g.Left), std::min(r.Top, g.Top),
                                              std::max(r.Right, g.Right), std::max(r.Bottom, g.Bottom)};
    }
    return r;
}

void TGround::RepaintRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    Photo.SetRedrawArea(Left, Top, Right, Bottom);
    Photo.DrawFrame(Saturate(-int64_t(ScrollX)), Saturate(-int64_t(ScrollY)), false, dmOpaque,
                    GroundSet, 0);
    // Without them the rectangle would show the plain picture where a banner waves or
    // the river runs until the next full redraw.
    for (const GroundBackType& b : BackItems) {
        const int32_t x = Saturate(int64_t(b.Left) - ScrollX),
                      y = Saturate(int64_t(b.Top) - ScrollY);
        if (b.Kind == bkAnimated) {
            if (Details()) Photo.DrawFrame(x, y, true, dmOpaque, b.Set, b.Frame);
        } else if (b.Kind == bkMaskedTexture || b.Kind == bkOpaqueTexture) {
            Photo.SetFrameWrap(b.Set, 0, b.WrapX, b.WrapY);
            Photo.DrawFrame(x, y, false, b.Kind == bkMaskedTexture ? dmMasked : dmOpaque, b.Set, 0);
        }
    }
    Photo.ResetRedrawArea();
}

void TGround::DrawSceneryAfter(int32_t Column, int32_t Row) {
    const int64_t columns = Map.GetColumns();
    const int64_t after = int64_t(Row) * columns + Column;
    const uint8_t previousMode = Photo.GetRecordMode();
    Photo.SetRecordMode(rmRecordOnly);
    for (const GroundStaticType& s : SceneryItems) {
        if (!s.Visible || int64_t(s.Row) * columns + s.Column <= after) continue;
        Photo.DrawFrame(Saturate(int64_t(s.X) - ScrollX), Saturate(int64_t(s.Y) - ScrollY), true,
                        dmKeyed, ScenerySet, s.Frame);
    }
    Photo.SetRecordMode(previousMode);
}

// ---- The tick ----

int64_t TGround::ScrollLimit(int32_t Tiles, int32_t Tile, int32_t Screen) {
    return int64_t(Tiles) * Tile - Screen;
}

int64_t TGround::KeptScroll(int64_t Scroll, int32_t Tiles, int32_t Tile, int32_t Screen) {
    const int64_t v = std::max<int64_t>(Scroll, 0);
    return v + Screen > int64_t(Tiles) * Tile ? ScrollLimit(Tiles, Tile, Screen) : v;
}

void TGround::GroundTick() {
    if (GamePaused()) return;

    // 1. Edge scrolling, kept on the ground.
    const int32_t width = Photo.ScreenWidth, height = Photo.ScreenHeight;
    const int32_t dx = MouseX < EdgeMarginX ? -1 : MouseX > width - 1 - EdgeMarginX ? 1 : 0;
    const int32_t dy = MouseY < EdgeMarginY ? -1 : MouseY > height - 1 - EdgeMarginY ? 1 : 0;
    const int64_t x = KeptScroll(int64_t(ScrollX) + dx * EdgeStepX, TilesX, TileWidth, width);
    const int64_t y = KeptScroll(int64_t(ScrollY) + dy * EdgeStepY, TilesY, TileHeight, height);
    if (x != ScrollX || y != ScrollY) {
        Redraw = true;
        Map.SetRedrawMap(true);
    }
    ScrollX = int32_t(x);
    ScrollY = int32_t(y);

    // 2. The animated pieces and the scrolling textures.
    for (GroundBackType& b : BackItems) {
        if (b.Kind == bkAnimated) {
            if (++b.Frame > Photo.GetFrameHigh(b.Set)) b.Frame = 0;
        } else if ((b.Kind == bkMaskedTexture || b.Kind == bkOpaqueTexture) && Details()) {
            b.WrapX = WrappingSub(b.WrapX, b.SpeedX);
            b.WrapY = WrappingSub(b.WrapY, b.SpeedY);
        }
    }

    // 3. Smoke, at the pace of the step ticks.
    if (!StepTick) return;
    for (GroundSmokeType& s : SmokeSources) {
        if (s.Active) {
            // Hook (UnitWeather): ask the weather to emit a smoke puff: Weather.EmitSmoke(s.X,
            // s.Y);
        }
        s.Countdown = std::max(s.Countdown - 1, 0);
        if (s.Countdown == 0 && RandomReal() < s.Chance) {
            s.Active = !s.Active;
            s.Countdown = s.Period;
        }
    }
}

// ---- Scrolling and the rest ----

void TGround::SetScroll(int32_t X, int32_t Y) {
    ScrollX = X;
    ScrollY = Y;
}

void TGround::CentreOn(int32_t X, int32_t Y, int32_t Tolerance) {
    const int32_t width = Photo.ScreenWidth, height = Photo.ScreenHeight;
    const int64_t a = int64_t(X) - width / 2, b = int64_t(Y) - height / 2;
    const int64_t tx = int64_t(std::nearbyint(double(Tolerance) * width / 100.0));
    const int64_t ty = int64_t(std::nearbyint(double(Tolerance) * height / 100.0));
    if (std::llabs(a - ScrollX) <= tx && std::llabs(b - ScrollY) <= ty) return;
    ScrollX = int32_t(KeptScroll(a / TileWidth * TileWidth, TilesX, TileWidth, width));
    ScrollY = int32_t(KeptScroll(b / TileHeight * TileHeight, TilesY, TileHeight, height));
    Redraw = true;
    Map.SetRedrawMap(true);
}

void TGround::CentreOnStart() {
    SetScroll(0, 0);
    for (const GroundViewType& v : StartViews)
        if (v.Side == LocalSide)
            CentreOn(Map.HexCentreX(v.Column, v.Row), Map.HexCentreY(v.Column, v.Row), 0);
    KeepOnGround();
}

void TGround::KeepOnGround() {
    const int64_t x = KeptScroll(ScrollX, TilesX, TileWidth, Photo.ScreenWidth);
    const int64_t y = KeptScroll(ScrollY, TilesY, TileHeight, Photo.ScreenHeight);
    if (x == ScrollX && y == ScrollY) return;
    ScrollX = int32_t(x);
    ScrollY = int32_t(y);
    Redraw = true;
    Map.SetRedrawMap(true);
}

void TGround::SetSceneryVisible(int32_t Index, bool Visible) {
    if (Index >= 0 && size_t(Index) < SceneryItems.size())
        SceneryItems[size_t(Index)].Visible = Visible;
}

std::string TGround::GetDescriptionLine(int32_t Index) const {
    if (Index < 0 || size_t(Index) >= Description.size()) return {};
    return Description[size_t(Index)];
}

void TGround::StartBirds() {
    for (const auto& [x, y] : BirdPoints) {
        (void)x;
        (void)y;
        // Hook (UnitWeather): hand the bird point to the weather: Weather.AddBirdPoint(x, y);
    }
    // Hook (UnitWeather): Weather.CreateBirds(BirdA, BirdB);
}
