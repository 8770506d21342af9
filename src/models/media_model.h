#pragma once

#include <optional>
#include <string>

#include "models/media_type.h"
#include "utils/tag_match.h"

// One discovered asset: the tag that held the reference, its kind and the
// reference exactly as written in the page. Records have no equality of their
// own: the content map tells them apart by identity.
class MediaModel {
public:
    // Fails with std::invalid_argument when group 3 took no part in the match.
    static MediaModel fromRegex(const TagMatch &match);

    const std::optional<std::string> &name() const { return m_name; }
    const std::optional<MediaType> &type() const { return m_type; }
    const std::optional<std::string> &path() const { return m_path; }

    // The last "/"-separated piece of the path.
    std::string fileName() const;
    // The path without its last piece, always ending with "/".
    std::string folderPath() const;

    // "Name: img, Type: MediaType.image, Path: img/logo.png"
    std::string toString() const;

private:
    MediaModel() = default;

    std::optional<std::string> m_name;
    std::optional<MediaType> m_type;
    std::optional<std::string> m_path;
};
