#include "platform/log/developer_log.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/log/developer_log_batch.h"
#include "text/utf8.h"

namespace {

DeveloperLog::Sink &currentSink()
{
    static DeveloperLog::Sink sink = &DeveloperLog::writeToStandardError;
    return sink;
}

// The escape of a byte: "\x1b".
std::string_view escapeOf(unsigned value, char (&escape)[4])
{
    static constexpr char digits[] = "0123456789abcdef";
    escape[0] = '\\';
    escape[1] = 'x';
    escape[2] = digits[(value >> 4) & 0xF];
    escape[3] = digits[value & 0xF];
    return {escape, 4};
}

// Length of the character at text[i] when it may be written as it is: printable
// ASCII, line feed, tab, or a well-formed sequence that is not a C1 control.
size_t passingLength(std::string_view text, size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t' ? 1 : 0;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return 0;
    return Utf8::sequenceLength(text, i);
}

// Hands `emit` the text in visible pieces: runs that pass as they are, and
// the escape of each character that does not.
template <typename Emit>
void forEachVisiblePiece(std::string_view text, Emit emit)
{
    char escape[4];
    for (size_t i = 0; i < text.size();) {
        size_t run = i;
        while (run < text.size()) {
            const size_t length = passingLength(text, run);
            if (length == 0) break;
            run += length;
        }
        if (run > i) emit(text.substr(i, run - i));
        i = run;
        if (i >= text.size()) break;

        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && Utf8::sequenceLength(text, i) == 2) {
            emit(escapeOf(static_cast<unsigned char>(text[i + 1]), escape)); // C1 control
            i += 2;
        } else {
            emit(escapeOf(c, escape)); // C0 control, DEL or a stray byte
            ++i;
        }
    }
}

void appendVisible(std::string &out, std::string_view text)
{
    forEachVisiblePiece(text, [&out](std::string_view piece) { out.append(piece); });
}

// Lines that a batch holds back. A fixed buffer, never moved, whose filled
// length is published only after the bytes are in place, so that a handler of
// a fatal signal can write what is there at any moment.
constexpr size_t heldCapacity = 64 * 1024;
char held[heldCapacity];
std::atomic<size_t> heldLength{0};
int openBatches = 0;

// Everything, or as much as standard error takes. Safe inside a signal
// handler: only write(2).
void writeOut(const char *bytes, size_t size)
{
    while (size > 0) {
#ifdef _WIN32
        const int written = _write(2, bytes, static_cast<unsigned>(size));
#else
        const ssize_t written = ::write(2, bytes, size);
        if (written < 0 && errno == EINTR) continue;
#endif
        if (written <= 0) return;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

void writeHeld()
{
    const size_t length = heldLength.load();
    writeOut(held, length);
    heldLength.store(0);
}

void hold(const std::string &line)
{
    if (heldLength.load() + line.size() > heldCapacity) writeHeld();
    if (line.size() > heldCapacity) {
        writeOut(line.data(), line.size());
        return;
    }
    const size_t length = heldLength.load();
    std::memcpy(held + length, line.data(), line.size());
    heldLength.store(length + line.size());
}

std::terminate_handler previousTerminate = nullptr;

void writeHeldThenTerminate()
{
    writeHeld();
    if (previousTerminate) previousTerminate();
    std::abort();
}

#ifndef _WIN32
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousActions[std::size(fatalSignals)];

void writeHeldOnSignal(int signal, siginfo_t *info, void *)
{
    writeOut(held, heldLength.load());
    heldLength.store(0);
    for (size_t i = 0; i < std::size(fatalSignals); ++i) {
        if (fatalSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    }
    // A fault comes back when the handler returns, now to the action in
    // place before; a signal that was sent is sent again for it.
    if (info == nullptr || info->si_code <= 0) raise(signal);
}
#endif

void writeHeldOnAbnormalEnd()
{
    previousTerminate = std::set_terminate(&writeHeldThenTerminate);
#ifndef _WIN32
    for (size_t i = 0; i < std::size(fatalSignals); ++i) {
        struct sigaction action {};
        action.sa_sigaction = &writeHeldOnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(fatalSignals[i], &action, &previousActions[i]);
    }
#endif
    std::atexit(&writeHeld);
}

} // namespace

namespace DeveloperLog {

void log(std::string_view message, std::string_view name)
{
    const auto &sink = currentSink();
    if (sink) sink(std::string(message), std::string(name));
}

std::string escapeNul(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\0') out += "\\x00";
        else out += c;
    }
    return out;
}

std::size_t presentedLength(std::string_view message)
{
    size_t length = 0;
    forEachVisiblePiece(message, [&length](std::string_view piece) { length += piece.size(); });
    return length;
}

Sink setSink(Sink sink)
{
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

std::string present(std::string_view message, std::string_view name)
{
    std::string line;
    line.reserve(message.size() + name.size() + 4);
    if (!name.empty()) {
        line += '[';
        appendVisible(line, name);
        line += "] ";
    }
    appendVisible(line, message);
    line += '\n';
    return line;
}

void writeToStandardError(const std::string &message, const std::string &name)
{
    [[maybe_unused]] static const bool watched = (writeHeldOnAbnormalEnd(), true);
    const std::string line = present(message, name);
    if (openBatches > 0) {
        hold(line);
    } else {
        writeOut(line.data(), line.size());
    }
}

} // namespace DeveloperLog

// While at least one batch is open, standard-error lines wait in the buffer
// above; they are written when the last one closes.
DeveloperLogBatch::DeveloperLogBatch()
{
    ++openBatches;
}

DeveloperLogBatch::~DeveloperLogBatch()
{
    if (--openBatches == 0) writeHeld();
}
