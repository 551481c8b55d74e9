// Portable, SSE4.1 and AVX2 bodies of the row kernels, and the choice among them. The
// fast bodies are compiled for their instruction set with target attributes and only
// called after __builtin_cpu_supports said the processor runs them, so the program
// itself runs on any x86-64 processor.
#include "sprites/PhotoKernels.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VOSTRANE_X86_KERNELS 1
#endif

namespace {

// x div 63 for 0 <= x <= 255 x 63 + 31, as the fast bodies compute it: (x x 33289) >> 21.
constexpr uint16_t DivBy63Multiplier = 33289;

void BlendExactPortable(uint8_t* dst, const uint8_t* src, const uint8_t* levels, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        unsigned l = levels[i];
        dst[i] = uint8_t((src[i] * l + dst[i] * (63 - l) + 31) / 63);
    }
}

void Bgr24To16Portable(uint16_t* dst, const uint8_t* src, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, src += 3)
        dst[i] = uint16_t(((src[2] >> 3) << 11) | ((src[1] >> 3) << 6) | (src[0] >> 3));
}

void Bgr24To32Portable(uint8_t* dst, const uint8_t* src, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 0;
    }
}

void Rgb16To24Portable(uint8_t* dst, const uint16_t* src, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, dst += 3) {
        unsigned v = src[i];
        dst[0] = uint8_t((v & 31) * 8);
        dst[1] = uint8_t(((v >> 6) & 31) * 8);
        dst[2] = uint8_t(((v >> 11) & 31) * 8);
    }
}

void Bgr32To24Portable(uint8_t* dst, const uint8_t* src, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

#ifdef VOSTRANE_X86_KERNELS

// ---- SSE4.1 -------------------------------------------------------------------------

__attribute__((target("sse4.1"))) inline __m128i BlendLanes128(__m128i s, __m128i d, __m128i l) {
    const __m128i c63 = _mm_set1_epi16(63), c31 = _mm_set1_epi16(31);
    const __m128i m = _mm_set1_epi16(int16_t(DivBy63Multiplier));
    __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, l),
                                            _mm_mullo_epi16(d, _mm_sub_epi16(c63, l))),
                              c31);
    return _mm_srli_epi16(_mm_mulhi_epu16(x, m), 5);
}

__attribute__((target("sse4.1"))) void BlendExactSSE41(uint8_t* dst, const uint8_t* src,
                                                        const uint8_t* levels, size_t bytes) {
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
        __m128i lo = BlendLanes128(_mm_cvtepu8_epi16(s), _mm_cvtepu8_epi16(d), _mm_cvtepu8_epi16(l));
        __m128i hi = BlendLanes128(_mm_cvtepu8_epi16(_mm_srli_si128(s, 8)),
                                   _mm_cvtepu8_epi16(_mm_srli_si128(d, 8)),
                                   _mm_cvtepu8_epi16(_mm_srli_si128(l, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
    BlendExactPortable(dst + i, src + i, levels + i, bytes - i);
}

// Byte shuffles gathering blue, green and red of 8 pixels into 16-bit lanes: "lo" from
// the 16 bytes at the first pixel, "hi" from the 16 bytes 8 bytes further on.
constexpr int8_t Z = -128;
alignas(16) const int8_t ShufBlo[16] = {0, Z, 3, Z, 6, Z, 9, Z, 12, Z, 15, Z, Z, Z, Z, Z};
alignas(16) const int8_t ShufBhi[16] = {Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 10, Z, 13, Z};
alignas(16) const int8_t ShufGlo[16] = {1, Z, 4, Z, 7, Z, 10, Z, 13, Z, Z, Z, Z, Z, Z, Z};
alignas(16) const int8_t ShufGhi[16] = {Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 8, Z, 11, Z, 14, Z};
alignas(16) const int8_t ShufRlo[16] = {2, Z, 5, Z, 8, Z, 11, Z, 14, Z, Z, Z, Z, Z, Z, Z};
alignas(16) const int8_t ShufRhi[16] = {Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, 9, Z, 12, Z, 15, Z};
alignas(16) const int8_t Shuf24To32[16] = {0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z};

__attribute__((target("sse4.1"))) inline __m128i Pack565(__m128i b, __m128i g, __m128i r) {
    const __m128i f8 = _mm_set1_epi16(0xF8);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, f8), 8),
                                     _mm_slli_epi16(_mm_and_si128(g, f8), 3)),
                        _mm_srli_epi16(b, 3));
}

__attribute__((target("sse4.1"))) inline __m128i Load128(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

__attribute__((target("sse4.1"))) void Bgr24To16SSE41(uint16_t* dst, const uint8_t* src,
                                                       size_t pixels) {
    const __m128i sbl = Load128(ShufBlo), sbh = Load128(ShufBhi), sgl = Load128(ShufGlo),
                  sgh = Load128(ShufGhi), srl = Load128(ShufRlo), srh = Load128(ShufRhi);
    size_t i = 0;
    for (; i + 8 <= pixels; i += 8) { // reads bytes 3i .. 3i + 23
        __m128i lo = Load128(src + 3 * i), hi = Load128(src + 3 * i + 8);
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
    for (; i + 6 <= pixels; i += 4) // reads bytes 3i .. 3i + 15
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i),
                         _mm_shuffle_epi8(Load128(src + 3 * i), shuf));
    Bgr24To32Portable(dst + 4 * i, src + 3 * i, pixels - i);
}

// ---- AVX2 ---------------------------------------------------------------------------

__attribute__((target("avx2"))) inline __m256i BlendLanes256(__m256i s, __m256i d, __m256i l) {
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
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), packed);
    }
    BlendExactSSE41(dst + i, src + i, levels + i, bytes - i);
}

__attribute__((target("avx2"))) inline __m256i Load2x128(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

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
        __m256i lo = Load2x128(p, p + 24), hi = Load2x128(p + 8, p + 32);
        __m256i b = _mm256_or_si256(_mm256_shuffle_epi8(lo, sbl), _mm256_shuffle_epi8(hi, sbh));
        __m256i g = _mm256_or_si256(_mm256_shuffle_epi8(lo, sgl), _mm256_shuffle_epi8(hi, sgh));
        __m256i r = _mm256_or_si256(_mm256_shuffle_epi8(lo, srl), _mm256_shuffle_epi8(hi, srh));
        __m256i v = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r, f8), 8),
                            _mm256_slli_epi16(_mm256_and_si256(g, f8), 3)),
            _mm256_srli_epi16(b, 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), v);
    }
    Bgr24To16SSE41(dst + i, src + 3 * i, pixels - i);
}

__attribute__((target("avx2"))) void Bgr24To32AVX2(uint8_t* dst, const uint8_t* src,
                                                    size_t pixels) {
    const __m256i shuf = Broadcast128(Shuf24To32);
    size_t i = 0;
    for (; i + 10 <= pixels; i += 8) { // reads bytes 3i .. 3i + 27
        const uint8_t* p = src + 3 * i;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i),
                            _mm256_shuffle_epi8(Load2x128(p, p + 12), shuf));
    }
    Bgr24To32SSE41(dst + 4 * i, src + 3 * i, pixels - i);
}

#endif // VOSTRANE_X86_KERNELS

constexpr TPhotoKernels PortableKernels = {BlendExactPortable, Bgr24To16Portable,
                                           Bgr24To32Portable, Rgb16To24Portable,
                                           Bgr32To24Portable};
#ifdef VOSTRANE_X86_KERNELS
constexpr TPhotoKernels SSE41Kernels = {BlendExactSSE41, Bgr24To16SSE41, Bgr24To32SSE41,
                                        Rgb16To24Portable, Bgr32To24Portable};
constexpr TPhotoKernels AVX2Kernels = {BlendExactAVX2, Bgr24To16AVX2, Bgr24To32AVX2,
                                       Rgb16To24Portable, Bgr32To24Portable};
#endif

} // namespace

TPhotoKernels PhotoKernels = PortableKernels;

TKernelLevel BestKernelLevel() {
#ifdef VOSTRANE_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return klAVX2;
    if (__builtin_cpu_supports("sse4.1")) return klSSE41;
#endif
    return klPortable;
}

const TPhotoKernels* KernelsForLevel(TKernelLevel level) {
    if (level < klPortable || level > BestKernelLevel()) return nullptr;
#ifdef VOSTRANE_X86_KERNELS
    if (level == klAVX2) return &AVX2Kernels;
    if (level == klSSE41) return &SSE41Kernels;
#endif
    return &PortableKernels;
}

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
