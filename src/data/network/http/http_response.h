#pragma once

#include <memory>
#include <string>

#include "data/network/http/http_request.h"
#include "models/value.h"

// A response as the client delivers it.
struct HttpResponse {
    std::shared_ptr<const HttpRequest> request;
    int statusCode = 0;
    std::string statusMessage; // reason phrase of the status line
    Value data;                // the transformed body: text, decoded JSON, byte array or absent
    std::string body;          // the body's bytes as received (plain form only)
    std::string contentType;
    std::string realAddress;   // the address that answered, after redirects
};
