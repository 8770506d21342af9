#include "capture/url_rule.h"

#include <re2/re2.h>

namespace {

const RE2 &pattern()
{
    // Searched anywhere in the text, case-sensitive; \b is the ASCII word boundary.
    static const RE2 rule(
        R"(https?:\/\/(www\.)?[-a-zA-Z0-9@:%._\+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b([-a-zA-Z0-9()@:%_\+.~#?&//=]*))");
    return rule;
}

} // namespace

namespace UrlRule {

bool accepts(std::string_view text)
{
    return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), pattern());
}

std::optional<std::string> validate(std::string_view text)
{
    if (accepts(text)) return std::nullopt;
    return std::string(invalidMessage);
}

} // namespace UrlRule
