#include "utils/utf8.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

unsigned char at(std::string_view text, size_t index)
{
    return static_cast<unsigned char>(text[index]);
}

// Expected length of a sequence by its lead byte, with the accepted range of
// the second byte; 0 for a byte that cannot lead.
size_t leadLength(unsigned char lead, unsigned char &low, unsigned char &high)
{
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        return 4;
    }
    return 0;
}

// Number of bytes from index that form a valid prefix of a sequence
// (at least 1), and whether that prefix is a whole sequence.
size_t validPrefix(std::string_view text, size_t index, bool &complete)
{
    const unsigned char lead = at(text, index);
    complete = false;
    if (lead < 0x80) {
        complete = true;
        return 1;
    }
    unsigned char low, high;
    const size_t length = leadLength(lead, low, high);
    if (length == 0) return 1;
    size_t taken = 1;
    while (taken < length && index + taken < text.size()) {
        const unsigned char next = at(text, index + taken);
        const unsigned char lo = taken == 1 ? low : 0x80;
        const unsigned char hi = taken == 1 ? high : 0xBF;
        if (next < lo || next > hi) break;
        ++taken;
    }
    complete = taken == length;
    return taken;
}

size_t asciiRun(std::string_view text, size_t index)
{
    // Eight bytes at a time while none of them has its high bit set.
    size_t end = index;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    while (end + 8 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + end, sizeof word);
        if (word & highBits) break;
        end += 8;
    }
    while (end < text.size() && at(text, end) < 0x80) ++end;
    return end - index;
}

} // namespace

bool Utf8::isValid(std::string_view text)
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

std::string Utf8::withReplacement(std::string_view text)
{
    if (isValid(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        const size_t run = asciiRun(text, i);
        out.append(text.substr(i, run));
        i += run;
        if (i >= text.size()) break;
        bool complete = false;
        const size_t taken = validPrefix(text, i, complete);
        if (complete) out.append(text.substr(i, taken));
        else out.append(replacementCharacter);
        i += taken;
    }
    return out;
}

size_t Utf8::utf16Length(std::string_view text)
{
    size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;   // one unit per sequence start
        if ((byte & 0xF8) == 0xF0) ++units;   // astral: a surrogate pair
    }
    return units;
}
