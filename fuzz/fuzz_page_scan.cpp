// The page scan: every match of the tag pattern, the references it lists as
// assets, and the folder and file each asset is written to.
//
// On short inputs the matches are compared with libstdc++'s ECMAScript
// engine, run over the text decoded to code points; it backtracks, so it is
// only given inputs short enough for its stack and time. On every input, the
// raw bytes included (malformed UTF-8 too), they are compared with RE2
// searching the pattern from match to match, the plain way to scan.
//
// The page is also read as it streams in: its bytes in pieces of sizes drawn
// from the input, decoded and scanned piece by piece, must give the very text
// and assets of the whole, in UTF-8 and in another encoding.

#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

#include "capture/page_scanner.h"
#include "capture/page_stream_scanner.h"
#include "capture/url_rule.h"
#include "models/media_model.h"
#include "support/fuzz_check.h"
#include "text/encoding/page_decoder.h"
#include "text/encoding/page_encoding.h"
#include "text/utf8.h"
#include "utils/media_identifier.h"

namespace {

using FuzzCheck::visible;

constexpr size_t referenceLimit = 160; // code points given to the backtracking engine

struct Span {
    size_t begin;
    size_t size;
    bool operator==(const Span &) const = default;
};

Span spanOf(std::string_view text, std::string_view piece)
{
    return {static_cast<size_t>(piece.data() - text.data()), piece.size()};
}

bool holdsLineTerminator(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos
        || text.find("\xE2\x80\xA8") != std::string_view::npos || text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// The text as code points, with the byte offset of each (and of the end).
struct Decoded {
    std::wstring points;
    std::vector<size_t> offsets;
};

Decoded decode(std::string_view text)
{
    Decoded out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.points += static_cast<wchar_t>(point);
        out.offsets.push_back(i);
        i += length;
    }
    out.offsets.push_back(text.size());
    return out;
}

void compareWithEcmaScript(std::string_view text, const std::vector<TagMatch> &matches)
{
    static const std::wregex pattern(LR"re(<(link|img|script).*?(href|src|imagesrcset)="(.*?)".*?>)re",
                                     std::regex_constants::ECMAScript);
    const Decoded decoded = decode(text);
    if (decoded.points.size() > referenceLimit) return;

    size_t index = 0;
    for (auto it = std::wsregex_iterator(decoded.points.begin(), decoded.points.end(), pattern);
         it != std::wsregex_iterator(); ++it, ++index) {
        FUZZ_CHECK(index < matches.size(), "the scan missed match " + std::to_string(index) + " in " + visible(text));
        for (size_t group = 0; group < 4; ++group) {
            const auto &expected = (*it)[group];
            const auto &found = matches[index].groups[group];
            FUZZ_CHECK(expected.matched == found.has_value(),
                       "group " + std::to_string(group) + " of match " + std::to_string(index) + " in " + visible(text));
            if (!expected.matched) continue;
            const size_t first = static_cast<size_t>(expected.first - decoded.points.begin());
            const size_t last = static_cast<size_t>(expected.second - decoded.points.begin());
            const Span want{decoded.offsets[first], decoded.offsets[last] - decoded.offsets[first]};
            FUZZ_CHECK(spanOf(text, *found) == want,
                       "group " + std::to_string(group) + " of match " + std::to_string(index) + " is "
                           + visible(*found) + " in " + visible(text));
        }
    }
    FUZZ_CHECK(index == matches.size(), "the scan found " + std::to_string(matches.size()) + " matches, ECMAScript "
                                            + std::to_string(index) + ", in " + visible(text));
}

// RE2's search for the pattern, from the end of each match to the next.
std::vector<TagMatch> searchedWithRe2(std::string_view text)
{
    static const RE2 pattern("<(link|img|script)[^\\n\\r\\x{2028}\\x{2029}]*?(href|src|imagesrcset)=\"("
                             "[^\\n\\r\\x{2028}\\x{2029}]*?)\"[^\\n\\r\\x{2028}\\x{2029}]*?>");
    std::vector<TagMatch> out;
    const re2::StringPiece subject(text.data(), text.size());
    re2::StringPiece groups[4];
    size_t position = 0;
    while (position < text.size() && pattern.Match(subject, position, text.size(), RE2::UNANCHORED, groups, 4)) {
        TagMatch match;
        for (size_t i = 0; i < 4; ++i) {
            if (groups[i].data() != nullptr) match.groups[i] = std::string_view(groups[i].data(), groups[i].size());
        }
        out.push_back(match);
        position = static_cast<size_t>(groups[0].data() + groups[0].size() - text.data());
    }
    return out;
}

void compareWithRe2(std::string_view text)
{
    std::vector<TagMatch> matches;
    PageScanner::forEachMatch(text, [&](const TagMatch &match) { matches.push_back(match); });
    const std::vector<TagMatch> expected = searchedWithRe2(text);
    FUZZ_CHECK(matches.size() == expected.size(), "the scan found " + std::to_string(matches.size())
                                                      + " matches, RE2 " + std::to_string(expected.size()) + ", in "
                                                      + visible(text));
    for (size_t index = 0; index < matches.size(); ++index) {
        for (size_t group = 0; group < 4; ++group) {
            const auto &want = expected[index].groups[group];
            const auto &found = matches[index].groups[group];
            FUZZ_CHECK(want.has_value() == found.has_value()
                           && (!want || spanOf(text, *want) == spanOf(text, *found)),
                       "group " + std::to_string(group) + " of match " + std::to_string(index)
                           + " differs from RE2's in " + visible(text));
        }
    }
}

void checkMatch(std::string_view text, const TagMatch &match, size_t previousEnd)
{
    FUZZ_CHECK(match.groups[0] && match.tag() && match.attribute() && match.value(),
               "a match without all its groups in " + visible(text));
    const std::string_view whole = *match.groups[0];
    const Span span = spanOf(text, whole);
    FUZZ_CHECK(span.begin >= previousEnd && span.begin + span.size <= text.size(),
               "match " + visible(whole) + " overlaps the one before or leaves the text");
    FUZZ_CHECK(!holdsLineTerminator(whole), "match " + visible(whole) + " runs over a line end");

    const std::string_view tag = *match.tag();
    const std::string_view attribute = *match.attribute();
    const std::string_view value = *match.value();
    FUZZ_CHECK(tag == "link" || tag == "img" || tag == "script", "tag " + visible(tag));
    FUZZ_CHECK(attribute == "href" || attribute == "src" || attribute == "imagesrcset", "attribute " + visible(attribute));
    FUZZ_CHECK(whole.starts_with("<") && spanOf(text, tag).begin == span.begin + 1 && whole.ends_with(">"),
               "match " + visible(whole) + " is not a tag from < to >");
    const Span attributeSpan = spanOf(text, attribute);
    const Span valueSpan = spanOf(text, value);
    FUZZ_CHECK(attributeSpan.begin >= span.begin + 1 + tag.size()
                   && text.substr(attributeSpan.begin + attribute.size(), 2) == "=\""
                   && valueSpan.begin == attributeSpan.begin + attribute.size() + 2
                   && valueSpan.begin + value.size() < span.begin + span.size && text[valueSpan.begin + value.size()] == '"',
               "match " + visible(whole) + " does not hold attribute=\"value\" in place");
}

// Where the asset goes: the folder and the file name rebuild the reference.
void checkAsset(const TagMatch &match)
{
    const MediaModel model = MediaModel::fromRegex(match);
    const std::string_view reference = *match.value();
    FUZZ_CHECK(model.name() == std::string(*match.tag()) && model.path() == std::string(reference),
               "the model of " + visible(reference) + " is " + visible(model.toString()));

    const size_t dot = reference.rfind('.');
    FUZZ_CHECK(model.type() == findMediaByExtension(reference.substr(dot + 1)),
               "the kind of " + visible(reference));

    const std::string folder = model.folderPath();
    const std::string file = model.fileName();
    FUZZ_CHECK(folder.ends_with('/') && file.find('/') == std::string::npos,
               "folder " + visible(folder) + " and file " + visible(file) + " of " + visible(reference));
    if (reference.find('/') == std::string_view::npos) {
        FUZZ_CHECK(folder == "/" && file == reference, "a reference without folders: " + visible(reference));
    } else {
        FUZZ_CHECK(folder + file == reference,
                   "folder " + visible(folder) + " and file " + visible(file) + " do not rebuild " + visible(reference));
    }
}

// Piece sizes drawn from the input itself, so that a finding replays: mostly
// a few bytes (cutting characters and line ends), at times longer.
class PieceSizes {
public:
    explicit PieceSizes(std::string_view input)
        : m_state(0x9E3779B97F4A7C15u ^ input.size())
    {
        for (const char c : input.substr(0, 16)) m_state = m_state * 1099511628211u + static_cast<unsigned char>(c);
    }
    size_t next()
    {
        m_state += 0x9E3779B97F4A7C15u;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        return (z & 3) == 0 ? 1 + (z >> 8) % 300 : 1 + (z >> 8) % 5;
    }

private:
    std::uint64_t m_state;
};

// The page decoded and scanned piece by piece: the text it comes to, and the
// references it lists.
struct Streamed {
    std::string text;
    std::vector<std::string> assets;
};

Streamed streamed(std::string_view page, const std::string &encoding)
{
    Streamed out;
    PageStreamScanner scanner([&](const TagMatch &match) { out.assets.emplace_back(*match.value()); });
    PageDecoder decoder(encoding);
    const auto read = [&](std::string_view text) {
        out.text.append(text);
        scanner.feed(text);
    };
    PieceSizes sizes(page);
    for (size_t at = 0; at < page.size();) {
        const size_t piece = std::min(sizes.next(), page.size() - at);
        decoder.decode(page.substr(at, piece), read);
        at += piece;
    }
    decoder.finish(read);
    scanner.finish();
    return out;
}

std::vector<std::string> wholeAssets(std::string_view text)
{
    std::vector<std::string> assets;
    PageScanner::forEachAsset(text, [&](const TagMatch &match) { assets.emplace_back(*match.value()); });
    return assets;
}

void compareStreamed(std::string_view page, const std::string &text)
{
    const Streamed utf8 = streamed(page, "UTF-8");
    FUZZ_CHECK(utf8.text == text, "decoded in pieces, " + visible(page) + " reads " + visible(utf8.text));
    FUZZ_CHECK(utf8.assets == wholeAssets(text), "scanned in pieces, " + visible(page) + " lists other assets");

    // Another encoding, picked by the page's length.
    static const std::string others[] = {"windows-1252", "Shift_JIS", "UTF-16LE", "EUC-JP", "GB18030", "ISO-2022-JP"};
    const std::string &encoding = others[page.size() % std::size(others)];
    const std::string whole = PageEncoding::decoded(page, encoding);
    const Streamed other = streamed(page, encoding);
    FUZZ_CHECK(other.text == whole, "decoded from " + encoding + " in pieces, " + visible(page) + " reads "
                                        + visible(other.text) + " instead of " + visible(whole));
    FUZZ_CHECK(other.assets == wholeAssets(whole), "scanned from " + encoding + " in pieces, " + visible(page)
                                                       + " lists other assets");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    compareWithRe2(std::string_view(reinterpret_cast<const char *>(data), size));

    // Pages reach the scan as valid UTF-8: undecodable bytes are replaced first.
    const std::string text = Utf8::withReplacement(std::string_view(reinterpret_cast<const char *>(data), size));

    std::vector<TagMatch> matches;
    PageScanner::forEachMatch(text, [&](const TagMatch &match) { matches.push_back(match); });

    size_t previousEnd = 0;
    for (const TagMatch &match : matches) {
        checkMatch(text, match, previousEnd);
        previousEnd = spanOf(text, *match.groups[0]).begin + match.groups[0]->size();
    }
    compareWithEcmaScript(text, matches);

    // Listed: the matches whose value the URL rule refuses and that hold a
    // dot, in the same order; nothing else.
    std::vector<TagMatch> assets;
    PageScanner::forEachAsset(text, [&](const TagMatch &match) { assets.push_back(match); });
    size_t next = 0;
    for (const TagMatch &match : matches) {
        const std::string_view value = *match.value();
        if (UrlRule::accepts(value) || value.find('.') == std::string_view::npos) continue;
        FUZZ_CHECK(next < assets.size() && assets[next].groups[0]->data() == match.groups[0]->data(),
                   "the reference " + visible(value) + " is not listed in " + visible(text));
        checkAsset(assets[next]);
        ++next;
    }
    FUZZ_CHECK(next == assets.size(), "the scan lists more than it should in " + visible(text));

    compareStreamed(std::string_view(reinterpret_cast<const char *>(data), size), text);
    return 0;
}
