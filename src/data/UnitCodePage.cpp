// Conversion between code page 1250 and UTF-8.
#include "data/UnitCodePage.h"

#include <cstdint>

namespace {

// Unicode code points of the bytes 0x80..0xFF; 0 marks the five unassigned bytes.
const uint16_t UpperHalf[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Three bytes are the longest form needed here, because no value in UpperHalf exceeds 0xFFFF. For
// example 0x0104 takes the two-byte branch and gives 0xC4 0x84.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Searches UpperHalf for the code point, so the index found plus 0x80 is the byte. The zeros of
// unassigned bytes can't match, since a code point of 0 has already returned as ASCII.
char ToCp1250(uint32_t cp) {
    if (cp < 0x80) return char(cp);
    for (int i = 0; i < 128; ++i)
        if (UpperHalf[i] == cp) return char(0x80 + i);
    return '?';
}

} // namespace

std::string Cp1250ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The loop variable must be unsigned: with a signed char the upper half would be negative,
    // pass the ASCII test and never reach the table.
    for (unsigned char c : text) {
        if (c < 0x80)
            out += char(c);
        else
            AppendUtf8(out, UpperHalf[c - 0x80] ? UpperHalf[c - 0x80] : uint32_t('?'));
    }
    return out;
}

std::string Utf8ToCp1250(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = text[i];
        uint32_t cp;
        size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            // A continuation byte with no lead before it, or a byte from 0xF8 up, costs one "?"
            // and a step of one byte.
            out += '?';
            ++i;
            continue;
        }
        bool valid = true;
        size_t j = 1;
        for (; valid && j <= extra; ++j) {
            // The length test comes first, so a sequence cut off by the end of the text is invalid
            // and nothing past the end is read.
            if (i + j >= text.size() || (static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
        }
        if (!valid) {
            out += '?';
            // Here j counts the lead byte and the continuation bytes accepted, so decoding resumes
            // at the byte that broke the sequence: 0xC4 followed by "A" gives "?A".
            i += j;
            continue;
        }
        // An overlong form (a code point in more bytes than it needs, "\xC0\x80" for NUL)
        // is not UTF-8 and must not decode to the character it hides.
        static const uint32_t ShortestFrom[4] = {0, 0x80, 0x800, 0x10000};
        // The bytes 0xC4 0x84 give (4 << 6) | 4 = 0x104, which the table turns into 0xA5. A valid
        // four-byte character becomes a single "?".
        out += cp < ShortestFrom[extra] ? '?' : ToCp1250(cp);
        i += extra + 1;
    }
    return out;
}
