#include "ui/screens/headers/header_lines.h"

#include <algorithm>
#include <cctype>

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

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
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
        if (colon != std::string_view::npos && isCredential(line.substr(0, colon))) {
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
        if (isCredential(name)) value = std::string(DeveloperLog::credentialMask);
    }
    return ValueText::of(shown);
}

bool HeaderLines::isCredential(std::string_view name)
{
    std::string lower(trimmed(name));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "authorization" || lower == "proxy-authorization" || lower == "cookie";
}
