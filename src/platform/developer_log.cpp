#include "platform/developer_log.h"

#include <cstdio>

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

void appendVisible(std::string &out, std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) appendEscape(out, c);
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t length = Utf8::sequenceLength(text, i);
        if (length == 0) {
            appendEscape(out, c); // a stray byte is shown, never passed through
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            appendEscape(out, static_cast<unsigned char>(text[i + 1])); // C1 control
            i += 2;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
}

} // namespace

void DeveloperLog::log(std::string_view message, std::string_view name)
{
    const auto &sink = currentSink();
    if (sink) sink(std::string(message), std::string(name));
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
    const std::string line = present(message, name);
    std::fwrite(line.data(), 1, line.size(), stderr);
}
