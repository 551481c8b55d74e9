// The text form of a map file, for people who make battles: a header, the hex grid drawn
// as rows of cells (terrain class and exits per hex), the zone map, then the units,
// leaders, reserves, shops, weather schedule and starting views one per line. The form
// is described in docs/making-a-battle.md. Text to map and back gives the same bytes.
#pragma once

#include "battlefield/MapFile.h"

#include <string>
#include <vector>

// The text of a map. Warnings (a file whose sections share bytes or hold a count below 0,
// which the text cannot give back as it was) are appended to warnings.
std::string MapToText(const MapFileData& data, std::vector<std::string>* warnings = nullptr);

// Reads the text form. On failure returns false with one message per fault, each
// beginning with its line number ("12: ..."); out is then unspecified.
bool TextToMap(const std::string& text, MapFileData& out, std::vector<std::string>& errors);
