// The floors of src/ and the check that the includes between its folders run one way, down.
// The house's floors and doors are in FloorsCheck.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct TFloorPlan {
    // Lowest first: each entry is one floor, the folders standing on it.
    std::vector<std::vector<std::string>> Floors;
    // Door headers ("folder/Name.h"): each lives on the floor of the calls that must run up
    // and declares what a floor above defines.
    std::vector<std::string> Doors;
};

// The floors of src/, and its doors.
const TFloorPlan& HouseFloorPlan();

// Every breach of the plan in the tree below Root (the source folder whose sub-folders are
// the plan's folders), one message each, "folder/File.cpp:12: ..." for an include: a
// folder's file includes a header of a folder on a floor above its own or beside it (the
// same floor, another folder). Also a sub-folder on no floor, and a door that is not there.
// Includes are "..." and <...> with a path below Root (also through ".."); includes in
// comments are skipped.
std::vector<std::string> CheckFloors(const std::filesystem::path& Root, const TFloorPlan& Plan);
