#include "models/media_model.h"

#include <stdexcept>

#include "utils/media_identifier.h"

MediaModel MediaModel::fromRegex(const TagMatch &match)
{
    if (!match.value()) throw std::invalid_argument("The match holds no reference");
    MediaModel model;
    if (match.tag()) model.m_name = std::string(*match.tag());
    const std::string_view reference = *match.value();
    const size_t dot = reference.rfind('.');
    model.m_type = findMediaByExtension(dot == std::string_view::npos ? reference : reference.substr(dot + 1));
    model.m_path = std::string(reference);
    return model;
}

std::string MediaModel::fileName() const
{
    const std::string &path = m_path.value();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MediaModel::folderPath() const
{
    const std::string &path = m_path.value();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "/" : path.substr(0, slash) + "/";
}

std::string MediaModel::toString() const
{
    return "Name: " + m_name.value_or("null") + ", Type: " + (m_type ? ::toString(*m_type) : "null")
        + ", Path: " + m_path.value_or("null");
}
