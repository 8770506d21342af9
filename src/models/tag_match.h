#pragma once

#include <array>
#include <optional>
#include <string_view>

// One match of the tag pattern: group 0 is the whole match, group 1 the tag
// name, group 2 the attribute name and group 3 the quoted attribute value.
// The views point into the scanned text.
struct TagMatch {
    std::array<std::optional<std::string_view>, 4> groups;

    const std::optional<std::string_view> &tag() const { return groups[1]; }
    const std::optional<std::string_view> &attribute() const { return groups[2]; }
    const std::optional<std::string_view> &value() const { return groups[3]; }
};
