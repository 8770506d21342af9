#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

// Texts kept once however often they come: every equal text shares one copy.
// A page that references one file a million times holds its name once.
class SharedTexts {
public:
    using Text = std::shared_ptr<const std::string>;

    // The kept copy of the text, made on its first coming.
    Text get(std::string_view text);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
        size_t operator()(const Text &text) const { return (*this)(std::string_view(*text)); }
    };
    struct Equal {
        using is_transparent = void;
        static std::string_view viewOf(std::string_view text) { return text; }
        static std::string_view viewOf(const Text &text) { return *text; }
        template <typename A, typename B>
        bool operator()(const A &a, const B &b) const { return viewOf(a) == viewOf(b); }
    };

    std::unordered_set<Text, Hash, Equal> m_texts;
};
