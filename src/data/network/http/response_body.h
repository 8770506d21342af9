#pragma once

#include <string>
#include <string_view>

#include "data/network/http/http_request.h"
#include "models/value.h"

// Turns a received body into the data of a response.
namespace ResponseBody {

// Which bodies in a JSON content type become their decoded value.
enum class JsonDecoded {
    none,    // none: the body was cut short, so it is not the JSON it may start as
    scalars, // a text, number, truth value or null; a list or a map stays the text it came as, never built
    all,     // any JSON value
};

struct Transformed {
    Value data;
    // The body as received when the data's text is not it (in the plain
    // form, a body in another encoding than UTF-8, or not valid UTF-8);
    // empty otherwise.
    std::string undecodedBody;
};

// Byte form: the byte array (never absent). Plain form: absent for an
// empty body; otherwise the body decoded to UTF-8 text, with malformed
// bytes replaced, from the page's own encoding (PageEncoding::of), or from
// UTF-8 when the content type is a JSON type; then, for a JSON type,
// decoded as JSON as far as `json` allows and the text is JSON nested no
// deeper than JsonDecoding::maxDepth. A valid UTF-8 body read as UTF-8
// becomes the text without being copied.
Transformed transform(std::string body, ResponseForm form, std::string_view contentType, JsonDecoded json);

// application/json, text/json, or any subtype ending in "+json".
bool isJsonType(std::string_view contentType);

} // namespace ResponseBody
