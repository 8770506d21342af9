#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "data/network/http/curl_library.h"
#include "data/network/http/http_client.h"
#include "support/await_task.h"
#include "support/recording_interceptor.h"
#include "support/test_http_server.h"
#include "support/test_tls_server.h"
#include "text/utf8.h"

namespace {

HttpRequest get(const QString &address, Value headers = Value::object())
{
    HttpRequest request;
    request.address = address.toStdString();
    request.headers = std::move(headers);
    return request;
}

std::string text(const Value &value)
{
    return value.is_string() ? value.get<std::string>() : "<not text: " + value.dump() + ">";
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The file of certificate authorities libcurl checks servers against by
// default, as it is here; empty where there is none.
QByteArray systemAuthorities()
{
    CURL *handle = curl().easy_init();
    char *path = nullptr;
    curl().easy_getinfo(handle, CURLINFO_CAINFO, &path);
    const QByteArray contents = path ? readFile(QString::fromUtf8(path)) : QByteArray();
    curl().easy_cleanup(handle);
    return contents;
}

// Where a redirect leads.
enum class Hop { sameOrigin, otherHost, otherPort, otherScheme };

// The user's headers of the redirect tests: every kind of name the request
// log masks, then two it shows.
QList<QPair<QByteArray, QByteArray>> secretHeaders()
{
    return {{"Authorization", "Bearer tok123"}, {"X-Api-Key", "KEY456"},     {"Cookie", "session=1"},
            {"Proxy-Authorization", "Basic eDp5"}, {"X-Auth-Token", "t0k"}, {"Client-Secret", "s3"},
            {"X-Session-Id", "77"},              {"X-Password", "pw"},     {"Passwd", "pw2"}};
}

QList<QPair<QByteArray, QByteArray>> plainHeaders()
{
    return {{"X-Plain", "plain"}, {"Accept-Language", "en-GB"}};
}

QList<QPair<QByteArray, QByteArray>> allUserHeaders()
{
    return secretHeaders() + plainHeaders();
}

Value userHeaders()
{
    Value headers = Value::object();
    for (const auto &[name, value] : allUserHeaders()) headers[name.toStdString()] = value.toStdString();
    return headers;
}

// The headers received, without those the client adds of its own.
QList<QPair<QByteArray, QByteArray>> userHeadersIn(const QList<QPair<QByteArray, QByteArray>> &received)
{
    QList<QPair<QByteArray, QByteArray>> users;
    for (const auto &header : received) {
        const QByteArray name = header.first.toLower();
        if (name != "host" && name != "user-agent" && name != "accept" && name != "accept-encoding") users.append(header);
    }
    return users;
}

// The header lines of a request head as a TLS server received it.
QList<QPair<QByteArray, QByteArray>> headersOf(const QByteArray &head)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

    TestHttpServer m_server;

private slots:
    void init()
    {
        QVERIFY(m_server.isListening());
        m_server.clearRequests();
    }

    void hooksRunInOrderAroundAnAcceptedResponse()
    {
        m_server.route("/page", TestHttpServer::html("<p>hi</p>"));
        HttpClient client;
        std::vector<std::string> events;
        auto first = std::make_shared<RecordingInterceptor>("A", events);
        client.interceptors().push_back(first);
        client.interceptors().push_back(std::make_shared<RecordingInterceptor>("B", events));

        const HttpResponse response = awaitTask(client.send(get(m_server.url("/page"))));
        QCOMPARE(events, (std::vector<std::string>{"A:request", "B:request", "A:response", "B:response"}));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.statusMessage, std::string("OK"));
        QCOMPARE(text(response.data), std::string("<p>hi</p>"));
        QCOMPARE(first->lastRequest.fullAddress, m_server.url("/page").toStdString());
    }

    void refusedStatusFailsWithTheWholeResponse()
    {
        m_server.route("/missing", TestHttpServer::html("<h1>gone</h1>", 404, "Not Found"));
        HttpClient client;
        std::vector<std::string> events;
        auto recorder = std::make_shared<RecordingInterceptor>("A", events);
        client.interceptors().push_back(recorder);

        const auto failure = failureOf<HttpFailure>(client.send(get(m_server.url("/missing"))));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badResponse);
        QVERIFY(failure->response());
        QCOMPARE(failure->response()->statusCode, 404);
        QCOMPARE(failure->response()->statusMessage, std::string("Not Found"));
        QCOMPARE(text(failure->response()->data), std::string("<h1>gone</h1>"));
        QCOMPARE(events, (std::vector<std::string>{"A:request", "A:error"}));
    }

    void acceptanceRuleIsPerRequest()
    {
        m_server.route("/missing", TestHttpServer::html("not here", 404, "Not Found"));
        m_server.route("/broken", TestHttpServer::html("oops", 500, "Internal Server Error"));
        HttpClient client;
        HttpRequest everythingButServerErrors = get(m_server.url("/missing"));
        everythingButServerErrors.acceptStatus = [](int status) { return status != 500; };
        QCOMPARE(awaitTask(client.send(everythingButServerErrors)).statusCode, 404);
        everythingButServerErrors.address = m_server.url("/broken").toStdString();
        QVERIFY(failureOf<HttpFailure>(client.send(everythingButServerErrors)));
    }

    void redirectsAreFollowedUpToFive()
    {
        for (int hop = 0; hop < 6; ++hop) {
            const QByteArray next = hop == 5 ? "/end" : "/hop" + QByteArray::number(hop + 1);
            m_server.route("/hop" + QByteArray::number(hop), TestHttpServer::redirect(302, next));
        }
        m_server.route("/end", TestHttpServer::html("arrived"));
        HttpClient client;

        const HttpResponse fiveHops = awaitTask(client.send(get(m_server.url("/hop1"))));
        QCOMPARE(text(fiveHops.data), std::string("arrived"));
        QCOMPARE(fiveHops.realAddress, m_server.url("/end").toStdString());
        QCOMPARE(fiveHops.request->fullAddress, m_server.url("/hop1").toStdString());

        const auto sixHops = failureOf<HttpFailure>(client.send(get(m_server.url("/hop0"))));
        QVERIFY(sixHops);
        QCOMPARE(sixHops->kind(), HttpFailureKind::redirectLimit);
        QCOMPARE(sixHops->summary(), std::string("The page redirected more than 5 times"));
        QVERIFY(m_server.requestsFor("/end").size() == 1);
    }

    void aRedirectIsReadFromItsOwnAnswer_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("followed");
        QTest::newRow("after an interim answer") << QByteArray("HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
                                                               "HTTP/1.1 301 Moved Permanently\r\nLocation: /landing\r\n")
                                                 << true;
        QTest::newRow("Location only in the interim answer")
            << QByteArray("HTTP/1.1 103 Early Hints\r\nLocation: /landing\r\n\r\nHTTP/1.1 301 Moved Permanently\r\n")
            << false;
        QTest::newRow("the first Location that names somewhere")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: \r\nLocation: /landing\r\nLocation: /elsewhere\r\n") << true;
        QTest::newRow("Location on a success") << QByteArray("HTTP/1.1 200 OK\r\nLocation: /landing\r\n") << false;
        QTest::newRow("not a redirect status") << QByteArray("HTTP/1.1 300 Multiple Choices\r\nLocation: /landing\r\n")
                                               << false;
    }

    // Whether an answer redirects, and where, is read from its own status
    // line and headers while they come, its body of 70,000 bytes left aside.
    void aRedirectIsReadFromItsOwnAnswer()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, followed);
        TestHttpReply reply;
        reply.raw = head + "Content-Length: 70000\r\n\r\n" + QByteArray(70000, 'r');
        m_server.route("/start", reply);
        m_server.route("/landing", TestHttpServer::html("landed"));
        HttpClient client;
        HttpRequest request = get(m_server.url("/start"));
        request.acceptStatus = [](int) { return true; };

        const HttpResponse response = awaitTask(client.send(request));
        QCOMPARE(m_server.requestsFor("/landing").size(), followed ? 1 : 0);
        QVERIFY(m_server.requestsFor("/elsewhere").isEmpty());
        if (followed) QCOMPARE(text(response.data), std::string("landed"));
    }

    void redirectsCanBeLeftUnfollowed()
    {
        m_server.route("/moved", TestHttpServer::redirect(301, "/elsewhere"));
        HttpClient client;
        HttpRequest request = get(m_server.url("/moved"));
        request.followRedirects = false;
        request.acceptStatus = [](int) { return true; };
        QCOMPARE(awaitTask(client.send(request)).statusCode, 301);
        QVERIFY(m_server.requestsFor("/elsewhere").isEmpty());
    }

    void secretsStayWithTheirOrigin_data()
    {
        QTest::addColumn<Hop>("hop");
        QTest::addColumn<bool>("secretsFollow");
        QTest::newRow("same origin") << Hop::sameOrigin << true;
        QTest::newRow("other host") << Hop::otherHost << false;
        QTest::newRow("other port") << Hop::otherPort << false;
        QTest::newRow("other scheme") << Hop::otherScheme << false;
    }

    // The headers the log masks go no further than their origin; the others
    // follow the redirect, as a browser sends them.
    void secretsStayWithTheirOrigin()
    {
        QFETCH(Hop, hop);
        QFETCH(bool, secretsFollow);
        TestHttpServer otherHost(nullptr, QHostAddress(QStringLiteral("127.0.0.2")));
        TestHttpServer otherPort;
        TestTlsServer secure;
        QVERIFY(otherHost.isListening());
        QVERIFY(otherPort.isListening());
        QVERIFY(secure.isListening());
        secure.setReply("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\nConnection: close\r\n\r\nthere");
        for (TestHttpServer *server : {&m_server, &otherHost, &otherPort})
            server->route("/landing", TestHttpServer::html("there"));
        const QString landing = hop == Hop::sameOrigin  ? QStringLiteral("/landing")
                                : hop == Hop::otherHost ? otherHost.url("/landing")
                                : hop == Hop::otherPort ? otherPort.url("/landing")
                                                        : secure.url("/landing");
        m_server.route("/start", TestHttpServer::redirect(302, landing.toUtf8()));
        HttpClient client;
        HttpLimits limits;
        limits.certificateAuthorities = TestTlsServer::certificateFile().toStdString();
        client.setLimits(limits);

        const HttpResponse response = awaitTask(client.send(get(m_server.url("/start"), userHeaders())));
        QCOMPARE(text(response.data), std::string("there"));
        QCOMPARE(m_server.requestsFor("/start").size(), 1);
        QCOMPARE(userHeadersIn(m_server.requestsFor("/start").constFirst().headers), allUserHeaders());

        QList<QPair<QByteArray, QByteArray>> received;
        switch (hop) {
        case Hop::sameOrigin: received = m_server.requestsFor("/landing").constLast().headers; break;
        case Hop::otherHost: received = otherHost.requestsFor("/landing").constLast().headers; break;
        case Hop::otherPort: received = otherPort.requestsFor("/landing").constLast().headers; break;
        case Hop::otherScheme:
            QCOMPARE(secure.requests().size(), 1);
            received = headersOf(secure.requests().constFirst());
            break;
        }
        const QList<QPair<QByteArray, QByteArray>> expected =
            secretsFollow ? allUserHeaders() : QList<QPair<QByteArray, QByteArray>>{plainHeaders()};
        QCOMPARE(userHeadersIn(received), expected);
    }

    // Once left behind, a secret stays behind, also when a later redirect
    // leads back to the origin it was given for.
    void secretsLeftBehindStayBehind()
    {
        TestHttpServer otherHost(nullptr, QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(otherHost.isListening());
        m_server.route("/away", TestHttpServer::redirect(302, otherHost.url("/back").toUtf8()));
        otherHost.route("/back", TestHttpServer::redirect(302, m_server.url("/home").toUtf8()));
        m_server.route("/home", TestHttpServer::html("home"));
        HttpClient client;

        const HttpResponse response = awaitTask(client.send(get(m_server.url("/away"), userHeaders())));
        QCOMPARE(text(response.data), std::string("home"));
        QCOMPARE(userHeadersIn(otherHost.requestsFor("/back").constLast().headers), plainHeaders());
        QCOMPARE(userHeadersIn(m_server.requestsFor("/home").constLast().headers), plainHeaders());
    }

    // Leaving https for http, none of the user's headers goes on in clear.
    void redirectFromHttpsToHttpDropsTheUserHeaders()
    {
        m_server.route("/landing", TestHttpServer::html("here"));
        TestTlsServer secure;
        QVERIFY(secure.isListening());
        secure.setReply("HTTP/1.1 302 Found\r\nLocation: " + m_server.url("/landing").toUtf8()
                        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        HttpClient client;
        HttpLimits limits;
        limits.certificateAuthorities = TestTlsServer::certificateFile().toStdString();
        client.setLimits(limits);
        const Value headers = {{"X-Api-Key", "k1"}, {"Accept-Language", "en-GB"}, {"Authorization", "Bearer t1"}};

        const HttpResponse response = awaitTask(client.send(get(secure.url("/start"), headers)));
        QCOMPARE(text(response.data), std::string("here"));
        QCOMPARE(secure.requests().size(), 1);
        QVERIFY(secure.requests().first().contains("\r\nX-Api-Key: k1\r\n"));
        QVERIFY(secure.requests().first().contains("\r\nAccept-Language: en-GB\r\n"));
        const TestHttpRequest landing = m_server.requestsFor("/landing").constLast();
        for (const char *name : {"x-api-key", "accept-language", "authorization"}) QVERIFY2(!landing.hasHeader(name), name);
    }

    void certificateFailuresSayWhatIsMissing_data()
    {
        QTest::addColumn<QString>("authorities");
        QTest::addColumn<QString>("summary");
        const QDir fixtures = QFileInfo(TestTlsServer::certificateFile()).dir();
        QTest::newRow("no authorities installed") << fixtures.filePath("no-such-authorities.pem")
                                                  << "No certificate authorities are installed to check 127.0.0.1";
        QTest::newRow("another authority") << fixtures.filePath("other-authority-cert.pem")
                                           << "The certificate of 127.0.0.1 is self-signed";
    }

    void certificateFailuresSayWhatIsMissing()
    {
        QFETCH(QString, authorities);
        QFETCH(QString, summary);
        TestTlsServer secure;
        QVERIFY(secure.isListening());
        secure.setReply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
        HttpClient client;
        HttpLimits limits;
        limits.certificateAuthorities = authorities.toStdString();
        client.setLimits(limits);
        const auto failure = failureOf<HttpFailure>(client.send(get(secure.url("/page"))));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badCertificate);
        QCOMPARE(QString::fromStdString(failure->summary()), summary);
        QVERIFY(secure.requests().isEmpty());
    }

    // Every request to the TLS server is a new connection, checked against a
    // file that holds the system's authorities as well as the server's: the
    // store built for the first is kept for the next, and still trusts no
    // other certificate, nor a server that a later file leaves out.
    void connectionsInARowKeepTheirTrust()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QByteArray system = systemAuthorities();
        const QString withServer = temporary.filePath(QStringLiteral("with-server.pem"));
        const QString systemOnly = temporary.filePath(QStringLiteral("system-only.pem"));
        QVERIFY(writeFile(withServer, system + readFile(TestTlsServer::certificateFile())));
        QVERIFY(writeFile(systemOnly, system));

        TestTlsServer secure;
        TestTlsServer unknown(TestTlsServer::Certificate::unknown);
        QVERIFY(secure.isListening());
        QVERIFY(unknown.isListening());
        secure.setReply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi");
        unknown.setReply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi");
        HttpClient client;
        HttpLimits limits;
        limits.certificateAuthorities = withServer.toStdString();
        client.setLimits(limits);

        constexpr int connections = 12;
        for (int i = 0; i < connections; ++i) {
            const HttpResponse response = awaitTask(client.send(get(secure.url("/page"))));
            QCOMPARE(text(response.data), std::string("hi"));
        }
        QCOMPARE(secure.requests().size(), connections);

        const auto untrusted = failureOf<HttpFailure>(client.send(get(unknown.url("/page"))));
        QVERIFY(untrusted);
        QCOMPARE(untrusted->kind(), HttpFailureKind::badCertificate);
        const QString selfSigned = QStringLiteral("The certificate of 127.0.0.1 is self-signed");
        QCOMPARE(QString::fromStdString(untrusted->summary()), selfSigned);
        QVERIFY(unknown.requests().isEmpty());
        QCOMPARE(text(awaitTask(client.send(get(secure.url("/page")))).data), std::string("hi"));

        limits.certificateAuthorities = systemOnly.toStdString();
        client.setLimits(limits);
        const auto leftOut = failureOf<HttpFailure>(client.send(get(secure.url("/page"))));
        QVERIFY(leftOut);
        QCOMPARE(QString::fromStdString(leftOut->summary()), selfSigned);
        QCOMPARE(secure.requests().size(), connections + 1);
    }

    void onlyHttpAndHttpsAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://127.0.0.1/x";
        QTest::newRow("no scheme") << "127.0.0.1/x";
        QTest::newRow("empty") << "";
        QTest::newRow("bad port") << "http://127.0.0.1:99999/";
    }

    void onlyHttpAndHttpsAreFetched()
    {
        QFETCH(QString, address);
        HttpClient client;
        std::vector<std::string> events;
        client.interceptors().push_back(std::make_shared<RecordingInterceptor>("A", events));
        const auto failure = failureOf<HttpFailure>(client.send(get(address)));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badRequest);
        QVERIFY(!failure->message().empty());
        QCOMPARE(events, std::vector<std::string>{"A:error"});
    }

    void passwordsInAddressesStayOutOfFailures()
    {
        m_server.route("/missing", TestHttpServer::html("gone", 404, "Not Found"));
        HttpClient client;
        const QString withPassword = QStringLiteral("http://user:s3cret@%1:%2/missing").arg(m_server.host()).arg(m_server.port());
        const QStringList addresses = {withPassword, QStringLiteral("ftp://user:s3cret@127.0.0.1/x"),
                                       QStringLiteral("http://user:s3cret@127.0.0.1:99999/")};
        for (const QString &address : addresses) {
            const auto failure = failureOf<HttpFailure>(client.send(get(address)));
            QVERIFY(failure);
            QVERIFY2(std::string(failure->what()).find("s3cret") == std::string::npos, failure->what());
        }
        QCOMPARE(m_server.requests().constLast().header("authorization"), QByteArray("Basic dXNlcjpzM2NyZXQ="));
    }

    void redirectToAnotherSchemeIsRefused()
    {
        m_server.route("/sneaky", TestHttpServer::redirect(302, "file:///etc/passwd"));
        HttpClient client;
        const auto failure = failureOf<HttpFailure>(client.send(get(m_server.url("/sneaky"))));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badRequest);
    }

    void headersThatWouldInjectAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("empty name") << "" << "";
        QTest::newRow("space in name") << "X Bad" << "1";
        QTest::newRow("colon in name") << "X:Bad" << "1";
        QTest::newRow("line feed in value") << "X-Ok" << "a\nInjected: 1";
        QTest::newRow("carriage return in value") << "X-Ok" << "a\rInjected: 1";
        QTest::newRow("NUL in value") << "X-Ok" << QString(QChar(0));
    }

    void headersThatWouldInjectAreRefusedBeforeSending()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        m_server.route("/page", TestHttpServer::html("x"));
        HttpClient client;
        Value headers = Value::object();
        headers[name.toStdString()] = value.toStdString();
        const auto failure = failureOf<HttpFailure>(client.send(get(m_server.url("/page"), headers)));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badRequest);
        QVERIFY(m_server.requests().isEmpty());
    }

    void aRefusedHeaderLineKeepsItsSecret()
    {
        // A line without a colon is taken whole as the name, secret and all.
        HttpClient client;
        std::vector<std::string> events;
        client.interceptors().push_back(std::make_shared<RecordingInterceptor>("A", events));
        Value headers = Value::object();
        headers["Authorization Bearer s3cret"] = "";
        const auto failure = failureOf<HttpFailure>(client.send(get(m_server.url("/page"), headers)));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badRequest);
        QVERIFY2(std::string(failure->what()).find("s3cret") == std::string::npos, failure->what());
        QVERIFY2(failure->message().starts_with("The header name \"Authorization"), failure->what());
        QCOMPARE(events, (std::vector<std::string>{"A:request", "A:error"}));
    }

    void headersAreSentAsGiven()
    {
        m_server.route("/page", TestHttpServer::html("x"));
        HttpClient client;
        const Value headers = {{"Accept", " */*"}, {"X-Empty", ""}, {"X-Number", 7}, {"X-Absent", nullptr}};
        awaitTask(client.send(get(m_server.url("/page"), headers)));
        const TestHttpRequest received = m_server.requests().constLast();
        QCOMPARE(received.header("accept"), QByteArray("*/*"));
        QVERIFY(received.hasHeader("x-empty"));
        QCOMPARE(received.header("x-empty"), QByteArray());
        QCOMPARE(received.header("x-number"), QByteArray("7"));
        QVERIFY(!received.hasHeader("x-absent"));
    }

    void oneHeaderPerNameWhateverTheCase()
    {
        m_server.route("/page", TestHttpServer::html("x"));
        HttpClient client;
        std::vector<std::string> events;
        auto recorder = std::make_shared<RecordingInterceptor>("A", events);
        client.interceptors().push_back(recorder);
        // Set by code, one entry at a time: the map itself keeps all five.
        Value headers = Value::object();
        headers["Accept"] = "text/html";
        headers["User-Agent"] = "first";
        headers["X-Between"] = "1";
        headers["ACCEPT"] = "application/json";
        headers["user-agent"] = "second";
        awaitTask(client.send(get(m_server.url("/page"), headers)));

        const TestHttpRequest received = m_server.requests().constLast();
        QList<QPair<QByteArray, QByteArray>> mine;
        for (const auto &header : received.headers) {
            const QByteArray name = header.first.toLower();
            if (name == "accept" || name == "user-agent" || name == "x-between") mine.append(header);
        }
        const QList<QPair<QByteArray, QByteArray>> expected = {
            {"Accept", "application/json"}, {"User-Agent", "second"}, {"X-Between", "1"}};
        QCOMPARE(mine, expected);
        // The interceptors saw the map that went out.
        QCOMPARE(recorder->lastRequest.headers.dump(),
                 std::string(R"({"Accept":"application/json","User-Agent":"second","X-Between":"1"})"));
    }

    void laterTwinDecidesWhetherTheHeaderGoes()
    {
        m_server.route("/page", TestHttpServer::html("x"));
        HttpClient client;
        Value headers = Value::object();
        headers["X-Gone"] = "sent?";
        headers["X-Back"] = nullptr;
        headers["x-gone"] = nullptr;
        headers["x-back"] = "here";
        awaitTask(client.send(get(m_server.url("/page"), headers)));
        const TestHttpRequest received = m_server.requests().constLast();
        QVERIFY(!received.hasHeader("x-gone"));
        QCOMPARE(received.header("x-back"), QByteArray("here"));
    }

    void dotSegmentsAreRemoved()
    {
        m_server.route("/a/c", TestHttpServer::html("c"));
        HttpClient client;
        const HttpResponse response = awaitTask(client.send(get(m_server.url("/a/./b/../c"))));
        QCOMPARE(response.request->fullAddress, m_server.url("/a/c").toStdString());
        QCOMPARE(m_server.requests().constLast().target, QByteArray("/a/c"));
    }

    void bodyBecomesData_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expectedJson");
        QTest::newRow("html is text") << QByteArray("text/html") << QByteArray("<p>") << QByteArray(R"("<p>")");
        // An accepted JSON list or map may be a page of any size: it stays the
        // text it came as and is never built. Scalars and texts are decoded.
        QTest::newRow("json map stays text") << QByteArray("application/json") << QByteArray(R"({"a":1})")
                                             << QByteArray("\"{\\\"a\\\":1}\"");
        QTest::newRow("json list stays text") << QByteArray("text/json; charset=utf-8") << QByteArray("[1,2]")
                                              << QByteArray(R"("[1,2]")");
        QTest::newRow("json text is decoded") << QByteArray("application/problem+json") << QByteArray(R"("b")")
                                              << QByteArray(R"("b")");
        QTest::newRow("JSON type in capitals") << QByteArray("Application/JSON") << QByteArray("3")
                                               << QByteArray("3");
        QTest::newRow("digits as text stay text") << QByteArray("text/plain") << QByteArray("123")
                                                  << QByteArray(R"("123")");
        QTest::newRow("broken json stays text") << QByteArray("application/json") << QByteArray("{nope")
                                                << QByteArray("\"{nope\"");
        QTest::newRow("empty body is absent") << QByteArray("text/html") << QByteArray() << QByteArray("null");
        QTest::newRow("malformed UTF-8 replaced") << QByteArray("text/html")
                                                  << QByteArray("caf\xe9") << QByteArray("\"caf\xef\xbf\xbd\"");
        QTest::newRow("Latin-1 read in its encoding") << QByteArray("text/html; charset=iso-8859-1")
                                                      << QByteArray("caf\xe9") << QByteArray("\"caf\xc3\xa9\"");
    }

    void bodyBecomesData()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expectedJson);
        m_server.route("/body", TestHttpServer::withType(contentType, body));
        HttpClient client;
        const HttpResponse response = awaitTask(client.send(get(m_server.url("/body"))));
        QCOMPARE(QByteArray::fromStdString(response.data.dump()), expectedJson);
        // The bytes as received are kept apart only where the text is not them.
        const bool isUtf8 = Utf8::isValid(std::string_view(body.constData(), size_t(body.size())));
        QCOMPARE(QByteArray::fromStdString(response.undecodedBody), isUtf8 ? QByteArray() : body);
    }

    void byteFormKeepsEveryByte()
    {
        const QByteArray bytes("\x89PNG\r\n\x1a\n\x00\xff", 10);
        m_server.route("/logo.png", TestHttpServer::withType("image/png", bytes));
        m_server.route("/empty.png", TestHttpServer::withType("image/png", QByteArray()));
        HttpClient client;
        HttpRequest request = get(m_server.url("/logo.png"));
        request.responseForm = ResponseForm::bytes;
        const HttpResponse response = awaitTask(client.send(request));
        QVERIFY(response.data.is_binary());
        const auto &binary = response.data.get_binary();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(binary.data()), qsizetype(binary.size())), bytes);

        request.address = m_server.url("/empty.png").toStdString();
        const HttpResponse empty = awaitTask(client.send(request));
        QVERIFY(empty.data.is_binary());
        QVERIFY(empty.data.get_binary().empty());
    }

    void connectionsAreReused()
    {
        m_server.route("/page", TestHttpServer::html("x"));
        HttpClient client;
        const int before = m_server.connectionCount();
        for (int i = 0; i < 3; ++i) awaitTask(client.send(get(m_server.url("/page"))));
        QCOMPARE(m_server.connectionCount() - before, 1);
    }

    void clientGoesAwayWithItsPooledConnections()
    {
        m_server.route("/page", TestHttpServer::html("x"));
        auto client = std::make_unique<HttpClient>();
        awaitTask(client->send(get(m_server.url("/page"))));
        const int connections = m_server.connectionCount();
        client.reset(); // closes the kept-alive connection, its notifiers gone after libcurl
        QCoreApplication::processEvents();
        HttpClient next;
        awaitTask(next.send(get(m_server.url("/page"))));
        QCOMPARE(m_server.connectionCount(), connections + 1);
    }

    void transportFailuresCarryNoResponse_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("closed mid-body") << 0;
        QTest::newRow("closed without reply") << 1;
        QTest::newRow("connection refused") << 2;
    }

    void transportFailuresCarryNoResponse()
    {
        QFETCH(int, fault);
        TestHttpReply cut = TestHttpServer::html(QByteArray(1000, 'x'));
        cut.closeAfterBodyBytes = 10;
        m_server.route("/cut", cut);
        TestHttpReply silent;
        silent.closeWithoutReply = true;
        m_server.route("/silent", silent);
        QString address = fault == 0 ? m_server.url("/cut") : m_server.url("/silent");
        std::unique_ptr<TestHttpServer> closed;
        if (fault == 2) {
            closed = std::make_unique<TestHttpServer>();
            address = closed->url("/gone");
            closed.reset(); // nobody listens on that port any more
        }
        HttpClient client;
        std::vector<std::string> events;
        client.interceptors().push_back(std::make_shared<RecordingInterceptor>("A", events));
        const auto failure = failureOf<HttpFailure>(client.send(get(address)));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::connectionError);
        QVERIFY(!failure->response());
        QVERIFY(!failure->message().empty());
        QCOMPARE(events, (std::vector<std::string>{"A:request", "A:error"}));
    }

    void concurrentRequestsAllComplete()
    {
        TestHttpReply slow = TestHttpServer::html("slow");
        slow.delayMs = 50;
        m_server.route("/slow", slow);
        m_server.route("/fast", TestHttpServer::html("fast"));
        HttpClient client;
        auto slowTask = client.send(get(m_server.url("/slow")));
        auto fastTask = client.send(get(m_server.url("/fast")));
        QCOMPARE(text(awaitTask(std::move(fastTask)).data), std::string("fast"));
        QCOMPARE(text(awaitTask(std::move(slowTask)).data), std::string("slow"));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_http_client.moc"
