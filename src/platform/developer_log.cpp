#include "platform/developer_log.h"

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "utils/utf8.h"

namespace {

DeveloperLog::Sink &currentSink()
{
    static DeveloperLog::Sink sink = &DeveloperLog::writeToStandardError;
    return sink;
}

void appendEscape(std::string &out, unsigned value)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[(value >> 4) & 0xF];
    out += digits[value & 0xF];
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

void appendVisible(std::string &out, std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        size_t run = i;
        while (run < text.size()) {
            const size_t length = passingLength(text, run);
            if (length == 0) break;
            run += length;
        }
        out.append(text.substr(i, run - i));
        i = run;
        if (i >= text.size()) break;

        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && Utf8::sequenceLength(text, i) == 2) {
            appendEscape(out, static_cast<unsigned char>(text[i + 1])); // C1 control
            i += 2;
        } else {
            appendEscape(out, c); // C0 control, DEL or a stray byte
            ++i;
        }
    }
}

} // namespace

void DeveloperLog::log(std::string_view message, std::string_view name)
{
    const auto &sink = currentSink();
    if (sink) sink(std::string(message), std::string(name));
}

std::string DeveloperLog::escapeNul(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\0') out += "\\x00";
        else out += c;
    }
    return out;
}

DeveloperLog::Sink DeveloperLog::setSink(Sink sink)
{
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

std::string DeveloperLog::present(std::string_view message, std::string_view name)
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

void DeveloperLog::writeToStandardError(const std::string &message, const std::string &name)
{
    // Lines are gathered and leave in one write a moment later (or at once
    // without an event loop, past 64 KiB, and at exit), so a busy run does
    // not pay a system call per line.
    static std::string pending;
    static const auto flush = [] {
        std::fwrite(pending.data(), 1, pending.size(), stderr);
        pending.clear();
    };
    static const bool flushedAtExit = std::atexit([] { flush(); }) == 0;
    Q_UNUSED(flushedAtExit);

    pending += present(message, name);
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || pending.size() >= 64 * 1024) {
        flush();
        return;
    }
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(application);
        timer->setSingleShot(true);
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, flush);
    }
    if (!timer->isActive()) timer->start();
}
