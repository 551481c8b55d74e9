// seqtool's commands as functions, so that the tests run them without a process:
// list a sequence file, unpack it into PNGs and a frame list, pack such a folder back,
// and draw a proof sheet of a font. Every failure raises ESeqToolError with a message
// that names the file.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

class ESeqToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The frame list of an unpacked folder.
constexpr const char* FrameListName = "frames.txt";

// One line per frame: index, size, hot spot, kind, mask, key.
void ListSequence(const std::string& seqPath, std::FILE* out);

// Writes one RGBA PNG per frame with pixels (the mask as alpha, opaque without a mask;
// paletted frames expanded through their palette), for paletted frames an index plane
// (8-bit grey PNG) and the palette (GIMP palette text, shared by frames with the same
// palette), and frames.txt, which lists everything "pack" needs to give the same bytes.
void UnpackSequence(const std::string& seqPath, const std::string& dir);

// Reads frames.txt and the files it names and writes the sequence file. A paletted
// frame's pixel takes its index from the index plane while that index still gives the
// PNG's colour; otherwise (an edited pixel, no index plane) the first palette entry of
// that colour, and a colour the palette lacks is an error.
void PackSequence(const std::string& dir, const std::string& seqPath);

// Draws every frame of a font in a 16 x 16 grid (frame c in row c / 16, column c % 16)
// and, when text (UTF-8) is given, that text set the way the game sets bitmap text, on a
// dark and on a light strip.
void DrawFontSheet(const std::string& seqPath, const std::string& pngPath,
                   const std::string& text);
