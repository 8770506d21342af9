// The developer log's line form: page text reaches the log, and what reaches
// a terminal must not be able to drive it. Each line is checked for what it
// may hold, against a line made here character by character, and by reading
// its escapes back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/log/developer_log.h"
#include "support/fuzz_check.h"
#include "support/reference_utf8.h"

namespace {

bool isValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = ReferenceUtf8::at(text, i).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Controls that must not reach a terminal: C0 other than line feed and tab,
// DEL, and C1.
bool isBlockedControl(char32_t value)
{
    return (value < 0x20 && value != '\n' && value != '\t') || (value >= 0x7F && value <= 0x9F);
}

void appendEscape(std::string &out, std::uint8_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[value >> 4];
    out += digits[value & 0xF];
}

// The name or message as it must appear: a blocked control as \x and its value, a byte
// that is not UTF-8 as \x and the byte, everything else as it is.
std::string expectedVisible(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const ReferenceUtf8::Character character = ReferenceUtf8::at(text, i);
        if (character.length == 0) {
            appendEscape(out, static_cast<std::uint8_t>(text[i]));
            ++i;
        } else if (isBlockedControl(character.value)) {
            appendEscape(out, static_cast<std::uint8_t>(character.value));
            i += character.length;
        } else {
            out.append(text.substr(i, character.length));
            i += character.length;
        }
    }
    return out;
}

bool isClean(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const ReferenceUtf8::Character character = ReferenceUtf8::at(text, i);
        if (character.length == 0 || isBlockedControl(character.value)) return false;
        i += character.length;
    }
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every \xNN turned back into the byte NN.
std::string unescaped(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hexDigit(text[i + 2]) >= 0
            && hexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A C1 control, C2 and a byte 80..9F, is escaped by its value, which is its
// second byte: reading the escapes back gives that byte alone.
std::string withC1AsOneByte(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) continue;
        out += text[i];
    }
    return out;
}

size_t count(std::string_view text, char c)
{
    size_t n = 0;
    for (const char x : text) n += x == c;
    return n;
}

std::string inputs(std::string_view message, std::string_view name)
{
    return "message " + FuzzCheck::visible(message) + ", name " + FuzzCheck::visible(name);
}

void checkPresent(std::string_view message, std::string_view name)
{
    const std::string line = DeveloperLog::present(message, name);
    const std::string about = inputs(message, name) + "\nline " + FuzzCheck::visible(line);

    FUZZ_CHECK(!line.empty() && line.back() == '\n', about);
    FUZZ_CHECK(count(line, '\n') == count(message, '\n') + count(name, '\n') + 1,
               "line feeds added or lost; " + about);
    FUZZ_CHECK(isValidUtf8(line), "not UTF-8; " + about);
    for (size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(line[i]);
        const auto next = i + 1 < line.size() ? static_cast<std::uint8_t>(line[i + 1]) : 0;
        FUZZ_CHECK(!(byte < 0x20 && byte != '\n' && byte != '\t'),
                   "C0 control at " + std::to_string(i) + "; " + about);
        FUZZ_CHECK(byte != 0x7F, "DEL at " + std::to_string(i) + "; " + about);
        FUZZ_CHECK(!(byte == 0xC2 && next >= 0x80 && next <= 0x9F), "C1 control at " + std::to_string(i) + "; " + about);
    }

    const std::string prefixClean = name.empty() ? "" : "[" + std::string(name) + "] ";
    if (isClean(message) && isClean(name)) {
        FUZZ_CHECK(line == prefixClean + std::string(message) + "\n", "clean text changed; " + about);
    }

    const std::string expected =
        (name.empty() ? "" : "[" + expectedVisible(name) + "] ") + expectedVisible(message) + "\n";
    FUZZ_CHECK(line == expected, about + "\nexpected " + FuzzCheck::visible(expected));

    // Without backslashes of their own, every \xNN of the line is an escape,
    // and reading them back must give the text that came in.
    if (message.find('\\') == std::string_view::npos && name.find('\\') == std::string_view::npos) {
        const std::string readBack = unescaped(line);
        const std::string original = (name.empty() ? "" : "[" + withC1AsOneByte(name) + "] ")
                                     + withC1AsOneByte(message) + "\n";
        FUZZ_CHECK(readBack == original, "escapes do not read back; " + about + "\nread back "
                                             + FuzzCheck::visible(readBack));
    }
}

void checkEscapeNul(std::string_view text)
{
    const std::string escaped = DeveloperLog::escapeNul(text);
    const std::string about = "text " + FuzzCheck::visible(text) + "\nescaped " + FuzzCheck::visible(escaped);
    FUZZ_CHECK(escaped.find('\0') == std::string::npos, about);
    FUZZ_CHECK(escaped.size() == text.size() + 3 * count(text, '\0'), about);

    // With no "\x00" of its own, each one in the result stands for a NUL.
    if (text.find(std::string_view("\\x00", 4)) == std::string_view::npos) {
        std::string back;
        for (size_t i = 0; i < escaped.size();) {
            if (escaped.compare(i, 4, "\\x00") == 0) {
                back += '\0';
                i += 4;
            } else {
                back += escaped[i++];
            }
        }
        FUZZ_CHECK(back == text, about + "\nread back " + FuzzCheck::visible(back));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const size_t nameLength = provider.ConsumeIntegralInRange<size_t>(0, 32);
    const std::string name = provider.ConsumeBytesAsString(nameLength);
    const std::string message = provider.ConsumeRemainingBytesAsString();

    checkPresent(message, name);
    checkPresent(message, {});
    checkEscapeNul(message);
    checkEscapeNul(name + message);
    return 0;
}
