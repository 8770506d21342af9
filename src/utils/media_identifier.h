#pragma once

#include <string_view>

#include "models/media_type.h"

// The kind for an extension: the extension lists are searched in the order
// audio, video, image, with exact, case-sensitive comparison; other when no
// list holds it.
MediaType findMediaByExtension(std::string_view extension);

// True when the reference contains at least one ".".
bool isValidMedia(std::string_view reference);
