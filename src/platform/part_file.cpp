#include "platform/part_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <QRandomGenerator>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/statvfs.h>
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif
#include <unistd.h>
#endif

#include "platform/file_operations.h"
#include "platform/utf8_path.h"
#include "utils/target_path.h"
#include "platform/write_settings.h"
#include "utils/byte_size.h"

namespace {

// Free space is looked at again after this many bytes, with at least this
// much above the reserve in hand; one look per few MiB costs nothing beside
// the writes themselves.
constexpr std::uint64_t freeSpaceStride = std::uint64_t{4} << 20;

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

PartFile::PartFile(const std::string &target)
    : PartFile(FileTarget::at(target))
{
}

PartFile::PartFile(FileTarget target)
    : m_target(std::move(target))
{
    FileOperations::checkPath(m_target.path);
    FileOperations::checkPath(m_target.name);
    if (!m_target.folder) fail("Cannot open the file", "no folder to write it in");
    if (!TargetPath::isPlainName(m_target.name)) fail("Cannot open the file", "it names no file");
#ifdef Q_OS_WIN
    const std::filesystem::path folder = Utf8Path::from(m_target.folder->path());
    for (int attempt = 0; attempt < 8 && !m_file.isOpen(); ++attempt) {
        m_partName = freshName();
        m_file.setFileName(QString::fromStdString(Utf8Path::text(folder / Utf8Path::from(m_partName))));
        // A fresh name only: never follows or reuses something already there.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) break;
        if (!m_file.exists()) fail("Cannot open the file", m_file.errorString().toStdString());
    }
    if (!m_file.isOpen()) fail("Cannot open the file", m_file.errorString().toStdString());
#else
    if (WriteSettings::current().unnamedPartFiles && openUnnamed()) return;
    openNamed();
#endif
}

PartFile::~PartFile()
{
    if (!m_committed) discard();
}

#ifndef Q_OS_WIN

bool PartFile::openUnnamed()
{
#ifdef O_TMPFILE
    do {
        m_descriptor = ::openat(m_target.folder->descriptor(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (m_descriptor < 0 && errno == EINTR);
    // Refused where the file system or the kernel has no unnamed files
    // (EOPNOTSUPP, EISDIR, EINVAL...), and with EPERM in a folder removed
    // meanwhile: in every case a named part file is tried instead, which
    // works or fails with the reason that applies to any file there.
    return m_descriptor >= 0;
#else
    return false;
#endif
}

void PartFile::openNamed()
{
    int error = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = freshName();
        // A fresh name only: never follows or reuses something already there.
        m_descriptor = ::openat(m_target.folder->descriptor(), name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_descriptor >= 0) {
            m_partName = name;
            return;
        }
        error = errno;
        if (error != EEXIST && error != EINTR) break;
    }
    fail("Cannot open the file", systemText(error));
}

// Gives the unnamed part file the target's name, when no file has it:
// linkat never replaces one. False when one does, or the link fails.
bool PartFile::linkUnnamedAsTarget()
{
    const int folder = m_target.folder->descriptor();
    const std::string self = "/proc/self/fd/" + std::to_string(m_descriptor);
    return ::linkat(AT_FDCWD, self.c_str(), folder, m_target.name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed part file a fresh hidden name, from which it is renamed
// over the target: linkat cannot replace a file, renameat can.
void PartFile::linkUnnamed()
{
    const int folder = m_target.folder->descriptor();
    const std::string self = "/proc/self/fd/" + std::to_string(m_descriptor);
    int error = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = freshName();
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_partName = name;
            return;
        }
        error = errno;
#ifdef AT_EMPTY_PATH
        // Without /proc: by the descriptor itself, where the process may.
        if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
            if (::linkat(m_descriptor, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) {
                m_partName = name;
                return;
            }
            error = errno;
        }
#endif
        if (error != EEXIST && error != EINTR) break;
    }
    fail("Cannot write the file", systemText(error));
}

#endif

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
    // An unnamed part file is gone with its descriptor.
    if (!m_partName.empty()) ::unlinkat(m_target.folder->descriptor(), m_partName.c_str(), 0);
#endif
}

void PartFile::keepReserve(std::size_t more)
{
    if (more <= m_writableUnchecked) {
        m_writableUnchecked -= more;
        return;
    }
    std::uint64_t available = 0;
    std::uint64_t capacity = 0;
#ifdef Q_OS_WIN
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(Utf8Path::from(m_target.folder->path()), error);
    if (error) return; // not known: looked at again with the next write
    available = space.available;
    capacity = space.capacity;
#elif defined(Q_OS_LINUX)
    // One call: fstatvfs makes more, to fill in the mount's flags.
    struct statfs disk {};
    if (::fstatfs(m_descriptor, &disk) != 0) return; // not known: looked at again with the next write
    const auto unit = static_cast<std::uint64_t>(disk.f_frsize != 0 ? disk.f_frsize : disk.f_bsize);
    available = static_cast<std::uint64_t>(disk.f_bavail) * unit;
    capacity = static_cast<std::uint64_t>(disk.f_blocks) * unit;
#else
    struct statvfs disk {};
    if (::fstatvfs(m_descriptor, &disk) != 0) return; // not known: looked at again with the next write
    const std::uint64_t unit = disk.f_frsize != 0 ? disk.f_frsize : disk.f_bsize;
    available = static_cast<std::uint64_t>(disk.f_bavail) * unit;
    capacity = static_cast<std::uint64_t>(disk.f_blocks) * unit;
#endif
    const WriteSettings settings = WriteSettings::current();
    const long double share = std::clamp(static_cast<long double>(settings.reserveShare), 0.0L, 1.0L);
    const auto shareOfCapacity = static_cast<std::uint64_t>(static_cast<long double>(capacity) * share);
    const std::uint64_t reserve = std::min(settings.reserveLimit, shareOfCapacity);
    if (available < reserve || available - reserve < more) {
        fail("Cannot write the file", "The disk is nearly full (" + ByteSize::text(available) + " free)");
    }
    m_writableUnchecked = std::min(available - reserve - more, freeSpaceStride);
}

void PartFile::write(std::span<const std::uint8_t> bytes)
{
    write(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

void PartFile::write(std::string_view bytes)
{
    if (m_committed || !isOpen()) fail("Cannot write the file", "the file is already closed");
    keepReserve(bytes.size());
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
    const std::filesystem::path folder = Utf8Path::from(m_target.folder->path());
    std::error_code error;
    std::filesystem::rename(folder / Utf8Path::from(m_partName), folder / Utf8Path::from(m_target.name), error);
    if (error) {
        m_file.remove();
        fail("Cannot write the file", Utf8Path::errorText(error));
    }
#else
    const int folder = m_target.folder->descriptor();
    // An unnamed part file takes the target's name at once where no file
    // has it (the usual case: one call, not two); else a hidden name first.
    const bool named = m_partName.empty() && linkUnnamedAsTarget();
    if (!named && m_partName.empty()) linkUnnamed(); // a failure leaves it unnamed, gone with its descriptor
    const std::string &linked = named ? m_target.name : m_partName;
    // A failed close (a delayed write error on some file systems) is a failed write.
    const int descriptor = std::exchange(m_descriptor, -1);
    if (::close(descriptor) != 0 && errno != EINTR) {
        const int error = errno;
        ::unlinkat(folder, linked.c_str(), 0);
        fail("Cannot write the file", systemText(error));
    }
    if (named) {
        m_committed = true;
        return;
    }
    if (::renameat(folder, m_partName.c_str(), folder, m_target.name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, m_partName.c_str(), 0);
        fail("Cannot write the file", systemText(error));
    }
#endif
    m_committed = true;
}

void PartFile::fail(const std::string &what, const std::string &reason)
{
    throw std::runtime_error(what + " \"" + m_target.path + "\": " + reason);
}
