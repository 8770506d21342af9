#include "platform/file_operations.h"

#include <coroutine>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <QTimer>

#include "platform/developer_log.h"
#include "platform/part_file.h"
#include "platform/utf8_path.h"
#include "utils/target_path.h"

namespace fs = std::filesystem;

namespace {

// Suspends until the next turn of the event loop.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const { QTimer::singleShot(0, [waiting] { waiting.resume(); }); }
    void await_resume() const noexcept {}
};

std::runtime_error fileError(const std::string &what, const std::string &path, const std::string &reason)
{
    return std::runtime_error(what + " \"" + path + "\": " + reason);
}

// Whether `path` is `root` or lies below it; both in normal form.
bool isWithin(const fs::path &path, const fs::path &root)
{
    auto inPath = path.begin();
    for (auto inRoot = root.begin(); inRoot != root.end(); ++inRoot, ++inPath) {
        if (inRoot->empty()) continue; // a trailing separator
        if (inPath == path.end() || *inPath != *inRoot) return false;
    }
    return true;
}

} // namespace

void FileOperations::checkPath(std::string_view path)
{
    if (path.find('\0') == std::string_view::npos) return;
    throw std::runtime_error("The path \"" + DeveloperLog::escapeNul(path) + "\" holds a NUL character");
}

QCoro::Task<std::string> FileOperations::createFolder(std::string path)
{
    checkPath(path);
    std::error_code error;
    const fs::path folder = Utf8Path::from(path);
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        throw fileError("Cannot create the folder", path, Utf8Path::errorText(error));
    }
    co_return path;
}

std::string FileOperations::realPath(const std::string &path)
{
    checkPath(path);
    std::error_code error;
    const fs::path real = fs::canonical(Utf8Path::from(path), error);
    if (error) throw fileError("Cannot find the folder", path, Utf8Path::errorText(error));
    return Utf8Path::text(real);
}

QCoro::Task<std::string> FileOperations::createFolderWithin(std::string realRoot, std::string root,
                                                            std::string relative)
{
    checkPath(relative);
    const std::string path = root + "/" + relative;
    const auto outside = [&] {
        return fileError("Cannot create the folder", path, "a link leads outside \"" + root + "\"");
    };
    // Walked as the system will walk it when making the folder: what exists
    // is read through its links (a ".." after a link goes up from where the
    // link leads); what does not exist yet is made below the last real folder.
    const fs::path realRootPath = Utf8Path::from(realRoot);
    fs::path real = realRootPath;
    bool existing = true;
    std::error_code error;
    for (const std::string_view segment : TargetPath::segments(relative)) {
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            real = real.parent_path();
        } else {
            real /= Utf8Path::from(segment);
            if (existing) {
                const fs::file_status status = fs::symlink_status(real, error);
                existing = !error && fs::exists(status);
                if (existing && fs::is_symlink(status)) {
                    real = fs::canonical(real, error);
                    if (error) throw outside(); // a link to nowhere, or around in circles
                }
            }
        }
        if (!isWithin(real, realRootPath)) throw outside();
    }
    co_await createFolder(path);
    co_return Utf8Path::text(real);
}

bool FileOperations::isFolder(const std::string &path)
{
    if (path.find('\0') != std::string::npos) return false;
    std::error_code error;
    return fs::symlink_status(Utf8Path::from(path), error).type() == fs::file_type::directory;
}

QCoro::Task<> FileOperations::writeText(std::string path, std::shared_ptr<const std::string> text)
{
    co_await NextTurn{};
    replaceFile(path, {reinterpret_cast<const std::uint8_t *>(text->data()), text->size()});
}

QCoro::Task<> FileOperations::writeText(std::string path, std::string text)
{
    return writeText(std::move(path), std::make_shared<const std::string>(std::move(text)));
}

QCoro::Task<> FileOperations::writeBytes(const std::string &path, std::span<const std::uint8_t> bytes)
{
    replaceFile(path, bytes);
    co_return;
}

void FileOperations::replaceFile(const std::string &path, std::span<const std::uint8_t> bytes)
{
    PartFile file(path);
    file.write(bytes);
    file.commit();
}
