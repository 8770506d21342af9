#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QFile>
#endif

// A file written beside its target under a fresh hidden name and renamed over
// the target only once complete: the target is never seen half-written, an
// existing target stays untouched until then, and a part file that is never
// committed (a failure, or the object going away first) is removed.
//     PartFile part(target);
//     part.write(bytes);   // as often as needed
//     part.commit();
// The target is a UTF-8 path. Every operation fails with std::runtime_error
// naming the target. Each write goes straight to the file (a plain descriptor
// on Linux and macOS, no buffer of its own); nothing is forced to the disk.
class PartFile {
public:
    explicit PartFile(std::string target);
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    void write(std::span<const std::uint8_t> bytes);
    void write(std::string_view bytes);

    // Closes and renames the part file over the target.
    void commit();

    const std::string &target() const { return m_target; }
    std::uint64_t size() const { return m_size; }

private:
    [[noreturn]] void fail(const std::string &what, const std::string &reason);
    bool isOpen() const;
    void discard();

    std::string m_target;
    std::string m_partPath; // UTF-8
#ifdef Q_OS_WIN
    QFile m_file;
#else
    int m_descriptor = -1;
#endif
    std::uint64_t m_size = 0;
    bool m_committed = false;
};
