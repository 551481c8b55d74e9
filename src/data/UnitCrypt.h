// The scrambled line container of every text table (*.dat): records of a 4-byte length
// and up to 255 text bytes, each XORed with the next Random(256) draw of the game's
// generator started from a fixed seed. One reader for the whole program, caching the
// lines of the file it read last.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The fixed seed of the scramble stream; every data file and every tool that writes one
// uses this value.
constexpr uint32_t DataScrambleSeed = 0x564F5354u;
constexpr int MaxDataLineLength = 255;

// Makes the file (a full path) the current one and rewinds it. A name that differs from
// the file read last only in letter case hands out the cached lines again. Raises
// EInOutError when the file cannot be opened or read, or is not a whole container.
void OpenDataFile(const std::string& FileName);

// Gives the next line, or the empty string with the end flag set once past the last line.
void NextDataLine(std::string& Line);

// True once a read went past the last line.
bool DataFileEnd();

// Decodes a whole container into lines; the game's random state is borrowed and given
// back. Returns 0, or the I/O error code of the first fault (lines then hold what was
// decoded before it): ioReadBeyondEnd for a short record, ioInvalidFormat for a length
// outside 0..255.
int DecodeDataLines(std::span<const uint8_t> bytes, std::vector<std::string>& lines);

// Encodes lines into a container; raises EInOutError(ioInvalidFormat) for a line longer
// than 255 bytes. The game's random state is borrowed and given back.
std::vector<uint8_t> EncodeDataLines(const std::vector<std::string>& lines);

// Writes lines as a container file (creating or overwriting it).
void WriteDataFile(const std::string& FileName, const std::vector<std::string>& lines);

// Forgets the cached file, as at program start (used by tests and at shut-down).
void ResetDataReader();
