// The URL rule against libstdc++'s ECMAScript engine, on texts short enough
// for that backtracking engine; on every text, the message it gives.

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>

#include "capture/url_rule.h"
#include "support/fuzz_check.h"

namespace {

constexpr size_t referenceLimit = 128;

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const bool accepted = UrlRule::accepts(text);

    const auto message = UrlRule::validate(text);
    FUZZ_CHECK(accepted ? !message : message == std::string(UrlRule::invalidMessage),
               "validate disagrees with accepts on " + FuzzCheck::visible(text));

    // ECMAScript's \b and classes are ASCII; beyond ASCII the two engines
    // would be comparing their notions of characters, not the rule.
    if (text.size() <= referenceLimit && isAscii(text)) {
        static const std::regex rule(
            R"(https?:\/\/(www\.)?[-a-zA-Z0-9@:%._\+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b([-a-zA-Z0-9()@:%_\+.~#?&//=]*))",
            std::regex_constants::ECMAScript);
        const bool expected = std::regex_search(text.begin(), text.end(), rule);
        FUZZ_CHECK(accepted == expected, std::string(accepted ? "accepted" : "refused") + " " + FuzzCheck::visible(text));
    }
    return 0;
}
