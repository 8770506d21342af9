#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QFile>
#endif

#include "platform/file_target.h"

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
// only such an end leaves behind.
// Everything is made relative to the target's open folder, never by path.
// Every operation fails with std::runtime_error naming the target. Each write
// goes straight to the file (a plain descriptor on Linux and macOS, no buffer
// of its own); nothing is forced to the disk. A write that would leave its
// file system less free space than WriteSettings' reserve fails instead
// ("The disk is nearly full (212 MiB free)"); free space is looked at again
// after every few MiB, with that much kept in hand.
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

    // Closes the part file and puts it in the target's place.
    void commit();

    const std::string &target() const { return m_target.path; }
    std::uint64_t size() const { return m_size; }
    // Whether it is written under a hidden name rather than none.
    bool isNamed() const { return !m_partName.empty(); }

private:
    [[noreturn]] void fail(const std::string &what, const std::string &reason);
    bool isOpen() const;
    void discard();
    void keepReserve(std::size_t more);
#ifndef Q_OS_WIN
    bool openUnnamed();
    void openNamed();
    void linkUnnamed();
    bool linkUnnamedAsTarget();
#endif

    FileTarget m_target;
    std::string m_partName; // the hidden name in the target's folder; empty while it has none
#ifdef Q_OS_WIN
    QFile m_file;
#else
    int m_descriptor = -1;
#endif
    std::uint64_t m_size = 0;
    // Bytes that may still be written before free space is looked at again.
    std::uint64_t m_writableUnchecked = 0;
    bool m_committed = false;
};
