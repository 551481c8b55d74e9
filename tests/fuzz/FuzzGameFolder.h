// A game folder of the fuzz targets' own below /tmp: the folder table, the data and map
// folders and an empty error log, made once per process.
#pragma once

#include "data/UnitFiles.h"
#include "data/UnitGlobal.h"

#include <filesystem>
#include <string>
#include <unistd.h>

inline void MakeFuzzGameFolder(const char* name) {
    const std::string root = "/tmp/" + std::string(name) + "-" + std::to_string(::getpid()) + "/";
    BuildFolderTable(root);
    std::filesystem::create_directories(DatFolder);
    std::filesystem::create_directories(MapFolder);
    std::filesystem::create_directories(UserFolder);
    LogFile = ExeFolder + ErrorLogName;
    WriteFileBytes(LogFile, {});
}
