#include "text/utf8_avx2.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>
#include <cstring>

#include <immintrin.h>

#define PELLMIRE_AVX2 __attribute__((target("avx2")))

namespace {

// What a byte and the one before it can get wrong; a bit stays set only when
// all three tables agree on it.
constexpr std::uint8_t tooShort = 1 << 0;     // a lead, then no continuation
constexpr std::uint8_t tooLong = 1 << 1;      // ASCII, then a continuation
constexpr std::uint8_t overlong3 = 1 << 2;    // E0, then 80..9F
constexpr std::uint8_t tooLarge = 1 << 3;     // F4, then 90..BF; F5..FF, then 90..BF
constexpr std::uint8_t surrogate = 1 << 4;    // ED, then A0..BF
constexpr std::uint8_t overlong2 = 1 << 5;    // C0 or C1, then a continuation
constexpr std::uint8_t tooLarge1000 = 1 << 6; // F5..FF, then 80..8F
constexpr std::uint8_t overlong4 = 1 << 6;    // F0, then 80..8F
constexpr std::uint8_t twoContinuations = 1 << 7;
constexpr std::uint8_t carry = tooShort | tooLong | twoContinuations;

PELLMIRE_AVX2 __m256i table(std::uint8_t e0, std::uint8_t e1, std::uint8_t e2, std::uint8_t e3, std::uint8_t e4,
                            std::uint8_t e5, std::uint8_t e6, std::uint8_t e7, std::uint8_t e8, std::uint8_t e9,
                            std::uint8_t e10, std::uint8_t e11, std::uint8_t e12, std::uint8_t e13,
                            std::uint8_t e14, std::uint8_t e15)
{
    // The same sixteen entries in both halves: a shuffle looks up within its half.
    return _mm256_setr_epi8(char(e0), char(e1), char(e2), char(e3), char(e4), char(e5), char(e6), char(e7),
                            char(e8), char(e9), char(e10), char(e11), char(e12), char(e13), char(e14), char(e15),
                            char(e0), char(e1), char(e2), char(e3), char(e4), char(e5), char(e6), char(e7),
                            char(e8), char(e9), char(e10), char(e11), char(e12), char(e13), char(e14), char(e15));
}

PELLMIRE_AVX2 __m256i highNibbles(__m256i bytes)
{
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

PELLMIRE_AVX2 __m256i lowNibbles(__m256i bytes)
{
    return _mm256_and_si256(bytes, _mm256_set1_epi8(0x0F));
}

// The block's bytes moved up by N, the last N bytes of the block before in
// front of them: byte i is the byte N places before byte i of the block.
template <int N>
PELLMIRE_AVX2 __m256i before(__m256i block, __m256i previous)
{
    const __m256i straddling = _mm256_permute2x128_si256(previous, block, 0x21);
    return _mm256_alignr_epi8(block, straddling, 16 - N);
}

PELLMIRE_AVX2 __m256i pairErrors(__m256i block, __m256i previous)
{
    const __m256i byte1 = before<1>(block, previous);
    const __m256i byte1High = _mm256_shuffle_epi8(
        table(tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, twoContinuations,
              twoContinuations, twoContinuations, twoContinuations, tooShort | overlong2, tooShort,
              tooShort | overlong3 | surrogate, tooShort | tooLarge | tooLarge1000 | overlong4),
        highNibbles(byte1));
    const __m256i byte1Low = _mm256_shuffle_epi8(
        table(carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry, carry | tooLarge,
              carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
              carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
              carry | tooLarge | tooLarge1000, carry | tooLarge | tooLarge1000,
              carry | tooLarge | tooLarge1000 | surrogate, carry | tooLarge | tooLarge1000,
              carry | tooLarge | tooLarge1000),
        lowNibbles(byte1));
    const __m256i byte2High = _mm256_shuffle_epi8(
        table(tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
              tooLong | overlong2 | twoContinuations | overlong3 | tooLarge1000 | overlong4,
              tooLong | overlong2 | twoContinuations | overlong3 | tooLarge,
              tooLong | overlong2 | twoContinuations | surrogate | tooLarge,
              tooLong | overlong2 | twoContinuations | surrogate | tooLarge, tooShort, tooShort, tooShort,
              tooShort),
        highNibbles(block));
    return _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
}

PELLMIRE_AVX2 __m256i blockErrors(__m256i block, __m256i previous)
{
    const __m256i pairs = pairErrors(block, previous);
    // A continuation after a continuation is right where a three- or
    // four-byte lead two or three back asks for it, and wrong where none does.
    const __m256i third = _mm256_subs_epu8(before<2>(block, previous), _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(before<3>(block, previous), _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i asked = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(asked, pairs);
}

// Set where the block's last three bytes start a sequence it does not end.
PELLMIRE_AVX2 __m256i cutShort(__m256i block)
{
    const __m256i largest = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xF0 - 1),
                                             char(0xE0 - 1), char(0xC0 - 1));
    return _mm256_subs_epu8(block, largest);
}

// The errors found so far, and what the next block needs of the last one.
struct Blocks {
    __m256i errors;
    __m256i previous;
    __m256i previousCutShort;

    PELLMIRE_AVX2 Blocks()
        : errors(_mm256_setzero_si256())
        , previous(_mm256_setzero_si256())
        , previousCutShort(_mm256_setzero_si256())
    {
    }

    PELLMIRE_AVX2 void check(__m256i block)
    {
        if (_mm256_movemask_epi8(block) == 0) {
            // ASCII throughout: only a sequence the block before left open is wrong.
            errors = _mm256_or_si256(errors, previousCutShort);
            previousCutShort = _mm256_setzero_si256();
        } else {
            errors = _mm256_or_si256(errors, blockErrors(block, previous));
            previousCutShort = cutShort(block);
        }
        previous = block;
    }

    PELLMIRE_AVX2 bool valid() const { return _mm256_testz_si256(errors, errors) != 0; }
};

} // namespace

namespace Utf8Avx2 {

PELLMIRE_AVX2 bool isValid(std::string_view text)
{
    Blocks blocks;
    size_t at = 0;
    for (; at + 32 <= text.size(); at += 32)
        blocks.check(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(text.data() + at)));
    // The rest, padded with NULs: a sequence still open at the end meets one
    // and is cut short, as it is in the text.
    alignas(32) char rest[32] = {};
    if (at < text.size()) std::memcpy(rest, text.data() + at, text.size() - at);
    blocks.check(_mm256_load_si256(reinterpret_cast<const __m256i *>(rest)));
    return blocks.valid();
}

} // namespace Utf8Avx2

#else

namespace Utf8Avx2 {

bool isValid(std::string_view)
{
    return false;
}

} // namespace Utf8Avx2

#endif
