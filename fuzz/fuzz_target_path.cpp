// The confinement rule for asset targets against a model built on
// std::filesystem's lexical normal form: a path stays inside its folder when
// no prefix of it, resolved, leads above the folder.
//
// Input: two paths separated by a NUL byte (the second is optional).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/target_path.h"
#include "support/fuzz_check.h"

namespace {

using FuzzCheck::visible;
namespace fs = std::filesystem;

constexpr size_t modelLimit = 200; // segments walked prefix by prefix

std::vector<std::string_view> split(std::string_view path)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        pieces.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return pieces;
        start = slash + 1;
    }
}

// The relative path resolved: no ".", no "..", no empty piece, no trailing
// "/"; ".." pieces that lead above the folder stay at the start.
std::string modelNormal(std::string_view relative)
{
    while (relative.starts_with('/')) relative.remove_prefix(1); // empty pieces name the folder itself
    std::string normal = fs::path(std::string(relative)).lexically_normal().generic_string();
    while (normal.ends_with('/')) normal.pop_back();
    if (normal == ".") normal.clear();
    return normal;
}

bool modelStaysInside(const std::vector<std::string_view> &pieces)
{
    std::string prefix = "folder";
    for (const std::string_view piece : pieces) {
        prefix += '/';
        prefix += piece;
        const fs::path normal = fs::path(prefix).lexically_normal();
        if (normal.empty() || *normal.begin() != "folder") return false;
    }
    return true;
}

void check(std::string_view path)
{
    const std::vector<std::string_view> segments = TargetPath::segments(path);
    std::string joined;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) joined += '/';
        joined += segments[i];
    }
    FUZZ_CHECK(joined == path, "the segments of " + visible(path) + " join to " + visible(joined));

    const std::string normal = TargetPath::normalized(path);
    const std::string expected = modelNormal(path);
    FUZZ_CHECK(normal == expected, visible(path) + " resolves to " + visible(normal) + ", not " + visible(expected));

    if (segments.size() <= modelLimit) {
        const bool inside = TargetPath::staysInside(path);
        FUZZ_CHECK(inside == modelStaysInside(split(path)),
                   visible(path) + (inside ? " is taken to stay inside" : " is taken to leave its folder"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view a = input.substr(0, nul);
    const std::string_view b = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    check(a);
    if (nul != std::string_view::npos) {
        check(b);
        FUZZ_CHECK(TargetPath::namesTheSameFile(a, b) == (modelNormal(a) == modelNormal(b)),
                   visible(a) + " and " + visible(b));
    }
    return 0;
}
