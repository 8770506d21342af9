#include "platform/files/utf8_path.h"

#ifdef _WIN32
#include <QString>
#endif

namespace Utf8Path {

std::filesystem::path from(std::string_view utf8)
{
    // char8_t text is UTF-8 by definition, whatever the system's encoding.
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t *>(utf8.data()), utf8.size()));
}

std::string text(const std::filesystem::path &path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(reinterpret_cast<const char *>(utf8.data()), utf8.size());
}

std::string errorText(const std::error_code &error)
{
#ifdef _WIN32
    // FormatMessageA's text, in the ANSI code page that local 8-bit means there.
    return QString::fromLocal8Bit(error.message()).toStdString();
#else
    return error.message();
#endif
}

} // namespace Utf8Path
