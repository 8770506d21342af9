#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "capture/json/json_number_magnitude.h"
#include "models/json_decoding.h"

// Tells whether a text is JSON while it comes in, piece by piece, without
// holding it: in the end exactly what JsonDecoding::shapeOf says of all the
// pieces joined, however the text was cut. Keeps where it stands in the
// grammar, which of the open levels are lists (one bit for each of at most
// JsonDecoding::maxDepth levels) and a few counters: its size does not grow
// with the text. One pass over each byte; a text that cannot be JSON is
// refused at the byte that shows it, and nothing after that is read.
class JsonShapeStream {
public:
    // The next bytes of the text. A piece may end anywhere: inside a
    // character, an escape, a number or a literal.
    void feed(std::string_view piece);

    // Whether the text can still turn out to be JSON. Once false it stays
    // false, and further pieces need not be fed.
    bool mayBeJson() const { return m_step != Step::failed; }

    // The kind of the top-level value once its first byte has been seen;
    // nothing before that, or when the text cannot be JSON.
    std::optional<JsonShape> topLevel() const;

    // Ends the text: the shape of all the pieces fed so far, exactly what
    // JsonDecoding::shapeOf gives for them joined. Pieces fed afterwards are
    // not read; finish() again gives the same shape.
    JsonShape finish();

private:
    // Where the reading stands.
    enum class Step : std::uint8_t {
        textStart,             // nothing read: a byte order mark may come
        byteOrderMark2,        // after 0xEF, at the very start
        byteOrderMark3,        // after 0xEF 0xBB
        value,                 // a value must come
        valueOrListEnd,        // just after '['
        keyOrMapEnd,           // just after '{'
        key,                   // after ',' in a map
        colon,                 // after a key
        afterValue,            // ',' or the end of the list or map; only white space at the top
        text,                  // inside a string or key
        escape,                // after '\' in a string
        hexDigits,             // in the four digits after "\u"
        lowSurrogateBackslash, // after a high surrogate's escape: '\' of the low one must come
        lowSurrogateU,         // after that '\': 'u' must come
        continuation,          // in a character of more than one byte
        literal,               // in true, false or null
        numberMinus,           // after '-'
        numberZero,            // after a leading 0
        numberInteger,         // in the digits before the point
        numberPoint,           // after '.'
        numberFraction,        // in the digits after the point
        numberExponentMark,    // after 'e' or 'E'
        numberExponentSign,    // after the exponent's sign
        numberExponent,        // in the exponent's digits
        ended,                 // a whole JSON text, ended by a NUL byte or by finish()
        failed,                // cannot be JSON
    };

    using Byte = unsigned char;

    const Byte *readTextStart(const Byte *at);
    const Byte *readValue(const Byte *at, const Byte *end);
    const Byte *readValueOrListEnd(const Byte *at, const Byte *end);
    const Byte *readKeyOrMapEnd(const Byte *at, const Byte *end);
    const Byte *readKey(const Byte *at, const Byte *end);
    const Byte *readColon(const Byte *at, const Byte *end);
    const Byte *readAfterValue(const Byte *at, const Byte *end);
    const Byte *readText(const Byte *at, const Byte *end);
    const Byte *readEscape(const Byte *at);
    const Byte *readHexDigits(const Byte *at, const Byte *end);
    const Byte *readExpected(const Byte *at, Byte expected, Step next);
    // The lead byte of a character of count + 1 bytes has been read; the
    // next byte must be in [lowest, highest], any later one in 0x80..0xBF.
    void expectContinuations(std::uint8_t count, Byte lowest, Byte highest);
    const Byte *readContinuation(const Byte *at, const Byte *end);
    const Byte *readLiteral(const Byte *at, const Byte *end);
    const Byte *readNumberStart(const Byte *at, Step next);
    const Byte *readZero(const Byte *at);
    const Byte *readInteger(const Byte *at, const Byte *end);
    const Byte *readFractionStart(const Byte *at);
    const Byte *readFraction(const Byte *at, const Byte *end);
    const Byte *readExponentMark(const Byte *at);
    const Byte *readExponent(const Byte *at, const Byte *end);

    // The first byte of a value, at `at`.
    const Byte *beginValue(const Byte *at);
    const Byte *beginText(const Byte *at, bool isKey);
    const Byte *beginLiteral(const Byte *at, std::string_view rest);
    const Byte *beginLevel(const Byte *at, bool isList);
    const Byte *endLevel(const Byte *at);
    // The number has ended before `at`, which is not read here.
    const Byte *endNumber(const Byte *at);
    const Byte *fail();

    bool innermostIsList() const;

    Step m_step = Step::textStart;
    std::optional<JsonShape> m_topLevel;
    int m_depth = 0; // open lists and maps
    // Bit d set: the level at depth d + 1 is a list, else a map.
    std::array<std::uint64_t, (JsonDecoding::maxDepth + 63) / 64> m_lists{};
    bool m_inKey = false;          // the string being read is a key
    bool m_lowSurrogate = false;   // the \u escape being read must be a low surrogate
    std::uint8_t m_hexLeft = 0;     // digits still to come in the \u escape
    std::uint16_t m_codeUnit = 0;   // the \u escape's value so far
    std::uint8_t m_continuationsLeft = 0; // bytes still to come in the character
    Byte m_nextLowest = 0;          // the range the character's next byte must be in
    Byte m_nextHighest = 0;
    std::string_view m_literalRest; // what the literal being read still needs
    JsonNumberMagnitude m_number;   // the number being read
};
