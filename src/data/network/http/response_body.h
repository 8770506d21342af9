#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/network/http/http_request.h"
#include "models/value.h"

// Turns a received body into the data of a response.
class ResponseBody {
public:
    // Byte form: the byte array (never absent). Plain form: absent for an
    // empty body; otherwise the body decoded as UTF-8 with malformed bytes
    // replaced, then decoded as JSON when the content type is a JSON type.
    static Value transform(std::vector<std::uint8_t> body, ResponseForm form, std::string_view contentType);

    // application/json, text/json, or any subtype ending in "+json".
    static bool isJsonType(std::string_view contentType);
};
