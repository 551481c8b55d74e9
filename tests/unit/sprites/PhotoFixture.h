// A small game folder for the sprite store's tests: the folder table and error log in a
// temporary folder, Memory.dat, Alpha.dat and Animation.dat written by our own writers,
// sequence files from frame records, and a headless display.
#pragma once

#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "platform/Application.h"
#include "platform/DXDraw.h"
#include "platform/HeadlessBackend.h"
#include "sprites/AnimationCatalogue.h"
#include "sprites/SequenceFile.h"
#include "sprites/UnitPhoto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

// d + (s - d) x L / 63 rounded to the nearest: the table the game's data set ships.
inline std::vector<uint8_t> ExactAlphaTable() {
    std::vector<uint8_t> t(AlphaTableSize);
    size_t i = 0;
    for (int l = 0; l < 64; ++l)
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d) {
                double v = d + (s - d) * l / 63.0;
                t[i++] = uint8_t(std::lround(v));
            }
    return t;
}

// A table of arbitrary bytes: every lookup must go through it.
inline std::vector<uint8_t> RandomAlphaTable(uint32_t seed) {
    std::vector<uint8_t> t(AlphaTableSize);
    std::mt19937 rng(seed);
    for (auto& b : t) b = uint8_t(rng());
    return t;
}

class TGameFolder {
public:
    TGameFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vostrane-photo-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        Root = pattern + "/";
        BuildFolderTable(Root);
        std::filesystem::create_directories(DatFolder);
        std::filesystem::create_directories(SeqFolder);
        LogFile = ExeFolder + ErrorLogName;
        CreateEmptyFile(LogFile);
        ResetDataReader();
    }
    ~TGameFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }
    TGameFolder(const TGameFolder&) = delete;
    TGameFolder& operator=(const TGameFolder&) = delete;

    void Write(const std::string& path, const std::vector<uint8_t>& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void WriteSequence(const std::string& name, const std::vector<TSequenceFrame>& frames,
                       const std::string& folder = "") const {
        Write((folder.empty() ? SeqFolder : folder) + name + ".seq", EncodeSequenceFile(frames));
    }
    void WriteMemory(const std::vector<std::string>& lines) const {
        WriteDataFile(DatFolder + "Memory.dat", lines);
        ResetDataReader();
    }
    void WriteTables(const std::vector<uint8_t>& alpha = ExactAlphaTable(),
                     const std::vector<AnimationInfoType>& catalogue = {}) const {
        WriteMemory({"[MEMORY]", "2.0,0", "[END]"});
        Write(ExeFolder + AlphaFileName, alpha);
        Write(ExeFolder + AnimationFileName, EncodeAnimationCatalogue(catalogue));
    }
    std::string Log() const {
        std::ifstream in(LogFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string Root;
};

// The headless display of a test, in the mode given, made the game's DXDraw.
class TTestDisplay {
public:
    TTestDisplay(int bits = 24, int width = 640, int height = 480, bool fullScreen = true)
        : Backend("/nonexistent/vostrane"), Draw(Backend) {
        Application.Initialize(Backend);
        Draw.Display.BitCount = bits;
        Draw.Display.Width = width;
        Draw.Display.Height = height;
        Draw.FullScreen = fullScreen;
        Draw.Initialize();
        DXDraw = &Draw;
    }
    ~TTestDisplay() { DXDraw = nullptr; }

    THeadlessBackend Backend;
    TDXDraw Draw;
};

using TColour = std::array<uint8_t, 3>; // B, G, R

// A true-colour frame of one colour, opaque in its mask, with the hot spot given.
inline TSequenceFrame SolidFrame(int w, int h, int hotX, int hotY, TColour colour) {
    TSequenceFrame f;
    f.TrueColour = true;
    f.HasMask = true;
    f.Width = w;
    f.Height = h;
    f.HotX = hotX;
    f.HotY = hotY;
    f.KeyColour = {1, 2, 3};
    for (int i = 0; i < w * h; ++i) f.Pixels.insert(f.Pixels.end(), colour.begin(), colour.end());
    f.Mask.assign(size_t(w) * size_t(h), 255);
    return f;
}

// A paletted frame of random indices drawn from a few values (so the key occurs), a
// random palette and, when asked, a mask mixing 0, 255 and partial values.
inline TSequenceFrame RandomFrame(std::mt19937& rng, int w, int h, bool trueColour, bool mask) {
    TSequenceFrame f;
    f.TrueColour = trueColour;
    f.HasMask = mask;
    f.Width = w;
    f.Height = h;
    f.HotX = int(rng() % 41) - 20;
    f.HotY = int(rng() % 41) - 20;
    f.KeyIndex = uint8_t(rng() % 4);
    size_t n = size_t(std::max(0, w) * std::max(0, h));
    if (!trueColour) {
        f.Palette.resize(1024);
        for (auto& b : f.Palette) b = uint8_t(rng());
        for (size_t i = 0; i < n; ++i) f.Pixels.push_back(uint8_t(rng() % 6));
    } else {
        f.KeyColour = {uint8_t(rng() % 2), 7, 9};
        for (size_t i = 0; i < n; ++i) {
            bool key = rng() % 4 == 0;
            f.Pixels.push_back(key ? f.KeyColour[0] : uint8_t(rng()));
            f.Pixels.push_back(key ? f.KeyColour[1] : uint8_t(rng()));
            f.Pixels.push_back(key ? f.KeyColour[2] : uint8_t(rng()));
        }
    }
    if (mask)
        for (size_t i = 0; i < n; ++i) {
            uint32_t k = rng() % 4;
            f.Mask.push_back(k == 0 ? 0 : k == 1 ? 255 : uint8_t(rng()));
        }
    return f;
}

// Draws every frame of set A and of set B (registered in the sprite store, which has its
// tables) at the same places over the same busy background, in each of the modes given, and
// tells the first frame, mode and place whose pictures or sizes differ ("" when none). The
// places: inside the screen and cut by its top-left corner. Mode 4 draws at the alpha given.
inline std::string FirstDrawnDifference(int32_t A, int32_t B, std::initializer_list<uint8_t> modes,
                                        uint8_t alpha = 150) {
    std::mt19937 rng(99);
    std::vector<uint8_t> background(PhotoBufferSize);
    for (auto& b : background) b = uint8_t(rng());
    const int32_t high = Photo.GetFrameHigh(A);
    if (high != Photo.GetFrameHigh(B)) return "the frame counts differ";
    const std::pair<int32_t, int32_t> places[] = {{400, 300}, {3, 5}};
    Photo.BackBuffer = background;
    for (int32_t i = 0; i <= high; ++i) {
        const FrameInfo fa = Photo.GetFrameInfo(A, i), fb = Photo.GetFrameInfo(B, i);
        const std::string what = "frame " + std::to_string(i);
        if (fa.Width != fb.Width || fa.Height != fb.Height || fa.HotX != fb.HotX || fa.HotY != fb.HotY)
            return what + ": size or hot spot";
        Photo.SetFrameAlpha(A, i, alpha);
        Photo.SetFrameAlpha(B, i, alpha);
        for (uint8_t mode : modes)
            for (const auto& [x, y] : places) {
                // The rows the frame can touch, drawn by A, then by B over the same pixels.
                const int top = std::clamp(y - fa.HotY, 0, PhotoBufferHeight - 1);
                const int bottom = std::clamp(y - fa.HotY + fa.Height, 0, PhotoBufferHeight);
                const size_t from = size_t(top) * PhotoBufferPitch, to = size_t(bottom) * PhotoBufferPitch;
                std::vector<uint8_t> drawn[2];
                for (int k = 0; k < 2; ++k) {
                    std::copy(background.begin() + ptrdiff_t(from), background.begin() + ptrdiff_t(to),
                              Photo.BackBuffer.begin() + ptrdiff_t(from));
                    Photo.DrawFrame(x, y, true, mode, k == 0 ? A : B, i);
                    drawn[k].assign(Photo.BackBuffer.begin() + ptrdiff_t(from), Photo.BackBuffer.begin() + ptrdiff_t(to));
                }
                if (drawn[0] != drawn[1])
                    return what + ", mode " + std::to_string(mode) + ", at " + std::to_string(x) + ", " + std::to_string(y);
            }
        Photo.SetFrameAlpha(A, i, 255);
        Photo.SetFrameAlpha(B, i, 255);
    }
    return "";
}
