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

    // The path with every link, "." and ".." resolved; fails when it does
    // not exist.
    static std::string realPath(const std::string &path);

    // Creates the folder `relative` below `root` (whose real path is
    // `realRoot`) with all missing parents, provided it lies inside the root
    // also when the links on its way are followed: a link already inside the
    // root that leads elsewhere fails it before anything is created. Only
    // "/" separates (and "\\" on Windows). Completes with the folder's real path.
    static QCoro::Task<std::string> createFolderWithin(std::string realRoot, std::string root, std::string relative);

    // Whether the path names a folder itself, not a link to one; false for
    // anything that cannot be read.
    static bool isFolder(const std::string &path);

    // Writes the text (UTF-8) as the whole content of the file, on a later
    // turn of the event loop. The shared text is not copied.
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
