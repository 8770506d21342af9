#pragma once

#include <optional>
#include <string>
#include <string_view>

// The URL rule: a text passes when an http or https address stands anywhere
// in it. Used on the typed address and to tell absolute references apart.
namespace UrlRule {

inline constexpr std::string_view invalidMessage = "The field is not a valid URL address";

bool accepts(std::string_view text);

// Nothing when the text passes, else the invalid-address message.
std::optional<std::string> validate(std::string_view text);

} // namespace UrlRule
