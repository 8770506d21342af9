#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

// File operations on "/"-separated UTF-8 paths, used as given (on every
// system: see Utf8Path). Each fails with
// std::runtime_error; a path holding a NUL character is refused as a whole
// rather than read up to the NUL.
class FileOperations {
public:
    // Creates the folder with all missing parents; succeeds when it already
    // exists. Completes with the path.
    static QCoro::Task<std::string> createFolder(std::string path);

    // Writes the text (UTF-8) as the whole content of the file, on a later
    // turn of the event loop, through a part file (PartFile): the file is
    // whole or as it was. The shared text is not copied.
    static QCoro::Task<> writeText(std::string path, std::shared_ptr<const std::string> text);
    static QCoro::Task<> writeText(std::string path, std::string text);

    // Writes the bytes as the whole content of the file with one synchronous
    // write, before the first suspension; completes once the file is closed.
    // A write that fails leaves any earlier file at the path untouched.
    static QCoro::Task<> writeBytes(const std::string &path, std::span<const std::uint8_t> bytes);

    // Fails when the path holds a NUL character.
    static void checkPath(std::string_view path);

private:
    static void replaceFile(const std::string &path, std::span<const std::uint8_t> bytes);
};
