// A page read as it streams in must come to exactly what reading the whole
// body gives: the same listing, the same bytes in index.html, the same
// verdict on JSON, however the body is cut into pieces: inside a tag, a
// line end, a "\r\n", a UTF-8 sequence, or a character of another encoding.
// And it holds no more than the line under way.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "capture/page_stream.h"
#include "capture/whole_page.h"
#include "platform/files/part_file.h"
#include "platform/log/developer_log.h"
#include "support/capture_fixture.h"
#include "support/recording_log.h"

namespace {

std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

QStringList listingOf(const PageReading &reading)
{
    QStringList rows;
    for (const auto &model : reading.listing) rows << QString::fromStdString(model->toString());
    return rows;
}

// What a reading comes to, as far as a test can see it.
struct Outcome {
    int shape = 0;
    QStringList listing;
    QByteArray stored; // what index.html would hold; empty when the page is no text

    bool operator==(const Outcome &) const = default;
};

char *toString(const Outcome &outcome)
{
    return qstrdup(qPrintable(QStringLiteral("shape %1, %2 assets [%3], %4 bytes stored")
                                  .arg(outcome.shape)
                                  .arg(outcome.listing.size())
                                  .arg(outcome.listing.mid(0, 3).join(QStringLiteral("; ")))
                                  .arg(outcome.stored.size())));
}

Outcome readWhole(const QByteArray &body, const QByteArray &contentType)
{
    std::string stored;
    const PageReading reading = WholePage::read(body.toStdString(), viewOf(contentType), stored);
    Outcome outcome{int(reading.shape), listingOf(reading), {}};
    if (reading.isText()) outcome.stored = QByteArray::fromStdString(stored);
    return outcome;
}

// The body handed over in pieces that end at the given offsets.
Outcome readStreamed(const QByteArray &body, const QByteArray &contentType, const std::vector<qsizetype> &cuts)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("index.html"));
    PageStream stream(std::make_unique<PartFile>(file.toStdString()), std::nullopt);
    stream.begin(viewOf(contentType));
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        stream.take(viewOf(body.mid(at, cut - at)));
        at = cut;
    }
    stream.take(viewOf(body.mid(at)));
    PageStream::Result result = stream.finish();
    Outcome outcome{int(result.reading.shape), listingOf(result.reading), {}};
    if (result.reading.isText() && result.store) {
        result.store->commit();
        QFile stored(file);
        if (stored.open(QIODevice::ReadOnly)) outcome.stored = stored.readAll();
    }
    return outcome;
}

std::vector<qsizetype> randomCuts(qsizetype size, std::mt19937 &random, qsizetype largest)
{
    std::vector<qsizetype> cuts;
    std::uniform_int_distribution<qsizetype> piece(1, largest);
    for (qsizetype at = piece(random); at < size; at += piece(random)) cuts.push_back(at);
    return cuts;
}

QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar unit : text) {
        const char high = char(unit.unicode() >> 8);
        const char low = char(unit.unicode() & 0xFF);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

QByteArray lines(int count, const QByteArray &line)
{
    QByteArray page;
    for (int i = 0; i < count; ++i) page += line;
    return page;
}

} // namespace

class TestPageStream : public QObject, private CaptureFixture {
    Q_OBJECT

private slots:
    void init() { resetSite(); }

    void sameAsTheWholeBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        const QByteArray html = "text/html";
        const QByteArray tags = "<link href=\"a.css\"><img src=\"b/c.png\"><script src=\"d.js\"></script>";

        QTest::newRow("tags on lines") << "<html>\n" + tags + "\n<img src=\"e.gif\">\n</html>\n" << html;
        for (const auto &[name, end] : {std::pair{"LF", "\n"}, std::pair{"CR", "\r"}, std::pair{"CRLF", "\r\n"},
                                        std::pair{"U+2028", "\u2028"}, std::pair{"U+2029", "\u2029"}}) {
            // A line end inside a tag ends it; the tag on the next line still counts.
            QTest::newRow(qPrintable(QStringLiteral("%1 ends a tag").arg(name)))
                << "<img src=\"x" + QByteArray(end) + ".png\"><img\nsrc=\"y.png\">" + QByteArray(end)
                       + "<img src=\"z.png\">" + QByteArray(end) + "<img src=\"w.png\">"
                << html;
        }
        QTest::newRow("references outside ASCII")
            << QByteArray("<img src=\"caf\xC3\xA9/\xE6\x9D\xB1\xE4\xBA\xAC.png\">\n<img src=\"\xF0\x9F\x99\x82.gif\">") << html;
        QTest::newRow("malformed UTF-8")
            << QByteArray("<img src=\"a\xE2\x82.png\"><img src=\"b\x80.png\">\n<img src=\"\xC0\xAF.png\"><img src=\"c.png\">\xF0\x9F\x98")
            << html;
        QTest::newRow("cut sequence before a line end") << QByteArray("<img src=\"a.png\xE6\x9D\n<img src=\"b.png\">") << html;
        QTest::newRow("NUL bytes") << QByteArray("<img src=\"a") + '\0' + "b.png\">\n<img src=\"c.png\">" << html;
        QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF<img src=\"a.png\">") << html;
        QTest::newRow("windows-1252 by its type")
            << QByteArray("<img src=\"caf\xE9.png\">\n<img src=\"\x93q\x94.png\">") << QByteArray("text/html; charset=iso-8859-1");
        QTest::newRow("windows-1252 by a meta after 600 bytes")
            << QByteArray(600, ' ') + "<meta charset=\"windows-1252\"><img src=\"\xE9t\xE9.png\">" << html;
        QTest::newRow("a meta past the first 1024 bytes is not read")
            << QByteArray(1100, ' ') + "<meta charset=\"windows-1252\"><img src=\"\xE9t\xE9.png\">" << html;
        QTest::newRow("Shift_JIS")
            << QByteArray("<meta charset=\"Shift_JIS\">\n<img src=\"\x93\x8C\x8B\x9E.png\">\n<img src=\"\x83\x5C.png\">\n") << html;
        const QString wide = QStringLiteral("<img src=\"\u6C34.png\">\n<img src=\"\U0001F642.png\">\n");
        QTest::newRow("UTF-16LE by its byte order mark") << "\xFF\xFE" + utf16(wide, false) << html;
        QTest::newRow("UTF-16BE by its byte order mark") << "\xFE\xFF" + utf16(wide, true) << html;
        // Long enough that its own characters are decoded piece by piece.
        const QString longWide = QString(700, QChar(u' ')) + wide;
        QTest::newRow("long UTF-16LE") << "\xFF\xFE" + utf16(longWide, false) << html;
        QTest::newRow("JSON with a page in a string") << QByteArray("  \"<img src=\\\"a.png\\\">\\n<img src=\\\"b.png\\\">\"")
                                                     << QByteArray("text/plain");
        QTest::newRow("JSON string served as JSON") << QByteArray("\"\\\"<img src='a.png'>\\\"\"") << QByteArray("application/json");
        QTest::newRow("starts as a JSON string, is text")
            << QByteArray("\"quoted\" <img src=\"a.png\">\n<img src=\"b.png\">") << html;
        QTest::newRow("JSON string not valid UTF-8") << QByteArray("\"<img src=\\\"\xE9.png\\\">\"") << QByteArray("text/plain");
        QTest::newRow("JSON list") << QByteArray("[\"<img src='a.png'>\", {\"b\": [1, 2.5e3, true, null]}]") << html;
        QTest::newRow("JSON map served as JSON") << QByteArray("{\"img\": \"<img src=\\\"a.png\\\">\"}") << QByteArray("application/json");
        QTest::newRow("JSON number") << QByteArray(" -12.5e+3 ") << QByteArray("text/plain");
        QTest::newRow("JSON truth value") << QByteArray("true") << html;
        QTest::newRow("not quite JSON") << QByteArray("[1, 2,]\n<img src=\"a.png\">") << html;
        QTest::newRow("empty") << QByteArray() << html;
        QTest::newRow("only white space") << QByteArray(" \n\t \r\n ") << html;
        QTest::newRow("a line longer than the pieces")
            << "<p>" + QByteArray(300 * 1024, 'x') + "<img src=\"far.png\"></p>\n<img src=\"next.png\">" << html;
        QTest::newRow("many lines") << lines(2000, tags + "\n") << html;
    }

    void sameAsTheWholeBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        // As it is, and behind white space enough for the encoding to be
        // settled before the body's own bytes come: then they are decoded
        // piece by piece.
        const QByteArray padding(1100, ' ');
        for (const QByteArray &page : {body, padding + body}) {
            const Outcome whole = readWhole(page, contentType);
            QCOMPARE(readStreamed(page, contentType, {}), whole);
            // Every cut into two pieces, and byte by byte, on bodies short
            // enough for that.
            if (body.size() <= 512) {
                for (qsizetype cut = page.size() - body.size() + 1; cut < page.size(); ++cut) {
                    const Outcome streamed = readStreamed(page, contentType, {cut});
                    if (!(streamed == whole)) {
                        QFAIL(qPrintable(QStringLiteral("cut at %1: %2 instead of %3")
                                             .arg(cut).arg(toString(streamed), toString(whole))));
                    }
                }
                std::vector<qsizetype> everyByte;
                for (qsizetype cut = 1; cut < page.size(); ++cut) everyByte.push_back(cut);
                QCOMPARE(readStreamed(page, contentType, everyByte), whole);
            }
            std::mt19937 random(20261217);
            for (int round = 0; round < 20; ++round) {
                const qsizetype largest = round < 10 ? 7 : 70 * 1024;
                QCOMPARE(readStreamed(page, contentType, randomCuts(page.size(), random, largest)), whole);
            }
        }
    }

    // However long the page, only the line under way and a little of the
    // start are held.
    void holdsOnlyTheLineUnderWay()
    {
        PageStream stream(nullptr, std::string("no file here"));
        stream.begin("text/html");
        const QByteArray piece = lines(1000, "<p>Lorem ipsum <img src=\"a/b.png\"> dolor sit amet</p>\n") + "<p>an open li";
        size_t mostHeld = 0;
        for (int i = 0; i < 400; ++i) { // some 20 MB
            stream.take(viewOf(piece));
            mostHeld = std::max(mostHeld, stream.heldBytes());
        }
        QVERIFY2(mostHeld < 64 * 1024, qPrintable(QString::number(mostHeld)));
        const PageStream::Result result = stream.finish();
        QCOMPARE(result.reading.listing.size(), size_t(400 * 1000));
        // Equal references share one text.
        QCOMPARE(result.reading.listing.front()->path()->data(), result.reading.listing.back()->path()->data());
        QCOMPARE(result.storeFailure, std::optional<std::string>("no file here"));
    }

    // Through the client: a page that comes a few bytes at a time is stored
    // byte for byte and listed in full, the lines in the log's order.
    void aPageInSmallPiecesIsCapturedWhole()
    {
        const QByteArray page = "<html>\r\n" + lines(40, "<img src=\"p\xC3\xA9/a.png\"><script src=\"s.js\"></script>\r\n")
                                + "</html>";
        m_server.route("/drip.html", [page](const TestHttpRequest &) {
            TestHttpReply reply = TestHttpServer::html(page);
            reply.drip = TestHttpReply::Drip::body;
            reply.dripBytes = 13;
            reply.dripEveryMs = 1;
            return reply;
        });
        RecordingLog log;
        const auto result = capture(QStringLiteral("/drip.html"));
        QVERIFY(result && result->succeeded() && result->indexWritten);
        QCOMPARE(result->listing.size(), size_t(80));
        QFile stored(saved(QStringLiteral("index.html")));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), page);

        // The answer's box, then the assets in the page's order, then the write.
        const std::vector<RecordingLog::Line> &lines = log.lines();
        const auto first = [&](const std::string &text, const std::string &name = {}) {
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].message.find(text) != std::string::npos && (name.empty() || lines[i].name == name)) return int(i);
            }
            return -1;
        };
        const int response = first("Response");
        const int matched = first("message: ", "MATCHED-ASSETS");
        const int written = first("index written");
        QVERIFY2(response >= 0 && matched > response && written > matched,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(response).arg(matched).arg(written)));
        QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const RecordingLog::Line &line) { return line.name == "MATCHED-ASSETS"; }),
                 80);
    }

    // A page that is not text never reaches index.html: the part is dropped
    // and an older page stays.
    void aJsonPageLeavesTheOlderIndex()
    {
        QVERIFY(QDir().mkpath(saved(QString())));
        QFile older(saved(QStringLiteral("index.html")));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("<p>older</p>");
        older.close();
        servePage("/list.html", lines(5000, "[1, \"<img src='a.png'>\"],\n").prepend("[").append("[]]"));
        const auto result = capture(QStringLiteral("/list.html"));
        QVERIFY(result && !result->succeeded());
        QCOMPARE(result->failure, std::optional<std::string>("The page content is not text but JSON array"));
        QVERIFY(result->listing.empty());
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("<p>older</p>"));
    }
};

QTEST_GUILESS_MAIN(TestPageStream)
#include "test_page_stream.moc"
