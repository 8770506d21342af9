/*
 * Turns a tag match into a media model and derives file name, folder and log text from its path.
 * Both fromRegex forms reject a match without a reference, then meet in withReference, which sets
 * tag, type and path. fileName and folderPath dereference the path unchecked, so they need a model
 * that has one.
 */
#include "models/media_model.h"

#include <stdexcept>

#include "text/shared_texts.h"
#include "utils/media_identifier.h"

namespace {

// name() indexes this by Tag value, so the order must stay in step with that enum.
constexpr std::string_view tagNames[] = {"", "link", "img", "script"};

} // namespace

MediaModel MediaModel::fromRegex(const TagMatch &match)
{
    if (!match.value()) throw std::invalid_argument("The match holds no reference");
    return withReference(match, std::make_shared<const std::string>(*match.value()));
}

MediaModel MediaModel::fromRegex(const TagMatch &match, SharedTexts &texts)
{
    if (!match.value()) throw std::invalid_argument("The match holds no reference");
    return withReference(match, texts.get(*match.value()));
}

MediaModel MediaModel::withReference(const TagMatch &match, std::shared_ptr<const std::string> reference)
{
    MediaModel model;
    // A match without a tag is accepted and keeps the model's default tag.
    if (match.tag()) {
        const std::string_view tag = *match.tag();
        if (tag == tagNames[1]) model.m_tag = Tag::link;
        else if (tag == tagNames[2]) model.m_tag = Tag::img;
        else if (tag == tagNames[3]) model.m_tag = Tag::script;
        else throw std::invalid_argument("The match names no tag of the pattern");
    }
    const std::string_view path = *reference;
    const size_t dot = path.rfind('.');
    // "js/app.min.js" is looked up as "js"; a path without a dot is looked up whole.
    model.m_type = findMediaByExtension(dot == std::string_view::npos ? path : path.substr(dot + 1));
    model.m_path = std::move(reference);
    return model;
}

std::optional<std::string> MediaModel::name() const
{
    if (m_tag == Tag::none) return std::nullopt;
    return std::string(tagNames[static_cast<size_t>(m_tag)]);
}

std::optional<std::string_view> MediaModel::path() const
{
    if (!m_path) return std::nullopt;
    // The view points into the shared string, so it must not outlive the last holder of it.
    return std::string_view(*m_path);
}

std::string MediaModel::fileName() const
{
    const std::string &path = *m_path;
    const size_t slash = path.rfind('/');
    // "img/a.png" gives "a.png"; a path ending in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MediaModel::folderPath() const
{
    const std::string &path = *m_path;
    const size_t slash = path.rfind('/');
    // "img/a.png" gives "img/", while "a.png" and "/a.png" both give "/".
    return slash == std::string::npos ? "/" : path.substr(0, slash) + "/";
}

std::string MediaModel::toString() const
{
    return "Name: " + name().value_or("null") + ", Type: " + (m_type ? ::toString(*m_type) : "null")
        + ", Path: " + (m_path ? *m_path : std::string("null"));
}
