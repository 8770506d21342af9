#pragma once

#include <chrono>
#include <cstddef>

// The client's own guards on every transfer. They are not request options:
// a request cannot lift them, and the request log does not print them.
struct HttpLimits {
    // Name resolution, connection and TLS handshake together.
    std::chrono::milliseconds connectTimeout{30'000};
    // Once connected, the longest wait for the next byte of the answer.
    std::chrono::milliseconds stallTimeout{60'000};
    // The most body bytes (after decoding) held in memory for a response that
    // is kept whole, such as a page; a longer body fails the request.
    std::size_t maxBodyBytes = std::size_t{256} << 20;
    // The most bytes kept of the body of a refused answer, to any request
    // (its body is only ever printed by the request log); the rest is not read.
    std::size_t maxRefusedBodyBytes = std::size_t{64} << 10;
};
