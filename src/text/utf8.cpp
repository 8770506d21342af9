/*
 * Checks, repairs and measures UTF-8, skipping through plain ASCII in runs and looking closely
 * only at the sequences between them. Validation picks the wide routine for texts of 32 bytes or
 * more where the processor has it, and withReplacement validates first so that a well-formed text
 * is simply copied.
 */
#include "text/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/processor_features.h"
#include "text/utf8_avx2.h"

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

unsigned char at(std::string_view text, size_t index)
{
    return static_cast<unsigned char>(text[index]);
}

size_t asciiRun(std::string_view text, size_t index)
{
    // Eight bytes at a time while none of them has its high bit set; in the
    // word that has one, straight to the first such byte.
    size_t end = index;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    while (end + 8 <= text.size()) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, as the address may be unaligned.
        std::memcpy(&word, text.data() + end, sizeof word);
        if (const std::uint64_t high = word & highBits) {
            // The first byte in memory is the lowest of the word on a little-endian machine. With
            // the first high byte at offset 2, bit 23 is the lowest one set, and 23 / 8 gives 2.
            const int zeros = std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high);
            return end + size_t(zeros / 8) - index;
        }
        end += 8;
    }
    while (end < text.size() && at(text, end) < 0x80) ++end;
    return end - index;
}

} // namespace

namespace Utf8 {

bool isValid(std::string_view text)
{
    if (text.size() >= 32 && ProcessorFeatures::hasAvx2()) return Utf8Avx2::isValid(text);
    return isValidEachByte(text);
}

bool isValidEachByte(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        i += asciiRun(text, i);
        if (i >= text.size()) break;
        const size_t length = sequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string withReplacement(std::string_view text)
{
    if (isValid(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        const size_t run = asciiRun(text, i);
        out.append(text.substr(i, run));
        i += run;
        if (i >= text.size()) break;
        const size_t taken = fittingLength(text, i);
        // A byte that cannot lead has length 0 but takes 1, so it is replaced too. E2 82 41 takes
        // 2 of 3 bytes: one U+FFFD, then "A".
        if (taken == leadOf(text[i]).length) out.append(text.substr(i, taken));
        else out.append(replacementCharacter);
        i += taken;
    }
    return out;
}

size_t wholeCharactersLength(std::string_view text)
{
    // The last byte that is not a continuation byte starts the last sequence.
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const size_t start = text.size() - back;
        if (isContinuation(text[start])) continue;
        const size_t length = leadOf(text[start]).length;
        // For 61 E2 82, back is 2 at the E2, which needs 3 bytes and has 2 that fit, so the result
        // is 1.
        return length > back && fittingLength(text, start) == back ? start : text.size();
    }
    return text.size();
}

size_t utf16Length(std::string_view text)
{
    size_t units = 0;
    for (const char c : text) units += utf16Units(c);
    return units;
}

} // namespace Utf8
