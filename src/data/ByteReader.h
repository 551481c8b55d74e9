// Little-endian readers and writers over byte spans: every binary format of the game is
// read and written through these, never by casting bytes onto a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

// Reads values from a byte span. A read past the end yields zeros and sets Failed, which
// stays set, so a caller checks once after a group of reads.
class TByteReader {
public:
    explicit TByteReader(std::span<const uint8_t> bytes) : Data(bytes) {}

    size_t Position() const { return Pos; }
    size_t Remaining() const { return Pos <= Data.size() ? Data.size() - Pos : 0; }
    bool AtEnd() const { return Pos >= Data.size(); }
    bool Failed() const { return Fail; }
    void Seek(size_t position) {
        if (position > Data.size()) Fail = true;
        Pos = position > Data.size() ? Data.size() : position;
    }

    uint8_t U8() {
        if (!Need(1)) return 0;
        return Data[Pos++];
    }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = uint16_t(Data[Pos] | (Data[Pos + 1] << 8));
        Pos += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = uint32_t(Data[Pos]) | (uint32_t(Data[Pos + 1]) << 8) |
                     (uint32_t(Data[Pos + 2]) << 16) | (uint32_t(Data[Pos + 3]) << 24);
        Pos += 4;
        return v;
    }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    float F32() {
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Copies n bytes into out; on a short read copies nothing and fails.
    bool Bytes(size_t n, uint8_t* out) {
        if (!Need(n)) return false;
        std::memcpy(out, Data.data() + Pos, n);
        Pos += n;
        return true;
    }
    std::span<const uint8_t> Span(size_t n) {
        if (!Need(n)) return {};
        auto s = Data.subspan(Pos, n);
        Pos += n;
        return s;
    }

private:
    bool Need(size_t n) {
        if (Fail || n > Remaining()) {
            Fail = true;
            Pos = Data.size();
            return false;
        }
        return true;
    }

    std::span<const uint8_t> Data;
    size_t Pos = 0;
    bool Fail = false;
};

// Appends little-endian values to a growing byte vector.
class TByteWriter {
public:
    void U8(uint8_t v) { Out.push_back(v); }
    void U16(uint16_t v) {
        Out.push_back(uint8_t(v));
        Out.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Out.push_back(uint8_t(v >> (8 * i)));
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void Bytes(std::span<const uint8_t> bytes) { Out.insert(Out.end(), bytes.begin(), bytes.end()); }
    void Zeros(size_t n) { Out.insert(Out.end(), n, 0); }

    std::vector<uint8_t>& Result() { return Out; }
    size_t Size() const { return Out.size(); }

private:
    std::vector<uint8_t> Out;
};
