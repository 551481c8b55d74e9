// A true-colour frame record written paletted where that keeps every pixel and saves bytes.
// Its own file, so that only the data tools, which write sequence files, link it.
#include "sprites/SequenceFile.h"

#include <unordered_map>

bool PalettedFrame(const TSequenceFrame& frame, TSequenceFrame& paletted) {
    const int64_t n = frame.PixelCount();
    // A palette costs 1024 bytes, a pixel saves two.
    if (!frame.TrueColour || 2 * n <= int64_t(SequencePaletteSize) ||
        frame.Pixels.size() != size_t(3 * n) || (frame.HasMask && frame.Mask.size() != size_t(n)))
        return false;
    auto code = [](const uint8_t* bgr) { return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16; };
    const uint32_t key = code(frame.KeyColour.data());
    // Indices in the order the colours first occur; the key colour is one of them.
    std::vector<uint32_t> colours;
    std::vector<uint8_t> indices(static_cast<size_t>(n));
    std::unordered_map<uint32_t, uint8_t> index;
    int keyIndex = -1;
    for (size_t i = 0; i < size_t(n); ++i) {
        const uint32_t c = code(frame.Pixels.data() + 3 * i);
        auto it = index.find(c);
        if (it == index.end()) {
            if (colours.size() == 256) return false;
            it = index.emplace(c, uint8_t(colours.size())).first;
            if (c == key) keyIndex = int(colours.size());
            colours.push_back(c);
        }
        indices[i] = it->second;
    }
    if (keyIndex < 0) {
        // No pixel has the key colour: a spare index holds it, so no pixel is keyed out.
        if (colours.size() == 256) return false;
        keyIndex = int(colours.size());
        colours.push_back(key);
    }
    TSequenceFrame out;
    static_cast<TSequenceFrameHeader&>(out) = frame;
    out.TrueColour = false;
    out.KeyIndex = uint8_t(keyIndex);
    out.KeyColour = {};
    out.Palette.assign(SequencePaletteSize, 0);
    for (size_t i = 0; i < colours.size(); ++i)
        for (int k = 0; k < 3; ++k) out.Palette[4 * i + size_t(k)] = uint8_t(colours[i] >> (8 * k));
    out.Pixels = std::move(indices);
    out.Mask = frame.Mask;
    paletted = std::move(out);
    return true;
}
