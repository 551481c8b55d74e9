// Small operations many units share: the comma field tokenizer of data lines, upper-
// casing, the error log, the checksum peers compare for battle files, and the waits that
// pump messages (for a network message, for a few clock ticks).
#pragma once

#include <cstdint>
#include <string>

// Capitals for "a".."z"; every other byte, the Polish letters included, is kept.
std::string UpperText(const std::string& S);

// Starts splitting Line into comma-separated fields.
void SetFieldLine(const std::string& Line);
// The next field, trimmed of every character of code 32 or less; with UpperCase it is
// upper-cased. Past the end of the line every call gives the empty string.
std::string NextField(bool UpperCase);

// Appends Text and a CR LF to the error log "Vostrane.err". Raises EInOutError when the
// log cannot be opened or written.
void WriteErrorLog(const std::string& Text);

// XOR of the first (file size div 16) little-endian 32-bit words of the file; -1 when the
// file does not exist, 0 in place of an XOR of all ones.
int32_t FileChecksum(const std::string& FileName);

void ClearReceiveQueue();

// Pumps messages with the timer off until the first queued message is of Kind or of
// kind 12 (the peer stopped the game), which stays queued; other messages are dropped.
// Also returns when the application is asked to terminate or the session is gone, when no
// such message can come. Returns true when the message arrived.
bool WaitForMessage(uint8_t Kind);

// Count times: pumps messages until the clock's reading changes.
void WaitTicks(int32_t Count);

// Bitmap text in a sprite font (a sprite set whose frame c is the glyph of character c).
// Width of the first Count characters: each glyph's width + LetterSpacing, or BlankWidth
// for a glyph narrower than 2 pixels.
int32_t TextWidth(const std::string& Text, int32_t Font, int32_t Count);
// Draws the first Count characters at Y with X the left edge (Align 0 and any other
// value), the centre (1) or the right edge (2); every glyph's hot-spot row lies on the
// hot-spot row of "W".
void DrawText(const std::string& Text, int32_t Font, int32_t X, uint8_t Align, int32_t Count,
              int32_t Y);
