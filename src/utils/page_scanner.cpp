/*
 * Runs one compiled tag pattern over a text and hands each match to a visitor as views into that
 * text. forEachAsset only wraps its visitor in a filter and goes through forEachMatch, so both
 * share one scanning loop and its order.
 */
#include "utils/page_scanner.h"

#include <re2/re2.h>

#include "utils/media_identifier.h"
#include "utils/url_rule.h"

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

} // namespace

void PageScanner::forEachMatch(std::string_view text, const Visitor &visit)
{
    const RE2 &pattern = tagPattern();
    re2::StringPiece groups[4];
    // One object serves every match: its groups are overwritten before the next visit, so a
    // visitor that needs them later must copy them.
    TagMatch match;
    size_t position = 0;
    while (position < text.size()
           && pattern.Match(text, position, text.size(), RE2::UNANCHORED, groups, 4)) {
        for (size_t i = 0; i < 4; ++i) {
            if (groups[i].data() != nullptr) match.groups[i] = std::string_view(groups[i].data(), groups[i].size());
            else match.groups[i].reset();
        }
        visit(match);
        // The pattern never matches the empty text, so this always advances.
        position = static_cast<size_t>(groups[0].data() + groups[0].size() - text.data());
    }
}

void PageScanner::forEachAsset(std::string_view text, const Visitor &visit)
{
    forEachMatch(text, [&](const TagMatch &match) {
        if (isListedReference(match)) visit(match);
    });
}

bool PageScanner::isListedReference(const TagMatch &match)
{
    if (!match.value()) return false;
    // An absolute address anywhere refuses the whole value, so an imagesrcset list with one such
    // entry is dropped entirely.
    if (UrlRule::accepts(*match.value())) return false;
    return isValidMedia(*match.value());
}
