/*
 * Runs whole page captures against a test HTTP server and compares what is left behind: the
 * listing, the files on disk, the log, the signals and the requests that the server saw. A typical
 * test registers a route, runs a capture through the fixture and then checks the state and the
 * returned result. Tests that must act in the middle of a capture start the flow themselves, wait
 * until the server has received a request, act, and await the flow last. The request headers are
 * static and shared between tests, so they are cleared before each one.
 */
#include <algorithm>
#include <memory>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "data/network/http/http_handler.h"
#include "support/await_task.h"
#include "support/capture_fixture.h"
#include "support/recording_log.h"
#include "support/reply_gate.h"
#include "support/scoped_write_settings.h"
#include "support/short_limits.h"
#include "support/test_files.h"

namespace {

// Stands in normal literals: moc does not read raw strings.
const QByteArray page =
    "<html><head>\n"
    "<link rel=\"stylesheet\" href=\"css/site.css\">\n"
    "<script src=\"/js/app.js\"></script>\n"
    "<link rel=\"icon\" href=\"https://cdn.example.com/favicon.ico\">\n"
    "</head><body>\n"
    "<img src=\"img/logo.png\" alt=\"logo\"><img src=\"img/logo.png\">\n"
    "<a href=\"about\">about</a><img src=\"#top\">\n"
    "<script>var x = 1;</script><img src=\"pics/a.jpg\">\n"
    "<img src=\"tracker.gif?u=http://ads.example.com/x\">\n"
    "<video src=\"clip.mp4\"></video><IMG SRC=\"upper.png\">\n"
    "</body></html>\n";

// A JSON list nested `depth` deep.
QByteArray nested(int depth)
{
    // A depth of 2 gives [[]]. The result is twice the depth in bytes, so 30000 makes 60,000
    // bytes, which still fits in the 64 KiB kept of a refused body.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// moc needs QObject as the first base, so the fixture comes second. The fixture brings the state
// under test, the server, the folder picker and the helpers that run a capture and read files
// back.
class TestPageCapture : public QObject, public CaptureFixture {
    Q_OBJECT

    // Entries as "name|type|path|status".
    QStringList entries() const
    {
        // Flat strings make order and repeats count in a comparison, and QCOMPARE can print the
        // row that differs. Name, type and path are dereferenced unchecked, so each entry must
        // have all three.
        QStringList out;
        for (const auto &entry : m_state->contentMap.value()) {
            out << QString::fromStdString(*entry.key->name() + "|" + std::string(mediaTypeName(*entry.key->type()))
                                          + "|" + std::string(*entry.key->path()) + "|"
                                          + std::string(contentStatusName(entry.status)));
        }
        return out;
    }

    // "name|type|path" for each asset of a listing.
    static QStringList listed(const CaptureResult &result)
    {
        // This reads the result handed back by the capture, not the state, and has no status
        // column because a listing holds models only. Checking both shows that they agree.
        QStringList out;
        for (const auto &model : result.listing) {
            out << QString::fromStdString(*model->name() + "|" + std::string(mediaTypeName(*model->type())) + "|"
                                          + std::string(*model->path()));
        }
        return out;
    }

private slots:
    void init()
    {
        // Qt Test calls init before each test and each data row. The headers do not belong to the
        // state object, so those set by one test would otherwise go out with the requests of the
        // next.
        HttpHandler::headers = Value::object();
        resetSite();
        m_server.route("/page.html", TestHttpServer::html(page));
    }

    void startsEmpty()
    {
        QVERIFY(!m_state->isLoading());
        QVERIFY(!m_state->isDownloading());
        // With no folder chosen the directory is an empty optional, not an empty path.
        QVERIFY(!m_state->saveDirectory());
        QVERIFY(m_state->contentMap.value().empty());
        QVERIFY(m_state->urlController.text().isEmpty());
        QVERIFY(m_state->headersController.text().isEmpty());
    }

    void urlRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // The address is looked for inside the text, so words around it do no harm. The scheme has
        // to be in lower case and the host needs a dot, which is why localhost is refused even
        // with a port.
        QTest::newRow("plain https") << "https://example.com" << true;
        QTest::newRow("with path and port") << "http://127.0.0.1.nip.io:8080/a" << true;
        QTest::newRow("inside a longer text") << "see http://www.example.org/x here" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://example.com" << false;
        QTest::newRow("host without dot") << "http://localhost:8080/" << false;
        QTest::newRow("no scheme") << "example.com" << false;
        QTest::newRow("empty") << "" << false;
    }

    void urlRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // The validator returns the error text, or nothing when the field is fine, so a verdict
        // without a value means accepted.
        const auto verdict = m_state->urlValidator(text.toStdString());
        QCOMPARE(!verdict.has_value(), accepted);
        if (verdict) QCOMPARE(*verdict, std::string("The field is not a valid URL address"));
    }

    void listsEveryRelativeReferenceAndStoresThePage()
    {
        RecordingLog log;
        // A spy records from its construction on, so both are made before the capture starts.
        QSignalSpy rebuilds(m_state.get(), &HomePageState::rebuildRequested);
        QSignalSpy ended(m_state.get(), &HomePageState::captureEnded);
        const auto result = capture("/page.html");

        QVERIFY(result);
        QVERIFY(result->succeeded());
        QVERIFY(result->indexWritten);
        QCOMPARE(result->pageAddress, std::optional<std::string>(m_server.url("/page.html").toStdString()));
        // Five references are listed, in page order. The icon with a full address, the about link,
        // #top, the gif with an address in its query, clip.mp4 and the upper-case IMG are left
        // out. The picture pics/a.jpg appears under script: the inline script before it has no src
        // of its own, and the match runs on to the next one.
        QCOMPARE(listed(*result), (QStringList{"link|other|css/site.css", "script|other|/js/app.js",
                                               "img|image|img/logo.png", "img|image|img/logo.png",
                                               "script|image|pics/a.jpg"}));
        QCOMPARE(entries(), (QStringList{
                                "link|other|css/site.css|pending",
                                "script|other|/js/app.js|pending",
                                "img|image|img/logo.png|pending",
                                "img|image|img/logo.png|pending",
                                "script|image|pics/a.jpg|pending",
                            }));
        const auto &map = m_state->contentMap.value();
        QVERIFY(map.at(2).key != map.at(3).key); // the same reference twice: two keys
        // Keys and listing hold pointers, so this asks for the same objects in the same order.
        // Equal text would not do, as the two logo rows read alike.
        for (size_t i = 0; i < map.size(); ++i) QCOMPARE(map.at(i).key, result->listing[i]);

        QCOMPARE(contentOf(folder("site/index.html")), page);
        QCOMPARE(m_state->saveDirectory(), std::optional<std::string>(folder("site").toStdString()));
        QVERIFY(!m_state->isLoading());
        QCOMPARE(rebuilds.count(), 2);
        QCOMPARE(ended.count(), 1);

        // Each listed asset is logged by name, all before the index is written.
        std::vector<std::string> matched;
        for (const auto &line : log.lines()) {
            if (line.name == "MATCHED-ASSETS") matched.push_back(line.message);
        }
        QCOMPARE(matched.size(), size_t(5));
        // Between the prefix and the closing space and line feed stands the text that the model's
        // toString() gives.
        QCOMPARE(matched[0], std::string("message: Name: link, Type: MediaType.other, Path: css/site.css \n"));
        const int written = log.indexOf("index written");
        // Above zero, not merely found: the asset lines come earlier, so this one cannot be the
        // first in the log.
        QVERIFY(written > 0);
        int lastMatched = -1;
        for (size_t i = 0; i < log.lines().size(); ++i) {
            if (log.lines()[i].name == "MATCHED-ASSETS") lastMatched = int(i);
        }
        QVERIFY(lastMatched < written);
        QVERIFY(log.contains("Directory created at: " + folder("site").toStdString()));
    }

    void pageWithoutAssetsIsStillStored()
    {
        m_server.route("/plain.html", TestHttpServer::html("<p>nothing here</p>"));
        const auto result = capture("/plain.html");
        // Saving the page does not depend on finding assets: an empty listing is still a success.
        QVERIFY(result && result->succeeded() && result->indexWritten);
        QVERIFY(result->listing.empty());
        QVERIFY(m_state->contentMap.value().empty());
        QCOMPARE(contentOf(folder("site/index.html")), QByteArray("<p>nothing here</p>"));
    }

    void cancelledChoiceEndsSilently()
    {
        // A first capture fills the listing and sets the folder, so that the cancelled one has
        // something to clear.
        capture("/page.html");
        QVERIFY(!m_state->contentMap.value().empty());

        RecordingLog log;
        QSignalSpy rebuilds(m_state.get(), &HomePageState::rebuildRequested);
        m_picker->setAnswer(std::nullopt);
        // The log, the spy and the cleared request list all start after the first capture, so the
        // checks below see the cancelled one alone.
        m_server.clearRequests();
        QVERIFY(!capture("/page.html")); // no capture ended
        QVERIFY(m_state->contentMap.value().empty());
        // The folder chosen for the first capture is dropped as well, not kept as a fallback.
        QVERIFY(!m_state->saveDirectory());
        // Only the screen is rebuilt: the rows of the emptied listing go.
        QCOMPARE(rebuilds.count(), 1);
        QVERIFY(log.lines().empty());
        QVERIFY(m_server.requests().isEmpty());
    }

    void failuresEndTheCaptureWithTheErrorLogged_data()
    {
        // The logged text need only occur somewhere in a log line, while the reason must match the
        // failure in full.
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<TestHttpReply>("reply");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("reason"); // what the user is told
        QTest::newRow("page not found") << QByteArray("/missing") << TestHttpServer::html("gone", 404)
                                        << "HttpFailure [badResponse]" << "The page answered 404 Not Found";
        // The body decides, not the content type: 123 served as text/plain is still taken for a
        // JSON number and refused.
        QTest::newRow("page is a JSON number") << QByteArray("/number") << TestHttpServer::withType("text/plain", "123")
                                               << "not text" << "The page content is not text but JSON number";
        QTest::newRow("page is a JSON object")
            << QByteArray("/object") << TestHttpServer::withType("application/json", "{\"img\":\"<img src=\\\"a.png\\\">\"}")
            << "not text" << "The page content is not text but JSON object";
        // A JSON list or map is told by its shape, never built, however it is served.
        QTest::newRow("page is a JSON list served as JSON")
            << QByteArray("/list.json") << TestHttpServer::withType("application/json", "[\"<img src='a.png'>\", \"b\"]")
            << "not text" << "The page content is not text but JSON array";
        QTest::newRow("page is a JSON list served as text")
            << QByteArray("/list.txt") << TestHttpServer::withType("text/plain", "[{\"a\": 1}, 2]") << "not text"
            << "The page content is not text but JSON array";
        QTest::newRow("page is a JSON truth value") << QByteArray("/true") << TestHttpServer::withType("text/plain", "true")
                                                   << "not text" << "The page content is not text but JSON boolean";
        // An empty body is reported as JSON null, so it ends as a failure and leaves no empty
        // index.html behind.
        QTest::newRow("page is empty") << QByteArray("/empty") << TestHttpServer::html(QByteArray()) << "not text"
                                       << "The page content is not text but JSON null";
        // Nested too deep to be read as JSON: printed as the text it is.
        QTest::newRow("deep JSON error body")
            << QByteArray("/deep404") << TestHttpServer::withType("application/json", nested(30000), 404)
            << "║ [[[[[[[[" << "The page answered 404 Not Found";
        // Past the 64 KiB kept of a refused body the rest is neither read nor
        // printed, and of what is kept, no more than 64 KiB of lines: 689 of
        // 90 characters each.
        QTest::newRow("large JSON error body")
            << QByteArray("/large404")
            << TestHttpServer::withType("application/json", "[" + QByteArray(200 << 10, '1') + "]", 404)
            << QStringLiteral("\u2551 \u2026 %1 more bytes not shown").arg((200 << 10) + 2 - 689 * 90)
            << "The page answered 404 Not Found";
        TestHttpReply silent;
        silent.neverAnswer = true;
        QTest::newRow("server never answers") << QByteArray("/silent") << silent << "No answer from the server"
                                              << "No answer from the server for 0.25 s";
        TestHttpReply endless = TestHttpServer::html("<p>more</p>");
        endless.endlessBody = true;
        QTest::newRow("endless page") << QByteArray("/endless") << endless << "larger than 1 MiB"
                                      << "The page is larger than 1 MiB";
    }

    void failuresEndTheCaptureWithTheErrorLogged()
    {
        QFETCH(QByteArray, route);
        QFETCH(TestHttpReply, reply);
        QFETCH(QString, logged);
        QFETCH(QString, reason);
        m_server.route(route, reply);
        // The object works by being alive, so it must stand before the capture. The 1 MiB limit
        // holds only under it: largePagesAreStoredWholeAndScanned stores more than 9 MiB without
        // it.
        ShortLimits limits;
        RecordingLog log;
        const auto result = capture(QString::fromUtf8(route));

        // A failed capture still ends and gives a result. A cancelled one gives none.
        QVERIFY(result);
        QCOMPARE(result->failure, std::optional<std::string>(reason.toStdString()));
        QVERIFY(!result->indexWritten);
        QVERIFY(result->listing.empty());
        QVERIFY(m_state->contentMap.value().empty());
        QVERIFY(!m_state->isLoading());
        // The helper returns the text <missing> for a file that it cannot read, which a test can
        // compare like any content.
        QCOMPARE(contentOf(folder("site/index.html")), QByteArray("<missing>"));
        bool found = false;
        for (const auto &line : log.lines()) {
            // Only lines without a name count. For the large JSON body the line must give the
            // exact rest: 204,802 bytes less 689 lines of 90, or 62,010, leaves 142,792 bytes not
            // shown.
            found |= line.name.empty() && QString::fromStdString(line.message).contains(logged);
        }
        QVERIFY2(found, qPrintable("no log line contains " + logged));
    }

    // A page that cannot be saved is a failed capture, told as such, with
    // what the scan found still listed. A write that fails leaves the file
    // there before it as it was: it is never half written.
    void anUnsavedPageIsAFailure_data()
    {
        // The cause is a keyword that the test turns into an obstacle on disk before the capture.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("reason"); // part of the failure's reason
        QTest::newRow("index.html is a folder") << "folder" << "site/index.html\": Is a directory";
        QTest::newRow("the chosen folder cannot be made") << "file" << "Cannot create the folder";
        QTest::newRow("the disk is nearly full") << "full" << "The disk is nearly full";
        QTest::newRow("a read-only folder") << "read-only" << "Permission denied";
    }

    void anUnsavedPageIsAFailure()
    {
        QFETCH(QString, cause);
        QFETCH(QString, reason);
        // Only one row needs these settings, hence the optional. It is declared out here because
        // the settings must outlast the branch that makes them and still hold during the capture.
        std::optional<ScopedWriteSettings> full;
        if (cause == "folder") {
            // This makes index.html itself a folder, so no file can be written under that name.
            QVERIFY(QDir().mkpath(saved("index.html")));
        } else if (cause == "file") {
            writeFile(folder("site"), "a file where the folder must be");
        } else if (cause == "full") {
            // An earlier page is put in place so that the checks below can tell whether the
            // refused write touched it.
            writeFile(saved("index.html"), "<p>another page</p>");
            full.emplace(ScopedWriteSettings::diskAlwaysFull());
        } else {
            if (::geteuid() == 0) QSKIP("Permissions do not stop the superuser from writing");
            QVERIFY(QDir().mkpath(saved("")));
            // The folder can still be read and entered, but no file can be created in it.
            QVERIFY(QFile::setPermissions(saved(""), QFile::ReadOwner | QFile::ExeOwner));
        }
        RecordingLog log;
        const auto result = capture("/page.html");
        // Write permission comes back before the first check, because a failing QVERIFY returns at
        // once and the temporary folder could then not be emptied. The return value is ignored, as
        // in the file row there is no such folder.
        QFile::setPermissions(saved(""), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(result);
        QVERIFY(!result->indexWritten);
        QVERIFY(result->failure);
        const QString failure = QString::fromStdString(*result->failure);
        QVERIFY2(failure.startsWith("Could not save the page: ") && failure.contains(reason), qPrintable(failure));
        QCOMPARE(result->listing.size(), size_t(5));
        QCOMPARE(entries().size(), 5);
        QVERIFY(!m_state->isLoading());
        // The error's text is logged, without a name; the index is not said to be written.
        const std::string logged = failure.mid(QStringLiteral("Could not save the page: ").size()).toStdString();
        const int line = log.indexOf(logged);
        QVERIFY2(line >= 0, logged.c_str());
        QVERIFY(log.lines()[line].name.empty());
        QVERIFY(!log.contains("index written"));
        // In the folder row index.html does exist, but it cannot be read as a file, so it counts
        // as <missing> too. The file row is left out because its folder was never made.
        if (cause == "full") QCOMPARE(contentOf(saved("index.html")), QByteArray("<p>another page</p>"));
        else if (cause != "file") QCOMPARE(contentOf(saved("index.html")), QByteArray("<missing>"));
        // Hidden files are included so that a temporary file left by the failed write would show.
        // Folders are not, so the folder row expects an empty list although index.html is there.
        if (cause != "file") QCOMPARE(QDir(saved("")).entryList(QDir::Files | QDir::Hidden),
                                      cause == "full" ? QStringList{"index.html"} : QStringList{});
    }

    void deeplyNestedJsonPageIsTakenAsText()
    {
        // Valid JSON, but too deep to decode: the page is text like any other.
        const QByteArray body = QByteArray(30000, '[') + "\"<img src='a.png'>\"" + QByteArray(30000, ']');
        // The shallow list at /list.json is refused as a JSON array. This one goes past the depth
        // that is read as JSON, so it is stored byte for byte instead.
        m_server.route("/deep.json", TestHttpServer::withType("application/json", body));
        const auto result = capture("/deep.json");
        QVERIFY(result);
        QVERIFY(result->succeeded());
        QCOMPARE(contentOf(folder("site/index.html")), body);
    }

    // The flows may outlive the state that started them (a window closed
    // mid-capture): the state stops what they have in flight as it goes, and
    // they end at their next step without touching it.
    void stateCanGoAwayMidFlight_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("while the folder is asked") << "picker";
        QTest::newRow("during the page fetch") << "page";
        QTest::newRow("during an asset") << "asset";
    }

    void stateCanGoAwayMidFlight()
    {
        QFETCH(QString, moment);
        // Two images, so that in the asset row a second download is still to come when the state
        // goes away.
        TestHttpReply slowPage = TestHttpServer::html("<img src=\"a.png\"><img src=\"b.png\">");
        slowPage.delayMs = moment == "page" ? 100 : 0;
        m_server.route("/slow.html", slowPage);
        TestHttpReply slowAsset = TestHttpServer::withType("image/png", "a");
        // The delay leaves time to destroy the state after the request has arrived and before its
        // answer is sent.
        slowAsset.delayMs = 100;
        m_server.route("/a.png", slowAsset);
        m_server.route("/b.png", TestHttpServer::withType("image/png", "b"));
        // A download needs a listing, so this row runs a whole capture first. That happens before
        // the spy is made, and the first request the spy sees is then the one for a.png.
        if (moment == "asset") QVERIFY(capture("/slow.html"));
        m_state->urlController.setText(m_server.url("/slow.html"));

        RecordingLog log;
        QSignalSpy received(&m_server, &TestHttpServer::requestReceived);
        // A QCoro task starts at once and runs to its first suspension, then control comes back
        // here with the flow still unfinished.
        QCoro::Task<> flow = moment == "asset" ? m_state->downloadContent() : m_state->getContent();
        // In the picker row no request is due yet, so there is nothing to wait for.
        if (moment != "picker") QVERIFY(received.wait());
        m_state.reset();

        // The request in flight is stopped at once, before its answer.
        if (moment != "picker") {
            const std::string asked = moment == "asset" ? "║  " + m_server.url("/a.png").toStdString()
                                                        : "║  " + m_server.url("/slow.html").toStdString();
            // The macro keeps the event loop running while it waits, which gives the cancelled
            // request the chance to report itself.
            QTRY_VERIFY(log.contains("╔╣ HttpError ║ cancelled"));
            const std::vector<std::string> messages = log.messages();
            QCOMPARE(std::count(messages.begin(), messages.end(), asked), 1); // in the request's box only
            QVERIFY(!log.contains("╔╣ Response ║ GET ║ Status: 200 OK"));
        }
        // The flow ends without its state; after that nothing more comes of it.
        awaitTask(std::move(flow));
        // b.png is next in the listing, so a flow that carried on after the cancelled asset would
        // have asked for it.
        QVERIFY(m_server.requestsFor("/b.png").isEmpty());
        QCOMPARE(contentOf(folder("site/a.png")), QByteArray("<missing>"));
        // In the asset row index.html was already written by the capture that made the listing.
        if (moment != "asset") QCOMPARE(contentOf(folder("site/index.html")), QByteArray("<missing>"));
        if (moment == "picker") QVERIFY(m_server.requestsFor("/slow.html").isEmpty());
    }

    void unreachableServerEndsTheCapture()
    {
        // Starting a server and destroying it yields an address where nothing listens any more,
        // without betting on a fixed port being free.
        auto gone = std::make_unique<TestHttpServer>();
        const QString address = gone->url("/page.html");
        gone.reset();
        RecordingLog log;
        const auto result = captureAt(address);
        QVERIFY(result);
        // Split at slashes, the address gives the scheme, an empty piece and then host and port,
        // so section 2 is the part that the message names.
        QCOMPARE(result->failure, std::optional<std::string>("Could not connect to " + address.section('/', 2, 2).toStdString()));
        QVERIFY(!result->pageAddress);
        QVERIFY(!m_state->isLoading());
        QVERIFY(m_state->contentMap.value().empty());
        QVERIFY(log.lines().back().message.starts_with("HttpFailure [connectionError]"));
    }

    void largePagesAreStoredWholeAndScanned_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("valid");
        QTest::newRow("announced length") << true << true;
        QTest::newRow("no length, grown as it comes") << false << true;
        QTest::newRow("no length, not UTF-8") << false << false;
    }

    // Pages of several MiB are held in large memory pages where the system
    // has them; the page must still come out byte for byte.
    void largePagesAreStoredWholeAndScanned()
    {
        QFETCH(bool, announced);
        QFETCH(bool, valid);
        // One reference stands at the very start and one at the very end, with more than 9 MiB
        // between them, so finding both shows that the scan covers the whole page.
        QByteArray body = "<img src=\"first.png\">\n";
        // The valid line mixes characters of two, three and four bytes. The other has single bytes
        // above 0x7f that form no UTF-8 sequence.
        const QByteArray line = valid ? QByteArray("<p>caf\xc3\xa9 \xe6\x9d\xb1 \xf0\x9f\x99\x82 text</p>\n")
                                      : QByteArray("<p>caf\xe9 na\xefve text</p>\n");
        while (body.size() < (9 << 20)) body += line;
        body += "<script src=\"last.js\"></script>\n";
        TestHttpReply reply = TestHttpServer::html(body);
        // Without a Content-Length the size is unknown in advance, so the buffer has to grow while
        // the page arrives.
        reply.noContentLength = !announced;
        m_server.route("/large.html", reply);
        capture("/large.html");
        QCOMPARE(contentOf(folder("site/index.html")), body);
        QCOMPARE(entries(), (QStringList{"img|image|first.png|pending", "script|other|last.js|pending"}));
    }

    void redirectBodiesAreSkippedWhateverTheirSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("connectionKept");
        const qint64 gibibyte = qint64{1} << 30;
        QTest::newRow("empty") << qint64{0} << false << true;
        // The sizes lie on either side of the limit: 65,000 bytes are read to the end and the
        // connection is kept, 70,000 are not. Sending the body in chunks must not change that.
        QTest::newRow("65,000 bytes") << qint64{65000} << false << true;
        QTest::newRow("65,000 bytes in chunks") << qint64{65000} << true << true;
        QTest::newRow("70,000 bytes") << qint64{70000} << false << false;
        QTest::newRow("70,000 bytes in chunks") << qint64{70000} << true << false;
        QTest::newRow("1 GiB, never all sent") << gibibyte << false << false;
        QTest::newRow("1 GiB in chunks, never ending") << gibibyte << true << false;
    }

    // A redirect's body is never used, whatever its size: a short one is read
    // to its end and its connection carries the next request; a longer one is
    // left unread, with its connection.
    void redirectBodiesAreSkippedWhateverTheirSize()
    {
        QFETCH(qint64, size);
        QFETCH(bool, chunked);
        QFETCH(bool, connectionKept);
        m_server.route("/moved.html", TestHttpServer::redirectWithBody(301, "/page.html", size, chunked));

        const auto captured = capture("/moved.html");
        QVERIFY(captured);
        QVERIFY2(captured->succeeded(), captured->failure ? captured->failure->c_str() : "");
        QCOMPARE(captured->pageAddress, std::optional<std::string>(m_server.url("/page.html").toStdString()));
        QCOMPARE(contentOf(folder("site/index.html")), page);
        QCOMPARE(m_server.requestsFor("/page.html").size(), 1);
        // Equal ids mean that the request for the page came over the connection that had carried
        // the redirect. The comparison yields a bool, which is checked against the expected one.
        const int redirected = m_server.requestsFor("/moved.html").constFirst().connectionId;
        QCOMPARE(m_server.requestsFor("/page.html").constFirst().connectionId == redirected, connectionKept);
    }

    void pageInALegacyEncodingIsStoredAsReceived()
    {
        const QByteArray latin1 = "<p>caf\xe9 na\xefve</p><img src=\"\xe9t\xe9.png\"><img src=\"b.png\">";
        m_server.route("/latin1.html", TestHttpServer::withType("text/html; charset=iso-8859-1", latin1));
        capture("/latin1.html");
        QCOMPARE(contentOf(folder("site/index.html")), latin1);
        // The file keeps the single byte e9, while the listing holds the same letter as the UTF-8
        // pair c3 a9. Decoding serves the listing and leaves the stored page alone.
        QCOMPARE(entries(), (QStringList{"img|image|\xc3\xa9t\xc3\xa9.png|pending", "img|image|b.png|pending"}));
    }

    void sendsTheSavedHeaders()
    {
        HttpHandler::headers = Value{{"X-Token", "abc"}};
        capture("/page.html");
        // HTTP header names ignore case, so X-Token is looked up in lower case.
        QCOMPARE(m_server.requestsFor("/page.html").constLast().header("x-token"), QByteArray("abc"));
    }

    // A capture sends the headers saved as it started, after a redirect too:
    // saved while it runs, they are for the next capture.
    void headersSavedDuringACaptureAreForTheNext()
    {
        // The gate holds the redirect back until it is opened, so the second save falls between
        // the two requests for certain, where a delay would leave it to timing. The route's reply
        // and the test share it.
        const auto gate = std::make_shared<ReplyGate>();
        TestHttpReply moved = TestHttpServer::redirect(302, "/page.html");
        moved.gate = gate;
        m_server.route("/moved.html", moved);
        m_state->headersController.setText(QStringLiteral("X-Token: first"));
        m_state->saveHeaders();
        m_state->urlController.setText(m_server.url("/moved.html"));
        QSignalSpy received(&m_server, &TestHttpServer::requestReceived);
        // The flow is kept and not awaited yet: the server can answer only once the gate opens,
        // further down.
        QCoro::Task<> flow = m_state->getContent();
        QVERIFY(received.wait());
        m_state->headersController.setText(QStringLiteral("X-Token: second"));
        m_state->saveHeaders();
        gate->open();
        awaitTask(std::move(flow));

        QCOMPARE(m_server.requestsFor("/moved.html").constLast().header("x-token"), QByteArray("first"));
        QCOMPARE(m_server.requestsFor("/page.html").size(), 1);
        QCOMPARE(m_server.requestsFor("/page.html").constLast().header("x-token"), QByteArray("first"));
        // A new capture takes up the second value, so the later save was put off and not lost.
        capture("/page.html");
        QCOMPARE(m_server.requestsFor("/page.html").constLast().header("x-token"), QByteArray("second"));
    }

    void folderIsCreatedWithItsParents()
    {
        // No part of this path exists beforehand, so the capture has to make all three levels, not
        // just the last.
        m_picker->setAnswer(folder("deep/er/site").toStdString());
        capture("/page.html");
        QCOMPARE(contentOf(folder("deep/er/site/index.html")), page);
    }
};

QTEST_GUILESS_MAIN(TestPageCapture)
#include "test_page_capture.moc"
