#include "capture/page_scanner.h"

#include <re2/re2.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "capture/url_rule.h"
#include "text/processor_features.h"
#include "text/utf8.h"
#include "utils/media_identifier.h"

// How the scan finds the leftmost match without running a general engine
// over the whole page.
//
// A match starts only at a '<' followed by "link", "img" or "script" (at most
// one of them fits). From there, backtracking order makes each lazy part take
// the shortest span after which the rest can still match, within the line:
//  - the attribute is the first `href="`, `src="` or `imagesrcset="` after the
//    tag name: a later one opens its value no earlier (names hold no '=' or
//    '"'), so if the first cannot be completed, no later one can;
//  - the value ends at the first '"' after its opening quote: a later '"'
//    has no '>' after it on the line that the first lacks;
//  - the match ends at the first '>' after that quote.
// When any of the three is missing before the line ends, no match starts at
// this '<', nor at any later '<' on the line: a later '<' lies past this tag
// name, so the attributes it could use are among those this one could. The
// scan then goes on from the line end, and so reads each byte about once.
//
// The rules above read "." as any byte but \n, \r and the bytes of U+2028
// and U+2029, which accepts at least what the pattern accepts in UTF-8. On a
// match that holds malformed UTF-8 (a decoded page has none, its bytes being
// replaced), RE2 decides with the pattern itself, from that start only.

namespace {

// ECMAScript's "." : anything but a line terminator.
#define ANY_BUT_LINE_TERMINATOR "[^\\n\\r\\x{2028}\\x{2029}]"

const RE2 &tagPattern()
{
    static const RE2 pattern("<(link|img|script)" ANY_BUT_LINE_TERMINATOR "*?(href|src|imagesrcset)=\"("
                             ANY_BUT_LINE_TERMINATOR "*?)\"" ANY_BUT_LINE_TERMINATOR "*?>");
    return pattern;
}

#undef ANY_BUT_LINE_TERMINATOR

// Whether a line terminator starts at `at`: \n, \r, U+2028 (E2 80 A8) or
// U+2029 (E2 80 A9).
inline bool endsLine(const char *at, const char *end)
{
    const auto byte = static_cast<unsigned char>(*at);
    if (byte == '\n' || byte == '\r') return true;
    return byte == 0xE2 && end - at >= 3 && static_cast<unsigned char>(at[1]) == 0x80
        && (static_cast<unsigned char>(at[2]) == 0xA8 || static_cast<unsigned char>(at[2]) == 0xA9);
}

// The first '<' at or after `from` whose next two bytes are "li", "im" or
// "sc", as the three tag names start; or, near the end of the text, the
// first '<'. `end` when there is none.
const char *nextOpeningEachByte(const char *from, const char *end)
{
    const void *bracket = std::memchr(from, '<', size_t(end - from));
    return bracket != nullptr ? static_cast<const char *>(bracket) : end;
}

#if defined(__x86_64__) || defined(__i386__)

// Thirty-two places at a time, reading the two bytes after each.
__attribute__((target("avx2"))) const char *nextOpeningAvx2(const char *from, const char *end)
{
    const __m256i angle = _mm256_set1_epi8('<');
    const __m256i l = _mm256_set1_epi8('l'), i = _mm256_set1_epi8('i'), m = _mm256_set1_epi8('m');
    const __m256i s = _mm256_set1_epi8('s'), c = _mm256_set1_epi8('c');
    for (; end - from >= 34; from += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
        const int angles = _mm256_movemask_epi8(_mm256_cmpeq_epi8(first, angle));
        if (angles == 0) continue;
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 1));
        const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 2));
        const __m256i li = _mm256_and_si256(_mm256_cmpeq_epi8(second, l), _mm256_cmpeq_epi8(third, i));
        const __m256i im = _mm256_and_si256(_mm256_cmpeq_epi8(second, i), _mm256_cmpeq_epi8(third, m));
        const __m256i sc = _mm256_and_si256(_mm256_cmpeq_epi8(second, s), _mm256_cmpeq_epi8(third, c));
        const int names = _mm256_movemask_epi8(_mm256_or_si256(li, _mm256_or_si256(im, sc)));
        if (const int mask = angles & names; mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
    return nextOpeningEachByte(from, end);
}

#endif

const char *nextOpening(const char *from, const char *end)
{
#if defined(__x86_64__) || defined(__i386__)
    if (ProcessorFeatures::hasAvx2()) return nextOpeningAvx2(from, end);
#endif
#if defined(__SSE2__)
    // Sixteen places at a time, reading the two bytes after each.
    const __m128i angle = _mm_set1_epi8('<');
    const __m128i l = _mm_set1_epi8('l'), i = _mm_set1_epi8('i'), m = _mm_set1_epi8('m');
    const __m128i s = _mm_set1_epi8('s'), c = _mm_set1_epi8('c');
    for (; end - from >= 18; from += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 1));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 2));
        const __m128i li = _mm_and_si128(_mm_cmpeq_epi8(second, l), _mm_cmpeq_epi8(third, i));
        const __m128i im = _mm_and_si128(_mm_cmpeq_epi8(second, i), _mm_cmpeq_epi8(third, m));
        const __m128i sc = _mm_and_si128(_mm_cmpeq_epi8(second, s), _mm_cmpeq_epi8(third, c));
        const __m128i opening = _mm_and_si128(_mm_cmpeq_epi8(first, angle), _mm_or_si128(li, _mm_or_si128(im, sc)));
        const int mask = _mm_movemask_epi8(opening);
        if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    return nextOpeningEachByte(from, end);
}

// Length of the tag name the pattern allows right after the '<' at `at`, or 0.
inline size_t tagNameLength(const char *at, const char *end)
{
    const size_t room = size_t(end - at) - 1;
    if (room == 0) return 0;
    switch (at[1]) {
    case 'l': return room >= 4 && std::memcmp(at + 1, "link", 4) == 0 ? 4 : 0;
    case 'i': return room >= 3 && std::memcmp(at + 1, "img", 3) == 0 ? 3 : 0;
    case 's': return room >= 6 && std::memcmp(at + 1, "script", 6) == 0 ? 6 : 0;
    default: return 0;
    }
}

// Length of the attribute name that ends right before the '=' at `equals`
// and starts no earlier than `from`, or 0.
inline size_t attributeNameLength(const char *from, const char *equals)
{
    const auto endsWith = [&](std::string_view name) {
        return size_t(equals - from) >= name.size() && std::memcmp(equals - name.size(), name.data(), name.size()) == 0;
    };
    if (endsWith("href")) return 4;
    if (endsWith("src")) return 3;
    if (endsWith("imagesrcset")) return 11;
    return 0;
}

// The first `wanted` byte from `at` on, or else where the line ends (its
// terminator or the text end). The bytes passed are or-ed into `seen`.
inline const char *findOnLine(const char *at, const char *textEnd, char wanted, unsigned char &seen)
{
    for (; at != textEnd && *at != wanted && !endsLine(at, textEnd); ++at) seen |= static_cast<unsigned char>(*at);
    return at;
}

// The pattern tried at one start, as the rules at the top of this file say.
// Pointers into the text; `end` is where the search stopped: one past the
// match's '>', or the line end when there is no match.
struct Attempt {
    bool matched = false;
    bool ascii = true; // the match holds only ASCII bytes
    const char *attribute = nullptr;
    size_t attributeLength = 0;
    const char *valueEnd = nullptr;
    const char *end = nullptr;
};

Attempt attemptAt(const char *start, size_t nameLength, const char *textEnd)
{
    Attempt attempt;
    unsigned char seen = 0;
    const auto found = [&](const char *at, char wanted) { return at != textEnd && *at == wanted; };

    const char *const afterName = start + 1 + nameLength;
    const char *at = afterName;
    for (;; ++at) {
        at = findOnLine(at, textEnd, '=', seen);
        if (!found(at, '=')) {
            attempt.end = at;
            return attempt;
        }
        if (at + 1 != textEnd && at[1] == '"') {
            attempt.attributeLength = attributeNameLength(afterName, at);
            if (attempt.attributeLength != 0) break;
        }
    }
    attempt.attribute = at - attempt.attributeLength;

    at = findOnLine(at + 2, textEnd, '"', seen);
    if (!found(at, '"')) {
        attempt.end = at;
        return attempt;
    }
    attempt.valueEnd = at;

    at = findOnLine(at + 1, textEnd, '>', seen);
    if (!found(at, '>')) {
        attempt.end = at;
        return attempt;
    }
    attempt.matched = true;
    attempt.ascii = seen < 0x80;
    attempt.end = at + 1;
    return attempt;
}

// Where the line that holds `at` ends: its terminator, or the text end.
const char *lineEnd(const char *at, const char *textEnd)
{
    while (at != textEnd && !endsLine(at, textEnd)) ++at;
    return at;
}

} // namespace

namespace PageScanner {

void forEachMatch(std::string_view text, const Visitor &visit)
{
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    // RE2's own view type: std::string_view before RE2 2023, absl's after.
    const re2::StringPiece subject(begin, text.size());
    TagMatch match;
    const char *position = begin;
    while (position != end) {
        const char *start = nextOpening(position, end);
        if (start == end) return;
        const size_t nameLength = tagNameLength(start, end);
        if (nameLength == 0) {
            position = start + 1;
            continue;
        }
        const Attempt attempt = attemptAt(start, nameLength, end);
        if (!attempt.matched) {
            position = attempt.end;
            continue;
        }
        if (attempt.ascii || Utf8::isValid(std::string_view(start, size_t(attempt.end - start)))) {
            match.groups[0] = std::string_view(start, size_t(attempt.end - start));
            match.groups[1] = std::string_view(start + 1, nameLength);
            match.groups[2] = std::string_view(attempt.attribute, attempt.attributeLength);
            const char *value = attempt.attribute + attempt.attributeLength + 2;
            match.groups[3] = std::string_view(value, size_t(attempt.valueEnd - value));
            visit(match);
            position = attempt.end;
            continue;
        }
        // Malformed UTF-8 inside: the pattern's own engine, from this start
        // only, up to the line end.
        re2::StringPiece groups[4];
        if (!tagPattern().Match(subject, size_t(start - begin), size_t(lineEnd(attempt.end, end) - begin),
                                RE2::ANCHOR_START, groups, 4)) {
            position = start + 1;
            continue;
        }
        for (size_t i = 0; i < 4; ++i) {
            if (groups[i].data() != nullptr) match.groups[i] = std::string_view(groups[i].data(), groups[i].size());
            else match.groups[i].reset();
        }
        visit(match);
        position = groups[0].data() + groups[0].size();
    }
}

void forEachAsset(std::string_view text, const Visitor &visit)
{
    forEachMatch(text, [&](const TagMatch &match) {
        if (isListedReference(match)) visit(match);
    });
}

bool isListedReference(const TagMatch &match)
{
    if (!match.value()) return false;
    if (UrlRule::accepts(*match.value())) return false;
    return isValidMedia(*match.value());
}

} // namespace PageScanner
