// The UTF-8 helpers against a reference written two other ways: sequences
// are checked by the value they add up to (support/reference_utf8.h), and
// replacement follows the browsers' "UTF-8 decode" step by step.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/fuzz_check.h"
#include "support/reference_utf8.h"
#include "text/processor_features.h"
#include "text/utf8.h"
#include "text/utf8_avx2.h"

namespace {

// Walks from one sequence to the next, so each decode starts where the last one ended. Empty text
// never enters the loop and is valid.
bool referenceValid(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const ReferenceUtf8::Character decoded = ReferenceUtf8::at(text, i);
        // Must come before the addition: with a length of 0, i would stay put and the loop would
        // never end.
        if (decoded.length == 0) return false;
        i += decoded.length;
    }
    return true;
}

// Picks the shortest form by value and does not refuse surrogates or values past U+10FFFF, so
// callers must pass neither. U+FFFD takes the three-byte branch and becomes EF BF BD.
void encode(std::string &out, char32_t value)
{
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// The WHATWG "UTF-8 decode" with replacement: bytes needed, bytes seen, the
// bounds of the next byte; a byte out of bounds ends the sequence with one
// U+FFFD and is then read again on its own.
std::string referenceReplacement(std::string_view text)
{
    std::string out;
    char32_t codePoint = 0;
    int needed = 0, seen = 0;
    // The bounds for an ordinary continuation byte; some lead bytes narrow them for the byte right
    // after.
    std::uint8_t lower = 0x80, upper = 0xBF;
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (needed == 0) {
            ++i;
            if (byte <= 0x7F) {
                out += static_cast<char>(byte);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                needed = 1;
                codePoint = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // E0 followed by less than A0 would encode a value below 0x800, which has a
                // shorter form; ED followed by A0 or more would reach the surrogates, from U+D800.
                if (byte == 0xE0) lower = 0xA0;
                if (byte == 0xED) upper = 0x9F;
                needed = 2;
                codePoint = byte & 0xF;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // F0 90 starts at U+10000, the first value that needs four bytes; F4 8F ends at
                // U+10FFFF.
                if (byte == 0xF0) lower = 0x90;
                if (byte == 0xF4) upper = 0x8F;
                needed = 3;
                codePoint = byte & 0x7;
            } else {
                // Bytes 80 to C1 and F5 to FF can't start a sequence, so each gets its own U+FFFD.
                encode(out, 0xFFFD);
            }
            continue;
        }
        if (byte < lower || byte > upper) {
            codePoint = 0;
            // With needed back at 0, the second reading takes the start branch, which always
            // advances, so the loop ends. E2 82 41 gives one U+FFFD for E2 82, then "A".
            needed = seen = 0;
            lower = 0x80;
            upper = 0xBF;
            encode(out, 0xFFFD);
            continue; // the same byte again, as a new start
        }
        ++i;
        // The narrowed bounds hold for the second byte of a sequence only.
        lower = 0x80;
        upper = 0xBF;
        codePoint = (codePoint << 6) | (byte & 0x3F);
        // For E2 82 AC, codePoint goes 0x2, 0x82, 0x20AC, and is written once seen reaches 2.
        if (++seen == needed) {
            encode(out, codePoint);
            codePoint = 0;
            needed = seen = 0;
        }
    }
    // Text that ends inside a sequence gets one U+FFFD, however many of its bytes came: F0 9F 98
    // gives one, not three.
    if (needed != 0) encode(out, 0xFFFD);
    return out;
}

// A malformed byte counts as one unit, which also keeps the loop moving; check passes valid text
// only.
size_t referenceUtf16Length(std::string_view text)
{
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const ReferenceUtf8::Character decoded = ReferenceUtf8::at(text, i);
        // Values from U+10000 up take a surrogate pair in UTF-16.
        units += decoded.value >= 0x10000 ? 2 : 1;
        i += decoded.length > 0 ? decoded.length : 1;
    }
    return units;
}

// FUZZ_CHECK evaluates its detail only when the condition fails, so passing inputs don't pay for
// building this text.
std::string describe(std::string_view input, std::string_view what, std::string_view expected,
                     std::string_view actual)
{
    return "input " + FuzzCheck::visible(input) + "\n" + std::string(what) + ": expected "
           + FuzzCheck::visible(expected) + ", got " + FuzzCheck::visible(actual);
}

void check(std::string_view text)
{
    const bool valid = referenceValid(text);
    // Two bools that differ are opposites, so the message derives the actual result from valid.
    FUZZ_CHECK(Utf8::isValid(text) == valid,
               "input " + FuzzCheck::visible(text) + "\nisValid gave " + (valid ? "false" : "true"));
    FUZZ_CHECK(Utf8::isValidEachByte(text) == valid,
               "input " + FuzzCheck::visible(text) + "\nisValidEachByte gave " + (valid ? "false" : "true"));
    // Without AVX2 its instructions would fault, so such a machine skips this comparison.
    if (ProcessorFeatures::hasAvx2()) {
        FUZZ_CHECK(Utf8Avx2::isValid(text) == valid, "input " + FuzzCheck::visible(text) + "\nUtf8Avx2::isValid gave "
                                                         + (valid ? "false" : "true"));
    }

    // Every index is tried, also those inside a sequence: C3 A9 expects 2 at index 0 and 0 at
    // index 1.
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t expected = ReferenceUtf8::at(text, i).length;
        const size_t actual = Utf8::sequenceLength(text, i);
        FUZZ_CHECK(actual == expected, "input " + FuzzCheck::visible(text) + "\nsequenceLength at "
                                           + std::to_string(i) + ": expected " + std::to_string(expected)
                                           + ", got " + std::to_string(actual));
    }

    const std::string replaced = Utf8::withReplacement(text);
    const std::string expected = referenceReplacement(text);
    FUZZ_CHECK(replaced == expected, describe(text, "withReplacement", expected, replaced));
    // As replaced equals expected by now, this also holds the two references against each other.
    FUZZ_CHECK(referenceValid(replaced), describe(text, "withReplacement gave invalid text", "", replaced));
    if (valid) FUZZ_CHECK(replaced == text, describe(text, "valid text changed", text, replaced));

    // The replaced text is valid, so its length in UTF-16 units is defined.
    for (const std::string_view validText : {valid ? text : std::string_view(), std::string_view(replaced)}) {
        const size_t units = Utf8::utf16Length(validText);
        const size_t expectedUnits = referenceUtf16Length(validText);
        FUZZ_CHECK(units == expectedUnits, "input " + FuzzCheck::visible(validText) + "\nutf16Length: expected "
                                               + std::to_string(expectedUnits) + ", got "
                                               + std::to_string(units));
    }
}

} // namespace

// libFuzzer calls this once per input. A broken property aborts inside check, so returning means
// that all of them held.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    check(text);
    return 0;
}
