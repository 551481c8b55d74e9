// File access for the game's data: paths found whatever their letter case (data copied
// from a CD or another system comes in any case), whole-file reads and safe writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Returns the path as it exists on disk, each component matched without regard to the
// letter case of a..z when the exact name is absent. A path that matches nothing is
// returned unchanged, so opening it fails in the usual way.
std::string FindFile(const std::string& path);

bool FileExists(const std::string& path);      // a regular file, found case-insensitively
bool DirectoryExists(const std::string& path); // found case-insensitively

// Reads the whole file; raises EInOutError when it cannot be opened or read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Creates or overwrites the file with the bytes. The bytes go to a temporary file in the
// same folder that then replaces the old one, so a failed write never leaves half a file
// (nor the temporary one); where the folder refuses new files the file itself is
// overwritten. A symbolic link is written through to the file it leads to; the file keeps
// its permissions. A file without write permission is left as it is (ioAccessDenied).
// Raises EInOutError.
void WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes);

// Creates the file empty, or truncates it to empty. Raises EInOutError.
void CreateEmptyFile(const std::string& path);

// Appends the bytes at the end of the file, which must exist. Raises EInOutError.
void AppendFileBytes(const std::string& path, std::span<const uint8_t> bytes);

// The folder part of a path, with its trailing slash ("/a/b/c" gives "/a/b/").
std::string ExtractFilePath(const std::string& path);
