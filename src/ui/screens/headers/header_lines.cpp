#include "ui/screens/headers/header_lines.h"

#include <algorithm>
#include <cctype>

#include "data/network/http/credential_header.h"
#include "platform/developer_log.h"

namespace {

template<typename Visit>
void forEachLine(std::string_view text, Visit visit)
{
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        visit(text.substr(start, end - start), end == text.size());
        start = end + 1;
    }
}

} // namespace

Value HeaderLines::parse(std::string_view text)
{
    Value headers = Value::object();
    forEachLine(text, [&](std::string_view line, bool) {
        if (line.empty()) return;
        const size_t colon = line.find(':');
        const std::string_view name = colon == std::string_view::npos ? line : line.substr(0, colon);
        const std::string_view value = colon == std::string_view::npos ? line : line.substr(colon + 1);
        headers[std::string(name)] = std::string(value);
    });
    return headers;
}

std::string HeaderLines::masked(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    forEachLine(text, [&](std::string_view line, bool last) {
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && CredentialHeader::matches(line.substr(0, colon))) {
            out.append(line.substr(0, colon + 1));
            out.append(DeveloperLog::credentialMask);
        } else {
            out.append(line);
        }
        if (!last) out += '\n';
    });
    return out;
}

std::string HeaderLines::maskedForm(const Value &headers)
{
    Value shown = headers;
    for (auto &[name, value] : shown.items()) {
        if (CredentialHeader::matches(name)) value = std::string(DeveloperLog::credentialMask);
    }
    return ValueText::of(shown);
}
