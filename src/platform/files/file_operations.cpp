/*
 * Creates folders and replaces files synchronously, with failures thrown straight to the caller.
 * writeText goes through a part file that takes the target's place at commit.
 */
#include "platform/files/file_operations.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/files/part_file.h"
#include "platform/files/utf8_path.h"
#include "platform/log/developer_log.h"

namespace fs = std::filesystem;

namespace FileOperations {

void checkPath(std::string_view path)
{
    if (path.find('\0') == std::string_view::npos) return;
    throw std::runtime_error("The path \"" + DeveloperLog::escapeNul(path) + "\" holds a NUL character");
}

std::string createFolder(std::string path)
{
    // Checked before the conversion, since system calls would end the path at the NUL.
    checkPath(path);
    std::error_code error;
    const fs::path folder = Utf8Path::from(path);
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) {
        // No system error, yet no folder there: the message still needs a reason.
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        throw std::runtime_error("Cannot create the folder \"" + path + "\": " + Utf8Path::errorText(error));
    }
    return path;
}

void writeText(const std::string &path, std::string_view text)
{
    PartFile file(path);
    file.write(text);
    file.commit();
}

} // namespace FileOperations
