#include "platform/part_file.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <QRandomGenerator>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/file_operations.h"
#include "platform/utf8_path.h"

namespace {

// ".pellmire-0a1b2c3d.part"
std::string freshName()
{
    static constexpr char digits[] = "0123456789abcdef";
    const quint32 value = QRandomGenerator::global()->generate();
    std::string name = ".pellmire-00000000.part";
    for (int i = 0; i < 8; ++i) name[10 + i] = digits[(value >> (28 - 4 * i)) & 0xF];
    return name;
}

#ifndef Q_OS_WIN
std::string systemText(int error)
{
    return std::generic_category().message(error);
}
#endif

} // namespace

PartFile::PartFile(std::string target)
    : m_target(std::move(target))
{
    FileOperations::checkPath(m_target);
    const size_t slash = m_target.rfind('/');
    // The folder part as written, separator included; "" for a bare name.
    const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
#ifdef Q_OS_WIN
    const std::filesystem::path path = Utf8Path::from(m_target);
    const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
    for (int attempt = 0; attempt < 8 && !m_file.isOpen(); ++attempt) {
        m_partPath = Utf8Path::text(parent / Utf8Path::from(freshName()));
        m_file.setFileName(QString::fromStdString(m_partPath));
        // A fresh name only: never follows or reuses something already there.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) break;
        if (!m_file.exists()) fail("Cannot open the file", m_file.errorString().toStdString());
    }
    if (!m_file.isOpen()) fail("Cannot open the file", m_file.errorString().toStdString());
#else
    int error = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_partPath = folder + freshName();
        // A fresh name only: never follows or reuses something already there.
        m_descriptor = ::open(m_partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_descriptor >= 0) return;
        error = errno;
        if (error != EEXIST && error != EINTR) break;
    }
    fail("Cannot open the file", systemText(error));
#endif
}

PartFile::~PartFile()
{
    if (!m_committed) discard();
}

bool PartFile::isOpen() const
{
#ifdef Q_OS_WIN
    return m_file.isOpen();
#else
    return m_descriptor >= 0;
#endif
}

void PartFile::discard()
{
#ifdef Q_OS_WIN
    if (!m_file.isOpen()) return;
    m_file.close();
    m_file.remove();
#else
    if (m_descriptor < 0) return;
    ::close(m_descriptor);
    m_descriptor = -1;
    ::unlink(m_partPath.c_str());
#endif
}

void PartFile::write(std::span<const std::uint8_t> bytes)
{
    write(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

void PartFile::write(std::string_view bytes)
{
    if (m_committed || !isOpen()) fail("Cannot write the file", "the file is already closed");
#ifdef Q_OS_WIN
    const auto size = static_cast<qint64>(bytes.size());
    if (m_file.write(bytes.data(), size) != size) fail("Cannot write the file", m_file.errorString().toStdString());
#else
    // A write may take less than it was given (a signal, a large piece).
    for (std::string_view rest = bytes; !rest.empty();) {
        const ssize_t written = ::write(m_descriptor, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("Cannot write the file", systemText(errno));
        }
        if (written == 0) fail("Cannot write the file", systemText(ENOSPC));
        rest.remove_prefix(static_cast<size_t>(written));
    }
#endif
    m_size += bytes.size();
}

void PartFile::commit()
{
    if (m_committed || !isOpen()) fail("Cannot write the file", "the file is already closed");
#ifdef Q_OS_WIN
    if (!m_file.flush()) fail("Cannot write the file", m_file.errorString().toStdString());
    m_file.close();
    std::error_code error;
    std::filesystem::rename(Utf8Path::from(m_partPath), Utf8Path::from(m_target), error);
    if (error) {
        m_file.remove();
        fail("Cannot write the file", Utf8Path::errorText(error));
    }
#else
    // A failed close (a delayed write error on some file systems) is a failed write.
    const int descriptor = std::exchange(m_descriptor, -1);
    if (::close(descriptor) != 0 && errno != EINTR) {
        const int error = errno;
        ::unlink(m_partPath.c_str());
        fail("Cannot write the file", systemText(error));
    }
    if (::rename(m_partPath.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        ::unlink(m_partPath.c_str());
        fail("Cannot write the file", systemText(error));
    }
#endif
    m_committed = true;
}

void PartFile::fail(const std::string &what, const std::string &reason)
{
    throw std::runtime_error(what + " \"" + m_target + "\": " + reason);
}
