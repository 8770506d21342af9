/*
 * Pins down the text forms of values: JSON of each kind, doubles, byte arrays, and the request
 * errors written in the same style. It also fixes how deep a JSON text may nest before decoding
 * refuses it, and how writing stops early at a limit. Table-driven tests come in pairs, where the
 * function ending in _data fills the rows and Qt runs its partner once for each; the column names
 * and types must match those the partner fetches.
 */
#include <limits>

#include <QTest>

#include "models/json_decoding.h"
#include "models/request_error.h"
#include "models/value.h"

class TestValueText : public QObject {
    Q_OBJECT

private slots:
    void textForm_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        // The raw string includes the JSON quotes, which the text form drops, here and inside
        // lists and maps.
        QTest::newRow("text is itself") << R"("a b")" << "a b";
        QTest::newRow("absent") << "null" << "null";
        QTest::newRow("true") << "true" << "true";
        QTest::newRow("false") << "false" << "false";
        QTest::newRow("integer") << "123" << "123";
        QTest::newRow("negative integer") << "-7" << "-7";
        QTest::newRow("empty map") << "{}" << "{}";
        QTest::newRow("empty list") << "[]" << "[]";
        // The keys are not in alphabetical order, so a map type that sorts them would put list
        // first and fail this row.
        QTest::newRow("map in order") << R"({"name":"x","list":[1,2],"obj":{"a":1}})"
                                      << "{name: x, list: [1, 2], obj: {a: 1}}";
        QTest::newRow("list of texts") << R"(["a","b"])" << "[a, b]";
        QTest::newRow("nested lists") << "[[1],[]]" << "[[1], []]";
    }

    void textForm()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(ValueText::of(Value::parse(json.toStdString()))), expected);
    }

    void doubles_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integral keeps .0") << 100.0 << "100.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        // Negative zero compares equal to zero, so the sign has to be taken from the number itself
        // and not from a test for less than zero.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("fraction") << 1.5 << "1.5";
        QTest::newRow("shortest round trip") << 0.1 << "0.1";
        // The sum is a different double from 0.3, and 17 digits are needed to read the same one
        // back.
        QTest::newRow("sum not shortened") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -2.25 << "-2.25";
        // Decimal form reaches up to, but not including, 1e21: this row has 21 digits before the
        // point, and the next one switches to an exponent.
        QTest::newRow("just below 1e21") << 1e20 << "100000000000000000000.0";
        QTest::newRow("1e21 in exponent form") << 1e21 << "1e+21";
        QTest::newRow("large with digits") << 1.2345e25 << "1.2345e+25";
        QTest::newRow("1e-6 stays decimal") << 0.000001 << "0.000001";
        // The exponent is written without padding, e-7 and not e-07 as printf would give.
        QTest::newRow("below 1e-6") << 1.5e-7 << "1.5e-7";
        QTest::newRow("1e-7") << 1e-7 << "1e-7";
        QTest::newRow("tiny") << 5e-324 << "5e-324";
        QTest::newRow("largest") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    }

    void doubles()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(ValueText::ofDouble(value)), expected);
        // The same number inside a Value must stay a double: held as an integer, 100.0 would come
        // out as 100.
        QCOMPARE(QString::fromStdString(ValueText::of(Value(value))), expected);
    }

    void byteArrayIsAList()
    {
        // Bytes count as unsigned, so the last is 255 and not -1.
        const Value bytes = Value::binary({0, 127, 255});
        QCOMPARE(ValueText::of(bytes), std::string("[0, 127, 255]"));
        QCOMPARE(ValueText::of(Value::binary({})), std::string("[]"));
    }

    void jsonIsDecodedUpToAFixedDepth_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("decoded");
        // A depth of 2 gives [[]], the innermost list being empty.
        const auto lists = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
        const auto maps = [](int depth) {
            QByteArray text;
            // A depth of 2 gives {"a":{"a":1}}. The number at the centre adds no level, as the row
            // at the limit shows.
            for (int i = 0; i < depth; ++i) text += "{\"a\":";
            return text + "1" + QByteArray(depth, '}');
        };
        QTest::newRow("lists at the limit") << lists(JsonDecoding::maxDepth) << true;
        QTest::newRow("lists one deeper") << lists(JsonDecoding::maxDepth + 1) << false;
        QTest::newRow("maps at the limit") << maps(JsonDecoding::maxDepth) << true;
        QTest::newRow("maps one deeper") << maps(JsonDecoding::maxDepth + 1) << false;
        QTest::newRow("far too deep") << lists(100000) << false;
        // The text holds one real list. The escaped quote in the middle does not end the string; a
        // count that took it for the end would add the 2000 braces after it.
        QTest::newRow("brackets inside texts do not count")
            << "[\"" + QByteArray(2000, '[') + "\\\"" + QByteArray(2000, '{') + "\"]" << true;
        QTest::newRow("leading white space") << " \n\t" + lists(JsonDecoding::maxDepth + 1) << false;
        // The parser passes over a byte order mark; the depth limit must not.
        QTest::newRow("byte order mark at the limit") << "\xEF\xBB\xBF" + lists(JsonDecoding::maxDepth) << true;
        QTest::newRow("byte order mark, one deeper") << "\xEF\xBB\xBF" + lists(JsonDecoding::maxDepth + 1) << false;
        QTest::newRow("byte order mark, white space, far too deep")
            << "\xEF\xBB\xBF \n" + lists(100000) << false;
        // Text that cannot be parsed gives an empty optional, the same answer as text that is too
        // deep.
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
        QTest::newRow("a number") << QByteArray("123") << true;
    }

    void jsonIsDecodedUpToAFixedDepth()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, decoded);
        const std::optional<Value> value = JsonDecoding::decode(std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(value.has_value(), decoded);
        // Whatever was decoded can be written out and copied.
        if (value) QVERIFY(!ValueText::of(Value(*value)).empty());
    }

    void textFormCanStopEarly()
    {
        const Value large = Value::array({std::string(1 << 20, 'a'), Value::array({1, 2, 3})});
        const std::string start = ValueText::ofAtMost(large, 10);
        // The result has 11 characters for a limit of 10: the opening bracket comes on top of the
        // ten letters. The limit is therefore no exact bound on the length, and the second item is
        // not reached.
        QCOMPARE(start, std::string("[aaaaaaaaaa"));
        QCOMPARE(ValueText::ofAtMost(Value::array({1, 2}), 10), std::string("[1, 2]"));
    }

    void largestLimitKeepsTheWholeText()
    {
        // Adding 1 to this limit wraps round to 0, and adding 2 to the one just below it does the
        // same; either sum would make the text stop at once.
        const size_t largest = std::numeric_limits<size_t>::max();
        QCOMPARE(ValueText::ofAtMost(Value::array({1, 2}), largest), std::string("[1, 2]"));
        QCOMPARE(ValueText::ofAtMost(Value("abc"), largest), std::string("abc"));
        QCOMPARE(ValueText::ofAtMost(Value::array({1, 2}), largest - 1), std::string("[1, 2]"));
    }

    void requestErrorForms()
    {
        const RequestError notFound(404, std::string("Not Found"), nullptr);
        QCOMPARE(notFound.toString(), std::string("{code: 404, message: Not Found, result: null}"));
        // Wrapped in a string so that the characters are compared, not the pointers.
        QCOMPARE(std::string(notFound.what()), notFound.toString());

        const RequestError ok(200, std::string("OK"), "abc");
        QCOMPARE(ok.toString(), std::string("{code: 200, message: OK, result: abc}"));

        const Value json = ok.toJson();
        QCOMPARE(json.size(), size_t(3));
        // Each check below moves the iterator on by one, so their order matters. These keys are
        // also alphabetical; the row "map in order" is the one that tells insertion order from
        // sorting.
        auto entry = json.items().begin();
        QCOMPARE(entry.key(), std::string("code"));
        QCOMPARE((++entry).key(), std::string("message"));
        QCOMPARE((++entry).key(), std::string("result"));

        // Missing parts are written as null and their keys kept, so the form has the same three
        // entries whatever is known.
        const RequestError absent(std::nullopt, std::nullopt, nullptr);
        QCOMPARE(absent.toString(), std::string("{code: null, message: null, result: null}"));
    }
};

QTEST_GUILESS_MAIN(TestValueText)
#include "test_value_text.moc"
