#include "platform/file_operations.h"

#include <coroutine>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

namespace {

// Suspends until the next turn of the event loop.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const { QTimer::singleShot(0, [waiting] { waiting.resume(); }); }
    void await_resume() const noexcept {}
};

std::runtime_error fileError(const std::string &what, const std::string &path, const QString &reason)
{
    return std::runtime_error(what + " \"" + path + "\": " + reason.toStdString());
}

} // namespace

QCoro::Task<std::string> FileOperations::createFolder(std::string path)
{
    std::error_code error;
    const std::filesystem::path folder(path);
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        throw fileError("Cannot create the folder", path, QString::fromStdString(error.message()));
    }
    co_return path;
}

QCoro::Task<> FileOperations::writeText(std::string path, std::string text)
{
    co_await NextTurn{};
    replaceFile(path, {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()});
}

QCoro::Task<> FileOperations::writeBytes(const std::string &path, std::span<const std::uint8_t> bytes)
{
    replaceFile(path, bytes);
    co_return;
}

void FileOperations::replaceFile(const std::string &path, std::span<const std::uint8_t> bytes)
{
    // Written to a fresh file beside the target and renamed over it once
    // complete, so a failed write never leaves a partial or emptied file.
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    QFile file;
    for (int attempt = 0; attempt < 8 && !file.isOpen(); ++attempt) {
        const QString name = QStringLiteral(".pellmire-%1.part").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                        QLatin1Char('0'));
        file.setFileName(QString::fromStdString((folder / name.toStdString()).string()));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.exists()) continue;
        if (!file.isOpen()) throw fileError("Cannot open the file", path, file.errorString());
    }
    if (!file.isOpen()) throw fileError("Cannot open the file", path, file.errorString());

    const auto size = static_cast<qint64>(bytes.size());
    const bool written = file.write(reinterpret_cast<const char *>(bytes.data()), size) == size && file.flush();
    const QString writeError = file.errorString();
    file.close();
    std::error_code error;
    if (written) std::filesystem::rename(file.fileName().toStdString(), target, error);
    if (!written || error) {
        file.remove();
        throw fileError("Cannot write the file", path, written ? QString::fromStdString(error.message()) : writeError);
    }
}
