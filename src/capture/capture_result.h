#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/media_model.h"

// What came of one page capture that got a folder: the assets its scan
// found, in the page's order; the address that answered, after redirects
// (none when no page came); whether index.html was written; and, when it
// failed, why, in one line for the user ("The page answered 404 Not Found",
// "Could not save the page: ..."). A capture whose page could not be saved
// still lists what its scan found.
struct CaptureResult {
    std::vector<std::shared_ptr<const MediaModel>> listing;
    std::optional<std::string> pageAddress;
    bool indexWritten = false;
    std::optional<std::string> failure;

    bool succeeded() const;
};
