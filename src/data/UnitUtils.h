// Small operations many units share: the comma field tokenizer of data lines, trimming,
// the number rules of the tables, saturating arithmetic, upper-casing, the error log, the
// checksum peers compare for battle files, the receive queue's emptying, and hex
// directions and angles. The waits that pump messages are declared in
// data/UnitUtilsWaits.h, the bitmap text in sprites/UnitUtilsText.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Capitals for "a".."z"; every other byte, the Polish letters included, is kept.
std::string UpperText(const std::string& S);

// Starts splitting Line into comma-separated fields.
void SetFieldLine(const std::string& Line);
// The next field, trimmed of every character of code 32 or less; with UpperCase it is
// upper-cased. Past the end of the line every call gives the empty string.
std::string NextField(bool UpperCase);
// Every field of Line as NextField gives them (not upper-cased): one more than the line
// has commas. The tokenizer's own line is left alone, so tools may split from any thread.
std::vector<std::string> SplitFields(const std::string& Line);

// The lines of a plain text (a table's source, a frame list): split at every LF, one CR
// at the end of a line dropped; a last line without its LF counts unless it is empty.
std::vector<std::string> SplitTextLines(std::string_view Text);
std::vector<std::string> SplitTextLines(std::span<const uint8_t> Bytes);

// Text without the characters of code 32 or less at either end: the trimming of every
// data line and field.
std::string TrimLine(const std::string& Text);

// Opens the file a battle's section is read from and rewinds it: the battle file
// (UserFolder for a user battle, else DatFolder) when one of its lines is Marker once
// trimmed and upper-cased, else SharedFileName in DatFolder. Gives the file's full path.
// Raises EInOutError when the file cannot be read; the shared file's error names it.
std::string OpenSectionFile(const std::string& BattleFileName, const std::string& Marker,
                            const std::string& SharedFileName);

// A 64-bit sum or product held to the 32-bit range (its nearest end when outside).
int32_t Saturate(int64_t Value);

// A real rounded to the nearest integer, halves to even, held within 32 bits; 0 for a
// value that is not a number.
int32_t RoundToInt(long double Value);

// The strict number rule of the text tables. A field converts when it is, as a whole, a
// decimal integer inside 32 bits, or a decimal real with "." as its point and an optional
// exponent that is a finite single; either with at most one sign ("+" or "-") before it.
// Blanks are not part of a number: the tokenizer has trimmed them already. Value is set
// only when the field converts.
bool TryFieldInt(const std::string& Field, int32_t& Value);
bool TryFieldFloat(const std::string& Field, float& Value);
// The real rule in double precision, for the few values that are not singles.
bool TryFieldFloat(const std::string& Field, double& Value);
// The same, with 0 for a field that does not convert (an empty one too).
int32_t FieldInt(const std::string& Field);
float FieldFloat(const std::string& Field);

// The number rule of the unit catalogue, which keeps what was read before the first bad
// character (an empty or unreadable field gives 0). Leading blanks are skipped; one sign.
// Integers also take "$" or "0x" for hexadecimal, which fills 32 bits ("$FFFFFFFF" is -1);
// a decimal digit that would pass the 32-bit range counts as bad. Reals are decimal with
// an optional exponent ("inf" and "nan" are no numbers); a value beyond the single range
// gives 0.
int32_t LeadingInt(const std::string& Field);
float LeadingFloat(const std::string& Field);

// Appends Text and a CR LF to the error log "Vostrane.err". Raises EInOutError when the
// log cannot be opened or written.
void WriteErrorLog(const std::string& Text);

// The error log's line for a problem met while loading: "Loading error: " + Text.
std::string LoadingErrorLine(const std::string& Text);
// Writes that line. A log that cannot be written does not stop the loading: the problem
// it reports has been dealt with already.
void LogLoadingError(const std::string& Text);

// XOR of the first (file size div 16) little-endian 32-bit words of the file; -1 when the
// file does not exist, 0 in place of an XOR of all ones.
int32_t FileChecksum(const std::string& FileName);

void ClearReceiveQueue();

// ---- Hex directions and angles (UnitUtilsHex.cpp) ----
// Directions 1..6 run clockwise from up-right: 1 up-right, 2 right, 3 down-right,
// 4 down-left, 5 left, 6 up-left. Angles are degrees clockwise from straight up (the
// negative y axis of the screen), in [0, 360).

// Degrees of the arc sine: 90 for X >= 1, -90 for X <= -1.
float ArcSinDegrees(float X);
// The bearing of the vector (DX, DY); 0 for the zero vector (and for components that are
// not finite numbers).
float DirectionAngle(float DY, float DX);
// X truncated toward zero; 0 when that does not fit in 32 bits (or X is not a number).
int32_t TruncToInt(float X);
// The screen components of a direction (0.44 / 0.89, two places, not normalised: every
// position moved along a direction is made from exactly these numbers); 0 for
// any value outside 1..6.
float DirectionX(int32_t Direction);
float DirectionY(int32_t Direction);
// The direction from point 1 to point 2: the sector of the rounded bearing; straight up
// is 6, straight down 3, the same point 1.
int32_t DirectionTo(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The rounded bearing from point 1 to point 2 lies within 10 degrees of a hex corner
// (30 + 60k); false for the same point.
bool NearCorner(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// The fewer 60-degree turns between two directions, 0..3 (arguments taken modulo 6).
int32_t TurnSteps(int32_t From, int32_t To);
