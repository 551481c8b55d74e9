// The Animation catalogue "Animation.dat": for each listed sprite set its name and the
// sizes and hot spots of its frames, so that a set loaded on demand needs no file access
// until it is first drawn. Binary, not scrambled; entries back to back until the end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Size and hot spot of one frame.
struct FrameInfo {
    int32_t Width = 0, Height = 0, HotX = 0, HotY = 0;
    bool operator==(const FrameInfo&) const = default;
};

struct AnimationInfoType {
    std::string Name;
    std::vector<FrameInfo> Frames;
    bool operator==(const AnimationInfoType&) const = default;
};

// Each entry: name length L (1 byte), L bytes of name, frame count N (i32), then N x 16
// bytes Width, Height, HotX, HotY (i32 each). A name longer than 255 bytes is cut.
std::vector<uint8_t> EncodeAnimationCatalogue(std::span<const AnimationInfoType> entries);

// Decodes entries until the end of the bytes. A damaged entry (short, or a negative or
// too large frame count) stops the decoding: entries holds those before it and the
// result is false.
bool DecodeAnimationCatalogue(std::span<const uint8_t> bytes,
                              std::vector<AnimationInfoType>& entries);
