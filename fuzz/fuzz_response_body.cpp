// A received body turned into the data of a response, the JSON decoding under
// it, the shape told without building (which must agree with a full parse)
// and the text form of what comes out. The body is either the input as it is
// or a bracket pattern of the input's choosing repeated deep, so that the
// depth limit is met from both sides.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "data/network/http/response_body.h"
#include "models/json_decoding.h"
#include "models/value.h"
#include "support/fuzz_check.h"
#include "text/encoding/page_encoding.h"
#include "text/utf8.h"

namespace {

constexpr std::string_view contentTypes[] = {
    "application/json",
    "text/json",
    "application/ld+json",
    "application/vnd.api+json; charset=utf-8",
    "text/html",
    "text/plain; charset=utf-8",
    "APPLICATION/JSON",
    "Text/JSON; Charset=UTF-8",
    "Application/LD+JSON",
    " application/json ;charset=utf-8",
    "\tapplication/json\t",
    "application/+json",
    "/x+json",
    "+json",
    "application/jsonx",
    "application/json5",
    "text/javascript",
    "text/html; charset=shift_jis",
    "text/html; charset=iso-8859-1",
    "",
};

// Whether the content type names JSON: the type before any parameter, without
// surrounding white space and letter case, is application/json, text/json or
// a type/subtype whose subtype is something followed by "+json".
bool namesJson(std::string_view contentType)
{
    std::string_view type = contentType.substr(0, contentType.find(';'));
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!type.empty() && isSpace(type.front())) type.remove_prefix(1);
    while (!type.empty() && isSpace(type.back())) type.remove_suffix(1);
    std::string lowered;
    for (const char c : type) lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    if (lowered == "application/json" || lowered == "text/json") return true;
    const size_t slash = lowered.find('/');
    if (slash == std::string::npos || slash == 0) return false;
    const std::string_view subtype = std::string_view(lowered).substr(slash + 1);
    return subtype.size() > 5 && subtype.substr(subtype.size() - 5) == "+json";
}

struct Shape {
    size_t depth = 0;          // how deep lists and maps nest; 0 for a scalar
    bool textsValid = true;    // every text and key is UTF-8
};

// Walked with a stack of its own: the value may be far deeper than the call
// stack would allow.
Shape shapeOf(const Value &root)
{
    Shape shape;
    std::vector<std::pair<const Value *, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, above] = pending.back();
        pending.pop_back();
        if (value->is_string()) {
            shape.textsValid = shape.textsValid && Utf8::isValid(value->get_ref<const std::string &>());
        } else if (value->is_array()) {
            shape.depth = std::max(shape.depth, above + 1);
            for (const Value &item : *value) pending.emplace_back(&item, above + 1);
        } else if (value->is_object()) {
            shape.depth = std::max(shape.depth, above + 1);
            for (const auto &[key, item] : value->items()) {
                shape.textsValid = shape.textsValid && Utf8::isValid(key);
                pending.emplace_back(&item, above + 1);
            }
        }
    }
    return shape;
}

// What decoding the text must give: the value when it is JSON nested no
// deeper than the limit, nothing otherwise.
std::optional<Value> expectedDecoding(std::string_view text)
{
    Value parsed = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    if (shapeOf(parsed).depth > static_cast<size_t>(JsonDecoding::maxDepth)) return std::nullopt;
    return parsed;
}

// The shape a full parse gives: that of the decoded value, or notJson.
JsonShape shapeOfDecoded(const std::optional<Value> &decoded)
{
    if (!decoded) return JsonShape::notJson;
    switch (decoded->type()) {
    case Value::value_t::string: return JsonShape::string;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return JsonShape::number;
    case Value::value_t::boolean: return JsonShape::boolean;
    case Value::value_t::null: return JsonShape::null;
    case Value::value_t::array: return JsonShape::array;
    case Value::value_t::object: return JsonShape::object;
    case Value::value_t::binary:
    case Value::value_t::discarded: break;
    }
    return JsonShape::notJson;
}

bool isContainer(JsonShape shape)
{
    return shape == JsonShape::array || shape == JsonShape::object;
}

std::string briefly(std::string_view text)
{
    constexpr size_t shown = 300;
    if (text.size() <= shown) return FuzzCheck::visible(text);
    return FuzzCheck::visible(text.substr(0, shown)) + "... (" + std::to_string(text.size()) + " bytes)";
}

// Compares a value that came out against the expected one, depth first, so
// that a value too deep for a recursive comparison is reported, not followed.
void checkSame(const Value &actual, const Value &expected, const std::string &about)
{
    const Shape shape = shapeOf(actual);
    FUZZ_CHECK(shape.depth <= static_cast<size_t>(JsonDecoding::maxDepth),
               "nests " + std::to_string(shape.depth) + " deep; " + about);
    FUZZ_CHECK(shape.textsValid, "a text is not UTF-8; " + about);
    FUZZ_CHECK(actual == expected, about + "\nexpected " + briefly(expected.dump(-1, ' ', false,
                                                                                 Value::error_handler_t::replace))
                                       + "\ngot " + briefly(actual.dump(-1, ' ', false,
                                                                       Value::error_handler_t::replace)));
}

void checkTextForm(const Value &value, std::uint64_t limitSeed, std::uint8_t limitKind, const std::string &about)
{
    std::string whole;
    try {
        whole = ValueText::of(value);
    } catch (const std::exception &error) {
        FUZZ_CHECK(false, std::string("ValueText::of threw ") + error.what() + "; " + about);
    }

    const size_t limits[] = {
        static_cast<size_t>(limitSeed % (whole.size() + 3)),
        whole.size(),
        whole.empty() ? 0 : whole.size() - 1,
        static_cast<size_t>(limitSeed),
        std::numeric_limits<size_t>::max(),
        std::numeric_limits<size_t>::max() - 1,
    };
    const size_t limit = limits[limitKind % std::size(limits)];
    std::string start;
    try {
        start = ValueText::ofAtMost(value, limit);
    } catch (const std::exception &error) {
        FUZZ_CHECK(false, std::string("ValueText::ofAtMost threw ") + error.what() + "; " + about);
    }
    const std::string what = "ofAtMost(" + std::to_string(limit) + ") gave " + briefly(start) + ", whole form "
                             + briefly(whole) + "; " + about;
    if (whole.size() <= limit) {
        FUZZ_CHECK(start == whole, what);
    } else {
        // Past the limit: exactly its first limit + 1 bytes.
        FUZZ_CHECK(start.size() == limit + 1, what);
        FUZZ_CHECK(whole.compare(0, start.size(), start) == 0, what);
    }
}

struct Body {
    std::string bytes;
    std::string contentType;
    ResponseBody::JsonDecoded json = ResponseBody::JsonDecoded::all;
    std::uint64_t limitSeed = 0;
    std::uint8_t limitKind = 0;
};

// Brackets to repeat: the input's own pair, or one of these.
constexpr std::pair<std::string_view, std::string_view> nestings[] = {
    {"[", "]"},
    {"{\"a\":", "}"},
    {"[1,", "]"},
    {"[{\"k\":[", "]}]"},
    {"{\"\":[", "]}"},
    {"[\"[\",", "]"},
    {"[\"\\\"\",", "]"},
};

constexpr std::string_view leads[] = {"", "\xEF\xBB\xBF", " \r\n\t", "\xEF\xBB\xBF \n", "\xFF", "\"x\"", "]"};

Body bodyFrom(FuzzedDataProvider &provider)
{
    Body body;
    const bool deep = provider.ConsumeBool();
    const std::uint8_t typeChoice = provider.ConsumeIntegral<std::uint8_t>();
    body.json = provider.PickValueInArray({ResponseBody::JsonDecoded::none, ResponseBody::JsonDecoded::scalars,
                                           ResponseBody::JsonDecoded::all});
    body.limitKind = provider.ConsumeIntegral<std::uint8_t>();
    body.limitSeed = provider.ConsumeIntegral<std::uint64_t>();
    constexpr size_t known = std::size(contentTypes);
    if (typeChoice < known) body.contentType = contentTypes[typeChoice];
    else if (typeChoice < 2 * known) body.contentType = std::string(contentTypes[typeChoice - known]) + "; q=1";
    else body.contentType = provider.ConsumeRandomLengthString(40);

    if (!deep) {
        body.bytes = provider.ConsumeRemainingBytesAsString();
        return body;
    }
    // Shape: which lead, which brackets, and how deep: mostly around the
    // limit, sometimes far past it, now and then far deeper than any page
    // (rarely: those take long to build and read).
    const std::uint8_t shape = provider.ConsumeIntegral<std::uint8_t>();
    const auto &nesting = nestings[provider.ConsumeIntegral<std::uint8_t>() % std::size(nestings)];
    const std::string_view lead = leads[(shape & 0x7) % std::size(leads)];
    const bool far = (shape >> 5) == 7;
    const size_t depth = far && (shape & 0x7) == 7 ? provider.ConsumeIntegralInRange<size_t>(20000, 100000)
                         : far                     ? provider.ConsumeIntegralInRange<size_t>(0, 20000)
                                                   : provider.ConsumeIntegralInRange<size_t>(0, 1100);
    std::string open = provider.ConsumeRandomLengthString(8);
    std::string close = provider.ConsumeRandomLengthString(8);
    if (open.empty()) {
        open = nesting.first;
        close = nesting.second;
    }
    const std::string middle = provider.ConsumeRandomLengthString(16);
    const std::string tail = provider.ConsumeRemainingBytesAsString();

    body.bytes.reserve(lead.size() + depth * (open.size() + close.size()) + middle.size() + tail.size());
    body.bytes += lead;
    for (size_t i = 0; i < depth; ++i) body.bytes += open;
    body.bytes += middle;
    for (size_t i = 0; i < depth; ++i) body.bytes += close;
    body.bytes += tail;
    return body;
}

void checkDecoding(std::string_view text, const std::optional<Value> &expected, const Body &body,
                   const std::string &about)
{
    // The pass that builds nothing tells what the full parse builds.
    const JsonShape shape = JsonDecoding::shapeOf(text);
    FUZZ_CHECK(shape == shapeOfDecoded(expected), "shape " + std::string(JsonDecoding::nameOf(shape)) + ", parse "
                                                      + std::string(JsonDecoding::nameOf(shapeOfDecoded(expected)))
                                                      + "; " + about);

    const std::optional<Value> decoded = JsonDecoding::decode(text);
    FUZZ_CHECK(decoded.has_value() == expected.has_value(),
               std::string(expected ? "not decoded" : "decoded") + "; " + about);
    if (!decoded) return;
    checkSame(*decoded, *expected, about);
    checkTextForm(*decoded, body.limitSeed, body.limitKind, about);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const Body body = bodyFrom(provider);
    const char *const decodedNames[] = {"none", "scalars", "all"};
    const std::string about = "body " + briefly(body.bytes) + ", type " + FuzzCheck::visible(body.contentType)
                              + ", JSON decoded " + decodedNames[static_cast<int>(body.json)];

    const bool json = namesJson(body.contentType);
    FUZZ_CHECK(ResponseBody::isJsonType(body.contentType) == json,
               std::string("isJsonType should be ") + (json ? "true" : "false") + "; " + about);

    // Byte form: the body itself, whatever it holds.
    {
        const ResponseBody::Transformed bytes = ResponseBody::transform(body.bytes, ResponseForm::bytes, body.contentType, body.json);
        FUZZ_CHECK(bytes.data.is_binary(), "byte form is not a byte array; " + about);
        const auto &array = bytes.data.get_binary();
        FUZZ_CHECK(array.size() == body.bytes.size()
                       && std::equal(array.begin(), array.end(), body.bytes.begin(),
                                     [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }),
                   "byte form differs from the body; " + about);
        FUZZ_CHECK(bytes.undecodedBody.empty(), "byte form kept an undecoded body; " + about);
    }

    // Plain form.
    const bool valid = Utf8::isValid(body.bytes);
    const std::string text = Utf8::withReplacement(body.bytes);
    const std::optional<Value> decodedText = expectedDecoding(text);
    const ResponseBody::Transformed plain =
        ResponseBody::transform(body.bytes, ResponseForm::plain, body.contentType, body.json);
    // Decoded: a JSON body in a JSON type, unless it was cut, or is a list or a
    // map that is not to be built. Anything else stays text.
    const bool decodes = json && decodedText && body.json != ResponseBody::JsonDecoded::none
                         && (body.json == ResponseBody::JsonDecoded::all || !isContainer(shapeOfDecoded(decodedText)));
    if (body.bytes.empty()) {
        FUZZ_CHECK(plain.data.is_null(), "empty body gave data; " + about);
        FUZZ_CHECK(plain.undecodedBody.empty(), about);
    } else if (!json && !PageEncoding::isUtf8(PageEncoding::of(body.bytes, body.contentType))) {
        // A page in another encoding: its text, with the bytes as served
        // beside it when they differ from it.
        FUZZ_CHECK(plain.data.is_string(), "data is not the text; " + about);
        const std::string &dataText = plain.data.get_ref<const std::string &>();
        FUZZ_CHECK(Utf8::isValid(dataText), "data is not UTF-8; " + about);
        FUZZ_CHECK(plain.undecodedBody == (dataText == body.bytes ? std::string() : body.bytes),
                   "undecoded body " + briefly(plain.undecodedBody) + "; " + about);
    } else {
        FUZZ_CHECK(plain.undecodedBody == (valid ? std::string() : body.bytes),
                   "undecoded body " + briefly(plain.undecodedBody) + "; " + about);
        if (decodes) {
            checkSame(plain.data, *decodedText, "decoded JSON; " + about);
        } else {
            FUZZ_CHECK(plain.data.is_string(), "data is not the text; " + about);
            const std::string &dataText = plain.data.get_ref<const std::string &>();
            FUZZ_CHECK(dataText == text, "data " + briefly(dataText) + " is not the replaced text "
                                             + briefly(text) + "; " + about);
            FUZZ_CHECK(Utf8::isValid(dataText), "data is not UTF-8; " + about);
        }
        checkTextForm(plain.data, body.limitSeed, body.limitKind, "transformed; " + about);
    }

    // The decoding on its own, on the replaced text and on the bytes as sent.
    checkDecoding(text, decodedText, body, "decode(replaced text); " + about);
    if (!valid) checkDecoding(body.bytes, expectedDecoding(body.bytes), body, "decode(bytes); " + about);
    return 0;
}
