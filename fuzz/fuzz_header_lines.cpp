// The headers text: the parse against a plain model of it, both masks
// against theirs, and no secret value ever in a masked text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/network/http/header_lines.h"
#include "models/value.h"
#include "platform/log/developer_log.h"
#include "support/fuzz_check.h"

namespace {

using FuzzCheck::visible;

constexpr std::string_view secret = "\x01secret\x01"; // stands for a credential; \x01 is kept out of the rest

std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    }
    return true;
}

bool isSecretName(std::string_view name)
{
    std::string lower;
    for (const char c : name) lower += lowerAscii(c);
    for (const std::string_view word : {"auth", "token", "secret", "key", "password", "passwd", "session", "cookie"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool nameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Where the leading name of a whole line ends, when the line starts (after
// white space) with a secret name and holds more than blanks after it;
// npos otherwise.
size_t secretLeadEnd(std::string_view line)
{
    size_t start = 0;
    while (start < line.size() && blank(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && nameCharacter(line[end])) ++end;
    if (end == start || !isSecretName(line.substr(start, end - start))) return std::string_view::npos;
    for (size_t i = end; i < line.size(); ++i) {
        if (!blank(line[i])) return end;
    }
    return std::string_view::npos;
}

std::string shownName(std::string_view name)
{
    const size_t end = secretLeadEnd(name);
    if (end == std::string_view::npos) return std::string(name);
    return std::string(name.substr(0, end)) + std::string(DeveloperLog::credentialMask);
}

// Name and value of a non-empty line: split at the first colon; a line
// without one is both.
std::pair<std::string, std::string> entryOf(const std::string &line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return {line, line};
    return {line.substr(0, colon), line.substr(colon + 1)};
}

// One entry per name in any letter case: the first place and spelling, the
// last value.
std::vector<std::pair<std::string, std::string>> modelParse(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const std::string &line : linesOf(text)) {
        if (line.empty()) continue;
        auto [name, value] = entryOf(line);
        bool merged = false;
        for (auto &entry : entries) {
            if (sameName(entry.first, name)) {
                entry.second = value;
                merged = true;
                break;
            }
        }
        if (!merged) entries.emplace_back(std::move(name), std::move(value));
    }
    return entries;
}

std::string modelMasked(std::string_view text)
{
    std::string out;
    const std::vector<std::string> lines = linesOf(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            out += shownName(line);
        } else {
            out += shownName(line.substr(0, colon)) + ":";
            out += isSecretName(line.substr(0, colon)) ? DeveloperLog::credentialMask : line.substr(colon + 1);
        }
        if (i + 1 < lines.size()) out += '\n';
    }
    return out;
}

std::string modelMaskedForm(const std::vector<std::pair<std::string, std::string>> &entries)
{
    std::string out = "{";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ", ";
        out += shownName(entries[i].first) + ": "
            + (isSecretName(entries[i].first) ? std::string(DeveloperLog::credentialMask) : entries[i].second);
    }
    return out + "}";
}

// The same text with the value of every secret line, and what follows the
// leading secret name of a line without a colon, replaced by the secret, for
// the leak check.
std::string withSecrets(std::string_view text)
{
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const size_t colon = line.find(':');
        const size_t lead = colon == std::string_view::npos ? secretLeadEnd(line) : std::string_view::npos;
        if (colon != std::string_view::npos && isSecretName(line.substr(0, colon))) {
            out += line.substr(0, colon + 1);
            out += secret;
            if (line.ends_with('\r')) out += '\r';
        } else if (lead != std::string_view::npos) {
            out += line.substr(0, lead);
            out += ' ';
            out += secret;
        } else {
            out += line;
        }
        if (end == std::string_view::npos) return out;
        out += '\n';
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::erase(text, '\x01');

    const Value parsed = HeaderLines::parse(text);
    const auto expected = modelParse(text);
    FUZZ_CHECK(parsed.is_object() && parsed.size() == expected.size(),
               "parse gives " + std::to_string(parsed.size()) + " entries for " + visible(text));
    size_t index = 0;
    for (const auto &[name, value] : parsed.items()) {
        FUZZ_CHECK(name == expected[index].first && value.is_string() && value.get<std::string>() == expected[index].second,
                   "entry " + std::to_string(index) + " is " + visible(name) + " for " + visible(text));
        ++index;
    }

    const std::string masked = HeaderLines::masked(text);
    FUZZ_CHECK(masked == modelMasked(text), "masked " + visible(text) + " gives " + visible(masked));
    const std::string form = HeaderLines::maskedForm(parsed);
    FUZZ_CHECK(form == modelMaskedForm(expected), "the masked form of " + visible(text) + " is " + visible(form));

    // Whatever the lines around them, secret values never show.
    const std::string secrets = withSecrets(text);
    const std::string maskedSecrets = HeaderLines::masked(secrets);
    const std::string formOfSecrets = HeaderLines::maskedForm(HeaderLines::parse(secrets));
    FUZZ_CHECK(maskedSecrets.find(secret) == std::string::npos, "masked " + visible(secrets) + " shows a credential");
    FUZZ_CHECK(formOfSecrets.find(secret) == std::string::npos, "the form of " + visible(secrets) + " shows a credential");
    return 0;
}
