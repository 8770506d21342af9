/*
 * Keeps a folder open and reaches its neighbours in the tree from that handle. open() starts from
 * a path; openOrMake() goes down one name, openExisting() several at once, and parent() goes up,
 * each giving a new handle. On POSIX systems these steps start from the descriptor, so renaming
 * the folder does not divert them, and m_path is the text for messages; on Windows they go by the
 * path in m_folder. The POSIX identity and limits are read on first use and kept in the handle.
 */
#include "platform/files/folder_handle.h"

#include <cerrno>
#include <climits>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/files/file_operations.h"
#include "platform/files/target_path.h"

#ifdef Q_OS_WIN
#include "platform/files/utf8_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef __linux__
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

namespace {

#ifndef Q_OS_WIN
std::string systemText(int error)
{
    return std::generic_category().message(error);
}
#endif

constexpr const char *linkReason = "it is a link, and no link below the chosen folder is followed";

} // namespace

FolderHandle::FolderHandle(std::string path)
    : m_path(std::move(path))
{
}

FolderHandle::~FolderHandle()
{
#ifndef Q_OS_WIN
    // Negative when the opening failed: the half-made handle is destroyed while fail()'s exception
    // leaves the method.
    if (m_descriptor >= 0) ::close(m_descriptor);
#endif
}

// Does not return: callers rely on the throw to end their work, with no return after it.
void FolderHandle::fail(const std::string &what, const std::string &path, const std::string &reason) const
{
    throw std::runtime_error(what + " \"" + path + "\": " + reason);
}

std::string FolderHandle::childPath(std::string_view name) const
{
    return m_path + "/" + std::string(name);
}

#ifndef Q_OS_WIN
// Device and inode together tell one folder from another whatever its name is now. They cannot
// change while the descriptor is open, so one successful reading is kept; a failed one is not, and
// the next call asks again.
std::optional<FolderHandle::Identity> FolderHandle::identity() const
{
    if (!m_identity) {
        struct stat status {};
        if (::fstat(m_descriptor, &status) != 0) return std::nullopt;
        m_identity = Identity{status.st_dev, status.st_ino};
    }
    return m_identity;
}
#endif

std::shared_ptr<const FolderHandle> FolderHandle::open(const std::string &path)
{
    FileOperations::checkPath(path);
    std::shared_ptr<FolderHandle> folder(new FolderHandle(path));
#ifdef Q_OS_WIN
    folder->m_folder = Utf8Path::from(path);
    std::error_code error;
    if (!std::filesystem::is_directory(folder->m_folder, error)) {
        folder->fail("Cannot open the folder", path,
                     error ? Utf8Path::errorText(error) : Utf8Path::errorText(std::make_error_code(std::errc::not_a_directory)));
    }
#else
    do {
        // Links in the path are followed here, unlike in openOrMake: this is the folder as the
        // caller chose it.
        folder->m_descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (folder->m_descriptor < 0 && errno == EINTR);
    if (folder->m_descriptor < 0) folder->fail("Cannot open the folder", path, systemText(errno));
#endif
    return folder;
}

// Opens the child folder of that name, making it when missing, and tells in `made` whether this
// call created it. A link under the name is refused even when it leads to a folder.
FolderHandle::Child FolderHandle::openOrMake(std::string_view name) const
{
    const std::string path = childPath(name);
    FileOperations::checkPath(name);
    if (!TargetPath::isPlainName(name)) fail("Cannot create the folder", path, "not a folder name");
    std::shared_ptr<FolderHandle> folder(new FolderHandle(path));
    bool made = false;
#ifdef Q_OS_WIN
    namespace fs = std::filesystem;
    folder->m_folder = m_folder / Utf8Path::from(name);
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(folder->m_folder, error))) fail("Cannot use the folder", path, linkReason);
    made = fs::create_directory(folder->m_folder, error);
    if (error) fail("Cannot create the folder", path, Utf8Path::errorText(error));
    // Looked at again once made: a link put there meanwhile is not followed.
    const fs::file_status status = fs::symlink_status(folder->m_folder, error);
    if (fs::is_symlink(status)) fail("Cannot use the folder", path, linkReason);
    if (status.type() != fs::file_type::directory) {
        fail("Cannot create the folder", path, Utf8Path::errorText(std::make_error_code(std::errc::not_a_directory)));
    }
#else
    // openat and mkdirat need a closing NUL, which a string_view does not promise.
    const std::string own(name);
    // A few turns: a folder made or removed by someone else between the
    // look and the making is looked at again.
    for (int attempt = 0; attempt < 4 && folder->m_descriptor < 0; ++attempt) {
        // Opening comes before making, so an existing folder costs one call. For a missing "img",
        // the first turn gets ENOENT and makes it, and the second opens it and leaves with `made`
        // true.
        const int descriptor = ::openat(m_descriptor, own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor >= 0) {
            folder->m_descriptor = descriptor;
            break;
        }
        const int error = errno;
        // An interrupted call uses up one of the four turns too.
        if (error == EINTR) continue;
        if (error == ENOENT) {
            if (::mkdirat(m_descriptor, own.c_str(), 0777) == 0) {
                // Only made so far, not open: the next turn opens it with O_NOFOLLOW, so a link
                // put in its place is still refused.
                made = true;
                continue;
            }
            // Someone else made the name first; the next turn finds out whether it is a folder,
            // and `made` stays as it was.
            if (errno == EEXIST) continue;
            fail("Cannot create the folder", path, systemText(errno));
        }
        // With O_NOFOLLOW and O_DIRECTORY a link and a plain file can give the same error, so the
        // entry itself is looked at to choose the message.
        if (error == ELOOP || error == ENOTDIR) {
            struct stat status {};
            if (::fstatat(m_descriptor, own.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
                fail("Cannot use the folder", path, linkReason);
            }
            fail("Cannot create the folder", path, systemText(ENOTDIR));
        }
        fail("Cannot open the folder", path, systemText(error));
    }
    if (folder->m_descriptor < 0) fail("Cannot create the folder", path, "it kept changing while it was made");
#endif
    return Child{std::move(folder), made};
}

// Opens a folder several levels down in one call, without making anything. Null means only that
// this way did not work, not that the folder is missing: a refused name, an empty list, any system
// error and any system but Linux give it as well.
std::shared_ptr<const FolderHandle> FolderHandle::openExisting(const std::vector<std::string_view> &names) const
{
#ifdef __linux__
    std::string relative;
    std::string path = m_path;
    for (const std::string_view name : names) {
        // A separator inside one name would shift the levels, and a NUL would cut the joined path
        // short.
        if (!TargetPath::isPlainName(name) || name.find('\0') != std::string_view::npos) return nullptr;
        if (!relative.empty()) relative += '/';
        relative += name;
        path += '/';
        path += name;
    }
    if (relative.empty()) return nullptr;
    // Below this folder only, and through no link, magic or not: what
    // openOrMake checks name by name, the system checks on the whole path.
    open_how how {};
    // The other fields stay zero, as openat2 refuses a mode when no file is to be created.
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long descriptor;
    do {
        descriptor = ::syscall(SYS_openat2, m_descriptor, relative.c_str(), &how, sizeof how);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return nullptr; // missing, a link, or a system without openat2
    std::shared_ptr<FolderHandle> folder(new FolderHandle(std::move(path)));
    folder->m_descriptor = static_cast<int>(descriptor);
    return folder;
#else
    (void)names;
    return nullptr;
#endif
}

std::shared_ptr<const FolderHandle> FolderHandle::parent() const
{
    const size_t slash = m_path.rfind('/');
    // Text for the new handle's messages: "out/img" becomes "out", and "out", with no separator to
    // cut at, becomes "out/..". On POSIX systems the folder opened is the descriptor's own "..",
    // whatever this says.
    std::string path = slash == std::string::npos ? m_path + "/.." : m_path.substr(0, slash);
    std::shared_ptr<FolderHandle> folder(new FolderHandle(std::move(path)));
#ifdef Q_OS_WIN
    folder->m_folder = m_folder.parent_path();
#else
    do {
        folder->m_descriptor = ::openat(m_descriptor, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (folder->m_descriptor < 0 && errno == EINTR);
    if (folder->m_descriptor < 0) fail("Cannot open the folder", folder->m_path, systemText(errno));
#endif
    return folder;
}

// Removes the child only while the name still stands for the very folder `child` has open; a
// different folder, a link or a file now under that name is left alone. Every refusal or failure
// is a plain false, with no exception for the caller to handle during a clean-up.
bool FolderHandle::removeIfEmpty(std::string_view name, const FolderHandle &child) const
{
    if (!TargetPath::isPlainName(name) || name.find('\0') != std::string_view::npos) return false;
#ifdef Q_OS_WIN
    namespace fs = std::filesystem;
    const fs::path path = m_folder / Utf8Path::from(name);
    std::error_code error;
    if (fs::symlink_status(path, error).type() != fs::file_type::directory) return false;
    // Both paths must lead to the same folder; an error counts as a difference.
    if (!fs::equivalent(path, child.m_folder, error) || error) return false;
    if (!fs::is_empty(path, error) || error) return false;
    return fs::remove(path, error) && !error;
#else
    const std::string own(name);
    struct stat status {};
    if (::fstatat(m_descriptor, own.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const std::optional<Identity> identity = child.identity();
    // The open `child` keeps its inode in use, so a newer folder cannot have been given the same
    // number.
    if (!identity || !S_ISDIR(status.st_mode) || status.st_dev != identity->device || status.st_ino != identity->inode)
        return false;
    // Refused (ENOTEMPTY, EEXIST) for a folder that holds anything.
    return ::unlinkat(m_descriptor, own.c_str(), AT_REMOVEDIR) == 0;
#endif
}

std::size_t FolderHandle::nameLimit() const
{
#ifdef Q_OS_WIN
    // NTFS counts 255 UTF-16 units, not bytes: a longer name is left for
    // the system to refuse.
    return std::numeric_limits<std::size_t>::max();
#else
    if (m_nameLimit) return *m_nameLimit;
    // fpathconf returns -1 both for "no limit" and for a failure, and leaves errno alone in the
    // first case: only a cleared errno tells them apart.
    errno = 0;
    const long limit = ::fpathconf(m_descriptor, _PC_NAME_MAX);
    // Counted in bytes, so a name of 200 two-byte characters takes 400 and passes a limit of 255.
    if (limit > 0) m_nameLimit = static_cast<std::size_t>(limit);
    else m_nameLimit = errno == 0 ? std::numeric_limits<std::size_t>::max() : 255; // no limit, or none known
    return *m_nameLimit;
#endif
}

std::size_t FolderHandle::pathLimit() const
{
#ifdef Q_OS_WIN
    // Long paths are the system's own affair there (see docs/portability.md).
    return std::numeric_limits<std::size_t>::max();
#else
    if (m_pathLimit) return *m_pathLimit;
    errno = 0;
    // A reported 4096 is kept as 4095 bytes of path. A failure, or a value too small to leave room
    // for a path, falls back to PATH_MAX in the same way.
    const long limit = ::fpathconf(m_descriptor, _PC_PATH_MAX);
    // PATH_MAX counts the closing NUL.
    if (limit > 1) m_pathLimit = static_cast<std::size_t>(limit) - 1;
    else if (limit < 0 && errno == 0) m_pathLimit = std::numeric_limits<std::size_t>::max(); // no limit
    else m_pathLimit = PATH_MAX - 1;
    return *m_pathLimit;
#endif
}
