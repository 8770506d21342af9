#include "platform/files/part_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <QRandomGenerator>

#ifndef Q_OS_WIN
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif
#include <unistd.h>
#endif

#include "platform/files/file_operations.h"
#include "platform/files/target_path.h"
#include "platform/files/utf8_path.h"
#include "platform/files/write_settings.h"
#include "text/byte_size.h"

namespace {

// Free space is looked at again after this many bytes, with at least this
// much above the reserve in hand; one look per few MiB costs nothing beside
// the writes themselves.
constexpr std::uint64_t freeSpaceStride = std::uint64_t{4} << 20;

constexpr std::string_view partPrefix = ".pellmire-";
constexpr std::string_view partSuffix = ".part";
constexpr std::size_t partDigits = 8;

// ".pellmire-0a1b2c3d.part"
std::string freshName()
{
    static constexpr char digits[] = "0123456789abcdef";
    const quint32 value = QRandomGenerator::global()->generate();
    std::string name = ".pellmire-00000000.part";
    for (std::size_t i = 0; i < partDigits; ++i) name[partPrefix.size() + i] = digits[(value >> (28 - 4 * i)) & 0xF];
    return name;
}

#ifndef Q_OS_WIN

// Whether the name is one that freshName gives.
bool isPartName(std::string_view name)
{
    if (name.size() != partPrefix.size() + partDigits + partSuffix.size()) return false;
    if (!name.starts_with(partPrefix) || !name.ends_with(partSuffix)) return false;
    const std::string_view digits = name.substr(partPrefix.size(), partDigits);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string systemText(int error)
{
    return std::generic_category().message(error);
}

using FileIdentity = std::pair<std::uint64_t, std::uint64_t>; // device, inode

std::optional<FileIdentity> identityOf(const struct stat &status)
{
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// What the name in the folder is now, itself, not what a link there leads to.
std::optional<FileIdentity> identityAt(int folder, const std::string &name)
{
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return identityOf(status);
}

std::optional<FileIdentity> identityOf(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return identityOf(status);
}

// The part files this process writes under a hidden name. Where a file
// system serves flock with locks of the whole process (NFS), this process
// would get the lock of its own part file again, and let go of it with the
// descriptor that took it: its own are known by this list instead.
class PartFilesWrittenHere {
public:
    static void note(const FileIdentity &file)
    {
        const std::lock_guard lock(mutex());
        files().insert(file);
    }
    static void forget(const FileIdentity &file)
    {
        const std::lock_guard lock(mutex());
        files().erase(file);
    }
    static bool holds(const FileIdentity &file)
    {
        const std::lock_guard lock(mutex());
        return files().contains(file);
    }

private:
    static std::mutex &mutex()
    {
        static std::mutex shared;
        return shared;
    }
    static std::set<FileIdentity> &files()
    {
        static std::set<FileIdentity> shared;
        return shared;
    }
};

// flock, again when a signal cut it short.
int lockFile(int descriptor, int operation)
{
    int result;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Removes the part file `name` from the folder if no process holds it
// locked: opened without following a link, locked, and removed only while
// the lock is held and the name is still that file.
void removeIfAbandoned(int folder, const std::string &name)
{
    const std::optional<FileIdentity> before = identityAt(folder, name);
    if (!before || PartFilesWrittenHere::holds(*before)) return;
    int file;
    do {
        // Not blocking, should a pipe have taken the name.
        file = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (file < 0 && errno == EINTR);
    if (file < 0) return;
    struct stat status {};
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && lockFile(file, LOCK_EX | LOCK_NB) == 0) {
        const std::optional<FileIdentity> locked = identityOf(status);
        if (identityAt(folder, name) == locked && !PartFilesWrittenHere::holds(*locked)) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
    ::close(file); // lets go of the lock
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
        if (m_descriptor < 0) {
            error = errno;
            if (error != EEXIST && error != EINTR) break;
            continue;
        }
        if (lockAsNamed(name)) {
            m_partName = name;
            return;
        }
        error = errno;
        // Taken for an abandoned one before it was locked: its name is no
        // longer this file's to remove, and a fresh one is tried.
        const bool takenAway = error == EWOULDBLOCK || error == ENOENT;
        if (!takenAway) ::unlinkat(m_target.folder->descriptor(), name.c_str(), 0);
        ::close(m_descriptor);
        m_descriptor = -1;
        if (!takenAway) break;
    }
    fail("Cannot open the file", systemText(error));
}

// Locks the open part file, and notes it as written here, once it has the
// hidden name `name` (just made), or before it is given one (no name). A
// process removing abandoned part files may have taken it between the
// making and the lock: false then, with errno EWOULDBLOCK while that process
// holds the lock, ENOENT once the name is gone. False with the system's
// reason when a descriptor or the file's identity cannot be had. Where the
// file system has no such locks, the file is written unlocked: nothing then
// removes it either, as no lock can be had.
bool PartFile::lockAsNamed(const std::string &name)
{
    const auto refuse = [this](int error) {
        unlock();
        errno = error;
        return false;
    };
    if (lockFile(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return refuse(EWOULDBLOCK);
    } else {
        m_lock = ::fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0);
        if (m_lock < 0) return refuse(errno);
    }
    const std::optional<FileIdentity> own = identityOf(m_descriptor);
    if (!own) return refuse(errno);
    if (!name.empty() && identityAt(m_target.folder->descriptor(), name) != own) return refuse(ENOENT);
    PartFilesWrittenHere::note(*own);
    m_noted = own;
    return true;
}

void PartFile::unlock()
{
    if (m_noted) PartFilesWrittenHere::forget(*m_noted);
    m_noted.reset();
    if (m_lock >= 0) ::close(m_lock);
    m_lock = -1;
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
    // Locked before it has a name, so that it is never seen abandoned.
    if (!lockAsNamed({})) fail("Cannot write the file", systemText(errno));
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
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
        // An unnamed part file is gone with its descriptor.
        if (!m_partName.empty()) ::unlinkat(m_target.folder->descriptor(), m_partName.c_str(), 0);
    }
    unlock();
#endif
    m_buffer.reset();
    m_buffered = 0;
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
    throwDeferredFailure();
    keepReserve(bytes.size());
    const std::size_t given = bytes.size();
    if (bytes.size() >= bufferSize - m_buffered) {
        // The buffer filled up and written out first, so that every write
        // but the last is a whole 64 KiB; then a large piece goes to the
        // file as it is, not through the buffer.
        if (m_buffered > 0) {
            const std::size_t room = bufferSize - m_buffered;
            std::copy_n(bytes.data(), room, m_buffer.get() + m_buffered);
            m_buffered = bufferSize;
            bytes.remove_prefix(room);
            writeOutBuffer();
        }
        if (bytes.size() >= bufferSize) {
            writeOut(bytes);
            bytes = {};
        }
    }
    if (!bytes.empty()) {
        if (!m_buffer) m_buffer.reset(new char[bufferSize]);
        std::copy_n(bytes.data(), bytes.size(), m_buffer.get() + m_buffered);
        m_buffered += bytes.size();
    }
    m_size += given;
}

void PartFile::flush() noexcept
{
    if (m_committed || !isOpen() || m_writeFailed) return;
    try {
        writeOutBuffer();
    } catch (const std::exception &) {
        // Kept by writeOut: the next write or the commit fails with it.
    }
}

void PartFile::writeOutBuffer()
{
    const std::size_t buffered = std::exchange(m_buffered, 0);
    if (buffered > 0) writeOut(std::string_view(m_buffer.get(), buffered));
}

void PartFile::writeOut(std::string_view bytes)
{
    const auto failWith = [this](const std::string &reason) {
        m_writeFailed = true; // first, should the message find no memory
        m_deferredFailure = "Cannot write the file \"" + m_target.path + "\": " + reason;
        throw std::runtime_error(m_deferredFailure);
    };
#ifdef Q_OS_WIN
    const auto size = static_cast<qint64>(bytes.size());
    if (m_file.write(bytes.data(), size) != size) failWith(m_file.errorString().toStdString());
#else
    // A write may take less than it was given (a signal, a large piece).
    for (std::string_view rest = bytes; !rest.empty();) {
        const ssize_t written = ::write(m_descriptor, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            failWith(systemText(errno));
        }
        if (written == 0) failWith(systemText(ENOSPC));
        rest.remove_prefix(static_cast<size_t>(written));
    }
#endif
}

void PartFile::throwDeferredFailure()
{
    if (!m_writeFailed) return;
    if (m_deferredFailure.empty()) fail("Cannot write the file", "a write failed");
    throw std::runtime_error(m_deferredFailure);
}

void PartFile::commit()
{
    if (m_committed || !isOpen()) fail("Cannot write the file", "the file is already closed");
    throwDeferredFailure();
    // Every byte in the file before it has the target's name.
    writeOutBuffer();
    m_buffer.reset();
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
        unlock();
        fail("Cannot write the file", systemText(error));
    }
    if (named) {
        m_committed = true;
        return;
    }
    // Renamed while still locked: until then it is a part file being written.
    const bool renamed = ::renameat(folder, m_partName.c_str(), folder, m_target.name.c_str()) == 0;
    const int error = errno;
    if (!renamed) ::unlinkat(folder, m_partName.c_str(), 0);
    unlock();
    if (!renamed) fail("Cannot write the file", systemText(error));
#endif
    m_committed = true;
}

void PartFile::removeAbandoned(const FolderHandle &folder)
{
#ifdef Q_OS_WIN
    (void)folder;
#else
    // Listed through a descriptor of its own: a listing moves the offset
    // that every descriptor of one opening shares.
    int listed;
    do {
        listed = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (listed < 0 && errno == EINTR);
    if (listed < 0) return;
    DIR *entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    std::vector<std::string> names;
    try {
        while (const dirent *entry = ::readdir(entries)) {
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
            if (isPartName(entry->d_name)) names.emplace_back(entry->d_name);
        }
    } catch (const std::bad_alloc &) {
        // The ones listed so far are enough for this time.
    }
    ::closedir(entries);
    for (const std::string &name : names) removeIfAbandoned(folder.descriptor(), name);
#endif
}

void PartFile::fail(const std::string &what, const std::string &reason)
{
    throw std::runtime_error(what + " \"" + m_target.path + "\": " + reason);
}
