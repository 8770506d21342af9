#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Paths in this program are UTF-8 strings. std::filesystem::path built from a
// char string, and its string(), use the system's narrow encoding: UTF-8 on
// Linux and macOS, but the ANSI code page on Windows, where a name outside it
// would be lost or refused. Every crossing between the two goes through here,
// which reads and writes UTF-8 everywhere.
//     std::filesystem::create_directories(Utf8Path::from(folder));
//     const std::string real = Utf8Path::text(std::filesystem::canonical(Utf8Path::from(folder)));
// On Linux and macOS the bytes pass through unchanged, even when they are not
// valid UTF-8; on Windows such bytes fail the conversion with an exception
// derived from std::exception (a name Windows could not store anyway).
namespace Utf8Path {

std::filesystem::path from(std::string_view utf8);
std::string text(const std::filesystem::path &path);

// The system's explanation of an error, as UTF-8 (on Windows the
// standard library gives it in the ANSI code page).
std::string errorText(const std::error_code &error);

} // namespace Utf8Path
