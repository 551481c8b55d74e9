// Text of the game is 8-bit code page 1250 (Polish letters included); the platform
// speaks UTF-8. These convert between the two for message boxes and typed characters.
#pragma once

#include <string>

std::string Cp1250ToUtf8(const std::string& text);
// Characters without a place in code page 1250 become "?".
std::string Utf8ToCp1250(const std::string& text);
