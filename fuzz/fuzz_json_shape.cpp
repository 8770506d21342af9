// The shape of a text told while it streams in (JsonShapeStream) against the
// decoding's one pass over the whole text (JsonDecoding::shapeOf): the same
// shape however the text is cut, mayBeJson() false only for what cannot be
// JSON and never back to true, topLevel() the final kind as soon as known.
//
// Input: a first byte, then the piece sizes it announces, then the text.
//   bits 0-2 of the first byte: how many piece sizes follow (0: byte by byte);
//     the sizes are used in turn, again and again, a 0 feeding an empty piece;
//   bit 7: the text is wrapped in 500 + (next byte) levels of a bracket
//     pattern chosen by the byte after that, so that the depth limit is met
//     from both sides.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/json/json_shape_stream.h"
#include "models/json_decoding.h"
#include "support/fuzz_check.h"

namespace {

constexpr std::pair<std::string_view, std::string_view> nestings[] = {
    {"[", "]"},
    {"{\"a\":", "}"},
    {"[1,", "]"},
    {"[{\"k\":[", "]}]"},
    {" [ ", " ] "},
    {"[\"\\ud83d\\ude00\",", "]"},
};

std::string briefly(std::string_view text)
{
    constexpr size_t shown = 300;
    if (text.size() <= shown) return FuzzCheck::visible(text);
    return FuzzCheck::visible(text.substr(0, shown)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string nameOf(std::optional<JsonShape> shape)
{
    return shape ? std::string(JsonDecoding::nameOf(*shape)) : "nothing";
}

// Feeds the text in pieces of the given sizes in turn and checks the stream
// on the way and at the end against the shape of the whole text.
void checkFedInPieces(std::string_view text, const std::vector<size_t> &sizes, JsonShape expected,
                      const std::string &about)
{
    JsonShapeStream stream;
    bool refused = false;
    size_t next = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t size = std::min(sizes[next++ % sizes.size()], text.size() - at);
        stream.feed(text.substr(at, size));
        at += size;
        // Built only when a check fails.
        const auto where = [&] { return "after " + std::to_string(at) + " bytes; " + about; };
        FUZZ_CHECK(!refused || !stream.mayBeJson(), "mayBeJson() came back " + where());
        refused = !stream.mayBeJson();
        FUZZ_CHECK(!refused || !stream.topLevel(), "a top-level kind once refused " + where());
        if (expected != JsonShape::notJson) {
            FUZZ_CHECK(!refused, "a JSON text refused " + where());
            FUZZ_CHECK(!stream.topLevel() || *stream.topLevel() == expected,
                       "top level " + nameOf(stream.topLevel()) + " " + where());
        }
    }
    if (expected != JsonShape::notJson) {
        FUZZ_CHECK(stream.topLevel() == expected, "top level " + nameOf(stream.topLevel()) + " at the end; " + about);
    }
    const JsonShape shape = stream.finish();
    FUZZ_CHECK(shape == expected, "finish() " + nameOf(shape) + "; " + about);
    FUZZ_CHECK(stream.finish() == expected, "finish() again differs; " + about);
    FUZZ_CHECK(stream.mayBeJson() == (expected != JsonShape::notJson), "mayBeJson() after finish(); " + about);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    std::string_view input(reinterpret_cast<const char *>(data), size);
    if (input.empty()) return 0;
    const auto header = static_cast<std::uint8_t>(input.front());
    input.remove_prefix(1);

    std::vector<size_t> sizes;
    const size_t sizeCount = std::min<size_t>(header & 0x7, input.size());
    for (size_t i = 0; i < sizeCount; ++i) sizes.push_back(static_cast<std::uint8_t>(input[i]));
    input.remove_prefix(sizeCount);
    if (sizes.empty() || std::all_of(sizes.begin(), sizes.end(), [](size_t s) { return s == 0; })) sizes.push_back(1);

    std::string text;
    if ((header & 0x80) != 0 && input.size() >= 2) {
        const size_t depth = 500 + static_cast<std::uint8_t>(input[0]);
        const auto &[open, close] = nestings[static_cast<std::uint8_t>(input[1]) % std::size(nestings)];
        input.remove_prefix(2);
        text.reserve(depth * (open.size() + close.size()) + input.size());
        for (size_t i = 0; i < depth; ++i) text += open;
        text += input;
        for (size_t i = 0; i < depth; ++i) text += close;
    } else {
        text = input;
    }

    const JsonShape expected = JsonDecoding::shapeOf(text);
    std::string about = "text " + briefly(text) + ", decoded as " + nameOf(expected) + ", pieces of";
    for (const size_t pieceSize : sizes) about += " " + std::to_string(pieceSize);

    checkFedInPieces(text, {text.size() + 1}, expected, "whole; " + about);
    checkFedInPieces(text, sizes, expected, about);
    return 0;
}
