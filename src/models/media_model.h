#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "models/media_type.h"
#include "models/tag_match.h"

class SharedTexts;

// One discovered asset: the tag that held the reference, its kind and the
// reference exactly as written in the page. Records have no equality of their
// own: the content map tells them apart by identity.
//
// A page may list millions of them, so a record is small: the tag by its
// kind, and the reference as text that equal references may share.
class MediaModel {
public:
    // Fails with std::invalid_argument when group 3 took no part in the
    // match, or group 1 names none of the pattern's tags.
    static MediaModel fromRegex(const TagMatch &match);
    // The same, the reference's text shared with every equal one given to
    // `texts`.
    static MediaModel fromRegex(const TagMatch &match, SharedTexts &texts);

    std::optional<std::string> name() const;
    const std::optional<MediaType> &type() const { return m_type; }
    std::optional<std::string_view> path() const;

    // The last "/"-separated piece of the path.
    std::string fileName() const;
    // The path without its last piece, always ending with "/".
    std::string folderPath() const;

    // "Name: img, Type: MediaType.image, Path: img/logo.png"
    std::string toString() const;

private:
    enum class Tag : std::uint8_t { none, link, img, script };

    MediaModel() = default;
    static MediaModel withReference(const TagMatch &match, std::shared_ptr<const std::string> reference);

    std::shared_ptr<const std::string> m_path;
    Tag m_tag = Tag::none;
    std::optional<MediaType> m_type;
};
