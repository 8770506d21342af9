/*
 * Checks JsonShapeStream, which reads JSON in pieces, against JsonDecoding::shapeOf(), which gets
 * the whole text at once. Hand-written rows carry the expected shape, and both the decoding and
 * the stream must give it under several ways of cutting the text. A seeded generator then adds
 * thousands of random and damaged texts, for which the decoding's answer is the expected one. The
 * remaining tests look at the stream before finish(), and at what it does with pieces that come
 * after it. The helpers at the top do the feeding and turn shapes into text for comparing and
 * reporting.
 */
#include <functional>
#include <string>
#include <string_view>

#include <QRandomGenerator>
#include <QTest>

#include "capture/json/json_shape_stream.h"
#include "models/json_decoding.h"

// Both types serve as columns in the data tables below, and QTest stores column values through the
// meta-type system, so they have to be declared to it.
Q_DECLARE_METATYPE(JsonShape)
Q_DECLARE_METATYPE(std::optional<JsonShape>)

namespace {

// 2^1024 - 2^970: the least magnitude that reads as an infinite double.
constexpr std::string_view infinityBound = JsonNumberMagnitude::infinityDigits;

// The view owns nothing, so the bytes must outlive it. Its size is passed explicitly, which keeps
// NUL bytes inside the text instead of stopping at the first one.
std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// Makes an owning copy, again by explicit size, so that a NUL in the text is kept.
QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray repeated(std::string_view piece, int times)
{
    return bytesOf(piece).repeated(times);
}

QString shown(JsonShape shape)
{
    return QString::fromUtf8(JsonDecoding::nameOf(shape));
}

// An empty optional gets a word of its own, so QCOMPARE can compare topLevel() results as strings
// and a failure prints readable names on both sides.
QString shown(std::optional<JsonShape> shape)
{
    return shape ? shown(*shape) : QStringLiteral("nothing");
}

// Feeds the text in pieces whose sizes come from nextSize, checking on the
// way what must hold whatever the text: once mayBeJson() is false it stays
// false, and topLevel() is then nothing. Gives the shape finish() tells.
JsonShape shapeFedInPieces(std::string_view text, const std::function<size_t()> &nextSize)
{
    JsonShapeStream stream;
    bool refused = false;
    for (size_t at = 0; at < text.size();) {
        // The last piece is trimmed to what is left. nextSize may return 0, which feeds an empty
        // piece and leaves `at` where it is, but it must return something else sooner or later or
        // the loop would not end.
        const size_t size = std::min(nextSize(), text.size() - at);
        stream.feed(text.substr(at, size));
        at += size;
        // At this point `refused` still holds the state after the previous piece, so a stream that
        // recovers is caught on the very next feed.
        if (refused && stream.mayBeJson()) {
            QTest::qFail("mayBeJson() came back after it was false", __FILE__, __LINE__);
            // qFail() records the failure but does not leave the function, hence the explicit
            // return. The failure stands even if the caller happens to expect notJson.
            return JsonShape::notJson;
        }
        refused = !stream.mayBeJson();
        if (refused && stream.topLevel()) {
            QTest::qFail("a top-level kind for a text that cannot be JSON", __FILE__, __LINE__);
            return JsonShape::notJson;
        }
    }
    const JsonShape shape = stream.finish();
    // finish() must be repeatable: asking again may not change the answer.
    if (stream.finish() != shape) QTest::qFail("finish() told another shape the second time", __FILE__, __LINE__);
    return shape;
}

JsonShape shapeFedWhole(std::string_view text)
{
    // For an empty text the loop does not run at all, so this also covers finish() on a stream
    // that was fed nothing.
    return shapeFedInPieces(text, [&] { return text.size(); });
}

// The text cut into two pieces at `at`.
JsonShape shapeFedInTwo(std::string_view text, size_t at)
{
    // `at` may be anything from 0 to text.size(). Both ends give one empty piece, and a larger
    // value would make substr() throw.
    JsonShapeStream stream;
    stream.feed(text.substr(0, at));
    stream.feed(text.substr(at));
    return stream.finish();
}

// For a JSON text: while it comes in byte by byte it may be JSON all along,
// and its top-level kind is known from the value's first byte on.
bool staysPossibleByteByByte(std::string_view text, JsonShape shape)
{
    JsonShapeStream stream;
    for (size_t at = 0; at < text.size(); ++at) {
        stream.feed(text.substr(at, 1));
        if (!stream.mayBeJson()) return false;
        // Leading white space or a byte order mark leaves the kind unknown, which is fine here. A
        // kind that is known but wrong is not.
        if (stream.topLevel() && *stream.topLevel() != shape) return false;
    }
    // By the last byte the kind must be known, as an empty optional compares unequal to any shape.
    // finish() is left out on purpose of this check, which is about the state while reading.
    return stream.topLevel() == shape;
}

// A random JSON value, mostly small, with every kind of string content,
// number form and white space the grammar allows.
class JsonGenerator {
public:
    // The seed fixes the whole sequence of draws, so a failing text turns up again on the next
    // run.
    explicit JsonGenerator(quint32 seed) : m_random(seed) {}

    std::string text()
    {
        std::string out;
        if (chance(10)) out += "\xEF\xBB\xBF";
        space(out);
        value(out, 0);
        space(out);
        return out;
    }

    // The text with a few bytes changed, put in or taken out.
    std::string mutated(std::string text)
    {
        // The NUL entry needs its length spelled out: a string_view made from the plain literal
        // would stop at the NUL and be empty.
        static constexpr std::string_view bytes[] = {
            "\"", "\\", "u", "[", "]", "{", "}", ",", ":", "0", "1", "-", ".", "e", "+", " ", "\t", "\x01",
            std::string_view("\0", 1), "\x7F", "\x80", "\xC0", "\xC3", "\xE0", "\xED", "\xF0", "\xF4", "\xFF",
            "\xEF", "\xBB", "\xBF", "t", "n", "a", "D", "d", "8", "9", "E"};
        // One to three changes. The result may still be JSON, for instance when a digit replaces a
        // digit, so the caller has to work out the expected shape from the changed text.
        const int changes = 1 + below(3);
        for (int i = 0; i < changes; ++i) {
            // The position runs from 0 to size inclusive. At the very end an insertion appends,
            // while erasing and replacing have no byte to work on and are skipped.
            const size_t at = text.empty() ? 0 : below(static_cast<int>(text.size()) + 1);
            const std::string_view piece = bytes[below(static_cast<int>(std::size(bytes)))];
            switch (below(4)) {
            case 0: text.insert(at, piece); break;
            case 1:
                if (at < text.size()) text.erase(at, 1);
                break;
            case 2:
                if (at < text.size()) text.replace(at, 1, piece);
                break;
            // Cuts off everything from `at` on, like a transfer that broke off. With `at` 0 the
            // text becomes empty, and a later change then starts from position 0.
            default: text.resize(at); break;
            }
        }
        return text;
    }

    // Gives 0 to bound - 1, so below(4) is one of 0, 1, 2, 3.
    int below(int bound) { return static_cast<int>(m_random.bounded(bound)); }
    // chance(30) is true for the draws 0 to 29 out of 0 to 99.
    bool chance(int percent) { return below(100) < percent; }

private:
    void space(std::string &out)
    {
        static constexpr std::string_view spaces[] = {"", "", "", " ", "\n", "\r\n\t ", "  "};
        out += spaces[below(static_cast<int>(std::size(spaces)))];
    }

    void value(std::string &out, int depth)
    {
        // Kinds 6 and 7 are the list and the map, so drawing below 6 leaves only scalars and ends
        // the recursion. A container can open at depth 6 at the latest, which keeps nesting to
        // seven levels.
        const int kind = below(depth > 6 ? 6 : 8);
        switch (kind) {
        case 0: string(out); break;
        case 1:
        case 2: number(out); break;
        case 3: out += chance(50) ? "true" : "false"; break;
        case 4: out += "null"; break;
        case 5: string(out); break;
        case 6: {
            out += '[';
            const int items = below(4);
            for (int i = 0; i < items; ++i) {
                // The comma goes before each item but the first, so there is neither a leading nor
                // a trailing one, also for zero or one item.
                if (i > 0) out += ',';
                space(out);
                value(out, depth + 1);
                space(out);
            }
            out += ']';
            break;
        }
        default: {
            out += '{';
            const int items = below(4);
            for (int i = 0; i < items; ++i) {
                if (i > 0) out += ',';
                space(out);
                // Keys are drawn independently of each other, so a map can contain the same key
                // twice, or an empty key.
                string(out);
                space(out);
                out += ':';
                space(out);
                value(out, depth + 1);
            }
            out += '}';
            break;
        }
        }
    }

    void string(std::string &out)
    {
        // Each piece is complete in itself: an escape, a whole UTF-8 character or a full surrogate
        // pair. That is why any sequence of them is still a legal string; a lone half of a pair in
        // this table would break that.
        static constexpr std::string_view pieces[] = {
            "a", "Zz", " ", "\x7F", "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u0041",
            "\\u00e9", "\\uFFFF", "\\u0000", "\\ud83d\\ude00", "\\uDBFF\\uDFFF", "\xC3\xA9", "\xE2\x82\xAC",
            "\xED\x9F\xBF", "\xEF\xBB\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "plain text run of bytes"};
        out += '"';
        const int count = below(6);
        for (int i = 0; i < count; ++i) out += pieces[below(static_cast<int>(std::size(pieces)))];
        out += '"';
    }

    void number(std::string &out)
    {
        if (chance(30)) out += '-';
        if (chance(20)) {
            // A leading zero has to stand alone before the point or exponent, so this branch adds
            // no more integer digits, and the other one starts with 1 to 9.
            out += '0';
        } else {
            out += static_cast<char>('1' + below(9));
            // The limit is drawn once, when the loop starts. One time in twenty it allows up to
            // 399 further digits, enough to pass the range of a double, so a text with correct
            // grammar can still count as notJson.
            for (int digits = below(chance(5) ? 400 : 20); digits > 0; --digits) out += static_cast<char>('0' + below(10));
        }
        if (chance(30)) {
            out += '.';
            for (int digits = 1 + below(10); digits > 0; --digits) out += static_cast<char>('0' + below(10));
        }
        if (chance(30)) {
            out += chance(50) ? 'e' : 'E';
            if (chance(50)) out += chance(50) ? '+' : '-';
            // Exponents reach 399 at most, which again gives numbers too large for a double as
            // well as very small ones.
            out += std::to_string(below(chance(30) ? 400 : 40));
        }
    }

    // Every draw advances this state, including those the test makes to choose piece sizes. One
    // draw more or less anywhere changes all the texts after it.
    QRandomGenerator m_random;
};

} // namespace

// QTest runs the private slots as tests and takes the rows for a slot from the slot of the same
// name ending in _data, so the two names must be changed together.
class TestJsonShapeStream : public QObject {
    Q_OBJECT

private slots:
    void agreesWithTheDecodingHoweverTheTextIsCut_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<JsonShape>("expected");
        using enum JsonShape;
        // A string literal passed as `text` is measured up to its first NUL. Rows that contain a
        // NUL therefore build a QByteArray with an explicit size, which must match the literal's
        // byte count.
        const auto row = [](const char *name, const QByteArray &text, JsonShape expected) {
            QTest::newRow(name) << text << expected;
        };

        // Each shape.
        row("string", R"("abc")", string);
        row("empty string", R"("")", string);
        row("integer", "12", number);
        row("negative zero", "-0", number);
        row("zero", "0", number);
        row("fraction and exponent", "-12.50e+10", number);
        row("capital exponent", "1E5", number);
        row("negative exponent", "-0.0E-0", number);
        row("true", "true", boolean);
        row("false", "false", boolean);
        row("null", "null", null);
        row("empty list", "[]", array);
        row("empty map", "{}", object);
        row("nested", R"({"a":[1,{"b":null}],"c":"d","e":[[],{}],"f":true})", object);
        row("spaced out", " { \"a\" : [ 1 , 2 ] , \"b\" : { } } ", object);

        // Empty and white space.
        row("empty text", "", notJson);
        row("only white space", " \t\r\n", notJson);
        row("all four white spaces around", " \t\r\n1 \t\r\n", number);
        row("form feed is not white space", "\f1", notJson);
        row("vertical tab is not white space", "1\v", notJson);
        // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
        // follows it: unsplit, the 1 would become part of the escape.
        row("no-break space is not white space", "\xC2\xA0" "1", notJson);

        // The byte order mark.
        row("byte order mark first", "\xEF\xBB\xBF{}", object);
        row("byte order mark and white space", "\xEF\xBB\xBF \n[1]", array);
        row("byte order mark only", "\xEF\xBB\xBF", notJson);
        row("byte order mark after white space", " \xEF\xBB\xBF{}", notJson);
        row("byte order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF{}", notJson);
        row("byte order mark cut short", "\xEF\xBB{}", notJson);
        row("byte order mark first byte only", "\xEF{}", notJson);
        row("byte order mark inside a list", "[\xEF\xBB\xBF]", notJson);
        row("byte order mark after the value", "1\xEF\xBB\xBF", notJson);
        row("byte order mark in a string", "\xEF\xBB\xBF\"\xEF\xBB\xBF\"", string);

        // Escapes.
        row("every short escape", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", string);
        row("unknown escape", "\"\\a\"", notJson);
        row("hexadecimal escape", "\"\\x41\"", notJson);
        row("capital U escape", "\"\\U0041\"", notJson);
        row("unicode escape", "\"\\u00e9\\u00E9\\u0000\\uFFFF\"", string);
        row("unicode escape too short", "\"\\u12\"", notJson);
        row("unicode escape not hexadecimal", "\"\\u12G4\"", notJson);
        row("backslash at the end", "\"\\", notJson);
        row("escaped quote does not end", "\"\\\"", notJson);

        // Surrogates.
        row("surrogate pair", "\"\\ud83d\\ude00\"", string);
        row("surrogate pair in capitals", "\"\\uD83D\\uDE00\"", string);
        row("lowest and highest pair", "\"\\ud800\\udc00\\udbff\\udfff\"", string);
        row("lone high surrogate", "\"\\ud83d\"", notJson);
        row("lone low surrogate", "\"\\ude00\"", notJson);
        row("high surrogate then other escape", "\"\\ud83d\\u0041\"", notJson);
        row("high surrogate twice", "\"\\ud83d\\ud83d\"", notJson);
        row("high surrogate then short escape", "\"\\ud83d\\n\"", notJson);
        row("high surrogate then a letter", "\"\\ud83dx\\ude00\"", notJson);
        // The escaped backslash uses up both backslashes, so what follows is the plain text ude00
        // and not the second half of a pair.
        row("high surrogate then escaped backslash", "\"\\ud83d\\\\ude00\"", notJson);
        row("pair the wrong way round", "\"\\udc00\\ud800\"", notJson);

        // Control characters in strings.
        row("raw tab in a string", "\"a\tb\"", notJson);
        row("raw line feed in a string", "\"a\nb\"", notJson);
        row("0x01 in a string", "\"\x01\"", notJson);
        row("0x1F in a string", "\"\x1F\"", notJson);
        row("NUL in a string", QByteArray("\"a\0b\"", 5), notJson);
        row("delete is allowed", "\"\x7F\"", string);
        row("space is allowed", "\" \"", string);

        // UTF-8 in strings.
        row("two-byte character", "\"\xC3\xA9\"", string);
        row("three-byte character", "\"\xE2\x82\xAC\"", string);
        row("four-byte character", "\"\xF0\x9F\x98\x80\"", string);
        row("lowest three-byte", "\"\xE0\xA0\x80\"", string);
        row("last before surrogates", "\"\xED\x9F\xBF\"", string);
        row("highest character", "\"\xF4\x8F\xBF\xBF\"", string);
        row("U+FFFF", "\"\xEF\xBF\xBF\"", string);
        row("lone continuation byte", "\"\x80\"", notJson);
        row("0xFF", "\"\xFF\"", notJson);
        row("overlong two-byte C0", "\"\xC0\xAF\"", notJson);
        row("overlong two-byte C1", "\"\xC1\xBF\"", notJson);
        row("overlong three-byte", "\"\xE0\x80\xAF\"", notJson);
        row("overlong four-byte", "\"\xF0\x80\x80\xAF\"", notJson);
        row("encoded surrogate", "\"\xED\xA0\x80\"", notJson);
        row("past U+10FFFF", "\"\xF4\x90\x80\x80\"", notJson);
        row("lead byte F5", "\"\xF5\x80\x80\x80\"", notJson);
        row("character cut by the quote", "\"\xE2\x82\"", notJson);
        row("two-byte lead then ASCII", "\"\xC3" "a\"", notJson);
        row("character cut by the end", "\"\xF0\x9F\x98", notJson);
        row("UTF-8 outside a string", "\xC3\xA9", notJson);

        // Numbers.
        row("leading zero", "01", notJson);
        row("negative leading zero", "-01", notJson);
        row("two zeros", "00", notJson);
        row("leading zero in a list", "[01]", notJson);
        row("minus alone", "-", notJson);
        row("minus in a list", "[-]", notJson);
        row("minus then letter", "-a", notJson);
        row("point at the end", "1.", notJson);
        row("point then exponent", "1.e5", notJson);
        row("point in a list", "[1.]", notJson);
        row("exponent mark at the end", "1e", notJson);
        row("exponent sign at the end", "1e+", notJson);
        row("capital exponent sign at the end", "1E-", notJson);
        row("exponent in a list", "[1e]", notJson);
        row("leading point", ".5", notJson);
        row("leading plus", "+1", notJson);
        row("hexadecimal", "0x10", notJson);
        row("two numbers", "1 2", notJson);
        // This is 2^64, and the next row is one below -2^63. Only the range of a double limits a
        // number, not that of an integer.
        row("past 64 bits", "18446744073709551616", number);
        row("below 64 bits", "-9223372036854775809", number);

        // Numbers too large for a double.
        row("1e308", "1e308", number);
        row("1e309", "1e309", notJson);
        row("-1e309", "-1e309", notJson);
        row("1e309 in a list", "[1,1e309]", notJson);
        // The exponent does not fit in 64 bits, but zero stays zero whatever it is. Reading it
        // must neither overflow nor lead to a refusal.
        row("zero with a huge exponent", "0e999999999999999999999", number);
        row("zero fraction with a huge exponent", "-0.000e+99999999999999", number);
        row("huge negative exponent", "1e-99999999999999999999", number);
        // The position of the first nonzero digit counts together with the exponent: 0.0001e312 is
        // 1e308 and fits, while 0.001e312 in the next row is 1e309 and does not.
        row("small fraction made large", "0.0001e312", number);
        row("small fraction made too large", "0.001e312", notJson);
        row("largest double", "1.7976931348623157e308", number);
        // The bound begins 1.7976931348623158079, so this value lies just under it and the next
        // row's, ending in 9, lies over it.
        row("rounds down to the largest double", "1.7976931348623158e308", number);
        row("rounds up to infinity", "1.7976931348623159e308", notJson);
        row("just below the bound", "17976931348623158079e289", number);
        row("just above the bound", "17976931348623158080e289", notJson);
        // The bound is halfway between the largest double and 2^1024, and the tie rounds to
        // infinity. Equality therefore already means too large.
        row("the bound written whole", bytesOf(infinityBound), notJson);
        row("the bound negative", "-" + bytesOf(infinityBound), notJson);
        row("the bound with zero fraction", bytesOf(infinityBound) + ".000", notJson);
        // The bound has 309 digits, so moving them all behind the point and adding e309 gives
        // exactly the same value.
        row("the bound in fraction form", "0." + bytesOf(infinityBound) + "e309", notJson);
        // 2^1024 ends in 6 and 2^970 in 4, so the bound ends in 2. Putting 1 in place of that
        // digit gives the integer just below it.
        row("the bound less one", bytesOf(infinityBound).chopped(1) + "1", number);
        row("the bound less one with more digits", bytesOf(infinityBound).chopped(1) + "1.99999e0", number);
        // The digits before the point equal the bound, and what follows only adds to it, so the
        // number is refused.
        row("the bound with a last digit more", bytesOf(infinityBound) + ".0000001", notJson);
        row("the bound's digits shifted down", bytesOf(infinityBound) + "e-1", number);
        row("ten times the bound", bytesOf(infinityBound) + "0", notJson);
        // A one with 308 zeros is 1e308 and fits; one zero more makes it 1e309.
        row("long integer below the bound", "1" + repeated("0", 308), number);
        row("long integer above the bound", "1" + repeated("0", 309), notJson);
        // This is 1e-401, too small for a double. Unlike a number that is too large, it is
        // accepted.
        row("long fraction", "0." + repeated("0", 400) + "1", number);

        // Literals.
        row("true cut short", "tru", notJson);
        row("capital true", "True", notJson);
        row("null cut short", "nul", notJson);
        row("null too long", "nulll", notJson);
        row("false with more", "falsey", notJson);
        row("two literals", "truefalse", notJson);
        row("NaN", "NaN", notJson);
        row("Infinity", "Infinity", notJson);
        row("minus Infinity", "-Infinity", notJson);

        // Lists and maps.
        row("list with trailing comma", "[1,]", notJson);
        row("list with leading comma", "[,1]", notJson);
        row("list without comma", "[1 2]", notJson);
        row("key without value", R"({"a"})", notJson);
        row("key and colon without value", R"({"a":})", notJson);
        row("map with trailing comma", R"({"a":1,})", notJson);
        row("map with only a comma", "{,}", notJson);
        row("number as key", "{1:2}", notJson);
        row("single quotes", "{'a':1}", notJson);
        row("list closed as a map", "[1}", notJson);
        row("map closed as a list", R"({"a":1])", notJson);
        row("list not closed", "[[]", notJson);
        row("list closed twice", "[]]", notJson);
        row("closing bracket alone", "]", notJson);
        row("colon in a list", "[1:2]", notJson);
        row("comma at the top", "1,2", notJson);

        // Content after the value.
        row("word after a map", "{} x", notJson);
        row("comma after a number", "1 ,", notJson);
        row("two strings", R"("a""b")", notJson);
        row("line feed after a list", "[]\n", array);
        row("space after null", "null ", null);
        row("markup", "<html><body>{}</body></html>", notJson);

        // A NUL byte outside a string ends the text.
        row("NUL after a number", QByteArray("1\0", 2), number);
        row("NUL then anything", QByteArray("[1]\0garbage", 11), array);
        row("white space, NUL, markup", QByteArray("[1]  \0<html>", 12), array);
        row("NUL after white space after a value", QByteArray("\"x\"\n\0\0", 6), string);
        row("NUL alone", QByteArray("\0", 1), notJson);
        row("NUL before the value", QByteArray("\0 1", 3), notJson);
        row("NUL after white space", QByteArray(" \0", 2), notJson);
        row("NUL in a list", QByteArray("[\0]", 3), notJson);
        row("NUL in a literal", QByteArray("tr\0ue", 5), notJson);
        row("NUL after a point", QByteArray("1.\0", 3), notJson);
        row("NUL in a map", QByteArray("{\"a\":1\0}", 8), notJson);
        row("NUL after the byte order mark", QByteArray("\xEF\xBB\xBF\0", 4), notJson);
        row("NUL after a number too large", QByteArray("1e999\0", 6), notJson);

        // The depth limit.
        const int limit = JsonDecoding::maxDepth;
        row("lists at the limit", repeated("[", limit) + repeated("]", limit), array);
        row("lists past the limit", repeated("[", limit + 1) + repeated("]", limit + 1), notJson);
        // The innermost {} is a level too, so limit - 1 maps around it reach the limit exactly.
        row("maps at the limit", repeated(R"({"a":)", limit - 1) + "{}" + repeated("}", limit - 1), object);
        row("maps past the limit", repeated(R"({"a":)", limit) + "{}" + repeated("}", limit), notJson);
        row("mixed at the limit", repeated(R"([{"k":)", limit / 2) + "1" + repeated("}]", limit / 2), array);
        // One list around limit / 2 pairs gives limit + 1 levels. This counts on an even limit:
        // with an odd one the division drops a level and the text would only just reach the limit.
        row("mixed past the limit", "[" + repeated(R"({"k":[)", limit / 2) + repeated("]}", limit / 2) + "]",
            notJson);
        // Depth alone is not enough to refuse this one: the kind of each open bracket has to be
        // remembered down to the deepest level.
        row("at the limit then closed the wrong way", repeated("[", limit) + repeated("}", limit), notJson);
        // Nearly twice the limit in opening brackets, but no more than the limit open at once.
        // Closing a level must give it back.
        row("deep then shallow again", "[" + repeated("[", limit - 1) + repeated("]", limit - 1) + ","
                                           + repeated("[", limit - 1) + repeated("]", limit - 1) + "]",
            array);
    }

    void agreesWithTheDecodingHoweverTheTextIsCut()
    {
        QFETCH(QByteArray, text);
        QFETCH(JsonShape, expected);
        const std::string_view whole = viewOf(text);
        // The decoding is held to the row first, so a wrong expectation shows up here and not as a
        // fault of the stream.
        QCOMPARE(shown(JsonDecoding::shapeOf(whole)), shown(expected));

        QCOMPARE(shown(shapeFedWhole(whole)), shown(expected));
        QCOMPARE(shown(shapeFedInPieces(whole, [] { return size_t{1}; })), shown(expected));
        // Tries every cut, including those inside an escape, a UTF-8 character, a literal or the
        // byte order mark. Each cut reads the whole text again, so the cost of a row grows with
        // the square of its length.
        for (size_t at = 0; at <= whole.size(); ++at) {
            const JsonShape shape = shapeFedInTwo(whole, at);
            if (shape != expected) {
                QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(at).arg(shown(shape))));
            }
        }
        // Only JSON texts promise this. Others may be refused at some byte or only by finish().
        if (expected != JsonShape::notJson) QVERIFY(staysPossibleByteByByte(whole, expected));
    }

    void agreesOnGeneratedTextsFedInRandomPieces()
    {
        JsonGenerator generator(20240611);
        int json = 0;
        for (int i = 0; i < 4000; ++i) {
            std::string text = generator.text();
            if (generator.chance(60)) text = generator.mutated(std::move(text));
            const JsonShape expected = JsonDecoding::shapeOf(text);
            // Counted so that the check at the end can demand between 1000 and 3000 JSON texts out
            // of 4000. Without it, a change to the generator could leave one side almost untested.
            if (expected != JsonShape::notJson) ++json;
            const int largest = generator.chance(50) ? 4 : 64;
            // Pieces have 0 to 3 or 0 to 63 bytes, so empty ones occur as well.
            const JsonShape shape = shapeFedInPieces(text, [&] { return size_t(generator.below(largest)); });
            if (shape != expected) {
                // The text can hold control characters and broken UTF-8. Percent encoding keeps
                // the report printable and lets the exact bytes be recovered.
                QFAIL(qPrintable(QStringLiteral("%1 for %2, decoding says %3")
                                     .arg(shown(shape), QString::fromLatin1(bytesOf(text).toPercentEncoding()),
                                          shown(expected))));
            }
            if (expected != JsonShape::notJson && !staysPossibleByteByByte(text, expected)) {
                QFAIL(qPrintable("refused on the way: " + QString::fromLatin1(bytesOf(text).toPercentEncoding())));
            }
        }
        // Both sides were met often.
        QVERIFY2(json > 1000 && json < 3000, qPrintable(QString::number(json)));
    }

    // The refusal has to come while reading, without finish(), so that a caller can stop early.
    // The second piece contains {} to show that later JSON does not bring the text back.
    void aPageThatStartsWithMarkupIsRefusedAtItsFirstByte()
    {
        JsonShapeStream stream;
        stream.feed("<");
        QVERIFY(!stream.mayBeJson());
        QCOMPARE(shown(stream.topLevel()), shown(std::optional<JsonShape>()));
        stream.feed("!DOCTYPE html><html>{}</html>");
        QVERIFY(!stream.mayBeJson());
        QCOMPARE(shown(stream.finish()), shown(JsonShape::notJson));
    }

    void topLevelIsKnownFromTheValuesFirstByte_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<std::optional<JsonShape>>("expected");
        QTest::newRow("nothing") << QByteArray() << std::optional<JsonShape>();
        QTest::newRow("white space") << QByteArray(" \n") << std::optional<JsonShape>();
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") << std::optional<JsonShape>();
        QTest::newRow("quote") << QByteArray("\xEF\xBB\xBF \"") << std::optional(JsonShape::string);
        QTest::newRow("minus") << QByteArray("-") << std::optional(JsonShape::number);
        QTest::newRow("digit") << QByteArray("\t7") << std::optional(JsonShape::number);
        QTest::newRow("t") << QByteArray("t") << std::optional(JsonShape::boolean);
        QTest::newRow("f") << QByteArray("f") << std::optional(JsonShape::boolean);
        QTest::newRow("n") << QByteArray("n") << std::optional(JsonShape::null);
        QTest::newRow("bracket") << QByteArray("[") << std::optional(JsonShape::array);
        QTest::newRow("brace") << QByteArray("{") << std::optional(JsonShape::object);
        QTest::newRow("list then its items") << QByteArray("[{\"a\":\"b\"},1") << std::optional(JsonShape::array);
        QTest::newRow("letter") << QByteArray("x") << std::optional<JsonShape>();
        // The bracket alone would give array, but the brace after it rules out JSON, and the kind
        // is withdrawn.
        QTest::newRow("not JSON after its first byte") << QByteArray("[}") << std::optional<JsonShape>();
    }

    void topLevelIsKnownFromTheValuesFirstByte()
    {
        QFETCH(QByteArray, start);
        QFETCH(std::optional<JsonShape>, expected);
        JsonShapeStream stream;
        stream.feed(viewOf(start));
        QCOMPARE(shown(stream.topLevel()), shown(expected));
    }

    // Exactly the limit is still possible, and one more bracket is refused at once, without
    // waiting for the closing ones or finish().
    void depthPastTheLimitIsRefusedAtTheOpeningThatPassesIt()
    {
        JsonShapeStream stream;
        // The temporary array lives until the end of this statement, so the view is valid during
        // feed() but not after it.
        stream.feed(viewOf(repeated("[", JsonDecoding::maxDepth)));
        QVERIFY(stream.mayBeJson());
        stream.feed("[");
        QVERIFY(!stream.mayBeJson());
    }

    void aLongTextIsReadWithoutBeingHeld()
    {
        // A list of 64 MB of strings and numbers, fed as the network would.
        const QByteArray item = "\"plain text, and some \\u00e9scapes \\ud83d\\ude00 \xC3\xA9 \xE2\x82\xAC\","
                                "12345.678e-3,";
        const QByteArray chunk = item.repeated(1024);
        JsonShapeStream stream;
        stream.feed("[");
        // The same chunk of about 70 kB is fed over and over, so the test does not build the long
        // text itself.
        for (qsizetype fed = 0; fed < 64 * 1024 * 1024; fed += chunk.size()) stream.feed(viewOf(chunk));
        // Every item ends with a comma, so the list needs one more value before it closes; a bare
        // bracket would leave a trailing comma and make the text notJson.
        stream.feed("null]");
        QCOMPARE(shown(stream.finish()), shown(JsonShape::array));
    }

    void piecesAfterTheEndAreNotRead()
    {
        JsonShapeStream stream;
        stream.feed("[1]");
        QCOMPARE(shown(stream.finish()), shown(JsonShape::array));
        // Fed before finish(), this would make the text notJson. Afterwards it must change neither
        // mayBeJson() nor the shape.
        stream.feed("garbage");
        QVERIFY(stream.mayBeJson());
        QCOMPARE(shown(stream.finish()), shown(JsonShape::array));

        JsonShapeStream cut;
        cut.feed("[1");
        // An open list may still be completed, so only finish() can settle that it is not JSON,
        // and mayBeJson() has to follow that verdict.
        QVERIFY(cut.mayBeJson());
        QCOMPARE(shown(cut.finish()), shown(JsonShape::notJson));
        QVERIFY(!cut.mayBeJson());
    }
};

// Supplies a main() without a GUI application. The moc output is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestJsonShapeStream)
#include "test_json_shape_stream.moc"
