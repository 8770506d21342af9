#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/network/http/http_client.h"
#include "data/network/http/http_handler.h"
#include "data/network/http/http_resolver.h"
#include "data/network/http/http_service.h"
#include "models/json_decoding.h"
#include "models/request_error.h"
#include "utils/http_logger.h"
#include "support/await_task.h"
#include "support/recording_log.h"
#include "support/test_files.h"
#include "support/test_http_server.h"

namespace {

HttpResponse responseWith(int status, const char *message, Value data)
{
    HttpResponse response;
    response.statusCode = status;
    response.statusMessage = message;
    response.data = std::move(data);
    return response;
}

} // namespace

Q_DECLARE_METATYPE(JsonShape)

class TestHttpHandler : public QObject {
    Q_OBJECT

    TestHttpServer m_server;
    QTemporaryDir m_folder;

    QString target(const char *name) const { return m_folder.filePath(QString::fromUtf8(name)); }

    QCoro::Task<bool> downloadTo(const char *route, const char *file)
    {
        return HttpHandler::downloadFile(m_server.url(QString::fromUtf8(route)).toStdString(),
                                         target(file).toStdString());
    }

private slots:
    void init()
    {
        m_server.clearRequests();
        HttpHandler::headers = Value::object();
    }

    void oneSharedClientWithTheRequestLog()
    {
        HttpClient &first = HttpService::client();
        QCOMPARE(&HttpService::client(), &first);
        QCOMPARE(first.interceptors().size(), size_t(1));
        QVERIFY(dynamic_cast<PrettyHttpLogger *>(first.interceptors().front().get()));
    }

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
        QVERIFY(page.undecodedBody.empty());
        QCOMPARE(page.address, m_server.url("/page").toStdString());
    }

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

        HttpHandler::headers = Value{{"X-User", "one"}, {"Accept", " text/html"}};
        awaitTask(HttpHandler::getWebsiteContent(m_server.url("/page").toStdString()));
        QCOMPARE(m_server.requests().constLast().header("x-user"), QByteArray("one"));
        QCOMPARE(m_server.requests().constLast().header("accept"), QByteArray("text/html"));

        awaitTask(downloadTo("/a.png", "a.png"));
        QVERIFY(!m_server.requests().constLast().hasHeader("x-user"));
    }

    void headersAreTakenWhenTheFetchStarts()
    {
        TestHttpReply slow = TestHttpServer::html("x");
        slow.delayMs = 30;
        m_server.route("/slow", slow);
        HttpHandler::headers = Value{{"X-User", "first"}};
        auto fetch = HttpHandler::getWebsiteContent(m_server.url("/slow").toStdString());
        HttpHandler::headers = Value{{"X-User", "second"}};
        awaitTask(std::move(fetch));
        QCOMPARE(m_server.requests().constLast().header("x-user"), QByteArray("first"));
    }

    void downloadWritesTheBodyAsReceived()
    {
        const QByteArray png("\x89PNG\r\n\x1a\n\x00\x01", 10);
        m_server.route("/logo.png", TestHttpServer::withType("image/png", png));
        writeFile(target("logo.png"), QByteArray(100, 'o'));
        QVERIFY(awaitTask(downloadTo("/logo.png", "logo.png")));
        QCOMPARE(contentOf(target("logo.png")), png);
    }

    void downloadOfEmptyBodyGivesEmptyFile()
    {
        m_server.route("/empty.css", TestHttpServer::withType("text/css", QByteArray()));
        QVERIFY(awaitTask(downloadTo("/empty.css", "empty.css")));
        QCOMPARE(contentOf(target("empty.css")), QByteArray());
    }

    void downloadAcceptsOnlySuccess_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("301 is not followed") << 301;
        QTest::newRow("403") << 403;
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }

    void downloadAcceptsOnlySuccess()
    {
        QFETCH(int, status);
        TestHttpReply reply = TestHttpServer::html("an error page", status);
        if (status == 301) reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere.png")));
        m_server.route("/refused.png", reply);
        QVERIFY(failureOf<HttpFailure>(downloadTo("/refused.png", "refused.png")));
        QCOMPARE(contentOf(target("refused.png")), QByteArray("<missing>"));
        writeFile(target("kept.png"), "old");
        QVERIFY(failureOf<HttpFailure>(downloadTo("/refused.png", "kept.png")));
        QCOMPARE(contentOf(target("kept.png")), QByteArray("old"));
        QVERIFY(m_server.requestsFor("/elsewhere.png").isEmpty());
    }

    void downloadIntoAMissingFolderFails()
    {
        m_server.route("/a.png", TestHttpServer::withType("image/png", "png"));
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
            resolveDownload(responseWith(200, "OK", nullptr));
            QFAIL("absent data must not resolve");
        } catch (const RequestError &error) {
            QVERIFY(error.code() == std::optional<int>(200));
        }
        QCOMPARE(log.messages(), (std::vector<std::string>{"Error: null , 404", "Error: null , 200"}));

        const ResolvedContent list = resolveResponse(responseWith(300, "Multiple Choices", "[1, 2]"));
        QVERIFY(list.value.is_null());
        QCOMPARE(list.shape, JsonShape::array);
        const ResolvedContent map = resolveResponse(responseWith(200, "OK", Value{{"a", 1}}));
        QVERIFY(map.value.is_null());
        QCOMPARE(map.shape, JsonShape::object);
        const ResolvedContent text = resolveResponse(responseWith(200, "OK", "\"[1, 2]\""));
        QVERIFY(text.value == Value("[1, 2]"));
        QCOMPARE(text.shape, JsonShape::string);
        QVERIFY(resolveDownload(responseWith(200, "OK", Value::binary({}))));
    }

    void responseTextOfAMapIsCompactJson()
    {
        QCOMPARE(responseText(responseWith(200, "OK", Value{{"a", 1}, {"b", "x y"}})),
                 std::string(R"({"a":1,"b":"x y"})"));
        QCOMPARE(responseText(responseWith(200, "OK", Value{"a", "b"})), std::string("[a, b]"));
    }
};

QTEST_GUILESS_MAIN(TestHttpHandler)
#include "test_http_handler.moc"
