#pragma once

#include <optional>
#include <string_view>

#include "models/value.h"

// Decodes JSON text from outside: anything nested deeper than maxDepth is not
// decoded, so that no later step (text forms, copies, the request log) has to
// go deeper than that.
namespace JsonDecoding {

inline constexpr int maxDepth = 512;

// The decoded value, or nothing when the text is not JSON or nests lists and
// maps more than maxDepth deep.
std::optional<Value> decode(std::string_view text);

} // namespace JsonDecoding
