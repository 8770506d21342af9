#include "models/json_decoding.h"

namespace {

// True when the lists and maps of the text, read as JSON, nest at most `limit`
// deep. Reads no further than where the limit is passed.
bool nestsAtMost(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i; // the escaped character cannot end the string
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

namespace JsonDecoding {

std::optional<Value> decode(std::string_view text)
{
    // Only a list or a map can nest; anything else is parsed straight away
    // (an HTML page fails at its first character). The parser passes over a
    // byte order mark at the very start, so the look for a bracket does too.
    const size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const size_t first = text.find_first_not_of(" \t\r\n", start);
    if (first != std::string_view::npos && (text[first] == '[' || text[first] == '{')
        && !nestsAtMost(text.substr(first), maxDepth)) {
        return std::nullopt;
    }
    Value decoded = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    if (decoded.is_discarded()) return std::nullopt;
    return decoded;
}

} // namespace JsonDecoding
