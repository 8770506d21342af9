/*
 * Gives each kind of asset its lower-case name, alone or behind a fixed prefix.
 */
#include "models/media_type.h"

std::string_view mediaTypeName(MediaType type)
{
    switch (type) {
    case MediaType::image: return "image";
    case MediaType::audio: return "audio";
    case MediaType::video: return "video";
    case MediaType::other: return "other";
    }
    // Reached only by a value that is none of the enumerators.
    return "other";
}

std::string toString(MediaType type)
{
    return "MediaType." + std::string(mediaTypeName(type));
}
