/*
 * Checks the developer log from text to standard error: how a line is escaped, who receives it,
 * when it is written and what survives a crash, and then the UTF-8 helpers. Formatting and
 * swapping are checked in memory. Timing and batching need the real descriptor, so those tests
 * point descriptor 2 at a temporary file and read it back between calls. Abnormal ends happen in a
 * child process, whose standard error is read through a pipe.
 */
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

#include "platform/log/developer_log.h"
#include "platform/log/developer_log_batch.h"
#include "support/recording_log.h"
#include "text/utf8.h"

namespace {

// Standard error sent to a temporary file while it lives.
class CapturedStandardError {
public:
    CapturedStandardError()
    {
        QVERIFY(m_file.open());
        // The duplicate keeps the real standard error reachable; without it the destructor would
        // have nothing to put back.
        m_saved = ::dup(2);
        QVERIFY(m_saved >= 0);
        // Redirects the descriptor itself, so output is caught whether it is written through a
        // stream or straight to descriptor 2.
        QVERIFY(::dup2(m_file.handle(), 2) == 2);
    }
    // Descriptor 2 leaves the file before the members are destroyed, so nothing written later
    // lands in a file about to be removed.
    ~CapturedStandardError()
    {
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    // A copy would restore and close the same saved descriptor a second time.
    CapturedStandardError(const CapturedStandardError &) = delete;
    CapturedStandardError &operator=(const CapturedStandardError &) = delete;

    // What has reached the file so far.
    QByteArray written()
    {
        // The file's handle and descriptor 2 share one offset after dup2, so this seek also moves
        // where the next log line would land. Reading to the end puts the offset back behind the
        // last byte; a partial read would let later lines overwrite earlier ones.
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestDeveloperLog : public QObject {
    Q_OBJECT

private slots:
    void presentation_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << QByteArray("index written") << QByteArray() << QByteArray("index written\n");
        // The message's own trailing space and line feed stay, and the closing line feed is still
        // added, hence two at the end.
        QTest::newRow("named") << QByteArray("message: x \n") << QByteArray("MATCHED-ASSETS")
                               << QByteArray("[MATCHED-ASSETS] message: x \n\n");
        QTest::newRow("tab and line feed kept") << QByteArray("a\tb\nc") << QByteArray() << QByteArray("a\tb\nc\n");
        QTest::newRow("escape sequence shown") << QByteArray("\x1b[2Jgone") << QByteArray()
                                               << QByteArray("\\x1b[2Jgone\n");
        QTest::newRow("carriage return shown") << QByteArray("a\rb") << QByteArray() << QByteArray("a\\x0db\n");
        // The length is given because the constructor would otherwise stop at the NUL and test
        // only "a".
        QTest::newRow("NUL shown") << QByteArray("a\0b", 3) << QByteArray() << QByteArray("a\\x00b\n");
        QTest::newRow("DEL shown") << QByteArray("a\x7f") << QByteArray() << QByteArray("a\\x7f\n");
        // U+009B is two bytes in UTF-8 but is shown by its code point, so the result equals that
        // of the stray byte 9b in the next row. The literal is split because a hex escape would
        // swallow the digits of "31m".
        QTest::newRow("C1 CSI shown") << QByteArray("a\xc2\x9b" "31m") << QByteArray() << QByteArray("a\\x9b31m\n");
        QTest::newRow("stray byte shown") << QByteArray("a\x9b" "31m") << QByteArray() << QByteArray("a\\x9b31m\n");
        // U+00A0 is the first code point after the C1 controls, so it marks where escaping must
        // end.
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
            // The innermost live recorder takes the line; once it is gone, the outer one receives
            // again and must not have seen this line.
            DeveloperLog::log("inner");
        }
        DeveloperLog::log("outer");
        QCOMPARE(outer.messages(), std::vector<std::string>{"outer"});
    }

    // A line is on standard error when the call returns: a driver's own
    // lines and the log's come out in the order they were written, and none
    // is lost if the process ends right after.
    void lineIsWrittenBeforeTheCallReturns()
    {
        CapturedStandardError standardError;
        DeveloperLog::log("first");
        QCOMPARE(standardError.written(), QByteArray("first\n"));
        DeveloperLog::log("second", "NAME");
        QCOMPARE(standardError.written(), QByteArray("first\n[NAME] second\n"));
    }

    void batchWritesItsLinesWhenItEnds()
    {
        CapturedStandardError standardError;
        {
            const DeveloperLogBatch outer;
            DeveloperLog::log("one");
            {
                const DeveloperLogBatch inner;
                DeveloperLog::log("two");
            }
            // The inner batch has ended here, yet nothing is written: only the end of the
            // outermost batch releases the lines.
            QCOMPARE(standardError.written(), QByteArray());
            DeveloperLog::log("three");
        }
        QCOMPARE(standardError.written(), QByteArray("one\ntwo\nthree\n"));
        DeveloperLog::log("after");
        QCOMPARE(standardError.written(), QByteArray("one\ntwo\nthree\nafter\n"));
    }

    // A batch holds at most 64 KiB: a large body printed inside one goes out
    // as it fills, in order.
    void batchHoldsNoMoreThanItsBound()
    {
        CapturedStandardError standardError;
        const std::string line(1023, 'x'); // 1 KiB with its line feed
        QByteArray expected;
        {
            const DeveloperLogBatch batch;
            for (int i = 0; i < 100; ++i) {
                DeveloperLog::log(line);
                expected += QByteArray::fromStdString(line) + '\n';
            }
            const qsizetype early = standardError.written().size();
            // 100 lines of 1,024 bytes make 102,400. With at most 65,536 held, at least 36,864
            // must be out already; fewer than 102,400 shows that the batch still holds some.
            QVERIFY2(early >= 100 * 1024 - 64 * 1024 && early < 100 * 1024, QByteArray::number(early).constData());
            QVERIFY(expected.startsWith(standardError.written()));
            const std::string huge(100 * 1024, 'y'); // longer than the bound: at once, after what was held
            DeveloperLog::log(huge);
            expected += QByteArray::fromStdString(huge) + '\n';
            // Checked while the batch is alive, so the long line cannot have waited for its end.
            // The check after the block shows that ending the batch writes nothing twice.
            QCOMPARE(standardError.written(), expected);
        }
        QCOMPARE(standardError.written(), expected);
    }

    // Whatever a batch holds is written when the process ends abnormally.
    void lastLinesSurviveAnAbnormalEnd_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("abort") << "abort" << QByteArray("last line\n");
        QTest::newRow("abort in a batch") << "abort-in-batch" << QByteArray("held line\n");
        QTest::newRow("std::terminate in a batch") << "terminate-in-batch" << QByteArray("held line\n");
        QTest::newRow("fault in a batch") << "fault-in-batch" << QByteArray("held line\n");
    }

    void lastLinesSurviveAnAbnormalEnd()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, line);
        QProcess child;
        child.start(QStringLiteral(LOG_THEN_END), {how});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(60000));
        // Ended by its signal, or by a sanitizer that caught it first.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        // An exit code means nothing after a crash, so code 2 fails the test only when the child
        // exited normally.
        QVERIFY(child.exitCode() != 2 || child.exitStatus() == QProcess::CrashExit);
        const QByteArray standardError = child.readAllStandardError();
        // Only the start is compared, since a sanitizer may add its report after the line.
        QVERIFY2(standardError.startsWith(line), standardError.constData());
        // The line must not be written again by a second path on the way down.
        QCOMPARE(standardError.count(line), 1);
    }

    void utf8Replacement_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("decoded");
        const QByteArray r("\xef\xbf\xbd");
        QTest::newRow("valid stays") << QByteArray("a\xc3\xa9") << QByteArray("a\xc3\xa9");
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9!") << QByteArray("caf" + r + "!");
        // E2 82 is a valid beginning of a three-byte sequence, so both bytes become one
        // replacement and the "x" that broke it off is kept.
        QTest::newRow("cut sequence is one replacement") << QByteArray("\xe2\x82x") << QByteArray(r + "x");
        QTest::newRow("overlong is per byte") << QByteArray("\xc0\xaf") << QByteArray(r + r);
        // After ED only 80 to 9F may follow. A0 therefore ends the sequence at its first byte, and
        // the two continuation bytes left over are replaced one by one.
        QTest::newRow("surrogate is per byte") << QByteArray("\xed\xa0\x80") << QByteArray(r + r + r);
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QByteArray(r + r + r + r);
        QTest::newRow("truncated at end") << QByteArray("a\xf0\x9f\x98") << QByteArray("a" + r);
    }

    void utf8Replacement()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, decoded);
        QCOMPARE(QByteArray::fromStdString(Utf8::withReplacement(bytes.toStdString())), decoded);
        // Valid text is what replacement leaves unchanged, so each row checks both functions
        // against each other.
        QCOMPARE(Utf8::isValid(bytes.toStdString()), bytes == decoded);
    }

    void utf16Length()
    {
        QCOMPARE(Utf8::utf16Length("abc"), size_t(3));
        // Five bytes, but two code points of one unit each; the next check has one code point
        // beyond U+FFFF, which takes a surrogate pair.
        QCOMPARE(Utf8::utf16Length("\xc3\xa9\xe2\x95\x90"), size_t(2));
        QCOMPARE(Utf8::utf16Length("\xf0\x9f\x98\x80"), size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestDeveloperLog)
#include "test_developer_log.moc"
