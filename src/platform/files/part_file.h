#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QFile>
#endif

#include "platform/files/file_target.h"
#include "platform/files/folder_handle.h"

// A file written beside its target and put in the target's place only once
// complete: the target is never seen half-written, an existing target stays
// untouched until then, and a part file that is never committed (a failure,
// or the object going away first) leaves nothing behind.
//     PartFile part(target);
//     part.write(bytes);   // as often as needed
//     part.commit();
// On Linux the part file has no name at all until commit (O_TMPFILE), so a
// process killed, or a machine losing power, midway leaves nothing in the
// folder either. Where the file system refuses that (and on other systems)
// it is written under a fresh hidden name, ".pellmire-0a1b2c3d.part", which
// only such an end leaves behind; the file is held locked (flock) while it
// has that name, so that removeAbandoned tells it from one left behind.
// Everything is made relative to the target's open folder, never by path.
// Every operation fails with std::runtime_error naming the target. Writes
// are gathered in a buffer of 64 KiB, allocated at the first write and let
// go of with the file, and reach the file when it is full, at flush() and
// at commit(): a body that comes a few bytes at a time costs one system call
// per 64 KiB, not one per piece. Nothing is forced to the disk. A write that
// would leave its file system less free space than WriteSettings' reserve
// fails instead ("The disk is nearly full (212 MiB free)"); free space is
// looked at again after every few MiB, with that much kept in hand.
class PartFile {
public:
    explicit PartFile(FileTarget target);
    // The file at a UTF-8 path, its folder opened by that path.
    explicit PartFile(const std::string &target);
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view bytes);

    // Writes out what the buffer holds now rather than once it is full, for
    // a writer whose next bytes may be long in coming. A failure is not
    // thrown from here: it is kept, and the next write, or the commit, fails
    // with it.
    void flush() noexcept;

    // Writes out the buffer, closes the part file and puts it in the
    // target's place.
    void commit();

    // Removes from the folder the part files that writers ended midway left
    // behind where no unnamed file could be made: the ones named as a part
    // file is (".pellmire-" and 8 hexadecimal digits, ".part"), plain files
    // that no process holds locked, this one included. A part file being
    // written, here or by another process, is left alone, and so is anything
    // else: other names, links (never followed), folders. Each is removed
    // while this process holds its lock, and only if its name still is that
    // file. Works in the open folder, never by path. Fails with nothing: a
    // file that cannot be looked at is left. Nothing on Windows, where a
    // file is not removed while it is open.
    static void removeAbandoned(const FolderHandle &folder);

    const std::string &target() const { return m_target.path; }
    std::uint64_t size() const { return m_size; }
    // Whether it is written under a hidden name rather than none.
    bool isNamed() const { return !m_partName.empty(); }

private:
    static constexpr std::size_t bufferSize = std::size_t{64} << 10;

    [[noreturn]] void fail(const std::string &what, const std::string &reason);
    bool isOpen() const;
    void discard();
    void keepReserve(std::size_t more);
    // Writes the bytes to the file itself, all of them, or fails.
    void writeOut(std::string_view bytes);
    void writeOutBuffer();
    void throwDeferredFailure();
#ifndef Q_OS_WIN
    bool openUnnamed();
    void openNamed();
    bool lockAsNamed(const std::string &name);
    void unlock();
    void linkUnnamed();
    bool linkUnnamedAsTarget();
#endif

    FileTarget m_target;
    std::string m_partName; // the hidden name in the target's folder; empty while it has none
#ifdef Q_OS_WIN
    QFile m_file;
#else
    int m_descriptor = -1;
    // A second descriptor of the file while it has a hidden name, holding
    // its lock: the writing one is closed (and its failure seen) before the
    // file is renamed, and the lock must outlast it until then.
    int m_lock = -1;
    // Its device and inode while it has a hidden name, as noted among the
    // part files this process writes.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> m_noted;
#endif
    std::unique_ptr<char[]> m_buffer; // bufferSize bytes, once written to
    std::size_t m_buffered = 0;
    // A write to the file failed: every later write, and the commit, fail
    // with its message.
    bool m_writeFailed = false;
    std::string m_deferredFailure;
    std::uint64_t m_size = 0;
    // Bytes that may still be written before free space is looked at again.
    std::uint64_t m_writableUnchecked = 0;
    bool m_committed = false;
};
