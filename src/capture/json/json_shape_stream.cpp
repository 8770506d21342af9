#include "capture/json/json_shape_stream.h"

#include <cstring>

#include "text/utf8.h"

// The rules are those of the decoding's parser (strict, no comments):
// - white space is space, tab, line feed and carriage return only;
// - a NUL byte outside a string reads as the end of the text, so that a whole
//   JSON text followed by NUL is JSON whatever comes after it, and a NUL
//   anywhere else outside a string makes the text not JSON;
// - strings hold no byte below 0x20 and only well-formed UTF-8 (no overlong
//   forms, no surrogates, nothing past U+10FFFF); a \u escape of a high
//   surrogate must be followed at once by one of a low surrogate, and a low
//   one may not stand alone;
// - a number that is not a 64-bit integer is read as a double and refused
//   when that is infinite (JsonNumberMagnitude).

namespace {

using Byte = unsigned char;

bool isWhiteSpace(Byte byte)
{
    return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t';
}

bool isDigit(Byte byte)
{
    return byte >= '0' && byte <= '9';
}

const Byte *skipWhiteSpace(const Byte *at, const Byte *end)
{
    while (at != end && isWhiteSpace(*at)) ++at;
    return at;
}

// The value of a hexadecimal digit, or -1.
int hexValue(Byte byte)
{
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

// Whether none of the 8 bytes ends the plain run of a string: none is a
// quote, a backslash, below 0x20 or above 0x7F.
bool allPlain(std::uint64_t bytes)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    const auto anyZero = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
    const std::uint64_t below20 = (bytes - ones * 0x20) & ~bytes & highs;
    return ((bytes & highs) | below20 | anyZero(bytes ^ (ones * '"')) | anyZero(bytes ^ (ones * '\\'))) == 0;
}

// Bytes that go on a string as they are: 0x20 to 0x7F but quote and backslash.
bool isPlain(Byte byte)
{
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// The kind of value a byte starts, if any.
std::optional<JsonShape> shapeStartedBy(Byte byte)
{
    switch (byte) {
    case '"': return JsonShape::string;
    case '[': return JsonShape::array;
    case '{': return JsonShape::object;
    case 't':
    case 'f': return JsonShape::boolean;
    case 'n': return JsonShape::null;
    case '-': return JsonShape::number;
    default: return isDigit(byte) ? std::optional(JsonShape::number) : std::nullopt;
    }
}

// What the literals need after their first byte.
constexpr std::string_view trueRest = "rue";
constexpr std::string_view falseRest = "alse";
constexpr std::string_view nullRest = "ull";

} // namespace

void JsonShapeStream::feed(std::string_view piece)
{
    const Byte *at = reinterpret_cast<const Byte *>(piece.data());
    const Byte *const end = at + piece.size();
    // Every step reads at least one byte or moves to another step that will.
    while (at != end) {
        switch (m_step) {
        case Step::textStart: at = readTextStart(at); break;
        case Step::byteOrderMark2: at = readExpected(at, 0xBB, Step::byteOrderMark3); break;
        case Step::byteOrderMark3: at = readExpected(at, 0xBF, Step::value); break;
        case Step::value: at = readValue(at, end); break;
        case Step::valueOrListEnd: at = readValueOrListEnd(at, end); break;
        case Step::keyOrMapEnd: at = readKeyOrMapEnd(at, end); break;
        case Step::key: at = readKey(at, end); break;
        case Step::colon: at = readColon(at, end); break;
        case Step::afterValue: at = readAfterValue(at, end); break;
        case Step::text: at = readText(at, end); break;
        case Step::escape: at = readEscape(at); break;
        case Step::hexDigits: at = readHexDigits(at, end); break;
        case Step::lowSurrogateBackslash: at = readExpected(at, '\\', Step::lowSurrogateU); break;
        case Step::lowSurrogateU: at = readExpected(at, 'u', Step::hexDigits); break;
        case Step::continuation: at = readContinuation(at, end); break;
        case Step::literal: at = readLiteral(at, end); break;
        case Step::numberMinus: at = readNumberStart(at, Step::numberInteger); break;
        case Step::numberZero: at = readZero(at); break;
        case Step::numberInteger: at = readInteger(at, end); break;
        case Step::numberPoint: at = readFractionStart(at); break;
        case Step::numberFraction: at = readFraction(at, end); break;
        case Step::numberExponentMark: at = readExponentMark(at); break;
        case Step::numberExponentSign: at = readNumberStart(at, Step::numberExponent); break;
        case Step::numberExponent: at = readExponent(at, end); break;
        case Step::ended:
        case Step::failed: return;
        }
    }
}

std::optional<JsonShape> JsonShapeStream::topLevel() const
{
    if (m_step == Step::failed) return std::nullopt;
    return m_topLevel;
}

JsonShape JsonShapeStream::finish()
{
    switch (m_step) {
    case Step::ended: return *m_topLevel;
    case Step::afterValue:
        if (m_depth == 0) m_step = Step::ended;
        break;
    case Step::numberZero:
    case Step::numberInteger:
    case Step::numberFraction:
    case Step::numberExponent:
        if (m_depth == 0 && m_number.isFinite()) m_step = Step::ended;
        break;
    default: break;
    }
    if (m_step == Step::ended) return *m_topLevel;
    m_step = Step::failed;
    return JsonShape::notJson;
}

const JsonShapeStream::Byte *JsonShapeStream::readTextStart(const Byte *at)
{
    if (*at == 0xEF) {
        m_step = Step::byteOrderMark2;
        return at + 1;
    }
    m_step = Step::value;
    return at;
}

const JsonShapeStream::Byte *JsonShapeStream::readValue(const Byte *at, const Byte *end)
{
    at = skipWhiteSpace(at, end);
    return at == end ? at : beginValue(at);
}

const JsonShapeStream::Byte *JsonShapeStream::readValueOrListEnd(const Byte *at, const Byte *end)
{
    at = skipWhiteSpace(at, end);
    if (at == end) return at;
    return *at == ']' ? endLevel(at) : beginValue(at);
}

const JsonShapeStream::Byte *JsonShapeStream::readKeyOrMapEnd(const Byte *at, const Byte *end)
{
    at = skipWhiteSpace(at, end);
    if (at == end) return at;
    if (*at == '}') return endLevel(at);
    return *at == '"' ? beginText(at, /*isKey=*/true) : fail();
}

const JsonShapeStream::Byte *JsonShapeStream::readKey(const Byte *at, const Byte *end)
{
    at = skipWhiteSpace(at, end);
    if (at == end) return at;
    return *at == '"' ? beginText(at, /*isKey=*/true) : fail();
}

const JsonShapeStream::Byte *JsonShapeStream::readColon(const Byte *at, const Byte *end)
{
    at = skipWhiteSpace(at, end);
    if (at == end) return at;
    return readExpected(at, ':', Step::value);
}

const JsonShapeStream::Byte *JsonShapeStream::readAfterValue(const Byte *at, const Byte *end)
{
    at = skipWhiteSpace(at, end);
    if (at == end) return at;
    if (m_depth == 0) {
        // Past the top-level value only the end may come; NUL reads as it.
        if (*at != 0) return fail();
        m_step = Step::ended;
        return at + 1;
    }
    const bool list = innermostIsList();
    if (*at == ',') {
        m_step = list ? Step::value : Step::key;
        return at + 1;
    }
    return *at == (list ? ']' : '}') ? endLevel(at) : fail();
}

const JsonShapeStream::Byte *JsonShapeStream::readText(const Byte *at, const Byte *end)
{
    while (true) {
        while (end - at >= 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, at, sizeof bytes);
            if (!allPlain(bytes)) break;
            at += 8;
        }
        while (at != end && isPlain(*at)) ++at;
        if (at == end) return at;

        const Byte byte = *at++;
        switch (byte) {
        case '"':
            m_step = m_inKey ? Step::colon : Step::afterValue;
            return at;
        case '\\':
            m_step = Step::escape;
            return at;
        default: {
            // The first byte of a character, whose further bytes must be in
            // the ranges it announces.
            const Utf8::Lead lead = Utf8::leadOf(static_cast<char>(byte));
            if (lead.length < 2) return fail(); // a control character, or a byte no character starts with
            expectContinuations(static_cast<std::uint8_t>(lead.length - 1), lead.secondLow, lead.secondHigh);
            break;
        }
        }
        at = readContinuation(at, end);
        if (m_step != Step::text) return at;
    }
}

void JsonShapeStream::expectContinuations(std::uint8_t count, Byte lowest, Byte highest)
{
    m_continuationsLeft = count;
    m_nextLowest = lowest;
    m_nextHighest = highest;
    m_step = Step::continuation;
}

const JsonShapeStream::Byte *JsonShapeStream::readContinuation(const Byte *at, const Byte *end)
{
    while (at != end) {
        if (*at < m_nextLowest || *at > m_nextHighest) return fail();
        ++at;
        m_nextLowest = 0x80;
        m_nextHighest = 0xBF;
        if (--m_continuationsLeft == 0) {
            m_step = Step::text;
            return at;
        }
    }
    return at;
}

const JsonShapeStream::Byte *JsonShapeStream::readEscape(const Byte *at)
{
    switch (*at) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
        m_step = Step::text;
        return at + 1;
    case 'u':
        m_lowSurrogate = false;
        m_hexLeft = 4;
        m_codeUnit = 0;
        m_step = Step::hexDigits;
        return at + 1;
    default:
        return fail();
    }
}

const JsonShapeStream::Byte *JsonShapeStream::readHexDigits(const Byte *at, const Byte *end)
{
    while (m_hexLeft > 0) {
        if (at == end) return at;
        const int digit = hexValue(*at++);
        if (digit < 0) return fail();
        m_codeUnit = static_cast<std::uint16_t>(m_codeUnit << 4 | digit);
        --m_hexLeft;
    }
    const bool high = m_codeUnit >= 0xD800 && m_codeUnit <= 0xDBFF;
    const bool low = m_codeUnit >= 0xDC00 && m_codeUnit <= 0xDFFF;
    // A low surrogate comes right after a high one, and only there.
    if (low != m_lowSurrogate) return fail();
    if (high) {
        // The low half must follow as an escape of its own.
        m_lowSurrogate = true;
        m_hexLeft = 4;
        m_codeUnit = 0;
        m_step = Step::lowSurrogateBackslash;
    } else {
        m_lowSurrogate = false;
        m_step = Step::text;
    }
    return at;
}

const JsonShapeStream::Byte *JsonShapeStream::readExpected(const Byte *at, Byte expected, Step next)
{
    if (*at != expected) return fail();
    m_step = next;
    return at + 1;
}

const JsonShapeStream::Byte *JsonShapeStream::readLiteral(const Byte *at, const Byte *end)
{
    while (!m_literalRest.empty()) {
        if (at == end) return at;
        if (*at != static_cast<Byte>(m_literalRest.front())) return fail();
        ++at;
        m_literalRest.remove_prefix(1);
    }
    m_step = Step::afterValue;
    return at;
}

const JsonShapeStream::Byte *JsonShapeStream::readNumberStart(const Byte *at, Step next)
{
    // After '-' or the exponent's sign: a digit must come.
    if (!isDigit(*at)) return fail();
    const int digit = *at - '0';
    if (next == Step::numberExponent) {
        m_number.exponentDigit(digit);
    } else if (digit == 0) {
        next = Step::numberZero;
    } else {
        m_number.integerDigit(digit);
    }
    m_step = next;
    return at + 1;
}

const JsonShapeStream::Byte *JsonShapeStream::readZero(const Byte *at)
{
    // After a leading 0 no digit may come: "01" is 0 and then a second value.
    if (*at == '.') {
        m_step = Step::numberPoint;
        return at + 1;
    }
    if (*at == 'e' || *at == 'E') {
        m_step = Step::numberExponentMark;
        return at + 1;
    }
    return endNumber(at);
}

const JsonShapeStream::Byte *JsonShapeStream::readInteger(const Byte *at, const Byte *end)
{
    for (; at != end && isDigit(*at); ++at) m_number.integerDigit(*at - '0');
    if (at == end) return at;
    return readZero(at);
}

const JsonShapeStream::Byte *JsonShapeStream::readFractionStart(const Byte *at)
{
    if (!isDigit(*at)) return fail();
    m_number.fractionDigit(*at - '0');
    m_step = Step::numberFraction;
    return at + 1;
}

const JsonShapeStream::Byte *JsonShapeStream::readFraction(const Byte *at, const Byte *end)
{
    for (; at != end && isDigit(*at); ++at) m_number.fractionDigit(*at - '0');
    if (at == end) return at;
    if (*at == 'e' || *at == 'E') {
        m_step = Step::numberExponentMark;
        return at + 1;
    }
    return endNumber(at);
}

const JsonShapeStream::Byte *JsonShapeStream::readExponentMark(const Byte *at)
{
    if (*at == '+' || *at == '-') {
        m_number.exponentSign(*at == '-');
        m_step = Step::numberExponentSign;
        return at + 1;
    }
    return readNumberStart(at, Step::numberExponent);
}

const JsonShapeStream::Byte *JsonShapeStream::readExponent(const Byte *at, const Byte *end)
{
    for (; at != end && isDigit(*at); ++at) m_number.exponentDigit(*at - '0');
    if (at == end) return at;
    return endNumber(at);
}

const JsonShapeStream::Byte *JsonShapeStream::beginValue(const Byte *at)
{
    const std::optional<JsonShape> shape = shapeStartedBy(*at);
    if (!shape) return fail();
    if (m_depth == 0) m_topLevel = shape;
    switch (*at) {
    case '"': return beginText(at, /*isKey=*/false);
    case '[': return beginLevel(at, /*isList=*/true);
    case '{': return beginLevel(at, /*isList=*/false);
    case 't': return beginLiteral(at, trueRest);
    case 'f': return beginLiteral(at, falseRest);
    case 'n': return beginLiteral(at, nullRest);
    case '-':
        m_number.reset();
        m_step = Step::numberMinus;
        return at + 1;
    default: // a digit
        m_number.reset();
        return readNumberStart(at, Step::numberInteger);
    }
}

const JsonShapeStream::Byte *JsonShapeStream::beginLiteral(const Byte *at, std::string_view rest)
{
    m_literalRest = rest;
    m_step = Step::literal;
    return at + 1;
}

const JsonShapeStream::Byte *JsonShapeStream::beginText(const Byte *at, bool isKey)
{
    m_inKey = isKey;
    m_step = Step::text;
    return at + 1;
}

const JsonShapeStream::Byte *JsonShapeStream::beginLevel(const Byte *at, bool isList)
{
    if (m_depth == JsonDecoding::maxDepth) return fail();
    std::uint64_t &word = m_lists[static_cast<size_t>(m_depth) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (m_depth % 64);
    word = isList ? (word | bit) : (word & ~bit);
    ++m_depth;
    m_step = isList ? Step::valueOrListEnd : Step::keyOrMapEnd;
    return at + 1;
}

const JsonShapeStream::Byte *JsonShapeStream::endLevel(const Byte *at)
{
    --m_depth;
    m_step = Step::afterValue;
    return at + 1;
}

const JsonShapeStream::Byte *JsonShapeStream::endNumber(const Byte *at)
{
    if (!m_number.isFinite()) return fail();
    m_step = Step::afterValue;
    return at;
}

// Nothing more is read: feed() stops at the failed step without using the
// position returned.
const JsonShapeStream::Byte *JsonShapeStream::fail()
{
    m_step = Step::failed;
    return nullptr;
}

bool JsonShapeStream::innermostIsList() const
{
    const int level = m_depth - 1;
    return (m_lists[static_cast<size_t>(level) / 64] >> (level % 64) & 1) != 0;
}
