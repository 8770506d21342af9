#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// The client's own guards on every transfer, and where it finds the
// certificate authorities it trusts. They are not request options:
// a request cannot lift them, and the request log does not print them.
struct HttpLimits {
    // Name resolution, connection and TLS handshake together.
    std::chrono::milliseconds connectTimeout{30'000};
    // Once connected, the longest wait for the next byte of the answer.
    std::chrono::milliseconds stallTimeout{60'000};
    // Once connected, the fewest bytes that must arrive in each stall time-out
    // (headers, interim answers and the body as received, before decoding):
    // a server that drips its answer slower fails the transfer.
    std::size_t minBytesPerStallTimeout = 1024;
    // A body whose decoded bytes pass inflationFloor at more than
    // inflationRatio times the body bytes received fails: a compression bomb
    // is stopped early, and an asset is never stored from one.
    std::size_t inflationFloor = std::size_t{64} << 20;
    std::size_t inflationRatio = 100;
    // The most body bytes (after decoding) held in memory for a response that
    // is kept whole, such as a page; a longer body fails the request.
    std::size_t maxBodyBytes = std::size_t{256} << 20;
    // The most bytes kept of the body of a refused answer, to any request
    // (its body is only ever printed by the request log); the rest is not read.
    std::size_t maxRefusedBodyBytes = std::size_t{64} << 10;
    // The most bytes of header lines taken for one transfer, those of its
    // interim answers ("100 Continue", "103 Early Hints") included; one more
    // fails it. Below libcurl's own bound on an answer's lines (300 KB).
    std::size_t maxHeaderBytes = std::size_t{256} << 10;
    // When set, the file of certificate authorities servers are checked
    // against instead of the system's file (libcurl's default folder still
    // counts beside it, unless everything in it is in the file); a test
    // points it elsewhere.
    std::string certificateAuthorities;
};
