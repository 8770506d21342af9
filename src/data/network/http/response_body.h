#pragma once

#include <string>
#include <string_view>

#include "data/network/http/http_request.h"
#include "models/value.h"

// Turns a received body into the data of a response.
class ResponseBody {
public:
    // Which bodies in a JSON content type become their decoded value.
    enum class JsonDecoded {
        none,    // none: the body was cut short, so it is not the JSON it may start as
        scalars, // a text, number, truth value or null; a list or a map stays the text it came as, never built
        all,     // any JSON value
    };

    struct Transformed {
        Value data;
        // The body as received when the data's text is not it (a body that is
        // not valid UTF-8, in the plain form); empty otherwise.
        std::string undecodedBody;
    };

    // Byte form: the byte array (never absent). Plain form: absent for an
    // empty body; otherwise the body decoded as UTF-8 with malformed bytes
    // replaced, then, when the content type is a JSON type, decoded as JSON as
    // far as `json` allows and the text is JSON nested no deeper than
    // JsonDecoding::maxDepth. A valid UTF-8 body becomes the text without
    // being copied.
    static Transformed transform(std::string body, ResponseForm form, std::string_view contentType,
                                 JsonDecoded json);

    // application/json, text/json, or any subtype ending in "+json".
    static bool isJsonType(std::string_view contentType);
};
