#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A reference UTF-8 reader for the harnesses, written apart from the
// program's own: a sequence is read by the value it adds up to (the lead byte
// gives the length, every continuation byte six more bits), then refused when
// a shorter form could hold it, when it is a surrogate or when it lies past
// U+10FFFF.
namespace ReferenceUtf8 {

struct Character {
    size_t length = 0; // 0: no well-formed sequence starts here
    char32_t value = 0;
};

inline Character at(std::string_view text, size_t index)
{
    const auto byte = [&](size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(index);
    if (lead < 0x80) return {1, lead};
    size_t length;
    char32_t value;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {};
    }
    if (text.size() - index < length) return {};
    for (size_t k = 1; k < length; ++k) {
        const std::uint8_t next = byte(index + k);
        if ((next & 0xC0) != 0x80) return {};
        value = (value << 6) | (next & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return {};
    return {length, value};
}

} // namespace ReferenceUtf8
