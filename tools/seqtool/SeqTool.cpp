// The commands of seqtool over the engine's sequence file codec and libpng.
#include "SeqTool.h"

#include "PngFile.h"

#include "data/UnitCodePage.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"
#include "data/UnitUtils.h"
#include "sprites/SequenceFile.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Declared noreturn so that functions such as ReadInput can end in a catch block that gives no
// value, and so that an optional may be read right after the test that calls this.
[[noreturn]] void Fail(const std::string& message) { throw ESeqToolError(message); }

// An empty dir leaves the bare name, and a slash already at the end is not doubled: "out" and
// "out/" both give "out/frames.txt".
std::string Join(const std::string& dir, const std::string& name) {
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Turns the file layer's EInOutError into ESeqToolError and puts the path in front, so callers
// need no handler of their own for input files.
std::vector<uint8_t> ReadInput(const std::string& path) {
    try {
        return ReadFileBytes(path);
    } catch (const EInOutError& e) {
        Fail(path + ": " + e.what());
    }
}

std::vector<TSequenceFrame> ReadSequence(const std::string& path) {
    std::vector<uint8_t> bytes = ReadInput(path);
    std::vector<TSequenceFrame> frames;
    std::string error;
    if (!DecodeSequenceFile(bytes, frames, error)) {
        // A file shorter than the signature cannot hold one, so it gets the same message as a
        // wrong version. Other errors are reported with frames.size() as the number of the bad
        // frame, which counts on the decoder leaving the frames it finished in the vector.
        if (bytes.size() < sizeof SequenceSignature || error == SequenceWrongVersion)
            Fail(path + ": not a sequence file (it does not start with \"SEQ 2.01\")");
        Fail(path + ": frame " + std::to_string(frames.size()) + ": " + error);
    }
    // The codec's promise, checked once, so that no loop below can read past a block.
    for (size_t i = 0; i < frames.size(); ++i) {
        const TSequenceFrame& f = frames[i];
        size_t n = size_t(f.PixelCount());
        // True colour takes 3 bytes per pixel and no palette, paletted 1 byte per pixel and a full
        // palette; the mask has one byte per pixel or is empty. A 10x4 true-colour frame with a
        // mask must have 120 pixel bytes, 40 mask bytes and an empty palette.
        if (f.Pixels.size() != (f.TrueColour ? 3 * n : n) || f.Mask.size() != (f.HasMask ? n : 0) ||
            f.Palette.size() != (f.TrueColour ? 0 : SequencePaletteSize))
            Fail(path + ": frame " + std::to_string(i) + ": data blocks do not match its size");
    }
    return frames;
}

std::string HexColour(const std::array<uint8_t, 3>& bgr) {
    // Seven characters of "#rrggbb" and the terminating zero.
    char text[8];
    // Colours are held blue first but written red first, so {0x10, 0x20, 0x30} becomes "#302010".
    // ParseHexColour does the reverse.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", bgr[2], bgr[1], bgr[0]);
    return text;
}

// Used both for the printed list and for frames.txt, so its two forms must stay readable by
// ReadFrameList: ParseHexColour for true colour, ParseInt with 0..255 for paletted frames.
std::string KeyText(const TSequenceFrame& f) {
    return f.TrueColour ? HexColour(f.KeyColour) : std::to_string(f.KeyIndex);
}

// ---- Numbers and words of the frame list ----

std::optional<int64_t> ParseInt(std::string_view text, int64_t lo, int64_t hi) {
    // Parsing in 64 bits lets a value just outside the 32-bit limits, such as 2147483648, be read
    // properly and then refused by the range test.
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12x" fails although from_chars reads the 12. Empty text,
    // a leading plus or blank, and a value too big for 64 bits fail through ec.
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// "AxB" or "A,B" into two 32-bit integers.
std::optional<std::pair<int32_t, int32_t>> ParsePair(std::string_view text, char separator) {
    // Splits at the first separator only: "3x4x5" leaves "4x5" for the second number, which
    // ParseInt refuses. Negative numbers pass here, as hot spots may need them; limits on sizes
    // are the caller's task.
    size_t at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    auto a = ParseInt(text.substr(0, at), INT32_MIN, INT32_MAX);
    auto b = ParseInt(text.substr(at + 1), INT32_MIN, INT32_MAX);
    if (!a || !b) return std::nullopt;
    return std::pair{int32_t(*a), int32_t(*b)};
}

std::optional<std::array<uint8_t, 3>> ParseHexColour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::array<uint8_t, 3> bgr{};
    for (int i = 0; i < 3; ++i) {
        unsigned value = 0;
        auto part = text.substr(size_t(1 + 2 * i), 2);
        // With base 16 from_chars takes no "0x", and for an unsigned value no minus sign. The end
        // test catches a pair with one good digit, such as "1g".
        auto [end, ec] = std::from_chars(part.data(), part.data() + 2, value, 16);
        if (ec != std::errc() || end != part.data() + 2) return std::nullopt;
        // The first pair is red and goes last: "#ff8000" gives {0x00, 0x80, 0xff}, the order of
        // KeyColour.
        bgr[size_t(2 - i)] = uint8_t(value);
    }
    return bgr;
}

// The words are views into the line, not copies, so the text must outlive them; both callers keep
// their vector of lines until they are done.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Blanks at the end of the line leave i equal to start, and no empty word is added for
        // them.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A file named in the frame list lives in the folder itself.
bool PlainFileName(std::string_view name) {
    // "." and ".." contain no slash and so have to be refused by name.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// ---- Palettes as GIMP palette text ----

std::string PaletteText(const std::vector<uint8_t>& palette, const std::string& name) {
    // Reads 256 entries of 4 bytes (blue, green, red, reserved), so the palette must hold at least
    // 1024 bytes.
    std::string text = "GIMP Palette\nName: " + name + "\nColumns: 16\n#\n";
    char line[64];
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t* e = &palette[i * 4];
        // GIMP takes the text after the three numbers as the entry's name, which gives room for
        // the index and the reserved byte without breaking the format. Bytes {0, 128, 255, 4} at
        // index 3 give "255 128   0", a tab, then "index 3 reserved 4".
        std::snprintf(line, sizeof line, "%3d %3d %3d\tindex %zu", e[2], e[1], e[0], i);
        text += line;
        // A zero is left out because ReadPalette starts with all bytes zero and so restores it
        // unasked.
        if (e[3]) text += " reserved " + std::to_string(e[3]);
        text += '\n';
    }
    return text;
}

// Entries after the last one given are black; the reserved byte is kept where named.
std::vector<uint8_t> ReadPalette(const std::string& path) {
    std::vector<std::string> lines = SplitTextLines(ReadInput(path));
    if (lines.empty() || lines[0] != "GIMP Palette") Fail(path + ": not a GIMP palette");
    std::vector<uint8_t> palette(SequencePaletteSize, 0);
    size_t count = 0;
    for (size_t n = 1; n < lines.size(); ++n) {
        std::string_view line = lines[n];
        if (line.starts_with("Name:") || line.starts_with("Columns:") || line.starts_with("#"))
            continue;
        auto words = Words(line);
        if (words.empty()) continue;
        // Called only when a message is needed; n counts from 0, the line numbers shown from 1.
        auto where = [&] { return path + ":" + std::to_string(n + 1) + ": "; };
        if (words.size() < 3) Fail(where() + "a palette entry needs red, green and blue");
        auto r = ParseInt(words[0], 0, 255), g = ParseInt(words[1], 0, 255),
             b = ParseInt(words[2], 0, 255);
        if (!r || !g || !b) Fail(where() + "colour values must be 0..255");
        // Must come before the entry's address is taken, since a 257th entry would lie behind the
        // 1024 bytes of colours.
        if (count == 256) Fail(where() + "more than 256 palette entries");
        uint8_t* e = &palette[count * 4];
        e[0] = uint8_t(*b), e[1] = uint8_t(*g), e[2] = uint8_t(*r);
        // Looks through the entry's name for "reserved" followed by a number. In "255 128 0 index
        // 3 reserved 4" it is found at word 5 and word 6 gives the byte. A "reserved" at the very
        // end has no word after it and counts as part of the name.
        for (size_t w = 3; w + 1 < words.size(); ++w)
            if (words[w] == "reserved") {
                auto reserved = ParseInt(words[w + 1], 0, 255);
                if (!reserved) Fail(where() + "the reserved byte must be 0..255");
                e[3] = uint8_t(*reserved);
            }
        ++count;
    }
    if (count == 0) Fail(path + ": the palette has no entries");
    return palette;
}

// ---- One frame as pictures ----

TPngImage FramePicture(const TSequenceFrame& f) {
    TPngImage image;
    image.Width = f.Width;
    image.Height = f.Height;
    size_t n = size_t(f.PixelCount());
    image.Pixels.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        // True-colour pixels are 3 bytes each, palette entries 4: pixel value 5 reads its colour
        // from offset 20 of the palette.
        const uint8_t* bgr = f.TrueColour ? &f.Pixels[i * 3] : &f.Palette[size_t(f.Pixels[i]) * 4];
        uint8_t* out = &image.Pixels[i * 4];
        out[0] = bgr[2], out[1] = bgr[1], out[2] = bgr[0];
        // Without a mask each pixel is opaque, even one of the key colour. ReadFramePictures
        // relies on this: it refuses any other alpha for a frame without a mask.
        out[3] = f.HasMask ? f.Mask[i] : 255;
    }
    return image;
}

// A frame on its way through packing. ReadFrameList fills the header values and the file names,
// PackSequence the palette, ReadFramePictures the pixels and the mask. A name left empty means
// that the line did not give that file.
struct TListedFrame {
    TSequenceFrame Frame;
    std::string Image, Index, Palette;
    int Line = 0;
};

// Pads with zeros to at least the given digits and never cuts: 7 with 3 digits gives
// "frame007.png", 1234 gives "frame1234.png".
std::string NumberedName(size_t i, int digits, const char* prefix, const char* suffix) {
    std::string number = std::to_string(i);
    if (int(number.size()) < digits) number.insert(0, size_t(digits) - number.size(), '0');
    return prefix + number + suffix;
}

// Pixels, mask and indices of a listed frame from its pictures.
void ReadFramePictures(const std::string& dir, TListedFrame& listed,
                       const std::vector<uint8_t>* palette, size_t number) {
    // Needs a frame with pixels and, if it is paletted, a palette that is not null; PackSequence
    // sees to both before the call.
    TSequenceFrame& f = listed.Frame;
    std::string where = "frame " + std::to_string(number) + ": ";
    auto expect = [&](const TPngImage& image, const std::string& name) {
        if (image.Width != f.Width || image.Height != f.Height)
            Fail(Join(dir, name) + ": the picture is " + std::to_string(image.Width) + "x" +
                 std::to_string(image.Height) + " but frame " + std::to_string(number) + " is " +
                 std::to_string(f.Width) + "x" + std::to_string(f.Height));
    };
    TPngImage image;
    try {
        image = ReadPng(Join(dir, listed.Image), 4);
    } catch (const EPngError& e) {
        Fail(e.what());
    }
    // Has to pass before the loop below, which walks the picture by the frame's pixel count and
    // not by the picture's own size.
    expect(image, listed.Image);
    std::optional<TPngImage> index;
    if (!listed.Index.empty()) {
        try {
            index = ReadPng(Join(dir, listed.Index), 1);
        } catch (const EPngError& e) {
            Fail(e.what());
        }
        expect(*index, listed.Index);
    }

    size_t n = size_t(f.PixelCount());
    f.Pixels.assign(f.TrueColour ? n * 3 : n, 0);
    if (f.HasMask) f.Mask.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* rgba = &image.Pixels[i * 4];
        // With a mask, alpha is the mask as it stands. Without one the frame has nowhere to keep
        // transparency, so it is an error rather than a silent loss.
        if (f.HasMask)
            f.Mask[i] = rgba[3];
        else if (rgba[3] != 255)
            Fail(Join(dir, listed.Image) + ": transparent pixel at (" +
                 std::to_string(i % size_t(f.Width)) + ", " + std::to_string(i / size_t(f.Width)) +
                 ") but " + where + "has no mask (list it with \"mask yes\")");
        if (f.TrueColour) {
            f.Pixels[i * 3] = rgba[2], f.Pixels[i * 3 + 1] = rgba[1], f.Pixels[i * 3 + 2] = rgba[0];
            continue;
        }
        // Compares a palette entry (blue first) with the picture's pixel (red first). The reserved
        // byte takes no part, as a picture cannot show it.
        auto same = [&](size_t entry) {
            const uint8_t* e = &(*palette)[entry * 4];
            return e[0] == rgba[2] && e[1] == rgba[1] && e[2] == rgba[0];
        };
        // Tried before the search because a palette may hold a colour twice. If entries 3 and 9
        // are both black, a pixel of index 9 stays 9; the search would give 3, and the packed
        // bytes would change, as would transparency if 9 is the key.
        if (index && same(index->Pixels[i])) {
            f.Pixels[i] = index->Pixels[i];
            continue;
        }
        size_t entry = 0;
        while (entry < 256 && !same(entry)) ++entry;
        if (entry == 256) {
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%02x%02x%02x", rgba[0], rgba[1], rgba[2]);
            Fail(Join(dir, listed.Image) + ": colour " + colour + " at (" +
                 std::to_string(i % size_t(f.Width)) + ", " + std::to_string(i / size_t(f.Width)) +
                 ") is not in the palette " + listed.Palette);
        }
        f.Pixels[i] = uint8_t(entry);
    }
}

// ---- The frame list ----

std::vector<TListedFrame> ReadFrameList(const std::string& dir) {
    std::string path = Join(dir, FrameListName);
    std::vector<std::string> lines = SplitTextLines(ReadInput(path));
    std::vector<TListedFrame> frames;
    for (size_t n = 0; n < lines.size(); ++n) {
        auto words = Words(lines[n]);
        if (words.empty() || words[0].starts_with("!") || words[0].starts_with("#")) continue;
        std::string where = path + ":" + std::to_string(n + 1) + ": ";
        if (words[0] != "frame" || words.size() < 2) Fail(where + "expected \"frame N ...\"");
        auto number = ParseInt(words[1], 0, INT32_MAX);
        // The number must equal the count of frames read so far, so a line that is missing,
        // doubled or out of place is reported where the order first breaks.
        if (!number || size_t(*number) != frames.size())
            Fail(where + "expected frame " + std::to_string(frames.size()) +
                 " (frames are listed in order from 0)");
        TListedFrame listed;
        listed.Line = int(n + 1);
        TSequenceFrame& f = listed.Frame;
        // Zero is a proper width, height or hot spot and "no" a proper mask, so the values alone
        // cannot tell whether the word was given.
        bool kind = false, size = false, hot = false, mask = false;
        // Kept as text until the whole line is read: the words may come in any order, and whether
        // the key is a colour or an index depends on the kind.
        std::string_view key;
        for (size_t w = 2; w < words.size(); ++w) {
            std::string_view word = words[w];
            // The kind words stand alone; each other word takes the next one as its value.
            if (word == "paletted" || word == "truecolour") {
                f.TrueColour = word == "truecolour";
                kind = true;
                continue;
            }
            if (w + 1 >= words.size()) Fail(where + "\"" + std::string(word) + "\" needs a value");
            std::string_view value = words[++w];
            // Fail throws, so the code after a call of this runs only with a good value, and the
            // optionals can be read without another test.
            auto bad = [&] { Fail(where + "bad " + std::string(word) + " \"" + std::string(value) + "\""); };
            if (word == "size") {
                auto p = ParsePair(value, 'x');
                if (!p) bad();
                f.Width = p->first, f.Height = p->second, size = true;
            } else if (word == "hot") {
                auto p = ParsePair(value, ',');
                if (!p) bad();
                f.HotX = p->first, f.HotY = p->second, hot = true;
            } else if (word == "key") {
                key = value;
            } else if (word == "mask") {
                if (value != "yes" && value != "no") bad();
                f.HasMask = value == "yes", mask = true;
            } else if (word == "image" || word == "index" || word == "palette") {
                if (!PlainFileName(value)) bad();
                (word == "image" ? listed.Image : word == "index" ? listed.Index : listed.Palette) =
                    std::string(value);
            } else {
                Fail(where + "unknown word \"" + std::string(word) + "\"");
            }
        }
        if (!kind || !size || !hot || !mask || key.empty())
            Fail(where + "a frame needs its kind, size, hot, key and mask");
        if (f.TrueColour) {
            auto colour = ParseHexColour(key);
            if (!colour) Fail(where + "the key of a true-colour frame is a colour #rrggbb");
            f.KeyColour = *colour;
        } else {
            auto index = ParseInt(key, 0, 255);
            if (!index) Fail(where + "the key of a paletted frame is an index 0..255");
            f.KeyIndex = uint8_t(*index);
            // Asked even of a frame without pixels, since the sequence file stores a palette for
            // each paletted frame.
            if (listed.Palette.empty()) Fail(where + "a paletted frame needs its palette");
        }
        // A frame without pixels needs no image and its size is not limited, so an empty frame
        // keeps the numbers it was listed with.
        if (f.PixelCount() > 0) {
            if (f.Width < 0 || f.Height < 0 || f.Width > MaxPngSide || f.Height > MaxPngSide)
                Fail(where + "a frame with pixels is 1.." + std::to_string(MaxPngSide) +
                     " pixels wide and high");
            if (listed.Image.empty()) Fail(where + "a frame with pixels needs its image");
        }
        frames.push_back(std::move(listed));
    }
    return frames;
}

// ---- Drawing for the proof sheet, by the game's rules for masked and keyed frames ----

struct TCanvas {
    // Rgb holds rows from the top, 3 bytes per pixel, red first. It must be sized to Width x
    // Height x 3 before the first drawing call; neither method makes it grow.
    int Width, Height;
    std::vector<uint8_t> Rgb;

    void Fill(int x, int y, int w, int h, uint32_t rgb) {
        // Only the part inside the canvas is painted: x = -2 with w = 5 fills columns 0 to 2. A
        // width or height of zero or less paints nothing.
        for (int r = std::max(0, y); r < std::min(Height, y + h); ++r)
            for (int c = std::max(0, x); c < std::min(Width, x + w); ++c) {
                uint8_t* p = &Rgb[(size_t(r) * size_t(Width) + size_t(c)) * 3];
                p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb);
            }
    }

    // A masked frame blends each channel as the game's Alpha table does at level
    // mask / 4: d + (s - d) x level / 63, rounded; mask 255 copies. Without a mask the
    // key colour or key index is left out.
    void Draw(const TSequenceFrame& f, int x, int y) {
        for (int r = 0; r < f.Height; ++r)
            for (int c = 0; c < f.Width; ++c) {
                int px = x + c, py = y + r;
                // Clips pixel by pixel, so a hot spot that moves a glyph beyond the edge cannot
                // write outside Rgb.
                if (px < 0 || py < 0 || px >= Width || py >= Height) continue;
                size_t i = size_t(r) * size_t(f.Width) + size_t(c);
                const uint8_t* bgr = f.TrueColour ? &f.Pixels[i * 3] : &f.Palette[size_t(f.Pixels[i]) * 4];
                uint8_t* d = &Rgb[(size_t(py) * size_t(Width) + size_t(px)) * 3];
                // Full level gives a plain copy: (s - d) x 63, plus or minus 31 and divided by 63,
                // is exactly s - d.
                int level = 63;
                if (f.HasMask) {
                    if (f.Mask[i] == 0) continue;
                    // Masks 252 to 254 also reach 63 and copy, while 1 to 3 give level 0 and leave
                    // the canvas as it is.
                    if (f.Mask[i] != 255) level = f.Mask[i] / 4;
                } else if (f.TrueColour ? std::equal(bgr, bgr + 3, f.KeyColour.begin())
                                        : f.Pixels[i] == f.KeyIndex) {
                    continue;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    int s = bgr[2 - ch], step = (s - d[ch]) * level;
                    // Integer division cuts towards zero, so a negative step is negated, rounded
                    // and negated back; both directions then round alike. For d = 200, s = 100 and
                    // mask 128 the level is 32 and the step -3200, 3231 / 63 is 51, and the result
                    // is 149.
                    d[ch] = uint8_t(d[ch] + (step >= 0 ? (step + 31) / 63 : -((31 - step) / 63)));
                }
            }
    }
};

// The game's bitmap text: each glyph's Width plus 1, or 6 for a glyph narrower than 2.
int Advance(const std::vector<TSequenceFrame>& font, uint8_t c) {
    // A character beyond the last frame counts as width 0 and so moves on by 6, as a very narrow
    // glyph does. Width 2 moves on by 3.
    int w = c < font.size() ? font[c].Width : 0;
    return w >= 2 ? w + 1 : 6;
}

} // namespace

void ListSequence(const std::string& seqPath, std::FILE* out) {
    // The whole file is decoded before the heading is printed, so a broken file leaves nothing on
    // out.
    std::vector<TSequenceFrame> frames = ReadSequence(seqPath);
    std::fprintf(out, "%5s  %-11s  %-11s  %-11s  %-4s  %s\n", "frame", "size", "hot spot", "kind",
                 "mask", "key");
    for (size_t i = 0; i < frames.size(); ++i) {
        const TSequenceFrame& f = frames[i];
        std::string size = std::to_string(f.Width) + "x" + std::to_string(f.Height);
        std::string hot = std::to_string(f.HotX) + "," + std::to_string(f.HotY);
        std::fprintf(out, "%5zu  %-11s  %-11s  %-11s  %-4s  %s\n", i, size.c_str(), hot.c_str(),
                     f.TrueColour ? "true colour" : "paletted", f.HasMask ? "yes" : "no",
                     KeyText(f).c_str());
    }
}

void UnpackSequence(const std::string& seqPath, const std::string& dir) {
    std::vector<TSequenceFrame> frames = ReadSequence(seqPath);
    for (size_t i = 0; i < frames.size(); ++i) {
        const TSequenceFrame& f = frames[i];
        // All frames are checked before the folder is made, so a frame that cannot be unpacked
        // stops the command with nothing written.
        if (f.PixelCount() > 0 && (f.Width < 0 || f.Width > MaxPngSide || f.Height > MaxPngSide))
            Fail(seqPath + ": frame " + std::to_string(i) + " is " + std::to_string(f.Width) + "x" +
                 std::to_string(f.Height) + "; seqtool unpacks frames of 1.." +
                 std::to_string(MaxPngSide) + " pixels a side");
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Fail(dir + ": " + ec.message());

    // Enough digits for the last frame's number, so that the names sort in frame order: 1200
    // frames end at 1199 and get 4 digits. The test for no frames keeps size() - 1 from wrapping
    // round.
    int digits = std::max<int>(3, int(std::to_string(frames.empty() ? 0 : frames.size() - 1).size()));
    // From the palette's bytes, reserved ones included, to the name of its file. Palettes that
    // differ only in a reserved byte get separate files.
    std::map<std::vector<uint8_t>, std::string> palettes;
    std::string list = "! Frames of " + std::filesystem::path(seqPath).filename().string() +
                       ", from \"seqtool unpack\"; \"seqtool pack\" reads them back.\n"
                       "! frame N paletted|truecolour size WxH hot X,Y key INDEX|#rrggbb "
                       "mask yes|no [image PNG] [index PNG] [palette GPL]\n";
    try {
        for (size_t i = 0; i < frames.size(); ++i) {
            const TSequenceFrame& f = frames[i];
            std::string line = "frame " + std::to_string(i) + (f.TrueColour ? " truecolour" : " paletted") +
                               " size " + std::to_string(f.Width) + "x" + std::to_string(f.Height) +
                               " hot " + std::to_string(f.HotX) + "," + std::to_string(f.HotY) +
                               " key " + KeyText(f) + " mask " + (f.HasMask ? "yes" : "no");
            if (f.PixelCount() > 0) {
                std::string image = NumberedName(i, digits, "frame", ".png");
                WritePng(Join(dir, image), FramePicture(f));
                line += " image " + image;
                if (!f.TrueColour) {
                    std::string index = NumberedName(i, digits, "frame", "-index.png");
                    // The raw indices as grey values. The colour picture alone could not tell two
                    // palette entries of the same colour apart.
                    WritePng(Join(dir, index), TPngImage{f.Width, f.Height, 1, f.Pixels});
                    line += " index " + index;
                }
            }
            // Outside the test for pixels, because ReadFrameList wants a palette from empty
            // paletted frames too.
            if (!f.TrueColour) {
                auto [at, added] = palettes.try_emplace(f.Palette);
                if (added) {
                    // try_emplace has already added the entry, hence the minus 1: the first
                    // palette becomes "palette000.gpl".
                    at->second = NumberedName(palettes.size() - 1, 3, "palette", ".gpl");
                    std::string text = PaletteText(f.Palette, at->second);
                    WriteFileBytes(Join(dir, at->second), std::vector<uint8_t>(text.begin(), text.end()));
                }
                line += " palette " + at->second;
            }
            list += line + "\n";
        }
        // Written last, so if a picture or palette fails, no new frame list is left that names
        // files which were not written.
        WriteFileBytes(Join(dir, FrameListName), std::vector<uint8_t>(list.begin(), list.end()));
    } catch (const EPngError& e) {
        Fail(e.what());
    } catch (const EInOutError& e) {
        Fail(dir + ": " + e.what());
    }
}

void PackSequence(const std::string& dir, const std::string& seqPath) {
    // The whole list is checked before any picture is opened, and the sequence file is written
    // only after the last frame is complete. An error in the folder therefore leaves an existing
    // file at seqPath untouched.
    std::vector<TListedFrame> listed = ReadFrameList(dir);
    // Keyed by file name, so a palette shared by many frames is parsed once. The pointer taken
    // below stays good because a std::map does not move its elements when it grows.
    std::map<std::string, std::vector<uint8_t>> palettes;
    std::vector<TSequenceFrame> frames;
    frames.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        TListedFrame& l = listed[i];
        const std::vector<uint8_t>* palette = nullptr;
        if (!l.Frame.TrueColour) {
            auto at = palettes.find(l.Palette);
            if (at == palettes.end())
                at = palettes.emplace(l.Palette, ReadPalette(Join(dir, l.Palette))).first;
            palette = &at->second;
            l.Frame.Palette = *palette;
        }
        if (l.Frame.PixelCount() > 0) ReadFramePictures(dir, l, palette, i);
        frames.push_back(std::move(l.Frame));
    }
    try {
        WriteFileBytes(seqPath, EncodeSequenceFile(frames));
    } catch (const EInOutError& e) {
        Fail(seqPath + ": " + e.what());
    }
}

void DrawFontSheet(const std::string& seqPath, const std::string& pngPath, const std::string& text) {
    std::vector<TSequenceFrame> font = ReadSequence(seqPath);
    for (size_t i = 0; i < font.size(); ++i)
        if (font[i].PixelCount() > 0 &&
            (font[i].Width < 0 || font[i].Width > MaxPngSide || font[i].Height > MaxPngSide))
            Fail(seqPath + ": frame " + std::to_string(i) + " is too large for a sheet");

    // Cells fit the widest frame and the most rows above and below a baseline.
    int wide = 8, above = 1, below = 1;
    for (const TSequenceFrame& f : font) {
        if (f.PixelCount() == 0) continue;
        wide = std::max(wide, f.Width);
        // HotY counts the rows above the baseline and the rest lie below: a glyph 12 high with
        // HotY 9 needs 9 above and 3 below. Both maxima are taken separately, as they may come
        // from different glyphs.
        above = std::max(above, f.HotY);
        below = std::max(below, f.Height - f.HotY);
    }
    const int pad = 3, margin = 8;
    int cellW = wide + 2 * pad, cellH = above + below + 2 * pad;
    // Frames are looked up by byte value, so the text must be one byte per character before it is
    // measured or drawn.
    std::string line = Utf8ToCp1250(text);
    int textW = 0;
    // Taken as unsigned char, or bytes from 128 up could turn negative where char is signed and
    // miss their frames.
    for (unsigned char c : line) textW += Advance(font, c);
    // Zero without text, which takes both strips out of the canvas height below.
    int stripH = text.empty() ? 0 : cellH + 2 * pad;

    // Wide enough for the grid and for the text: with cells 26 wide and a text of 500 this is the
    // larger of 416 and 506, plus 16 for the margins, so 522.
    TCanvas canvas{std::max(16 * cellW, textW + 2 * pad) + 2 * margin, 16 * cellH + 2 * stripH + 2 * margin, {}};
    canvas.Rgb.assign(size_t(canvas.Width) * size_t(canvas.Height) * 3, 0);
    canvas.Fill(0, 0, canvas.Width, canvas.Height, 0x2a2622);
    for (int c = 0; c < 256; ++c) {
        int x = margin + (c % 16) * cellW, y = margin + (c / 16) * cellH;
        // One pixel less than the cell each way lets the background show as grid lines. The sum of
        // row and column picks the shade, so neighbours differ.
        canvas.Fill(x, y, cellW - 1, cellH - 1, (c / 16 + c % 16) % 2 ? 0x34302b : 0x3a3530);
        int baseline = y + pad + above;
        canvas.Fill(x + 1, baseline, cellW - 3, 1, 0x4a5a70); // the row below the baseline
        // A font with fewer than 256 frames still gets the full grid; the cells beyond its end
        // stay empty.
        if (size_t(c) >= font.size()) continue;
        const TSequenceFrame& f = font[size_t(c)];
        canvas.Fill(x + pad, baseline - f.HotY, f.Width, std::max(0, f.Height), 0x463f38);
        if (f.PixelCount() > 0) canvas.Draw(f, x + pad - f.HotX, baseline - f.HotY);
    }
    if (!text.empty()) {
        // Placed as the game places text: baseline = y + HotY("W"), glyph c at baseline - HotY(c).
        int hotW = font.size() > 'W' ? font['W'].HotY : 0;
        for (int strip = 0; strip < 2; ++strip) {
            int y = margin + 16 * cellH + strip * stripH;
            canvas.Fill(0, y, canvas.Width, stripH, strip ? 0xc9b78e : 0x1c1a18);
            // top is chosen so that top + hotW falls on y + pad + above, the same place within the
            // strip as the baseline has in a cell. With above 9 and hotW 7, top is y + 5 and the
            // baseline y + 12.
            int x = margin + pad, top = y + pad + above - hotW;
            for (unsigned char c : line) {
                if (c < font.size() && font[c].PixelCount() > 0)
                    canvas.Draw(font[c], x, top + hotW - font[c].HotY);
                // Moves on even when no glyph was drawn, in step with the sum in textW that set
                // the canvas width.
                x += Advance(font, c);
            }
        }
    }
    TPngImage image{canvas.Width, canvas.Height, 4, {}};
    image.Pixels.reserve(canvas.Rgb.size() / 3 * 4);
    // Widens each pixel from 3 bytes to 4 with full alpha, so the sheet is opaque.
    for (size_t i = 0; i < canvas.Rgb.size(); i += 3)
        image.Pixels.insert(image.Pixels.end(), {canvas.Rgb[i], canvas.Rgb[i + 1], canvas.Rgb[i + 2], 255});
    try {
        WritePng(pngPath, image);
    } catch (const EPngError& e) {
        Fail(e.what());
    }
}
