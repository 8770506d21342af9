/*
 * Checks UTF-8, repairs it and measures it in UTF-16 units. isValid and withReplacement both skip
 * ASCII through asciiRun and look closely only at the other bytes. The repair calls isValid first,
 * so valid text is copied whole.
 */
#include "utils/utf8.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

unsigned char at(std::string_view text, size_t index)
{
    return static_cast<unsigned char>(text[index]);
}

// Number of bytes from index that form a valid prefix of a sequence
// (at least 1), and whether that prefix is a whole sequence.
size_t validPrefix(std::string_view text, size_t index, bool &complete)
{
    const Utf8::Lead lead = Utf8::leadOf(text[index]);
    complete = lead.length == 1;
    if (lead.length <= 1) return 1;
    size_t taken = 1;
    while (taken < lead.length && index + taken < text.size()) {
        const unsigned char next = at(text, index + taken);
        // The lead sets the range of the second byte; later ones need only be continuation bytes.
        const bool fits = taken == 1 ? next >= lead.secondLow && next <= lead.secondHigh
                                     : Utf8::isContinuation(text[index + taken]);
        if (!fits) break;
        ++taken;
    }
    complete = taken == lead.length;
    return taken;
}

size_t asciiRun(std::string_view text, size_t index)
{
    // Eight bytes at a time while none of them has its high bit set.
    size_t end = index;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    while (end + 8 <= text.size()) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, since the position may have any
        // alignment.
        std::memcpy(&word, text.data() + end, sizeof word);
        if (word & highBits) break;
        end += 8;
    }
    while (end < text.size() && at(text, end) < 0x80) ++end;
    return end - index;
}

} // namespace

namespace Utf8 {

bool isValid(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        i += asciiRun(text, i);
        if (i >= text.size()) break;
        const size_t length = sequenceLength(text, i);
        // Returning here also keeps the loop finite: a length of 0 would never advance i.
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
        bool complete = false;
        // The bytes E2 82 41 give a broken prefix of two, replaced by a single U+FFFD, and 41 is
        // then kept as "A". At least one byte is taken, so the loop advances.
        const size_t taken = validPrefix(text, i, complete);
        if (complete) out.append(text.substr(i, taken));
        else out.append(replacementCharacter);
        i += taken;
    }
    return out;
}

size_t utf16Length(std::string_view text)
{
    size_t units = 0;
    // Summed byte by byte, with no check that the text is valid.
    for (const char c : text) units += utf16Units(c);
    return units;
}

} // namespace Utf8
