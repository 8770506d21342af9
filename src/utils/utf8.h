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
    static size_t sequenceLength(std::string_view text, size_t index);

    static bool isValid(std::string_view text);

    // Decodes with every malformed sequence replaced by U+FFFD, one replacement
    // for each maximal ill-formed subpart, as browsers decode pages.
    static std::string withReplacement(std::string_view text);

    // Number of UTF-16 code units the text takes.
    static size_t utf16Length(std::string_view text);
};
