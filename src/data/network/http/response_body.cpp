#include "data/network/http/response_body.h"

#include <cstdint>
#include <string>
#include <vector>

#include "models/json_decoding.h"
#include "text/ascii.h"
#include "text/encoding/page_encoding.h"
#include "text/utf8.h"

namespace ResponseBody {

Transformed transform(std::string body, ResponseForm form, std::string_view contentType, JsonDecoded json)
{
    if (form == ResponseForm::bytes) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(body.data());
        return {Value::binary(std::vector<std::uint8_t>(bytes, bytes + body.size())), {}};
    }
    if (body.empty()) return {nullptr, {}};

    Transformed result;
    std::string text;
    // JSON is UTF-8 whatever the type says; a page is read in its own encoding.
    const bool jsonType = isJsonType(contentType);
    const std::string encoding = jsonType ? "UTF-8" : PageEncoding::of(body, contentType);
    if (!PageEncoding::isUtf8(encoding)) {
        text = PageEncoding::decoded(body, encoding);
        if (text != body) result.undecodedBody = std::move(body);
    } else if (Utf8::isValid(body)) {
        text = std::move(body);
    } else {
        text = Utf8::withReplacement(body);
        result.undecodedBody = std::move(body);
    }
    if (json != JsonDecoded::none && jsonType) {
        // A body that is not the JSON it claims to be stays text, and so does
        // a list or a map that is not to be built.
        JsonDecoding::Reading reading = JsonDecoding::read(text, /*buildListsAndMaps=*/json == JsonDecoded::all);
        if (reading.value) {
            result.data = std::move(*reading.value);
            return result;
        }
    }
    result.data = std::move(text);
    return result;
}

bool isJsonType(std::string_view contentType)
{
    const std::string type = Ascii::lowered(Ascii::trimmed(contentType.substr(0, contentType.find(';'))));
    if (type == "application/json" || type == "text/json") return true;
    const size_t slash = type.find('/');
    return slash != std::string::npos && slash > 0 && type.size() > slash + 1 + 5 && type.ends_with("+json");
}

} // namespace ResponseBody
