#include "data/network/http/response_body.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "utils/utf8.h"

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

} // namespace

Value ResponseBody::transform(std::vector<std::uint8_t> body, ResponseForm form, std::string_view contentType)
{
    if (form == ResponseForm::bytes) return Value::binary(std::move(body));
    if (body.empty()) return nullptr;

    const std::string_view bytes(reinterpret_cast<const char *>(body.data()), body.size());
    std::string text = Utf8::withReplacement(bytes);
    if (isJsonType(contentType)) {
        Value decoded = Value::parse(text, nullptr, /*allow_exceptions=*/false);
        // A body that is not the JSON it claims to be stays text.
        if (!decoded.is_discarded()) return decoded;
    }
    return text;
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
