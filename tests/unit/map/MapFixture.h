// Helpers of the map tests: a grid set up in memory, map files made with the engine's own
// writer, battle texts written with the data writer, and a game folder of the test's own
// with the headless platform's test clock.
#pragma once

#include "battlefield/MapFile.h"
#include "battlefield/UnitMap.h"
#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"
#include "platform/Application.h"
#include "platform/HeadlessBackend.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A grid of the size with every hex as a new map has it (all exits open).
inline void MakeGrid(TMap& map, int32_t columns, int32_t rows) {
    map.Columns = columns;
    map.Rows = rows;
    map.Hexes.assign(size_t(columns) * size_t(rows), MapHexType{});
    for (MapHexType& h : map.Hexes) h.Exits = 63;
}

// The data of a map file with the geometry and every exit open; the lists empty.
inline MapFileData MakeMapData(int32_t columns, int32_t rows) {
    MapFileData d;
    d.Columns = columns;
    d.Rows = rows;
    d.Exits.assign(size_t(columns) * size_t(rows), 63);
    return d;
}

// A game folder below a temporary folder: DAT, MAP and User folders, the error log, and
// the headless platform whose test clock the map tick reads.
class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application.Initialize(Backend);
        BuildFolderTable(Folder.Root.string());
        std::filesystem::create_directories(DatFolder);
        std::filesystem::create_directories(MapFolder);
        std::filesystem::create_directories(UserFolder);
        LogFile = Folder.Write("Vostrane.err", std::string());
        ResetDataReader();
        UserBattle = false;
        GameState = gsBattle;
        LocalSide = 1;
        CurrentSide = 1;
        Map = TMap();
    }

    void WriteText(const std::string& path, const std::vector<std::string>& lines) {
        WriteDataFile(path, lines);
        ResetDataReader(); // the reader caches by name; a test may write a name twice
    }
    static void WriteMap(const std::string& path, const MapFileData& data) { WriteBytes(path, WriteMapFile(data)); }
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        WriteFileBytes(path, bytes);
    }
    std::string LogText() const {
        std::vector<uint8_t> bytes = TTempFolder::Read(LogFile);
        return std::string(bytes.begin(), bytes.end());
    }

    TTempFolder Folder;
    THeadlessBackend Backend{"/tmp/vostrane-map-test/vostrane"};
};
