#pragma once

#include <optional>
#include <string>
#include <string_view>

// The URL rule: a text passes when an http or https address stands anywhere
// in it. Used on the typed address and to tell absolute references apart.
class UrlRule {
public:
    static constexpr std::string_view invalidMessage = "The field is not a valid URL address";

    static bool accepts(std::string_view text);

    // Nothing when the text passes, else the invalid-address message.
    static std::optional<std::string> validate(std::string_view text);
};
