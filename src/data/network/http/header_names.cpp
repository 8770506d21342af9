#include "data/network/http/header_names.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "text/ascii.h"

namespace {

struct FoldedHash {
    size_t operator()(std::string_view name) const
    {
        // FNV-1a over the lower-cased bytes.
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : name) {
            hash ^= static_cast<unsigned char>(Ascii::lower(c));
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};

struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const { return Ascii::equalsIgnoringCase(a, b); }
};

} // namespace

namespace HeaderNames {

Value merged(Value headers)
{
    if (!headers.is_object()) return headers;
    auto &entries = headers.get_ref<Value::object_t &>();

    Value result = Value::object();
    auto &kept = result.get_ref<Value::object_t &>();
    kept.reserve(entries.size());
    // Name → place in `kept`. The views point into the names of `entries`,
    // which stay where they are while the values are moved out.
    std::unordered_map<std::string_view, size_t, FoldedHash, FoldedEqual> places;
    places.reserve(entries.size());
    for (auto &[name, value] : entries) {
        const auto [place, added] = places.try_emplace(name, kept.size());
        if (added) {
            kept.emplace_back(name, std::move(value));
        } else {
            kept.begin()[static_cast<std::ptrdiff_t>(place->second)].second = std::move(value);
        }
    }
    return result;
}

} // namespace HeaderNames
