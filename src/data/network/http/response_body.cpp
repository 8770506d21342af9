#include "data/network/http/response_body.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "models/json_decoding.h"
#include "utils/utf8.h"

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

} // namespace

ResponseBody::Transformed ResponseBody::transform(std::string body, ResponseForm form, std::string_view contentType)
{
    if (form == ResponseForm::bytes) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(body.data());
        return {Value::binary(std::vector<std::uint8_t>(bytes, bytes + body.size())), {}};
    }
    if (body.empty()) return {nullptr, {}};

    Transformed result;
    std::string text;
    if (Utf8::isValid(body)) {
        text = std::move(body);
    } else {
        text = Utf8::withReplacement(body);
        result.undecodedBody = std::move(body);
    }
    if (isJsonType(contentType)) {
        // A body that is not the JSON it claims to be stays text.
        if (std::optional<Value> decoded = JsonDecoding::decode(text)) {
            result.data = std::move(*decoded);
            return result;
        }
    }
    result.data = std::move(text);
    return result;
}

bool ResponseBody::isJsonType(std::string_view contentType)
{
    std::string type(trimmed(contentType.substr(0, contentType.find(';'))));
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type == "application/json" || type == "text/json") return true;
    const size_t slash = type.find('/');
    return slash != std::string::npos && slash > 0 && type.size() > slash + 1 + 5 && type.ends_with("+json");
}
