/*
 * Walks the segments of a path with a running depth, working on the text alone without consulting
 * the file system.
 */
#include "utils/target_path.h"

namespace {

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

} // namespace

bool TargetPath::staysInside(std::string_view relativePath)
{
    long depth = 0;
    size_t start = 0;
    while (start <= relativePath.size()) {
        size_t end = start;
        while (end < relativePath.size() && !isSeparator(relativePath[end])) ++end;
        const std::string_view segment = relativePath.substr(start, end - start);
        if (segment == "..") {
            // Tested at each step, not at the end: "../a" finishes at depth 0 but has already left
            // the folder.
            if (--depth < 0) return false;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}
