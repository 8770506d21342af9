#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers on byte strings. The rules for which bytes lead and continue
// a well-formed sequence live here only.
namespace Utf8 {

// What a byte announces as the first of a sequence: the sequence's length
// (1 for ASCII) and the range its second byte must fall in, which excludes
// overlong forms, surrogates and values above U+10FFFF. Length 0 for a byte
// that cannot start a well-formed sequence (a continuation byte, C0, C1 or
// F5 to FF).
struct Lead {
    size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

constexpr Lead leadOf(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) return {1};
    if (byte >= 0xC2 && byte <= 0xDF) return {2};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    if (byte >= 0xF1 && byte <= 0xF3) return {4};
    return {0};
}

// Whether the byte has the form of a continuation byte (10xxxxxx).
constexpr bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The UTF-16 code units that the character a byte starts takes: none for a
// continuation byte, two for the lead of a four-byte sequence (a surrogate
// pair), one for any other byte.
constexpr size_t utf16Units(char byte)
{
    if (isContinuation(byte)) return 0;
    return leadOf(byte).length == 4 ? 2 : 1;
}

// How many bytes from text[index] on fit the sequence that byte starts, the
// byte itself included (at least 1): the whole sequence when it is well
// formed, else its maximal ill-formed part, which ends at the first byte
// that does not fit or at the end of the text.
inline size_t fittingLength(std::string_view text, size_t index)
{
    const Lead lead = leadOf(text[index]);
    size_t taken = 1;
    while (taken < lead.length && index + taken < text.size()) {
        const auto next = static_cast<unsigned char>(text[index + taken]);
        const bool fits = taken == 1 ? next >= lead.secondLow && next <= lead.secondHigh : isContinuation(text[index + taken]);
        if (!fits) break;
        ++taken;
    }
    return taken;
}

// Length of the well-formed sequence starting at text[index], or 0 when the
// bytes there do not start one (a stray continuation byte, an overlong form,
// a surrogate, a value above U+10FFFF or a sequence cut short).
inline size_t sequenceLength(std::string_view text, size_t index)
{
    const size_t length = leadOf(text[index]).length;
    return fittingLength(text, index) == length ? length : 0;
}

// Whether the text is well-formed UTF-8 throughout: 32 bytes at a time where
// the processor can, else sequence by sequence (isValidEachByte).
bool isValid(std::string_view text);
bool isValidEachByte(std::string_view text);

// The length of the text without a sequence cut short at its end: the bytes
// of a last sequence that fit so far but need more are left out. A text
// ending on a whole character, or on a malformed byte that nothing after it
// could mend, keeps its length.
size_t wholeCharactersLength(std::string_view text);

// Decodes with every malformed sequence replaced by U+FFFD, one replacement
// for each maximal ill-formed subpart, as browsers decode pages.
std::string withReplacement(std::string_view text);

// Number of UTF-16 code units the text takes.
size_t utf16Length(std::string_view text);

} // namespace Utf8
