#include <QTest>

#include "platform/developer_log.h"
#include "support/recording_log.h"
#include "utils/utf8.h"

class TestDeveloperLog : public QObject {
    Q_OBJECT

private slots:
    void presentation_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QByteArray("index written") << QByteArray() << QByteArray("index written\n");
        QTest::newRow("named") << QByteArray("message: x \n") << QByteArray("MATCHED-ASSETS")
                               << QByteArray("[MATCHED-ASSETS] message: x \n\n");
        QTest::newRow("tab and line feed kept") << QByteArray("a\tb\nc") << QByteArray() << QByteArray("a\tb\nc\n");
        QTest::newRow("escape sequence shown") << QByteArray("\x1b[2Jgone") << QByteArray()
                                               << QByteArray("\\x1b[2Jgone\n");
        QTest::newRow("carriage return shown") << QByteArray("a\rb") << QByteArray() << QByteArray("a\\x0db\n");
        QTest::newRow("NUL shown") << QByteArray("a\0b", 3) << QByteArray() << QByteArray("a\\x00b\n");
        QTest::newRow("DEL shown") << QByteArray("a\x7f") << QByteArray() << QByteArray("a\\x7f\n");
        QTest::newRow("C1 CSI shown") << QByteArray("a\xc2\x9b" "31m") << QByteArray() << QByteArray("a\\x9b31m\n");
        QTest::newRow("stray byte shown") << QByteArray("a\x9b" "31m") << QByteArray() << QByteArray("a\\x9b31m\n");
        QTest::newRow("non-ASCII kept") << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80 \xc2\xa0") << QByteArray()
                                        << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80 \xc2\xa0\n");
        QTest::newRow("name escaped too") << QByteArray("m") << QByteArray("N\x1b") << QByteArray("[N\\x1b] m\n");
    }

    void presentation()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, line);
        const std::string presented = DeveloperLog::present(message.toStdString(), name.toStdString());
        QCOMPARE(QByteArray::fromStdString(presented), line);
    }

    void sinkCanBeSwapped()
    {
        {
            RecordingLog log;
            DeveloperLog::log("one");
            DeveloperLog::log("two", "NAME");
            QCOMPARE(log.lines().size(), size_t(2));
            QCOMPARE(log.lines()[0].message, std::string("one"));
            QCOMPARE(log.lines()[0].name, std::string());
            QCOMPARE(log.lines()[1].name, std::string("NAME"));
        }
        RecordingLog outer;
        {
            RecordingLog inner;
            DeveloperLog::log("inner");
        }
        DeveloperLog::log("outer");
        QCOMPARE(outer.messages(), std::vector<std::string>{"outer"});
    }

    void utf8Replacement_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("decoded");
        const QByteArray r("\xef\xbf\xbd");
        QTest::newRow("valid stays") << QByteArray("a\xc3\xa9") << QByteArray("a\xc3\xa9");
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9!") << QByteArray("caf" + r + "!");
        QTest::newRow("cut sequence is one replacement") << QByteArray("\xe2\x82x") << QByteArray(r + "x");
        QTest::newRow("overlong is per byte") << QByteArray("\xc0\xaf") << QByteArray(r + r);
        QTest::newRow("surrogate is per byte") << QByteArray("\xed\xa0\x80") << QByteArray(r + r + r);
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QByteArray(r + r + r + r);
        QTest::newRow("truncated at end") << QByteArray("a\xf0\x9f\x98") << QByteArray("a" + r);
    }

    void utf8Replacement()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, decoded);
        QCOMPARE(QByteArray::fromStdString(Utf8::withReplacement(bytes.toStdString())), decoded);
        QCOMPARE(Utf8::isValid(bytes.toStdString()), bytes == decoded);
    }

    void utf16Length()
    {
        QCOMPARE(Utf8::utf16Length("abc"), size_t(3));
        QCOMPARE(Utf8::utf16Length("\xc3\xa9\xe2\x95\x90"), size_t(2));
        QCOMPARE(Utf8::utf16Length("\xf0\x9f\x98\x80"), size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestDeveloperLog)
#include "test_developer_log.moc"
