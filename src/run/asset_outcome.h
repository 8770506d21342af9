#pragma once

#include <string>

#include "ui/screens/home/content_status.h"

// What came of fetching one asset: success or error, why it failed (empty
// on success) and the file it was to be written to (empty when its
// reference names no file, as one holding a NUL character).
struct AssetOutcome {
    ContentStatus status = ContentStatus::pending;
    std::string reason;
    std::string target;

    static AssetOutcome succeeded(std::string target);
    static AssetOutcome failed(std::string target, std::string reason);

    bool operator==(const AssetOutcome &) const = default;
};
