#include "data/network/http/header_lines.h"

#include <algorithm>
#include <cctype>

#include "data/network/http/credential_header.h"
#include "data/network/http/header_names.h"
#include "platform/log/developer_log.h"

namespace {

// Each line without its line end: a line feed, or a carriage return and a
// line feed as text pasted from elsewhere often has. A carriage return at the
// very end of the text goes the same way.
template<typename Visit>
void forEachLine(std::string_view text, Visit visit)
{
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line, end == text.size());
        start = end + 1;
    }
}

} // namespace

namespace HeaderLines {

Value parse(std::string_view text)
{
    // Every line in order first, names repeated as given; one pass over them
    // then leaves one entry per name. (Setting entries one by one through the
    // map would search it for every line.)
    Value lines = Value::object();
    auto &entries = lines.get_ref<Value::object_t &>();
    entries.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    forEachLine(text, [&](std::string_view line, bool) {
        if (line.empty()) return;
        const size_t colon = line.find(':');
        const std::string_view name = colon == std::string_view::npos ? line : line.substr(0, colon);
        const std::string_view value = colon == std::string_view::npos ? line : line.substr(colon + 1);
        entries.emplace_back(std::string(name), std::string(value));
    });
    return HeaderNames::merged(std::move(lines));
}

std::string masked(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    forEachLine(text, [&](std::string_view line, bool last) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            out.append(CredentialHeader::shownName(line));
        } else {
            const std::string_view name = line.substr(0, colon);
            out.append(CredentialHeader::shownName(name));
            out += ':';
            if (CredentialHeader::isSecret(name)) out.append(DeveloperLog::credentialMask);
            else out.append(line.substr(colon + 1));
        }
        if (!last) out += '\n';
    });
    return out;
}

std::string maskedForm(const Value &headers)
{
    if (!headers.is_object()) return ValueText::of(headers);
    // Entry by entry at the end, so that two names shown alike stay two entries.
    Value shown = Value::object();
    auto &entries = shown.get_ref<Value::object_t &>();
    entries.reserve(headers.size());
    for (const auto &[name, value] : headers.items()) {
        entries.emplace_back(CredentialHeader::shownName(name), CredentialHeader::isSecret(name)
                                                                    ? Value(std::string(DeveloperLog::credentialMask))
                                                                    : value);
    }
    return ValueText::of(shown);
}

} // namespace HeaderLines
