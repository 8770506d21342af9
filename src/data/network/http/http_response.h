#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "data/network/http/http_request.h"
#include "models/value.h"

class PartFile;

// A response as the client delivers it.
struct HttpResponse {
    std::shared_ptr<const HttpRequest> request;
    int statusCode = 0;
    std::string statusMessage; // reason phrase of the status line
    Value data;                // the transformed body: text, decoded JSON, byte array or absent
    // The body's bytes as received, when they are not the data's text (the
    // plain form of a body that is not valid UTF-8); empty otherwise.
    std::string undecodedBody;
    // The accepted body of a request with saveBodyTo, already in the
    // target's place; the data is then absent.
    std::shared_ptr<PartFile> storedBody;
    // Set when the body was cut short at the client's limit for refused
    // answers (HttpLimits::maxRefusedBodyBytes): the data holds the bytes
    // kept, as text in the plain form even when the body was JSON, and the
    // rest was not read.
    bool bodyCut = false;
    // For a cut body, how many of its bytes were not kept, when the answer
    // announced its length (a body without content encoding).
    std::optional<std::uint64_t> bytesNotKept;
    // How many bytes of the body (after decoding) the data was made from.
    std::uint64_t bodySize = 0;
    std::string contentType;
    std::string realAddress;   // the address that answered, after redirects
};
