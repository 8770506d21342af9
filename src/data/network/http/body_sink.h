#pragma once

#include <string_view>

// Takes an accepted body piece by piece as it arrives, in place of memory or
// a file: whoever reads the body as it streams in (a page that is scanned and
// stored at once). The client keeps its limits on the body (its size, its
// pace) whatever the sink does with it.
class BodySink {
public:
    virtual ~BodySink() = default;

    // Once, before the first piece (and for an empty body too), with the
    // answer's Content-Type.
    virtual void begin(std::string_view contentType) = 0;
    // The next piece, after content decoding. May fail with std::bad_alloc
    // only, which ends the transfer as out of memory.
    virtual void take(std::string_view piece) = 0;
};
