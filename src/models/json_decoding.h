#pragma once

#include <optional>
#include <string_view>

#include "models/value.h"

// What a text is when read as JSON, told without building it.
enum class JsonShape {
    notJson, // not JSON, or lists and maps nested deeper than JsonDecoding::maxDepth
    string,
    number,
    boolean,
    null,
    array,
    object,
};

// Decodes JSON text from outside: anything nested deeper than maxDepth is not
// decoded, so that no later step (text forms, copies, the request log) has to
// go deeper than that.
namespace JsonDecoding {

inline constexpr int maxDepth = 512;

// One validating pass over the text that builds nothing: its shape as JSON,
// or notJson when the text is not JSON or nests lists and maps more than
// maxDepth deep. Takes no more memory than the longest text or number in it.
JsonShape shapeOf(std::string_view text);

// The name of a JSON shape as the decoded value names its type ("array",
// "object", "number", ...); "not JSON" for notJson.
std::string_view nameOf(JsonShape shape);

// A text read as JSON: its shape, and its value where it was built.
struct Reading {
    JsonShape shape = JsonShape::notJson;
    std::optional<Value> value; // absent for notJson, and for a list or map not to be built
};

// The shape of the text (one pass, see shapeOf) and, unless it is not JSON,
// its decoded value; a list or a map only when buildListsAndMaps is true.
Reading read(std::string_view text, bool buildListsAndMaps);

// The decoded value, or nothing when the text is not JSON or nests lists and
// maps more than maxDepth deep.
std::optional<Value> decode(std::string_view text);

} // namespace JsonDecoding
