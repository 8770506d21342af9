#pragma once

#include <memory>
#include <vector>

#include "models/json_decoding.h"
#include "models/media_model.h"

// What a page's body is to the capture: text, whose asset references are
// listed in the page's order, or JSON that is not a string, which is no page
// to save (and then lists nothing).
struct PageReading {
    // notJson or string: the page is text.
    JsonShape shape = JsonShape::notJson;
    std::vector<std::shared_ptr<const MediaModel>> listing;

    bool isText() const { return shape == JsonShape::notJson || shape == JsonShape::string; }
};
