// Portable, SSE4.1 and AVX2 bodies of the row kernels, and the choice among them. The
// fast bodies are compiled for their instruction set with target attributes and only
// called after __builtin_cpu_supports said the processor runs them, so the program
// itself runs on any x86-64 processor.
#include "sprites/PhotoKernels.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Gates the vector bodies and their tables; on other processors BestKernelLevel can only answer
// klPortable.
#define VOSTRANE_X86_KERNELS 1
#endif

namespace {

// x div 63 for 0 <= x <= 255 x 63 + 31, as the fast bodies compute it: (x x 33289) >> 21.
constexpr uint16_t DivBy63Multiplier = 33289;

// 33289 x 63 is 2^21 + 55, so the quotient comes out slightly high, but over the stated range by
// less than 1/63, too little to reach the next integer. For x = 62 the product 2063918 is below
// 2^21 and gives 0; for x = 63 it is 2097207 and gives 1.
inline uint8_t DivBy63(unsigned x) { return uint8_t((x * DivBy63Multiplier) >> 21); }

// Each byte has its own level, 0 to 63; a larger one would make 63 - l wrap. Adding 31 rounds to
// the nearest value: source 200 over destination 100 at level 21 is (4200 + 4200 + 31) div 63 =
// 133. Level 0 gives the destination back and level 63 the source. The vector bodies must give the
// same bytes, because they hand their row ends to this one.
void BlendExactPortable(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        unsigned l = levels[i];
        dst[i] = DivBy63(src[i] * l + dst[i] * (63 - l) + 31);
    }
}

// One mask byte sets the level for the three bytes of its pixel. The scale may be at most 257: 255
// x 257 = 65535 still gives level 63 and still fits the 16-bit lanes of the vector bodies. A
// larger scale could push the level past 63 and make keep wrap.
void BlendMaskedPortable(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t pixels,
                         unsigned scale) {
    for (size_t i = 0; i < pixels; ++i, dst += 3, src += 3) {
        const unsigned l = (mask[i] * scale) >> 10, keep = 63 - l;
        const unsigned b = src[0] * l + dst[0] * keep + 31, g = src[1] * l + dst[1] * keep + 31,
                       r = src[2] * l + dst[2] * keep + 31;
        dst[0] = DivBy63(b);
        dst[1] = DivBy63(g);
        dst[2] = DivBy63(r);
    }
}

// The length counts bytes, not pixels, since one level (0 to 63) serves the whole row and the
// channel order does not matter.
void BlendLevelPortable(uint8_t* dst, const uint8_t* src, size_t bytes, unsigned level) {
    const unsigned keep = 63 - level;
    for (size_t i = 0; i < bytes; ++i) dst[i] = DivBy63(src[i] * level + dst[i] * keep + 31);
}

// Four pixels at a time as three 32-bit words built from their palette entries (B, G, R,
// reserved), then the rest byte by byte.
void ExpandPalettePortable(uint8_t* dst, const uint8_t* index, size_t n, const uint8_t* palette) {
    // The shifts below place bytes by their little-endian position in a word; on a big-endian
    // machine the colours would come out in the wrong places.
    static_assert(std::endian::native == std::endian::little);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint32_t a, b, c, d;
        std::memcpy(&a, palette + 4 * index[i], 4);
        std::memcpy(&b, palette + 4 * index[i + 1], 4);
        std::memcpy(&c, palette + 4 * index[i + 2], 4);
        std::memcpy(&d, palette + 4 * index[i + 3], 4);
        // The three words hold B0 G0 R0 B1, then G1 R1 B2 G2, then R2 B3 G3 R3. The masks and
        // shifts drop the reserved byte of each entry, which would otherwise overwrite a
        // neighbour's colour.
        const uint32_t w0 = (a & 0xFFFFFFu) | (b << 24);
        const uint32_t w1 = ((b >> 8) & 0xFFFFu) | (c << 16);
        const uint32_t w2 = ((c >> 16) & 0xFFu) | (d << 8);
        std::memcpy(dst + 3 * i, &w0, 4);
        std::memcpy(dst + 3 * i + 4, &w1, 4);
        std::memcpy(dst + 3 * i + 8, &w2, 4);
    }
    // The last one to three pixels write exactly three bytes each, so nothing lands past 3n.
    for (; i < n; ++i) {
        const uint8_t* c = palette + 4 * index[i];
        uint8_t* d = dst + 3 * i;
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
    }
}

// Red goes to bits 11 to 15, green to bits 6 to 10 and blue to bits 0 to 4. Green keeps five bits
// like the others, so bit 5 stays 0. Blue 255, green 128, red 64 gives 0x001F + 0x0400 + 0x4000 =
// 0x441F.
void Bgr24To16Portable(uint16_t* dst, const uint8_t* src, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, src += 3)
        dst[i] = uint16_t(((src[2] >> 3) << 11) | ((src[1] >> 3) << 6) | (src[0] >> 3));
}

// The fourth byte is written as 0, not left alone, which agrees with the zeroing shuffle of the
// vector bodies.
void Bgr24To32Portable(uint8_t* dst, const uint8_t* src, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 0;
    }
}

// Reverses the bit layout of Bgr24To16Portable, ignoring bit 5. The low three bits lost there come
// back as zeros, so 255 returns as 31 x 8 = 248.
void Rgb16To24Portable(uint8_t* dst, const uint16_t* src, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, dst += 3) {
        unsigned v = src[i];
        dst[0] = uint8_t((v & 31) * 8);
        dst[1] = uint8_t(((v >> 6) & 31) * 8);
        dst[2] = uint8_t(((v >> 11) & 31) * 8);
    }
}

// Source steps by four bytes and destination by three; the fourth source byte is dropped whatever
// it holds.
void Bgr32To24Portable(uint8_t* dst, const uint8_t* src, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

#ifdef VOSTRANE_X86_KERNELS

// A lambda inside a body compiled for an instruction set is compiled for it too.
#define SSE41_LAMBDA __attribute__((target("sse4.1")))
#define AVX2_LAMBDA __attribute__((target("avx2")))

// ---- SSE4.1 -------------------------------------------------------------------------

__attribute__((target("sse4.1"))) inline __m128i BlendLanes128(__m128i s, __m128i d, __m128i l) {
    // The blend of BlendExactPortable in eight 16-bit lanes. The largest sum, 255 x 63 + 31 =
    // 16096, fits a lane.
    const __m128i c63 = _mm_set1_epi16(63), c31 = _mm_set1_epi16(31);
    // 33289 does not fit a signed 16-bit value; the cast only carries its bit pattern, so the
    // multiplication must be the unsigned mulhi_epu16.
    const __m128i m = _mm_set1_epi16(int16_t(DivBy63Multiplier));
    __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, l),
                                            _mm_mullo_epi16(d, _mm_sub_epi16(c63, l))),
                              c31);
    // mulhi keeps the upper 16 bits of the product, a shift by 16; the further 5 make up the 21 of
    // DivBy63.
    return _mm_srli_epi16(_mm_mulhi_epu16(x, m), 5);
}

__attribute__((target("sse4.1"))) void BlendExactSSE41(uint8_t* dst, const uint8_t* src,
                                                        const uint8_t* levels, size_t bytes) {
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
        // Bytes are widened to 16-bit lanes because the products exceed a byte; the low eight go
        // first, and the shift by 8 bytes brings down the upper eight for the second half.
        __m128i lo = BlendLanes128(_mm_cvtepu8_epi16(s), _mm_cvtepu8_epi16(d), _mm_cvtepu8_epi16(l));
        __m128i hi = BlendLanes128(_mm_cvtepu8_epi16(_mm_srli_si128(s, 8)),
                                   _mm_cvtepu8_epi16(_mm_srli_si128(d, 8)),
                                   _mm_cvtepu8_epi16(_mm_srli_si128(l, 8)));
        // The lanes hold at most 255, so the saturation of packus changes nothing, and lo before
        // hi keeps the byte order.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    // Fewer than 16 bytes are left here, possibly none, which the portable loop accepts.
    BlendExactPortable(dst + i, src + i, levels + i, bytes - i);
}

// Byte shuffles gathering blue, green and red of 8 pixels into 16-bit lanes: "lo" from
// the 16 bytes at the first pixel, "hi" from the 16 bytes 8 bytes further on.
constexpr int8_t Z = -128;
// An index with its top bit set, as Z has, makes the shuffle write 0, so each colour byte becomes
// a zero-extended 16-bit lane. These are the blues of pixels 0 to 5, at bytes 0, 3, up to 15.
alignas(16) const int8_t ShufBlo[16] = {0, Z, 3, Z, 6, Z, 9, Z, 12, Z, 15, Z, Z, Z, Z, Z};
// Counted from 8 bytes further on, 10 and 13 are bytes 18 and 21 of the group: the blues of pixels
// 6 and 7.
alignas(16) const int8_t ShufBhi[16] = {Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 10, Z, 13, Z};
alignas(16) const int8_t ShufGlo[16] = {1, Z, 4, Z, 7, Z, 10, Z, 13, Z, Z, Z, Z, Z, Z, Z};
// Only five greens lie in the first 16 bytes, so this one starts a lane earlier than blue: 8 + 8 =
// 16 is the green of pixel 5. Red splits the same way.
alignas(16) const int8_t ShufGhi[16] = {Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 8, Z, 11, Z, 14, Z};
alignas(16) const int8_t ShufRlo[16] = {2, Z, 5, Z, 8, Z, 11, Z, 14, Z, Z, Z, Z, Z, Z, Z};
alignas(16) const int8_t ShufRhi[16] = {Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 9, Z, 12, Z, 15, Z};
// Spreads the first 12 bytes to four pixels with a zero fourth byte; the last 4 bytes of the load
// go unused.
alignas(16) const int8_t Shuf24To32[16] = {0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z};

// Masking to the top five bits first lets one shift place each field: (g & 0xF8) << 3 equals (g >>
// 3) << 6. Blue needs no mask, as its right shift already drops the low bits. Each lane must hold
// a value of 0 to 255.
__attribute__((target("sse4.1"))) inline __m128i Pack565(__m128i b, __m128i g, __m128i r) {
    const __m128i f8 = _mm_set1_epi16(0xF8);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, f8), 8),
                                     _mm_slli_epi16(_mm_and_si128(g, f8), 3)),
                        _mm_srli_epi16(b, 3));
}

// An unaligned load, since row pointers can start at any address.
__attribute__((target("sse4.1"))) inline __m128i Load128(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

__attribute__((target("sse4.1"))) void Bgr24To16SSE41(uint16_t* dst, const uint8_t* src,
                                                       size_t pixels) {
    const __m128i sbl = Load128(ShufBlo), sbh = Load128(ShufBhi), sgl = Load128(ShufGlo),
                  sgh = Load128(ShufGhi), srl = Load128(ShufRlo), srh = Load128(ShufRhi);
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) { // reads bytes 3i .. 3i + 23
        // The second load starts at 8 instead of 16 so that it ends at byte 23, the last byte of
        // the eight pixels; from 16 it would read past the end of a row that stops there.
        __m128i lo = Load128(src + 3 * i), hi = Load128(src + 3 * i + 8);
        // For each lane one of the two shuffles gives the colour and the other gives 0, so the OR
        // joins them without mixing.
        __m128i b = _mm_or_si128(_mm_shuffle_epi8(lo, sbl), _mm_shuffle_epi8(hi, sbh));
        __m128i g = _mm_or_si128(_mm_shuffle_epi8(lo, sgl), _mm_shuffle_epi8(hi, sgh));
        __m128i r = _mm_or_si128(_mm_shuffle_epi8(lo, srl), _mm_shuffle_epi8(hi, srh));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), Pack565(b, g, r));
    }
    Bgr24To16Portable(dst + i, src + 3 * i, pixels - i);
}

__attribute__((target("sse4.1"))) void Bgr24To32SSE41(uint8_t* dst, const uint8_t* src,
                                                       size_t pixels) {
    const __m128i shuf = Load128(Shuf24To32);
    size_t i = 0;
    // Only four pixels are converted, but the 16-byte load covers five and a third, so six must
    // remain. A row of 5 pixels goes wholly to the portable body, and after the last step 2 to 5
    // pixels are left for it.
    for (; i + 6 <= pixels; i += 4) // reads bytes 3i .. 3i + 15
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i),
                         _mm_shuffle_epi8(Load128(src + 3 * i), shuf));
    Bgr24To32Portable(dst + 4 * i, src + 3 * i, pixels - i);
}

// The blend of 16 bytes of whole pixels, Rep holding each byte's mask byte: the level
// L = (mask x Scale) >> 10 of each 16-bit lane becomes the byte pair (L, 63 - L), which
// maddubs multiplies with the interleaved source and destination bytes.
__attribute__((target("sse4.1"))) inline __m128i BlendHalf128(__m128i sd, __m128i m, __m128i scale) {
    const __m128i c63 = _mm_set1_epi16(63), c31 = _mm_set1_epi16(31);
    const __m128i div = _mm_set1_epi16(int16_t(DivBy63Multiplier));
    // The product may use all 16 bits, up to 65535, so the shift must be the logical one; an
    // arithmetic shift would turn large products negative.
    const __m128i l = _mm_srli_epi16(_mm_mullo_epi16(m, scale), 10);
    // The source weight sits in the low byte because the callers interleave source first. maddubs
    // takes its second operand as signed bytes, which weights up to 63 fit, and a pair sums to at
    // most 255 x 63 = 16065, below its saturation limit.
    const __m128i w = _mm_or_si128(l, _mm_slli_epi16(_mm_sub_epi16(c63, l), 8));
    const __m128i x = _mm_add_epi16(_mm_maddubs_epi16(sd, w), c31);
    return _mm_srli_epi16(_mm_mulhi_epu16(x, div), 5);
}

__attribute__((target("sse4.1"))) inline __m128i BlendMasked128(__m128i s, __m128i d, __m128i rep,
                                                                 __m128i scale) {
    const __m128i zero = _mm_setzero_si128();
    // Pixel bytes and mask bytes are unpacked in the same way, so each 16-bit mask lane lines up
    // with its source and destination pair. Packing low before high restores the byte order.
    return _mm_packus_epi16(
        BlendHalf128(_mm_unpacklo_epi8(s, d), _mm_unpacklo_epi8(rep, zero), scale),
        BlendHalf128(_mm_unpackhi_epi8(s, d), _mm_unpackhi_epi8(rep, zero), scale));
}

// The mask byte of each of the 48 bytes of 16 pixels: byte j of the c-th 16 takes pixel
// (16c + j) div 3.
alignas(16) const int8_t ShufRep0[16] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5};
// Starts inside pixel 5, whose blue ended the previous 16 bytes: byte 16 div 3 = 5, and byte 18 is
// the first of pixel 6.
alignas(16) const int8_t ShufRep1[16] = {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10};
// Byte 32 is the red of pixel 10, and byte 47 the red of pixel 15.
alignas(16) const int8_t ShufRep2[16] = {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15};

__attribute__((target("sse4.1"))) void BlendMaskedSSE41(uint8_t* dst, const uint8_t* src,
                                                         const uint8_t* mask, size_t pixels,
                                                         unsigned scale) {
    const __m128i r0 = Load128(ShufRep0), r1 = Load128(ShufRep1), r2 = Load128(ShufRep2);
    const __m128i k = _mm_set1_epi16(int16_t(scale));
    // Handles exactly 16 pixels: it touches 48 bytes of destination and source and 16 of the mask,
    // so all of these must be there, which is why a shorter rest is copied to the stack first. One
    // mask load serves all three parts through the three shuffles.
    auto block = [&](uint8_t* d, const uint8_t* s, const uint8_t* m16) SSE41_LAMBDA {
        const __m128i m = Load128(m16);
        const __m128i d0 = Load128(d), d1 = Load128(d + 16), d2 = Load128(d + 32);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), BlendMasked128(Load128(s), d0, _mm_shuffle_epi8(m, r0), k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16),
                         BlendMasked128(Load128(s + 16), d1, _mm_shuffle_epi8(m, r1), k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32),
                         BlendMasked128(Load128(s + 32), d2, _mm_shuffle_epi8(m, r2), k));
    };
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) block(dst + 3 * i, src + 3 * i, mask + i);
    if (i == pixels) return;
    // The last pixels (fewer than 16) through a block on the stack, so a short run costs
    // one block, not a pixel loop.
    const size_t n = pixels - i;
    // The zeroed mask gives level 0 to the pixels beyond n.
    alignas(16) uint8_t d[48], s[48], m[16] = {};
    std::memcpy(d, dst + 3 * i, 3 * n);
    std::memcpy(s, src + 3 * i, 3 * n);
    std::memcpy(m, mask + i, n);
    block(d, s, m);
    // Only the n real pixels go back: for n = 5 that is 15 bytes, and the rest of the block never
    // reaches the row.
    std::memcpy(dst + 3 * i, d, 3 * n);
}

// (L, 63 - L) in every 16-bit lane: the weights maddubs takes for source and destination.
inline int16_t LevelWeights(unsigned level) { return int16_t(level | ((63 - level) << 8)); }

// Same arithmetic as BlendHalf128, with the weights passed in ready made instead of derived from a
// mask.
__attribute__((target("sse4.1"))) inline __m128i BlendWeighted128(__m128i sd, __m128i w) {
    const __m128i c31 = _mm_set1_epi16(31), div = _mm_set1_epi16(int16_t(DivBy63Multiplier));
    return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_maddubs_epi16(sd, w), c31), div), 5);
}

__attribute__((target("sse4.1"))) void BlendLevelSSE41(uint8_t* dst, const uint8_t* src, size_t bytes,
                                                        unsigned level) {
    // Built once for the row. Level 21 gives the byte pair (21, 42); the level must lie in 0 to
    // 63, or the weights no longer add up to 63.
    const __m128i w = _mm_set1_epi16(LevelWeights(level));
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i s = Load128(src + i), d = Load128(dst + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_packus_epi16(BlendWeighted128(_mm_unpacklo_epi8(s, d), w),
                                          BlendWeighted128(_mm_unpackhi_epi8(s, d), w)));
    }
    BlendLevelPortable(dst + i, src + i, bytes - i, level);
}

// memcpy reads the entry at any alignment. It takes all four bytes, the reserved one included, so
// the palette must hold every entry that an index can name.
inline int PaletteEntry(const uint8_t* palette, unsigned index) {
    int v;
    std::memcpy(&v, palette + 4 * index, 4);
    return v;
}

// Four entries gathered into one register, their first three bytes packed to 12.
alignas(16) const int8_t ShufPack32To24[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z};

__attribute__((target("sse4.1"))) void ExpandPaletteSSE41(uint8_t* dst, const uint8_t* index, size_t n,
                                                           const uint8_t* palette) {
    const __m128i pack = Load128(ShufPack32To24);
    size_t i = 0;
    // Each store writes 16 bytes but only 12 are pixels; the 4 zero bytes behind them fall on the
    // next pixels. Six pixels must therefore remain, giving 18 bytes of room, and the row must be
    // filled from left to right so that the zeros are overwritten.
    for (; i + 6 <= n; i += 4) { // writes bytes 3i .. 3i + 15, within the 3n
        uint32_t four;
        // One load fetches four indices; the first pixel's is in the low byte, as x86 is
        // little-endian.
        std::memcpy(&four, index + i, 4);
        __m128i v = _mm_cvtsi32_si128(PaletteEntry(palette, four & 255));
        v = _mm_insert_epi32(v, PaletteEntry(palette, (four >> 8) & 255), 1);
        v = _mm_insert_epi32(v, PaletteEntry(palette, (four >> 16) & 255), 2);
        v = _mm_insert_epi32(v, PaletteEntry(palette, four >> 24), 3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i), _mm_shuffle_epi8(v, pack));
    }
    // The 2 to 5 pixels left after a step also overwrite the zeros of the last store.
    ExpandPalettePortable(dst + 3 * i, index + i, n - i, palette);
}

// ---- AVX2 ---------------------------------------------------------------------------

__attribute__((target("avx2"))) inline __m256i BlendLanes256(__m256i s, __m256i d, __m256i l) {
    // BlendLanes128 on sixteen lanes. The constants and the rounding must stay the same in both,
    // since the end of a row runs through the narrower body.
    const __m256i c63 = _mm256_set1_epi16(63), c31 = _mm256_set1_epi16(31);
    const __m256i m = _mm256_set1_epi16(int16_t(DivBy63Multiplier));
    __m256i x = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(s, l), _mm256_mullo_epi16(d, _mm256_sub_epi16(c63, l))),
        c31);
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, m), 5);
}

__attribute__((target("avx2"))) void BlendExactAVX2(uint8_t* dst, const uint8_t* src,
                                                     const uint8_t* levels, size_t bytes) {
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        // Read as 16-byte halves, because the widening turns 16 bytes into one full 256-bit
        // register of 16-bit lanes.
        __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
        __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i + 16));
        __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
        __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i + 16));
        __m256i lo = BlendLanes256(_mm256_cvtepu8_epi16(s0), _mm256_cvtepu8_epi16(d0),
                                   _mm256_cvtepu8_epi16(l0));
        __m256i hi = BlendLanes256(_mm256_cvtepu8_epi16(s1), _mm256_cvtepu8_epi16(d1),
                                   _mm256_cvtepu8_epi16(l1));
        // packus works per 128-bit lane: put the quarters back in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
        // packus left the eight-byte quarters as lo first half, hi first half, lo second half, hi
        // second half; 0xD8 selects 0, 2, 1, 3.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), packed);
    }
    _mm256_zeroupper(); // the rest runs legacy SSE code: no mixed state
    // At most 31 bytes remain: the SSE4.1 body takes 16 of them if it can and passes up to 15 to
    // the portable one. Processors with AVX2 also have SSE4.1.
    BlendExactSSE41(dst + i, src + i, levels + i, bytes - i);
}

__attribute__((target("avx2"))) inline __m256i BlendHalf256(__m256i sd, __m256i m, __m256i scale) {
    const __m256i c63 = _mm256_set1_epi16(63), c31 = _mm256_set1_epi16(31);
    const __m256i div = _mm256_set1_epi16(int16_t(DivBy63Multiplier));
    // The level and weight steps of BlendHalf128 on sixteen lanes, with the same limit of 257 on
    // the scale.
    const __m256i l = _mm256_srli_epi16(_mm256_mullo_epi16(m, scale), 10);
    const __m256i w = _mm256_or_si256(l, _mm256_slli_epi16(_mm256_sub_epi16(c63, l), 8));
    const __m256i x = _mm256_add_epi16(_mm256_maddubs_epi16(sd, w), c31);
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, div), 5);
}

__attribute__((target("avx2"))) inline __m256i Load256(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline __m256i BlendWeighted256(__m256i sd, __m256i w) {
    const __m256i c31 = _mm256_set1_epi16(31), div = _mm256_set1_epi16(int16_t(DivBy63Multiplier));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(_mm256_maddubs_epi16(sd, w), c31), div), 5);
}

__attribute__((target("avx2"))) void BlendLevelAVX2(uint8_t* dst, const uint8_t* src, size_t bytes,
                                                     unsigned level) {
    const __m256i w = _mm256_set1_epi16(LevelWeights(level));
    // Blends 32 bytes at an offset. Unpack and pack both stay within their 128-bit lanes, so
    // unlike BlendExactAVX2 no permute is needed.
    const auto blend = [&](size_t at) AVX2_LAMBDA {
        const __m256i s = Load256(src + at), d = Load256(dst + at);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + at),
                            _mm256_packus_epi16(BlendWeighted256(_mm256_unpacklo_epi8(s, d), w),
                                                BlendWeighted256(_mm256_unpackhi_epi8(s, d), w)));
    };
    size_t i = 0;
    // Two blends a pass reduce the loop overhead on long rows.
    for (; i + 64 <= bytes; i += 64) {
        blend(i);
        blend(i + 32);
    }
    // Runs at most once, since fewer than 64 bytes remain. For 100 bytes the first loop takes 64,
    // this one 32, and 4 go on to the narrower bodies.
    for (; i + 32 <= bytes; i += 32) blend(i);
    _mm256_zeroupper(); // the rest runs legacy SSE code: no mixed state
    BlendLevelSSE41(dst + i, src + i, bytes - i, level);
}

// Unpacking and packing both work per 128-bit lane, so the bytes come back in order.
__attribute__((target("avx2"))) inline __m256i BlendMasked256(__m256i s, __m256i d, __m256i rep,
                                                               __m256i scale) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(
        BlendHalf256(_mm256_unpacklo_epi8(s, d), _mm256_unpacklo_epi8(rep, zero), scale),
        BlendHalf256(_mm256_unpackhi_epi8(s, d), _mm256_unpackhi_epi8(rep, zero), scale));
}

// Uses aligned loads, so both pointers must be 16-byte aligned, as the shuffle tables are through
// alignas; another address could fault.
__attribute__((target("avx2"))) inline __m256i Pair128(const int8_t* low, const int8_t* high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// 32 pixels a step: the 96 bytes are six 16-byte parts; parts 0 to 2 take their mask bytes
// from pixels 0..15, parts 3 to 5 from pixels 16..31 with the same patterns.
__attribute__((target("avx2"))) void BlendMaskedAVX2(uint8_t* dst, const uint8_t* src,
                                                      const uint8_t* mask, size_t pixels,
                                                      unsigned scale) {
    // The 256-bit shuffle looks up bytes only within its own 128-bit lane, so each lane gets the
    // pattern of the part it holds.
    const __m256i r01 = Pair128(ShufRep0, ShufRep1), r23 = Pair128(ShufRep2, ShufRep0),
                  r45 = Pair128(ShufRep1, ShufRep2);
    const __m256i k = _mm256_set1_epi16(int16_t(scale));
    size_t i = 0;
    for (; i + 32 <= pixels; i += 32) {
        const __m256i m = Load256(mask + i);
        // Parts 0 and 1 both need pixels 0 to 15, so that half of the mask is copied to both
        // lanes; parts 4 and 5 likewise need pixels 16 to 31.
        const __m256i low = _mm256_permute2x128_si256(m, m, 0x00), high = _mm256_permute2x128_si256(m, m, 0x11);
        uint8_t* d = dst + 3 * i;
        const uint8_t* s = src + 3 * i;
        const __m256i d0 = Load256(d), d1 = Load256(d + 32), d2 = Load256(d + 64);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), BlendMasked256(Load256(s), d0, _mm256_shuffle_epi8(low, r01), k));
        // Part 2 takes pixels 0 to 15 and part 3 pixels 16 to 31, which is how the mask was
        // loaded, so m is used as it stands.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32),
                            BlendMasked256(Load256(s + 32), d1, _mm256_shuffle_epi8(m, r23), k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64),
                            BlendMasked256(Load256(s + 64), d2, _mm256_shuffle_epi8(high, r45), k));
    }
    _mm256_zeroupper(); // the rest runs legacy SSE code: no mixed state
    // Up to 31 pixels remain; the SSE4.1 body takes a block of 16 when there is one and finishes
    // the rest through its stack block.
    BlendMaskedSSE41(dst + 3 * i, src + 3 * i, mask + i, pixels - i, scale);
}

// Fills the two lanes from separate addresses, because groups of 8 or 4 packed pixels start 24 or
// 12 bytes apart, not 16.
__attribute__((target("avx2"))) inline __m256i Load2x128(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Puts one pattern in both lanes, each of which then works like the SSE4.1 body. The load is
// aligned, so p must point to a table aligned to 16 bytes.
__attribute__((target("avx2"))) inline __m256i Broadcast128(const int8_t* p) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) void Bgr24To16AVX2(uint16_t* dst, const uint8_t* src,
                                                    size_t pixels) {
    const __m256i sbl = Broadcast128(ShufBlo), sbh = Broadcast128(ShufBhi),
                  sgl = Broadcast128(ShufGlo), sgh = Broadcast128(ShufGhi),
                  srl = Broadcast128(ShufRlo), srh = Broadcast128(ShufRhi);
    const __m256i f8 = _mm256_set1_epi16(0xF8);
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) { // reads bytes 3i .. 3i + 47
        const uint8_t* p = src + 3 * i;
        // The low lane gets pixels 0 to 7 and the high lane pixels 8 to 15, each as the pair of
        // loads 8 bytes apart that Bgr24To16SSE41 uses. The last load, from p + 32, ends at byte
        // 47, the end of the 16 pixels.
        __m256i lo = Load2x128(p, p + 24), hi = Load2x128(p + 8, p + 32);
        __m256i b = _mm256_or_si256(_mm256_shuffle_epi8(lo, sbl), _mm256_shuffle_epi8(hi, sbh));
        __m256i g = _mm256_or_si256(_mm256_shuffle_epi8(lo, sgl), _mm256_shuffle_epi8(hi, sgh));
        __m256i r = _mm256_or_si256(_mm256_shuffle_epi8(lo, srl), _mm256_shuffle_epi8(hi, srh));
        // Pack565 in both lanes; the pixels are already in order, so the result is stored without
        // a permute.
        __m256i v = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r, f8), 8),
                            _mm256_slli_epi16(_mm256_and_si256(g, f8), 3)),
            _mm256_srli_epi16(b, 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
    }
    _mm256_zeroupper(); // the rest runs legacy SSE code: no mixed state
    Bgr24To16SSE41(dst + i, src + 3 * i, pixels - i);
}

__attribute__((target("avx2"))) void Bgr24To32AVX2(uint8_t* dst, const uint8_t* src,
                                                    size_t pixels) {
    const __m256i shuf = Broadcast128(Shuf24To32);
    size_t i = 0;
    // Eight pixels are converted, but the load from p + 12 ends at byte 27. Nine pixels are only
    // 27 bytes, one too few, so ten must remain.
    for (; i + 10 <= pixels; i += 8) { // reads bytes 3i .. 3i + 27
        const uint8_t* p = src + 3 * i;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i),
                            _mm256_shuffle_epi8(Load2x128(p, p + 12), shuf));
    }
    _mm256_zeroupper(); // the rest runs legacy SSE code: no mixed state
    // After a step 2 to 9 pixels are left; the SSE4.1 body has its own margin of six and passes
    // the last ones on.
    Bgr24To32SSE41(dst + 4 * i, src + 3 * i, pixels - i);
}

#endif // VOSTRANE_X86_KERNELS

// The palette expansion is bound by its loads of the entries: 256-bit registers (or the
// gather instruction) do not make it faster than the SSE4.1 body.
constexpr TPhotoKernels PortableKernels = {BlendExactPortable, BlendMaskedPortable,
                                           BlendLevelPortable, ExpandPalettePortable, Bgr24To16Portable,
                                           Bgr24To32Portable, Rgb16To24Portable,
                                           Bgr32To24Portable};
#ifdef VOSTRANE_X86_KERNELS
// The entries are matched by position, so their order must follow the members of TPhotoKernels.
// The last two conversions have no vector body and use the portable one.
constexpr TPhotoKernels SSE41Kernels = {BlendExactSSE41,  BlendMaskedSSE41,  BlendLevelSSE41, ExpandPaletteSSE41,
                                        Bgr24To16SSE41,   Bgr24To32SSE41,    Rgb16To24Portable,
                                        Bgr32To24Portable};
constexpr TPhotoKernels AVX2Kernels = {BlendExactAVX2,   BlendMaskedAVX2,   BlendLevelAVX2, ExpandPaletteSSE41,
                                       Bgr24To16AVX2,    Bgr24To32AVX2,     Rgb16To24Portable,
                                       Bgr32To24Portable};
#endif

} // namespace

// Starts with the portable table, so the pointers are usable even before KernelsChosen below is
// initialised.
TPhotoKernels PhotoKernels = PortableKernels;

TKernelLevel BestKernelLevel() {
#ifdef VOSTRANE_X86_KERNELS
    // Needed before __builtin_cpu_supports because this runs during static initialisation, when
    // the processor data may not have been set up yet.
    __builtin_cpu_init();
    // Tested from the widest down, since a processor with AVX2 would also pass the SSE4.1 test.
    if (__builtin_cpu_supports("avx2")) return klAVX2;
    if (__builtin_cpu_supports("sse4.1")) return klSSE41;
#endif
    return klPortable;
}

// Gives null for a level the processor cannot run, so a table that is returned can be called. The
// comparison relies on the levels rising from klPortable through klSSE41 to klAVX2. The result
// points to a constant table that the caller must not free.
const TPhotoKernels* KernelsForLevel(TKernelLevel level) {
    if (level < klPortable || level > BestKernelLevel()) return nullptr;
#ifdef VOSTRANE_X86_KERNELS
    if (level == klAVX2) return &AVX2Kernels;
    if (level == klSSE41) return &SSE41Kernels;
#endif
    return &PortableKernels;
}

// Copies the whole table into PhotoKernels, so later calls through it use the new bodies. On false
// the current table stays. The copy is not synchronised, so no other thread may be using the
// kernels meanwhile.
bool UseKernelLevel(TKernelLevel level) {
    const TPhotoKernels* kernels = KernelsForLevel(level);
    if (!kernels) return false;
    PhotoKernels = *kernels;
    return true;
}

namespace {
// The best kernels are chosen before main runs.
const bool KernelsChosen = UseKernelLevel(BestKernelLevel());
} // namespace
