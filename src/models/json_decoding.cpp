#include "models/json_decoding.h"

namespace {

// Receives the parser's events and keeps only what the shape needs: the kind
// of the first value and how deep lists and maps nest. Stops the parse as
// soon as they nest deeper than the limit.
class ShapeReader {
public:
    JsonShape shape() const { return m_shape; }

    bool null() { return scalar(JsonShape::null); }
    bool boolean(bool) { return scalar(JsonShape::boolean); }
    bool number_integer(Value::number_integer_t) { return scalar(JsonShape::number); }
    bool number_unsigned(Value::number_unsigned_t) { return scalar(JsonShape::number); }
    bool number_float(Value::number_float_t, const Value::string_t &) { return scalar(JsonShape::number); }
    bool string(Value::string_t &) { return scalar(JsonShape::string); }
    bool binary(Value::binary_t &) { return false; } // not in JSON text
    bool start_object(std::size_t) { return open(JsonShape::object); }
    bool key(Value::string_t &) { return true; }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(JsonShape::array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    bool scalar(JsonShape shape)
    {
        if (m_shape == JsonShape::notJson) m_shape = shape;
        return true;
    }

    bool open(JsonShape shape)
    {
        if (m_shape == JsonShape::notJson) m_shape = shape;
        return ++m_depth <= JsonDecoding::maxDepth;
    }

    bool close()
    {
        --m_depth;
        return true;
    }

    JsonShape m_shape = JsonShape::notJson;
    int m_depth = 0;
};

} // namespace

namespace JsonDecoding {

JsonShape shapeOf(std::string_view text)
{
    ShapeReader reader;
    // Strict: the value must take the whole text, as when it is decoded. A
    // byte order mark at the very start is passed over, as there too.
    if (!Value::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                          /*strict=*/true, /*ignore_comments=*/false)) {
        return JsonShape::notJson;
    }
    return reader.shape();
}

std::string_view nameOf(JsonShape shape)
{
    switch (shape) {
    case JsonShape::notJson: return "not JSON";
    case JsonShape::string: return "string";
    case JsonShape::number: return "number";
    case JsonShape::boolean: return "boolean";
    case JsonShape::null: return "null";
    case JsonShape::array: return "array";
    case JsonShape::object: return "object";
    }
    return "not JSON";
}

Reading read(std::string_view text, bool buildListsAndMaps)
{
    // Only a text that reads as JSON within the depth limit is built.
    const JsonShape shape = shapeOf(text);
    const bool listOrMap = shape == JsonShape::array || shape == JsonShape::object;
    if (shape == JsonShape::notJson || (listOrMap && !buildListsAndMaps)) return {shape, std::nullopt};
    Value decoded = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    if (decoded.is_discarded()) return {};
    return {shape, std::move(decoded)};
}

std::optional<Value> decode(std::string_view text)
{
    return read(text, /*buildListsAndMaps=*/true).value;
}

} // namespace JsonDecoding
