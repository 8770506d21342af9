#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Decodes the single-byte encodings of pages that Qt's decoders lack or read
// otherwise, as browsers decode them: ISO-8859-16; KOI8-U, whose 0xAE and
// 0xBE are "ў" and "Ў"; and x-user-defined, whose bytes from 0x80 on stand
// for U+F780 to U+F7FF. A byte is always one whole character,
// so pieces may be cut anywhere. A NUL comes out as U+FFFD, as from the
// other decoders of a page.
class SingleByteDecoder {
public:
    // The decoder of the encoding (named as the encoding labels name it), or
    // nothing for any other.
    static std::optional<SingleByteDecoder> of(std::string_view encoding);

    // Appends the bytes, decoded, to the text as UTF-8.
    void decode(std::string_view bytes, std::string &text) const;

private:
    using High = std::array<char16_t, 128>; // the characters of bytes 0x80 to 0xFF

    explicit SingleByteDecoder(const High &high);

    const High *m_high;
};
