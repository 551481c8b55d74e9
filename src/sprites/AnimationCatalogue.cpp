// Encoding and decoding of the Animation catalogue's entries.
#include "sprites/AnimationCatalogue.h"

#include "data/ByteReader.h"

#include <algorithm>

std::vector<uint8_t> EncodeAnimationCatalogue(std::span<const AnimationInfoType> entries) {
    TByteWriter out;
    for (const AnimationInfoType& e : entries) {
        // The cut keeps the length within its single byte, and the same value limits the name
        // bytes written, so the two agree.
        size_t length = std::min<size_t>(e.Name.size(), 255);
        out.U8(uint8_t(length));
        out.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(e.Name.data()), length));
        out.I32(int32_t(e.Frames.size()));
        for (const FrameInfo& f : e.Frames) {
            out.I32(f.Width);
            out.I32(f.Height);
            out.I32(f.HotX);
            out.I32(f.HotY);
        }
    }
    return std::move(out.Result());
}

bool DecodeAnimationCatalogue(std::span<const uint8_t> bytes,
                              std::vector<AnimationInfoType>& entries) {
    entries.clear();
    TByteReader r(bytes);
    // Empty input gives no entries and true.
    while (!r.AtEnd()) {
        AnimationInfoType e;
        uint8_t length = r.U8();
        std::span<const uint8_t> name = r.Span(length);
        int32_t count = r.I32();
        // Dividing what remains avoids an overflowing count x 16 and bounds the resize below: with
        // 100 bytes left, at most 6 frames pass. The reads in the frame loop therefore cannot run
        // short.
        if (r.Failed() || count < 0 || size_t(count) > r.Remaining() / 16) return false;
        e.Name.assign(name.begin(), name.end());
        e.Frames.resize(size_t(count));
        for (FrameInfo& f : e.Frames) {
            f.Width = r.I32();
            f.Height = r.I32();
            f.HotX = r.I32();
            f.HotY = r.I32();
        }
        // Added only when complete, so a failure leaves just the entries before it.
        entries.push_back(std::move(e));
    }
    return true;
}
