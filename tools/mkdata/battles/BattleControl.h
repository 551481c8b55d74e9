// The "[CONTROL]" section of a battle text, read as the game reads it (the first line after
// the marker that is not empty or a comment, then the five lines that follow as they
// come, up to "[END]") and checked as mkdata checks a battle before shipping it: six lines
// of 3, 13, 3, 2, 10 and 10 fields, every number a number.
#pragma once

#include <string>
#include <vector>

struct TBattleControl {
    std::vector<std::vector<std::string>> Lines; // the six lines' fields, trimmed
    // Line 3: the intro cut-scene and the closing ones of a win and of a loss.
    const std::string& Intro() const { return Lines[2][0]; }
    const std::string& WinMovie() const { return Lines[2][1]; }
    const std::string& LossMovie() const { return Lines[2][2]; }
    int NextBattleWin() const;
    int NextBattleLoss() const;
};

// Reads the section from the lines of a battle text. Raises std::runtime_error naming the
// file (and the line where there is one) when the section is missing, cut short by
// "[END]" or the end of the text, or a line has the wrong fields.
TBattleControl ReadBattleControl(const std::vector<std::string>& lines, const std::string& file);

// The "[DESC]" lines of a battle text (the briefing), empty lines inside kept, as the
// ground loader reads them.
std::vector<std::string> ReadBattleDescription(const std::vector<std::string>& lines);
