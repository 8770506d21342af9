/*
 * Creates folders and replaces whole files for callers that await the result. Both forms of
 * writeText and writeBytes end in replaceFile, which fills a part file and commits it. writeText
 * gives the event loop a turn first, so it holds its text by shared pointer; writeBytes has
 * nothing to wait for.
 */
#include "platform/file_operations.h"

#include <coroutine>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <QTimer>

#include "platform/developer_log.h"
#include "platform/part_file.h"
#include "platform/utf8_path.h"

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
    // An existing non-folder at the path may leave `error` clear, so the result is looked at again
    // and given a reason for the message.
    if (error || !fs::is_directory(folder)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        throw fileError("Cannot create the folder", path, Utf8Path::errorText(error));
    }
    co_return path;
}

QCoro::Task<> FileOperations::writeText(std::string path, std::shared_ptr<const std::string> text)
{
    // `path` and `text` are the coroutine's own parameters, so both outlive this suspension.
    co_await NextTurn{};
    replaceFile(path, {reinterpret_cast<const std::uint8_t *>(text->data()), text->size()});
}

QCoro::Task<> FileOperations::writeText(std::string path, std::string text)
{
    return writeText(std::move(path), std::make_shared<const std::string>(std::move(text)));
}

QCoro::Task<> FileOperations::writeBytes(const std::string &path, std::span<const std::uint8_t> bytes)
{
    // Done before any suspension, as `path` and `bytes` still belong to the caller.
    replaceFile(path, bytes);
    co_return;
}

void FileOperations::replaceFile(const std::string &path, std::span<const std::uint8_t> bytes)
{
    PartFile file(path);
    file.write(bytes);
    // A write that throws skips this, so the target is not replaced.
    file.commit();
}
