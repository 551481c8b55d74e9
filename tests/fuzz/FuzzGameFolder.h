// A game folder of the fuzz targets' own below /tmp: the folder table, the data and map
// folders and an empty error log, made once per process; and a fuzz input put there as a
// data file.
#pragma once

#include "data/UnitCrypt.h"
#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

inline void MakeFuzzGameFolder(const char* name) {
    const std::string root = "/tmp/" + std::string(name) + "-" + std::to_string(::getpid()) + "/";
    BuildFolderTable(root);
    std::filesystem::create_directories(DatFolder);
    std::filesystem::create_directories(MapFolder);
    std::filesystem::create_directories(UserFolder);
    LogFile = ExeFolder + ErrorLogName;
    WriteFileBytes(LogFile, {});
}

// The input's lines (split at line feeds) as the data file Name of DatFolder, read afresh
// by the next reader, with the error log emptied so it stays small; false for lines the
// data file cannot hold (the writer refuses them).
inline bool PutInputAsDataFile(const std::string& Name, const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(char(data[i]));
    }
    try {
        WriteDataFile(DatFolder + Name, lines);
    } catch (const std::exception&) {
        return false;
    }
    ResetDataReader();
    WriteFileBytes(LogFile, {});
    return true;
}
