// Helpers of the battlefield view's tests: a game folder with the sprite tables and small
// sprite sets written by our own encoder, a headless display of the battle's size, a grid
// set up in memory, and a reference of the clip rule for solid rectangles.
#pragma once

#include "battlefield/MapFile.h"
#include "battlefield/UnitGround.h"
#include "battlefield/UnitMap.h"
#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "map/MapFixture.h"
#include "sprites/PhotoFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// A solid rectangle under the clip rule of the blitters: drawn (only its visible part)
// unless that part is just the clip's first or last column or row, or nothing.
struct TClipRect {
    int L, T, R, B;
    bool operator==(const TClipRect&) const = default;
};
inline void ReferenceFill(std::vector<uint8_t>& buf, long x, long y, long w, long h, TColour c, TClipRect clip) {
    const long x0 = std::max(x, long(clip.L)), x1 = std::min(x + w - 1, long(clip.R));
    const long y0 = std::max(y, long(clip.T)), y1 = std::min(y + h - 1, long(clip.B));
    if (!(x1 > clip.L && y1 > clip.T && x0 < clip.R && y0 < clip.B)) return;
    for (long yy = y0; yy <= y1; ++yy)
        for (long xx = x0; xx <= x1; ++xx) std::memcpy(&buf[size_t(yy) * PhotoBufferPitch + size_t(xx) * 3], c.data(), 3);
}

inline TColour PixelAt(int x, int y) {
    TColour c;
    std::memcpy(c.data(), &Photo.BackBuffer[size_t(y) * PhotoBufferPitch + size_t(x) * 3], 3);
    return c;
}

// The first screen pixel where the back buffer differs from the reference, or "".
inline std::string FirstDifference(const std::vector<uint8_t>& want) {
    for (int y = 0; y < PhotoBufferHeight; ++y)
        for (int x = 0; x < PhotoBufferWidth; ++x)
            if (std::memcmp(&want[size_t(y) * PhotoBufferPitch + size_t(x) * 3],
                            &Photo.BackBuffer[size_t(y) * PhotoBufferPitch + size_t(x) * 3], 3) != 0)
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// A game folder with the sprite tables and the DAT, MAP, SEQ and User folders, and a
// headless display of the battle's size (800 x 600 unless a test says otherwise).
class GroundTest : public ::testing::Test {
protected:
    explicit GroundTest(int width = 800, int height = 600) : Display(24, width, height) {}

    void SetUp() override {
        std::filesystem::create_directories(MapFolder);
        std::filesystem::create_directories(UserFolder);
        Folder.WriteTables();
        Photo.LoadSpriteTables("Memory.dat");
        ASSERT_EQ(Photo.ScreenWidth, Display.Draw.Display.Width);
        Map = TMap();
        Ground = TGround();
        Settings.Details = 1;
        UserBattle = false;
        NetGameRunning = false;
        PauseCount = 0;
        LocalSide = 1;
        MouseX = uint16_t(Photo.ScreenWidth / 2);
        MouseY = uint16_t(Photo.ScreenHeight / 2);
        FullRedraw = false;
    }

    // Writes the set and registers it (mask kept, loaded now).
    int32_t AddSet(const std::string& name, const std::vector<TSequenceFrame>& frames) {
        Folder.WriteSequence(name, frames);
        return Photo.AddPhotoSet(name, true, false);
    }
    void WriteText(const std::string& path, const std::vector<std::string>& lines) {
        WriteDataFile(path, lines);
        ResetDataReader(); // the reader caches by name; a test may write a name twice
    }

    TTestDisplay Display;
    TGameFolder Folder;
};
