/*
 * Runs page fetches and file downloads against a local HTTP server, and feeds hand-built responses
 * straight to the checks that accept or refuse them. One server and one temporary folder serve the
 * whole run, so routes and files outlive the test that made them. Only the recorded requests and
 * the static request headers are reset before each test. A test registers its route first, then
 * awaits the task, then looks at the result, the stored file or the last request the server saw.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/network/http/http_client.h"
#include "data/network/http/http_handler.h"
#include "data/network/http/http_resolver.h"
#include "data/network/http/http_service.h"
#include "models/json_decoding.h"
#include "models/request_error.h"
#include "support/await_task.h"
#include "support/recording_log.h"
#include "support/test_files.h"
#include "support/test_http_server.h"
#include "utils/http_logger.h"

namespace {

// Builds a response in memory, so status and data can be combined freely, such as a 200 with null
// data, without a server.
HttpResponse responseWith(int status, const char *message, Value data)
{
    HttpResponse response;
    response.statusCode = status;
    response.statusMessage = message;
    response.data = std::move(data);
    return response;
}

} // namespace

// Test table columns hold their values as QVariant, which needs a metatype for each of these
// enums.
Q_DECLARE_METATYPE(JsonShape)
Q_DECLARE_METATYPE(HttpFailureKind)

class TestHttpHandler : public QObject {
    Q_OBJECT

    TestHttpServer m_server;
    // Shared by all tests and removed with its contents when the test object is destroyed. A test
    // that depends on an earlier file writes that file itself.
    QTemporaryDir m_folder;

    // A name may contain slashes, but no folder is created for it; downloadIntoAMissingFolderFails
    // relies on that.
    QString target(const char *name) const { return m_folder.filePath(QString::fromUtf8(name)); }

    // Hands the task on without awaiting it, so a test can pass it either to awaitTask or to
    // failureOf.
    QCoro::Task<bool> downloadTo(const char *route, const char *file)
    {
        return HttpHandler::downloadFile(m_server.url(QString::fromUtf8(route)).toStdString(),
                                         target(file).toStdString());
    }

private slots:
    // Qt Test calls this before each test function and each data row. Without it, an X-User header
    // set by one test would go out with the page fetches of the next, and request checks could see
    // old requests.
    void init()
    {
        m_server.clearRequests();
        HttpHandler::headers = Value::object();
    }

    // Compares addresses, so an equal copy of the client would not pass. The size check comes
    // before front(), which must not be called on an empty list.
    void oneSharedClientWithTheRequestLog()
    {
        HttpClient &first = HttpService::client();
        QCOMPARE(&HttpService::client(), &first);
        QCOMPARE(first.interceptors().size(), size_t(1));
        QVERIFY(dynamic_cast<PrettyHttpLogger *>(first.interceptors().front().get()));
    }

    // The expected value is the JSON dump of the content, which keeps types apart: the number 123
    // dumps as 123, the text as "123" with its quotes. Null content stands for an empty body as
    // well as for a list or map, so the shape column tells these apart.
    void pageValueFollowsTheDecodingRule_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expectedJson");
        QTest::addColumn<JsonShape>("shape");
        QTest::newRow("html page unchanged") << QByteArray("text/html") << QByteArray("<html>x</html>")
                                             << QByteArray(R"("<html>x</html>")") << JsonShape::notJson;
        QTest::newRow("digits become a number") << QByteArray("text/plain") << QByteArray("123")
                                                << QByteArray("123") << JsonShape::number;
        QTest::newRow("quoted text becomes text") << QByteArray("text/plain") << QByteArray(R"("abc")")
                                                  << QByteArray(R"("abc")") << JsonShape::string;
        QTest::newRow("empty body is absent") << QByteArray("text/html") << QByteArray() << QByteArray("null")
                                              << JsonShape::null;
        QTest::newRow("truth value served as JSON") << QByteArray("application/json") << QByteArray("true")
                                                    << QByteArray("true") << JsonShape::boolean;
        // Lists and maps are told by their shape and never built.
        QTest::newRow("json map is told, not built") << QByteArray("application/json")
                                                     << QByteArray(R"({"a":[1,2],"b":"c"})") << QByteArray("null")
                                                     << JsonShape::object;
        QTest::newRow("json list of texts is told, not built")
            << QByteArray("application/json") << QByteArray(R"(["a","b"])") << QByteArray("null") << JsonShape::array;
        QTest::newRow("json list served as text is told, not built")
            << QByteArray("text/plain") << QByteArray("[1, 2]") << QByteArray("null") << JsonShape::array;
        // 600 opening and 600 closing brackets are balanced, yet the body is expected back as
        // plain text. Brackets need no escaping in JSON, so adding quotes around the 1200
        // characters gives the expected dump.
        QTest::newRow("json list nested too deep is text")
            << QByteArray("application/json") << QByteArray(600, '[') + QByteArray(600, ']')
            << QByteArray("\"" + QByteArray(600, '[') + QByteArray(600, ']') + "\"") << JsonShape::notJson;
    }

    void pageValueFollowsTheDecodingRule()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expectedJson);
        QFETCH(JsonShape, shape);
        m_server.route("/page", TestHttpServer::withType(contentType, body));
        const WebsiteContent page = awaitTask(HttpHandler::getWebsiteContent(m_server.url("/page").toStdString()));
        QCOMPARE(QByteArray::fromStdString(page.content.dump()), expectedJson);
        QCOMPARE(page.shape, shape);
        // Holds for every row, including lists and maps whose content is null.
        QVERIFY(page.undecodedBody.empty());
        QCOMPARE(page.address, m_server.url("/page").toStdString());
    }

    // resolveResponse logs "Error: null , 404" for such a status, as checksRaiseRequestErrors
    // shows; a refused page fetch must fail without that line. The log is created before the fetch
    // so that it covers all of it.
    void pageRefusedWithoutAnErrorLine()
    {
        m_server.route("/missing", TestHttpServer::html("gone", 404, "Not Found"));
        RecordingLog log;
        const auto failure = failureOf<HttpFailure>(HttpHandler::getWebsiteContent(m_server.url("/missing").toStdString()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badResponse);
        for (const auto &line : log.lines()) QVERIFY(!line.message.starts_with("Error: "));
    }

    void onlyThePageSendsTheUserHeaders()
    {
        m_server.route("/page", TestHttpServer::html("x"));
        m_server.route("/a.png", TestHttpServer::withType("image/png", "png"));

        awaitTask(HttpHandler::getWebsiteContent(m_server.url("/page").toStdString()));
        QVERIFY(!m_server.requests().constLast().hasHeader("x-user"));

        // The value starts with a space on purpose: the server must receive "text/html" without
        // it.
        HttpHandler::headers = Value{{"X-User", "one"}, {"Accept", " text/html"}};
        awaitTask(HttpHandler::getWebsiteContent(m_server.url("/page").toStdString()));
        QCOMPARE(m_server.requests().constLast().header("x-user"), QByteArray("one"));
        QCOMPARE(m_server.requests().constLast().header("accept"), QByteArray("text/html"));

        // The user headers are still set here, so their absence from this request shows that
        // downloads leave them out.
        awaitTask(downloadTo("/a.png", "a.png"));
        QVERIFY(!m_server.requests().constLast().hasHeader("x-user"));
    }

    void headersAreTakenWhenTheFetchStarts()
    {
        TestHttpReply slow = TestHttpServer::html("x");
        // Holds the answer back, so the fetch is still under way when the headers change.
        slow.delayMs = 30;
        m_server.route("/slow", slow);
        HttpHandler::headers = Value{{"X-User", "first"}};
        // A QCoro task starts running at the call, not when it is awaited. The headers must be
        // taken at that point, so the assignment on the next line comes too late to reach the
        // request.
        auto fetch = HttpHandler::getWebsiteContent(m_server.url("/slow").toStdString());
        HttpHandler::headers = Value{{"X-User", "second"}};
        awaitTask(std::move(fetch));
        QCOMPARE(m_server.requests().constLast().header("x-user"), QByteArray("first"));
    }

    void downloadWritesTheBodyAsReceived()
    {
        // The length is given because the data contains a zero byte: without it the array would
        // end after 8 of the 10 bytes. The line-ending bytes would show up any text conversion.
        const QByteArray png("\x89PNG\r\n\x1a\n\x00\x01", 10);
        m_server.route("/logo.png", TestHttpServer::withType("image/png", png));
        // The earlier file is longer than the new body, so a write that did not replace it whole
        // would leave some of the 100 bytes behind.
        writeFile(target("logo.png"), QByteArray(100, 'o'));
        QVERIFY(awaitTask(downloadTo("/logo.png", "logo.png")));
        QCOMPARE(contentOf(target("logo.png")), png);
    }

    void downloadOfEmptyBodyGivesEmptyFile()
    {
        m_server.route("/empty.css", TestHttpServer::withType("text/css", QByteArray()));
        QVERIFY(awaitTask(downloadTo("/empty.css", "empty.css")));
        // contentOf gives "<missing>" for a file that does not exist, so an empty result proves
        // that an empty file was created.
        QCOMPARE(contentOf(target("empty.css")), QByteArray());
    }

    // Only a whole answer of success is stored; anything else fails the
    // asset and leaves an earlier file as it was.
    void unusableAnswersKeepTheEarlierFile_data()
    {
        QTest::addColumn<TestHttpReply>("reply");
        QTest::addColumn<HttpFailureKind>("kind");
        QTest::addColumn<QString>("summary");
        // These answers carry a body, so an error page stored by mistake would show in the file.
        const auto status = [](int code) {
            return TestHttpServer::html("an error page", code, TestHttpServer::reasonPhrase(code));
        };
        TestHttpReply moved = status(301);
        moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere.png")));
        // An empty summary means that the text is not checked for this row.
        QTest::newRow("301 is not followed") << moved << HttpFailureKind::badResponse << "";
        QTest::newRow("403") << status(403) << HttpFailureKind::badResponse << "";
        QTest::newRow("404") << status(404) << HttpFailureKind::badResponse << "";
        QTest::newRow("500") << status(500) << HttpFailureKind::badResponse << "";
        // 204 and 205 lie in the success range but carry no content, so they must not replace a
        // file with an empty one.
        QTest::newRow("204 No Content") << TestHttpServer::withType("image/png", QByteArray(), 204, "No Content")
                                        << HttpFailureKind::badResponse << "";
        QTest::newRow("205 Reset Content") << TestHttpServer::withType("image/png", QByteArray(), 205, "Reset Content")
                                           << HttpFailureKind::badResponse << "";
        // The request has no Range header, so bytes 0-2 of 9 would leave a file with 3 bytes that
        // passes for the whole.
        TestHttpReply part = TestHttpServer::withType("image/png", "new", 206, "Partial Content");
        part.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("bytes 0-2/9")));
        QTest::newRow("206 to a request for the whole") << part << HttpFailureKind::badResponse << "";
        // Closed before the empty line that ends the header block.
        TestHttpReply cut;
        cut.raw = "HTTP/1.1 200 OK\r\n";
        QTest::newRow("cut after the status line") << cut << HttpFailureKind::connectionError
                                                   << "The connection to 127.0.0.1:%1 broke off";
        // Content-Length: 0 makes this look like a complete empty answer, but the header block
        // never ended, so it counts as a broken connection. The row before keeps its own copy of
        // the reply, which lets the variable be reused.
        cut.raw = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 0\r\n";
        QTest::newRow("cut after a header") << cut << HttpFailureKind::connectionError
                                            << "The connection to 127.0.0.1:%1 broke off";
    }

    void unusableAnswersKeepTheEarlierFile()
    {
        QFETCH(TestHttpReply, reply);
        QFETCH(HttpFailureKind, kind);
        QFETCH(QString, summary);
        m_server.route("/refused.png", reply);
        // First a name with no file yet: the failure must not create one. The second download
        // below aims at an existing file, which must keep its content.
        const auto fresh = failureOf<HttpFailure>(downloadTo("/refused.png", "refused.png"));
        QVERIFY(fresh);
        QCOMPARE(fresh->kind(), kind);
        if (!summary.isEmpty()) QCOMPARE(QString::fromStdString(fresh->summary()), summary.arg(m_server.port()));
        QCOMPARE(contentOf(target("refused.png")), QByteArray("<missing>"));
        writeFile(target("kept.png"), "old");
        const auto failure = failureOf<HttpFailure>(downloadTo("/refused.png", "kept.png"));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), kind);
        QCOMPARE(contentOf(target("kept.png")), QByteArray("old"));
        // Names with a leading dot are hidden on Unix, so QDir::Hidden is needed to find them. The
        // folder is shared, so a leftover from an earlier download fails here too.
        QCOMPARE(QDir(m_folder.path()).entryList({".pellmire-*"}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(m_server.requestsFor("/elsewhere.png").isEmpty());
    }

    void partialAnswerToARangeIsStored()
    {
        TestHttpReply part = TestHttpServer::withType("image/png", "abc", 206, "Partial Content");
        part.headers.append(qMakePair(QByteArray("Content-Range"), QByteArray("bytes 0-2/9")));
        m_server.route("/part.png", part);
        // The same 206 that is refused above is accepted here because the request asks for a
        // range: bytes 0-2 are the three bytes "abc". The headers go in as an argument, not
        // through HttpHandler::headers.
        const HttpResponse response =
            awaitTask(download(m_server.url("/part.png").toStdString(),
                               FileTarget::at(target("part.png").toStdString()), Value{{"Range", "bytes=0-2"}}));
        QCOMPARE(response.statusCode, 206);
        QCOMPARE(contentOf(target("part.png")), QByteArray("abc"));
        QCOMPARE(m_server.requestsFor("/part.png").constLast().header("range"), QByteArray("bytes=0-2"));
    }

    void downloadIntoAMissingFolderFails()
    {
        m_server.route("/a.png", TestHttpServer::withType("image/png", "png"));
        // The server answers normally, so the failure comes from the folder that does not exist.
        QVERIFY(failureOf<std::runtime_error>(downloadTo("/a.png", "no/such/folder/a.png")));
    }

    void checksRaiseRequestErrors()
    {
        RecordingLog log;
        try {
            resolveResponse(responseWith(404, "Not Found", nullptr));
            QFAIL("a 404 must not resolve");
        } catch (const RequestError &error) {
            QCOMPARE(error.toString(), std::string("{code: 404, message: Not Found, result: null}"));
        }
        try {
            // The status is fine, but null data still counts as a failure, and the error carries
            // the 200.
            resolveDownload(responseWith(200, "OK", nullptr));
            QFAIL("absent data must not resolve");
        } catch (const RequestError &error) {
            QVERIFY(error.code() == std::optional<int>(200));
        }
        // Exactly one line for each refusal, in call order.
        QCOMPARE(log.messages(), (std::vector<std::string>{"Error: null , 404", "Error: null , 200"}));

        // 300 still resolves. The text is read as JSON and found to be a list, so only its shape
        // is given.
        const ResolvedContent list = resolveResponse(responseWith(300, "Multiple Choices", "[1, 2]"));
        QVERIFY(list.value.is_null());
        QCOMPARE(list.shape, JsonShape::array);
        const ResolvedContent map = resolveResponse(responseWith(200, "OK", Value{{"a", 1}}));
        QVERIFY(map.value.is_null());
        QCOMPARE(map.shape, JsonShape::object);
        // The body is a JSON string whose text looks like a list. It is decoded once, to the text
        // [1, 2], and not read again as a list.
        const ResolvedContent text = resolveResponse(responseWith(200, "OK", "\"[1, 2]\""));
        QVERIFY(text.value == Value("[1, 2]"));
        QCOMPARE(text.shape, JsonShape::string);
        try {
            // Empty binary data is still data, unlike null, so an empty file can be downloaded.
            resolveDownload(responseWith(200, "OK", Value::binary({})));
        } catch (const RequestError &) {
            QFAIL("data must resolve");
        }
    }

    // The same decoding rule applied to a bare body, with no status involved.
    void contentIsReadWithoutAResponse()
    {
        const ResolvedContent number = resolveContent("42");
        QVERIFY(number.value == Value(42));
        QCOMPARE(number.shape, JsonShape::number);
        const ResolvedContent text = resolveContent("<p>42</p>");
        QVERIFY(text.value == Value("<p>42</p>"));
        QCOMPARE(text.shape, JsonShape::notJson);
        const ResolvedContent list = resolveContent("[1, 2]");
        QVERIFY(list.value.is_null());
        QCOMPARE(list.shape, JsonShape::array);
        // An empty body has no data: its text form is read, as for a response.
        const ResolvedContent absent = resolveContent(nullptr);
        QVERIFY(absent.value.is_null());
        QCOMPARE(absent.shape, JsonShape::null);
    }

    void responseTextOfAMapIsCompactJson()
    {
        QCOMPARE(responseText(responseWith(200, "OK", Value{{"a", 1}, {"b", "x y"}})),
                 std::string(R"({"a":1,"b":"x y"})"));
        // Unlike a map, a list is not written as JSON: its texts lose their quotes and a space
        // follows the comma.
        QCOMPARE(responseText(responseWith(200, "OK", Value{"a", "b"})), std::string("[a, b]"));
    }
};

// Gives the tests an event loop, which the network tasks need, without a GUI. The .moc include
// follows because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHttpHandler)
#include "test_http_handler.moc"
