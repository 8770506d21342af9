#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <qcoro/qcorotask.h>

// File operations on "/"-separated paths, used as given. Each completes on a
// later turn of the event loop and fails with std::runtime_error.
class FileOperations {
public:
    // Creates the folder with all missing parents; succeeds when it already
    // exists. Completes with the path.
    static QCoro::Task<std::string> createFolder(std::string path);

    // Writes the text (UTF-8) as the whole content of the file.
    static QCoro::Task<> writeText(std::string path, std::string text);

    // Writes the bytes as the whole content of the file with one synchronous
    // write, before the first suspension; completes once the file is closed.
    // A write that fails leaves any earlier file at the path untouched.
    static QCoro::Task<> writeBytes(const std::string &path, std::span<const std::uint8_t> bytes);

private:
    static void replaceFile(const std::string &path, std::span<const std::uint8_t> bytes);
};
