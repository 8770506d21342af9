/*
 * Splits relative paths at separators and judges them by their text alone, without asking the file
 * system. forEachSegment feeds segments, staysInside and normalized, and the two remaining checks
 * build on those. Nothing is kept between calls.
 */
#include "platform/files/target_path.h"

#include <vector>

namespace {

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// Calls visit(segment) for every segment between separators, empty ones included.
template<typename Visit>
void forEachSegment(std::string_view path, Visit visit)
{
    size_t start = 0;
    // With <=, an empty path or a trailing separator still yields a last empty segment: "a/" gives
    // "a" and "".
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        visit(path.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

namespace TargetPath {

std::vector<std::string_view> segments(std::string_view path)
{
    // These views point into the caller's text, which must outlive them.
    std::vector<std::string_view> out;
    forEachSegment(path, [&](std::string_view segment) { out.push_back(segment); });
    return out;
}

bool staysInside(std::string_view relativePath)
{
    long depth = 0;
    bool inside = true;
    forEachSegment(relativePath, [&](std::string_view segment) {
        if (segment == "..") {
            // Never set back to true: "../a" ends at depth 0 but has left the folder.
            if (--depth < 0) inside = false;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
    });
    return inside;
}

std::string normalized(std::string_view relativePath)
{
    std::vector<std::string_view> kept;
    forEachSegment(relativePath, [&](std::string_view segment) {
        if (segment.empty() || segment == ".") return;
        // With no name left to cancel, ".." is kept: "a/../../b" becomes "../b".
        if (segment == ".." && !kept.empty() && kept.back() != "..") kept.pop_back();
        else kept.push_back(segment);
    });
    std::string out;
    for (const std::string_view segment : kept) {
        if (!out.empty()) out += '/';
        out += segment;
    }
    return out;
}

bool namesTheSameFile(std::string_view a, std::string_view b)
{
    // Compared byte by byte, so "A" and "a" differ.
    return normalized(a) == normalized(b);
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && segments(name).size() == 1;
}

} // namespace TargetPath
