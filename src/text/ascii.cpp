/*
 * Works byte by byte on the header's lower and isSpace; lowered returns a copy of its own, while
 * trimmed only narrows the caller's view, so its result lives no longer than that text.
 */
#include "text/ascii.h"

namespace Ascii {

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out) c = lower(c);
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace Ascii
