// The session component's state and the GUID parser.
#include "platform/DXPlay.h"

#include <cctype>

void TDXPlay::SendMessage(int32_t, std::span<const uint8_t>) {
    // No transport is attached yet: there is no session to send into.
}

void TDXPlay::Close() {
    SessionOpen = false;
    PlayerList.clear();
}

std::array<uint8_t, 16> ParseGuid(const char* text) {
    std::array<uint8_t, 16> guid{};
    uint8_t digits[16]{};
    int n = 0;
    int nibble = -1;
    for (const char* p = text; *p && n < 16; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p))) continue;
        int v = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                             : (std::toupper(*p) - 'A' + 10);
        if (nibble < 0) {
            nibble = v;
        } else {
            digits[n++] = uint8_t(nibble * 16 + v);
            nibble = -1;
        }
    }
    // Data1 (4 bytes), Data2 and Data3 (2 bytes each) are stored little-endian.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) guid[i] = digits[order[i]];
    return guid;
}
