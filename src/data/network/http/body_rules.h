#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/files/file_target.h"

class BodySink;

// What a transfer does with the body it receives, decided once the status of
// the answer is known.
struct BodyRules {
    // Most bytes held in memory, or handed to the sink; one more ends the
    // transfer (bodyTooLarge).
    std::size_t memoryLimit = 0;
    // When set, an accepted body is streamed into a part file for this target
    // instead of memory.
    FileTarget fileTarget;
    // When set (and no file target is), an accepted body is handed to it.
    std::shared_ptr<BodySink> sink;
    std::function<bool(int status)> accepts;
    // A refused body is kept in memory up to this many bytes, whatever the
    // request, and the transfer ends there (bodyCut).
    std::size_t refusedLimit = 0;
    // A redirect answer that names where to go keeps no body: a short one is
    // read and dropped, so that its connection can carry the next request;
    // past BodyStore::redirectBodyDrained bytes the transfer ends
    // (redirectBodyLeft).
    bool skipRedirectBodies = false;
};
