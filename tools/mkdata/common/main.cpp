// mkdata: writes the open data set into a game folder.
//   mkdata GAME_DIR [GROUP...]
// Each group makes one kind of file from content/ and code; with no group named, all are
// made. The output is the same, byte for byte, on every run of the same build.
#include "common/MakeData.h"

int main(int argc, char** argv) { return RunMkdata(argc, argv); }
