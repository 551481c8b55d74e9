// The sequence file's frame records: encoding, whole-file decoding and the record reader.
// Record layout (little-endian): TrueColour u8, HasMask u8, KeyIndex u8 or KeyColour
// 3 x u8 (true colour), HotX, HotY, Width, Height i32; paletted frames then carry the
// 1024-byte palette; pixels follow when Width x Height > 0, then the mask when HasMask.
#include "sprites/SequenceFile.h"

#include "data/ByteReader.h"
#include "data/UnitErrors.h"
#include "data/UnitFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Frames are turned into the bytes of a sequence file and back, and a reader walks such a file
// from memory or disk. The reader goes forward only: signature first, then a header and its
// payload by turns until no bytes remain. Pos counts the bytes consumed and Length bounds every
// read, while Current keeps the last header so that the payload's size can be worked out from it.
// The whole-file decoder is a loop over that reader, and the encoder writes the fields in the
// order the reader expects.
int64_t TSequenceFrameHeader::PixelCount() const {
    int64_t n = int64_t(Width) * int64_t(Height);
    return n > 0 ? n : 0;
}

// A 10 x 4 paletted frame with a mask gives 1024 + 40 + 40 = 1104; the same size in true colour
// without a mask gives 120. The factor 4 in the guard is the largest cost of a pixel, three colour
// bytes and one mask byte. INT64_MAX exceeds what can remain of a file, so ReadPayload refuses
// such a record.
int64_t TSequenceFrameHeader::PayloadSize() const {
    int64_t n = PixelCount();
    // Sizes no file can hold are held below the overflow of the sum.
    if (n > (INT64_MAX - int64_t(SequencePaletteSize)) / 4) return INT64_MAX;
    return (TrueColour ? 0 : int64_t(SequencePaletteSize)) + (TrueColour ? 3 * n : n) +
           (HasMask ? n : 0);
}

namespace {

// Two flag bytes and four 4-byte integers make 18; the key adds 1 byte (index) or 3 (colour).
constexpr size_t PalettedHeaderSize = 19, TrueColourHeaderSize = 21;

void WriteBlock(TByteWriter& out, const std::vector<uint8_t>& block, size_t n) {
    // Taking the smaller size keeps n - have from wrapping: 10 bytes for n = 12 are followed by
    // two zeros, 15 bytes are cut to 12.
    size_t have = std::min(block.size(), n);
    out.Bytes(std::span<const uint8_t>(block.data(), have));
    out.Zeros(n - have);
}

} // namespace

std::vector<uint8_t> EncodeSequenceFile(std::span<const TSequenceFrame> frames) {
    TByteWriter out;
    out.Bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(SequenceSignature), 8));
    for (const TSequenceFrame& f : frames) {
        out.U8(f.TrueColour ? 1 : 0);
        out.U8(f.HasMask ? 1 : 0);
        if (f.TrueColour) {
            for (uint8_t c : f.KeyColour) out.U8(c);
        } else {
            out.U8(f.KeyIndex);
        }
        out.I32(f.HotX);
        out.I32(f.HotY);
        out.I32(f.Width);
        out.I32(f.Height);
        size_t n = size_t(f.PixelCount());
        if (!f.TrueColour) WriteBlock(out, f.Palette, SequencePaletteSize);
        WriteBlock(out, f.Pixels, f.TrueColour ? 3 * n : n);
        if (f.HasMask) WriteBlock(out, f.Mask, n);
    }
    return std::move(out.Result());
}

bool DecodeSequenceFile(std::span<const uint8_t> bytes, std::vector<TSequenceFrame>& frames,
                        std::string& error) {
    frames.clear();
    TSequenceReader reader(bytes);
    if (!reader.ReadSignature()) {
        error = reader.Error();
        return false;
    }
    // A file that ends right after its signature decodes to no frames and succeeds.
    while (!reader.AtEnd()) {
        TSequenceFrame frame;
        if (!reader.ReadHeader(frame) ||
            !reader.ReadPayload(frame.TrueColour ? nullptr : &frame.Palette, &frame.Pixels,
                                frame.HasMask ? &frame.Mask : nullptr)) {
            error = reader.Error();
            return false;
        }
        frames.push_back(std::move(frame));
    }
    error.clear();
    return true;
}

TSequenceReader::TSequenceReader(std::span<const uint8_t> bytes)
    : Memory(bytes), Length(int64_t(bytes.size())) {}

TSequenceReader::~TSequenceReader() {
    if (File) std::fclose(File);
}

bool TSequenceReader::Fail(const std::string& text) {
    // Only the first error is kept, since later calls fail as a consequence of it. The constant
    // false lets callers fail and return in one statement.
    if (!Failed) ErrorText = text;
    Failed = true;
    HeaderPending = false;
    return false;
}

bool TSequenceReader::Open(const std::string& path) {
    // All state is reset, so one reader can open another file, even after a failure.
    if (File) std::fclose(File);
    File = nullptr;
    Memory = {};
    Length = Pos = 0;
    Failed = HeaderPending = false;
    ErrorText.clear();
    File = std::fopen(FindFile(path).c_str(), "rb");
    if (!File) {
        try {
            RaiseErrnoError(errno);
        } catch (const EInOutError& e) {
            return Fail(e.what());
        }
    }
    if (std::fseek(File, 0, SEEK_END) != 0) return Fail(IOErrorText(ioReadBeyondEnd));
    long size = std::ftell(File);
    // The stream must be back at the start, because Pos is 0 and has to match the file position.
    if (size < 0 || std::fseek(File, 0, SEEK_SET) != 0) return Fail(IOErrorText(ioReadBeyondEnd));
    Length = size;
    return true;
}

bool TSequenceReader::ReadBytes(uint8_t* out, size_t n) {
    if (Failed) return false;
    if (int64_t(n) > Length - Pos) return Fail(IOErrorText(ioReadBeyondEnd));
    if (File) {
        if (std::fread(out, 1, n, File) != n) return Fail(IOErrorText(ioReadBeyondEnd));
    } else if (n > 0) {
        // An empty span may have a null pointer, which memcpy must not be given even for zero
        // bytes; hence the test of n.
        std::memcpy(out, Memory.data() + Pos, n);
    }
    Pos += int64_t(n);
    return true;
}

// Reads n bytes into the block, or seeks past them when block is null. The size is
// checked against the rest of the file first, so a hostile size allocates nothing.
bool TSequenceReader::ReadBlock(std::vector<uint8_t>* block, int64_t n) {
    if (Failed) return false;
    // This also guards the skip: fseek itself can succeed beyond the end of a file.
    if (n > Length - Pos) return Fail(IOErrorText(ioReadBeyondEnd));
    if (!block) {
        if (File && std::fseek(File, long(Pos + n), SEEK_SET) != 0)
            return Fail(IOErrorText(ioReadBeyondEnd));
        Pos += n;
        return true;
    }
    block->resize(size_t(n));
    return ReadBytes(block->data(), size_t(n));
}

bool TSequenceReader::ReadSignature() {
    uint8_t signature[8];
    if (!ReadBytes(signature, 8)) return false;
    if (std::memcmp(signature, SequenceSignature, 8) != 0) return Fail(SequenceWrongVersion);
    return true;
}

bool TSequenceReader::ReadHeader(TSequenceFrameHeader& header) {
    uint8_t raw[TrueColourHeaderSize];
    if (!ReadBytes(raw, 1)) return false;
    // The first byte decides the record's form, so it is read alone; any non-zero value means true
    // colour.
    size_t size = raw[0] != 0 ? TrueColourHeaderSize : PalettedHeaderSize;
    if (!ReadBytes(raw + 1, size - 1)) return false;
    TByteReader r(std::span<const uint8_t>(raw, size));
    TSequenceFrameHeader h;
    h.TrueColour = r.U8() != 0;
    h.HasMask = r.U8() != 0;
    if (h.TrueColour) {
        for (uint8_t& c : h.KeyColour) c = r.U8();
    } else {
        h.KeyIndex = r.U8();
    }
    h.HotX = r.I32();
    h.HotY = r.I32();
    h.Width = r.I32();
    h.Height = r.I32();
    header = h;
    // The reader's own copy sizes the payload, so changes the caller makes to header have no
    // effect on it.
    Current = h;
    HeaderPending = true;
    return true;
}

bool TSequenceReader::ReadPayload(std::vector<uint8_t>* palette, std::vector<uint8_t>* pixels,
                                  std::vector<uint8_t>* mask) {
    if (Failed) return false;
    if (!HeaderPending) return Fail(IOErrorText(ioInvalidFormat));
    // One header allows one payload; a second call without a new header fails as an invalid
    // format.
    HeaderPending = false;
    // The whole payload must be there before any block of it is allocated.
    if (Current.PayloadSize() > Length - Pos) return Fail(IOErrorText(ioReadBeyondEnd));
    int64_t n = Current.PixelCount();
    // Blocks the record lacks, such as a mask when HasMask is false, come back empty rather than
    // with old data.
    if (palette) palette->clear();
    if (pixels) pixels->clear();
    if (mask) mask->clear();
    // The order is that of the file, and a null block still advances Pos, so the next one starts
    // at its right place.
    if (!Current.TrueColour && !ReadBlock(palette, int64_t(SequencePaletteSize))) return false;
    if (!ReadBlock(pixels, Current.TrueColour ? 3 * n : n)) return false;
    if (Current.HasMask && !ReadBlock(mask, n)) return false;
    return true;
}
