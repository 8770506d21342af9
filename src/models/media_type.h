#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The kind of an asset. The declaration order is the index the list row
// picks its icon by.
enum class MediaType : std::uint8_t { image, audio, video, other };

std::string_view mediaTypeName(MediaType type);

// "MediaType." followed by the name, as in "MediaType.image".
std::string toString(MediaType type);
