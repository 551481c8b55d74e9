// The battle files of a game folder checked the way the game follows them: every numbered
// battle ("P" or "K", three digits or more, "s" or "k", ".dat" in Data/DAT) and every user
// battle (User/NAME.dat beside User/NAME.map) must name a map file that exists, six
// well-formed control lines, cut-scenes whose video or whole slide (the picture for each
// display width and its wave) exists, and next battles whose files exist: a number above 0 is the
// continuation file of the battle's nation ("P002k.dat"), -1 and -2 the campaign's end
// ("WWin" after a win, "WLose" after a loss, "WTie"). The closing cut-scene the game
// actually plays is checked too: a battle that does not go on after a loss ends the
// campaign with "WLose" whatever its loss cut-scene is.
#pragma once

#include <string>
#include <vector>

// The faults found, one line each naming the battle file; empty when every battle is whole.
std::vector<std::string> CheckBattleFiles(const std::string& gameDir);

// The cut-scene's first part (the name itself) can be shown: its video, or its slide's
// picture at 640, 800 and 1024 pixels wide with its wave.
bool CutSceneExists(const std::string& gameDir, const std::string& name);

// A numbered battle's file name without ".dat", as the game makes it: the nation's prefix,
// the number in at least three digits, the kind ('s' a battle of the list, 'k' the
// continuation a campaign loads): ('P', 2, 'k') gives "P002k".
std::string NumberedBattleName(char prefix, int number, char kind);
