// Helpers of the battlefields' tests: the files mkdata wrote (made when the tests are built),
// a game folder holding them for the game's own loaders, and small readers.
#pragma once

#include "ground/GroundFixture.h"

#include "battlefields/Battlefield.h"
#include "data/UnitFiles.h"
#include "sprites/SequenceFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

inline const std::vector<std::string>& Battles() { return fields::BattleNames(); }

inline std::vector<uint8_t> FieldFile(const std::string& relative) { return ReadFileBytes(std::string(FIELD_DATA) + relative); }

inline std::vector<TSequenceFrame> FieldSet(const std::string& name) {
    std::vector<TSequenceFrame> frames;
    std::string error;
    std::vector<uint8_t> bytes = FieldFile("Data/SEQ/" + name + ".seq");
    EXPECT_TRUE(DecodeSequenceFile(bytes, frames, error)) << name << ": " << error;
    return frames;
}

// The battle's sources, read as the group reads them.
inline const fields::TBattle& Sources(const std::string& name) {
    static std::map<std::string, fields::TBattle> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, fields::LoadBattle(std::string(CONTENT_DIR) + "/", name)).first;
    return it->second;
}

// B, G, R of a true-colour frame's pixel, packed as 0xRRGGBB.
inline uint32_t FramePixel(const TSequenceFrame& f, int x, int y) {
    size_t i = (size_t(y) * size_t(f.Width) + size_t(x)) * 3;
    return uint32_t(f.Pixels[i + 2]) << 16 | uint32_t(f.Pixels[i + 1]) << 8 | f.Pixels[i];
}

// The ground picture of a battle (frame 0 of its ground set).
inline const TSequenceFrame& GroundPicture(const std::string& ground) {
    static std::map<std::string, TSequenceFrame> cache;
    auto it = cache.find(ground);
    if (it == cache.end()) it = cache.emplace(ground, FieldSet(ground).at(0)).first;
    return it->second;
}

// A game folder holding the group's files, and the game's map and ground loaded from them.
class FieldGameTest : public GroundTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        GroundTest::SetUp();
        namespace fs = std::filesystem;
        for (const char* sub : {"Data/DAT", "Data/MAP", "Data/SEQ"}) {
            fs::path to = fs::path(Folder.Root) / sub;
            fs::create_directories(to);
            for (const auto& e : fs::directory_iterator(fs::path(FIELD_DATA) / sub))
                fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
        }
        ResetDataReader();
    }
    // The battle's loading as the world does it: the ground text, the map text, the views
    // and the map file.
    void Load() {
        const std::string file = GetParam() + ".dat";
        Ground.LoadGroundText(file);
        Map.LoadMapText(file);
        Ground.LoadGroundViews(MapFileName);
        Map.LoadMapFile(MapFileName);
    }
};
