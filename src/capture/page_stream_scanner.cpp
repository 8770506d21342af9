#include "capture/page_stream_scanner.h"

#include <utility>

namespace {

// Just past the text's last line terminator (\n, \r, U+2028, U+2029); npos
// when it holds none.
size_t pastLastLineEnd(std::string_view text)
{
    for (size_t at = text.size(); at > 0; --at) {
        const auto byte = static_cast<unsigned char>(text[at - 1]);
        if (byte == '\n' || byte == '\r') return at;
        // E2 80 A8 and E2 80 A9: the line and paragraph separators.
        if ((byte == 0xA8 || byte == 0xA9) && at >= 3 && text[at - 2] == '\x80' && text[at - 3] == '\xE2') return at;
    }
    return std::string_view::npos;
}

} // namespace

PageStreamScanner::PageStreamScanner(PageScanner::Visitor visit)
    : m_visit(std::move(visit))
{
}

void PageStreamScanner::feed(std::string_view text)
{
    const size_t end = pastLastLineEnd(text);
    if (end == std::string_view::npos) {
        m_line.append(text);
        return;
    }
    if (m_line.empty()) {
        scan(text.substr(0, end));
    } else {
        m_line.append(text.substr(0, end));
        scan(m_line);
        m_line.clear();
    }
    m_line.assign(text.substr(end));
}

void PageStreamScanner::finish()
{
    if (!m_line.empty()) scan(m_line);
    m_line.clear();
    m_line.shrink_to_fit();
}

void PageStreamScanner::scan(std::string_view lines)
{
    PageScanner::forEachAsset(lines, m_visit);
}
