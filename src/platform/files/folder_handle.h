#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <filesystem>
#endif

// An open folder. On Linux and macOS it is a descriptor: whatever is made in
// the folder is made relative to it (mkdirat, openat, renameat), so a folder
// renamed, or replaced by a link, after it was opened cannot send a write
// anywhere else. On Windows it is only the folder's path, checked as it is
// walked (see docs/portability.md).
//     auto root = FolderHandle::open(chosenFolder);
//     FolderHandle::Child img = root->openOrMake("img");
// Every operation fails with std::runtime_error naming the folder. The path
// is a UTF-8 path; it serves messages (and on Windows the walk itself).
class FolderHandle {
public:
    // Opens the folder at the path. Links on the way are followed: the
    // folder the user chose may well lie behind one.
    static std::shared_ptr<const FolderHandle> open(const std::string &path);

    ~FolderHandle();
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    struct Child {
        std::shared_ptr<const FolderHandle> folder;
        bool made = false; // made by this call, not found
    };

    // Opens the folder `name` in this one, making it when it is missing. A
    // link in its place fails it, wherever the link leads, as does anything
    // else that is not a folder. `name` is one name, without separators.
    Child openOrMake(std::string_view name) const;

    // Opens the folder that the relative path names below this one, when
    // every folder on it exists, is a plain folder name and no link: in one
    // call where the system can (Linux), else not at all. Null when it could
    // not; openOrMake, name by name, then tells why.
    std::shared_ptr<const FolderHandle> openExisting(const std::vector<std::string_view> &names) const;

    // The folder this one lies in, as it lies now.
    std::shared_ptr<const FolderHandle> parent() const;

    // Removes the folder `name` in this one, provided it is still `child`
    // (not replaced since) and empty. True when it was removed.
    bool removeIfEmpty(std::string_view name, const FolderHandle &child) const;

    // The longest file name, in bytes, that the folder's file system stores
    // (no limit where it counts otherwise, as on Windows). Asked of the
    // system once.
    std::size_t nameLimit() const;

    // The longest path, in bytes and without its closing NUL, that the
    // system takes for a file in the folder's file system (PATH_MAX less
    // one): a longer one is reached only through descriptors, which no
    // program that opens files by path can follow. No limit where the
    // system counts otherwise, as on Windows. Asked of the system once.
    std::size_t pathLimit() const;

    const std::string &path() const { return m_path; }
#ifndef Q_OS_WIN
    int descriptor() const { return m_descriptor; }
#endif

private:
    FolderHandle(std::string path);

    [[noreturn]] void fail(const std::string &what, const std::string &path, const std::string &reason) const;
    std::string childPath(std::string_view name) const;
#ifndef Q_OS_WIN
    // Which folder the open descriptor is (device and inode), so that it can
    // be told apart from whatever takes its name later. Asked of the system
    // once, when first needed: a descriptor stays the same folder.
    struct Identity {
        unsigned long long device = 0;
        unsigned long long inode = 0;
    };
    std::optional<Identity> identity() const;
#endif

    std::string m_path;
    mutable std::optional<std::size_t> m_nameLimit;
    mutable std::optional<std::size_t> m_pathLimit;
#ifdef Q_OS_WIN
    std::filesystem::path m_folder;
#else
    int m_descriptor = -1;
    mutable std::optional<Identity> m_identity;
#endif
};
