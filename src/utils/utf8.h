#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers on byte strings.
class Utf8 {
public:
    // Length of the well-formed sequence starting at text[index], or 0 when the
    // bytes there do not start one (a stray continuation byte, an overlong form,
    // a surrogate, a value above U+10FFFF or a sequence cut short).
    static inline size_t sequenceLength(std::string_view text, size_t index);

    static bool isValid(std::string_view text);

    // Decodes with every malformed sequence replaced by U+FFFD, one replacement
    // for each maximal ill-formed subpart, as browsers decode pages.
    static std::string withReplacement(std::string_view text);

    // Number of UTF-16 code units the text takes.
    static size_t utf16Length(std::string_view text);
};

size_t Utf8::sequenceLength(std::string_view text, size_t index)
{
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(index);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (index + length > text.size() || at(index + 1) < low || at(index + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (at(index + k) < 0x80 || at(index + k) > 0xBF) return 0;
    }
    return length;
}
