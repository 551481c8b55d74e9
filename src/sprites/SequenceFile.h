// The sequence file (".seq"): the signature "SEQ 2.01" and then frame records back to back
// until the end of the file, with no frame count. Encoder and decoder for whole files, and
// a record-by-record reader that can skip the pixel data of a file on disk by seeking.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

constexpr char SequenceSignature[8] = {'S', 'E', 'Q', ' ', '2', '.', '0', '1'};
constexpr const char* SequenceWrongVersion = "Wrong version!";
constexpr size_t SequencePaletteSize = 1024; // 256 x (blue, green, red, reserved)

// The fixed fields of one frame record.
struct TSequenceFrameHeader {
    bool TrueColour = false;          // 3 bytes per pixel (B, G, R); else 1-byte palette indices
    bool HasMask = false;             // a mask plane follows the pixels
    uint8_t KeyIndex = 0;             // paletted frames: transparent index
    std::array<uint8_t, 3> KeyColour{}; // true-colour frames: transparent B, G, R
    int32_t HotX = 0, HotY = 0, Width = 0, Height = 0;

    // Number of pixels whose bytes the file holds: Width x Height when that product is
    // positive, else 0 (the product is formed in 64 bits, so it cannot wrap).
    int64_t PixelCount() const;
    // Bytes of the record after the fixed fields (palette, pixels, mask).
    int64_t PayloadSize() const;
};

// One frame with its data. Palette is 1024 bytes for a paletted frame (empty for true
// colour); Pixels is PixelCount() or 3 x PixelCount() bytes, rows top to bottom; Mask is
// PixelCount() bytes (0 transparent, 255 opaque) when HasMask, else empty.
struct TSequenceFrame : TSequenceFrameHeader {
    std::vector<uint8_t> Palette;
    std::vector<uint8_t> Pixels;
    std::vector<uint8_t> Mask;
};

// The exact bytes of a sequence file holding the frames. Data blocks shorter than the
// header's sizes are padded with zeros and longer ones cut, so the file always reads back;
// a paletted frame without a palette gets a black one.
std::vector<uint8_t> EncodeSequenceFile(std::span<const TSequenceFrame> frames);

// The frame written paletted, when that is smaller: a true-colour frame of more than 512
// pixels holding at most 256 colours, its key colour counted. Every pixel keeps its colour
// through the palette, the key colour's pixels (and they alone) take the key index, the mask
// stays as it is; so the frame draws the same opaque, keyed and masked. Paletted frames alone
// are wrapped, lifted and halved in keyed drawing: this is for sets drawn in none of those
// ways. False, with the output untouched, for any other frame.
bool PalettedFrame(const TSequenceFrame& frame, TSequenceFrame& paletted);

// Decodes a whole file. On failure returns false with the error text ("Wrong version!"
// for a bad signature, "Read beyond end of file" for a short record) and frames holds the
// records decoded before the failure.
bool DecodeSequenceFile(std::span<const uint8_t> bytes, std::vector<TSequenceFrame>& frames,
                        std::string& error);

// Reads a sequence file record by record, from memory or from a file opened read-only.
// Every size is checked against the bytes that remain before anything is allocated, so a
// damaged file fails with an error text and never reads out of bounds. After a failure
// every further call fails with the same error.
class TSequenceReader {
public:
    explicit TSequenceReader(std::span<const uint8_t> bytes);
    TSequenceReader() = default; // then Open a file
    ~TSequenceReader();
    TSequenceReader(const TSequenceReader&) = delete;
    TSequenceReader& operator=(const TSequenceReader&) = delete;

    // Opens the file read-only; false (with the file operation's error text) on failure.
    bool Open(const std::string& path);
    // Reads the 8 bytes of the signature and compares them with "SEQ 2.01".
    bool ReadSignature();
    // No bytes remain (the regular end of the frame records).
    bool AtEnd() const { return Failed || Pos >= Length; }
    // Reads the fixed fields of the next record; its payload must then be read or skipped.
    bool ReadHeader(TSequenceFrameHeader& header);
    // Reads the payload of the record whose header was read last into the given blocks;
    // a null block is skipped by seeking (a mask that is not wanted, or the whole payload).
    bool ReadPayload(std::vector<uint8_t>* palette, std::vector<uint8_t>* pixels,
                     std::vector<uint8_t>* mask);
    bool SkipPayload() { return ReadPayload(nullptr, nullptr, nullptr); }

    const std::string& Error() const { return ErrorText; }

private:
    bool Fail(const std::string& text);
    bool ReadBytes(uint8_t* out, size_t n);
    bool ReadBlock(std::vector<uint8_t>* block, int64_t n);

    std::span<const uint8_t> Memory;
    std::FILE* File = nullptr;
    int64_t Length = 0, Pos = 0;
    bool Failed = false;
    bool HeaderPending = false;
    TSequenceFrameHeader Current;
    std::string ErrorText;
};
