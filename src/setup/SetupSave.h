// What the configuration dialog does when "Save" is pressed, free of the toolkit: the
// record filled from the checked preset and the 44 bytes written in the working directory.
#pragma once

#include "data/UnitSettings.h"

#include <string>

// The file, relative to the current working directory: the tool writes where it is
// started, not into the game's folder.
inline constexpr const char* SetupFileName = "Vostrane.set";

// The confirmation (UTF-8).
inline constexpr const char* SetupSavedText = "Ustawienia zostały zapisane!";

// The record as the form holds it at creation: every byte zero.
SettingsType ZeroSettings();

// Which of the three radio buttons are checked. They are tested in the order Safe,
// Minimum, Optimal, each filling the whole record, so with several checked the last wins
// and with none the record is left as it was.
struct TSetupChoice {
    bool Safe = false;
    bool Minimum = false;
    bool Optimal = false;
};
void FillFromChoice(SettingsType& record, TSetupChoice choice);

// Creates or overwrites the file with the record's 44 bytes. Returns an empty string on
// success, else the system's text for the error (strerror), e.g. "Permission denied".
std::string WriteSetupFile(const std::string& path, const SettingsType& record);
