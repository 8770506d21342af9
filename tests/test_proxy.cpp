/*
 * Sends requests through an HttpClient while the proxy variables are set in the environment, and
 * checks which of two local servers each one reaches, the web server or the proxy. A
 * ProxyEnvironment object clears and sets the variables for the length of one test function, so it
 * is created before the client. Results are read from both ends: the response or HttpFailure the
 * client hands back, and the requests the servers recorded. The two member servers live as long as
 * the test object, so their records are emptied before each run. The last test asks
 * EnvironmentProxy directly and needs neither server nor variables.
 */
#include <map>
#include <optional>

#include <QTest>
#include <QUrl>

#include "data/network/http/environment_proxy.h"
#include "data/network/http/http_client.h"
#include "support/await_task.h"
#include "support/test_http_server.h"

namespace {

// A host that exists nowhere: only a proxy can answer for it. It is never
// looked up here, since a client sends the whole address to its proxy.
const QString unknownHost = QStringLiteral("pellmire-proxy-test.invalid");

// The proxy variables libcurl reads, set for one test and put back as they
// were after it, whatever the environment the suite runs in.
class ProxyEnvironment {
public:
    // Each entry has the form name=value. The old values are saved before the first change, and
    // names outside the eight listed here would not be put back afterwards.
    explicit ProxyEnvironment(const QByteArrayList &assignments)
    {
        // Both spellings of every variable are cleared first, so a proxy set in the shell that
        // runs the suite cannot steer a request.
        for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"}) {
            // The optional keeps "not set" apart from "set but empty", so that each state can be
            // restored as it was.
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            qunsetenv(name);
        }
        for (const QByteArray &assignment : assignments) {
            const qsizetype equals = assignment.indexOf('=');
            qputenv(assignment.left(equals).constData(), assignment.mid(equals + 1));
        }
    }

    // A failed QCOMPARE or QVERIFY returns early from the test function. Restoring in the
    // destructor covers that way out too, so one failed row does not leave its variables to the
    // next.
    ~ProxyEnvironment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value) qputenv(name.constData(), *value);
            else qunsetenv(name.constData());
        }
    }

    // A copy would restore the environment when it is destroyed, while the test still relies on
    // the variables it set.
    ProxyEnvironment(const ProxyEnvironment &) = delete;
    ProxyEnvironment &operator=(const ProxyEnvironment &) = delete;

private:
    // Keyed by variable name; an empty optional means the variable was not set before the test.
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// Only the address is filled in. The rest of the request keeps its defaults, with which it goes
// out as a GET, as the tests check at the server.
HttpRequest get(const QString &address)
{
    HttpRequest request;
    request.address = address.toStdString();
    return request;
}

// A value that is not a string is dumped in full instead of throwing, so the failed comparison
// shows what arrived.
QString text(const Value &value)
{
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return "<not text: " + QString::fromStdString(value.dump()) + ">";
}

} // namespace

// The client takes its proxy from the environment, as desktop programs do:
// http_proxy, https_proxy (or HTTPS_PROXY) and no_proxy. Both servers are
// on 127.0.0.1; the proxy answers every request itself.
class TestProxy : public QObject {
    Q_OBJECT

    TestHttpServer m_origin;
    TestHttpServer m_proxy;

    // The port is read from the running server, so the address is put together at run time.
    QByteArray proxyAddress() const
    {
        return QStringLiteral("http://%1:%2").arg(m_proxy.host()).arg(m_proxy.port()).toUtf8();
    }

private slots:
    // The two servers answer with different bodies, so the text of a response tells which of them
    // sent it. The proxy has a fallback rather than a route because its requests carry whole
    // addresses of several hosts.
    void initTestCase()
    {
        QVERIFY(m_origin.isListening());
        QVERIFY(m_proxy.isListening());
        m_origin.route("/page.html", TestHttpServer::html("from the server"));
        m_proxy.setFallback([](const TestHttpRequest &) { return TestHttpServer::html("from the proxy"); });
    }

    // Qt Test calls this before every data row, not just once per function. Without it the counts
    // of exactly one request would fail from the second row on.
    void init()
    {
        m_origin.clearRequests();
        m_proxy.clearRequests();
    }

    // Rows with the unknown host can succeed only through the proxy. Rows with the loopback
    // address could be answered by either server, so there a wrong route shows as the wrong body
    // and not as a failed connection.
    void plainHttpFollowsTheVariables_data()
    {
        QTest::addColumn<QByteArrayList>("environment");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("viaProxy");

        const QByteArray proxy = proxyAddress();
        const QString unknown = QStringLiteral("http://%1/page.html").arg(unknownHost);
        const QString server = m_origin.url(QStringLiteral("/page.html"));
        QTest::newRow("http_proxy, unknown host") << QByteArrayList{"http_proxy=" + proxy} << unknown << true;
        // Not even the loopback address is passed by on its own.
        QTest::newRow("http_proxy, loopback server") << QByteArrayList{"http_proxy=" + proxy} << server << true;
        QTest::newRow("no_proxy names the server")
            << QByteArrayList{"http_proxy=" + proxy, "no_proxy=127.0.0.1"} << server << false;
        // The blank after the comma must not count as part of the name, or the server would no
        // longer be exempt.
        QTest::newRow("no_proxy list") << QByteArrayList{"http_proxy=" + proxy, "no_proxy=example.org, 127.0.0.1"}
                                       << server << false;
        QTest::newRow("NO_PROXY") << QByteArrayList{"http_proxy=" + proxy, "NO_PROXY=127.0.0.1"} << server << false;
        // A no_proxy list that names some other host leaves the proxy in force for this one.
        QTest::newRow("no_proxy names another host")
            << QByteArrayList{"http_proxy=" + proxy, "no_proxy=example.org"} << unknown << true;
        // Upper-case HTTP_PROXY is not read for http: in a CGI program a
        // request's Proxy header would arrive under that name.
        QTest::newRow("HTTP_PROXY is not read") << QByteArrayList{"HTTP_PROXY=" + proxy} << server << false;
    }

    void plainHttpFollowsTheVariables()
    {
        QFETCH(QByteArrayList, environment);
        QFETCH(QString, address);
        QFETCH(bool, viaProxy);
        // Set before the client exists, so it makes no difference whether the client reads the
        // variables when it is built or when it sends. It stays in force until the function
        // returns.
        const ProxyEnvironment set(environment);

        HttpClient client;
        const HttpResponse response = awaitTask(client.send(get(address)));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(text(response.data), viaProxy ? QStringLiteral("from the proxy") : QStringLiteral("from the server"));
        // The response reports the address that was asked for, even when the proxy answered.
        QCOMPARE(response.realAddress, address.toStdString());

        // The sizes are compared before first() is called below: a failed QCOMPARE returns, so
        // first() never meets an empty list. The zero on the other side shows that the request did
        // not go to both servers.
        const QList<TestHttpRequest> &atProxy = m_proxy.requests();
        const QList<TestHttpRequest> &atOrigin = m_origin.requests();
        QCOMPARE(atProxy.size(), viaProxy ? 1 : 0);
        QCOMPARE(atOrigin.size(), viaProxy ? 0 : 1);
        const TestHttpRequest &request = viaProxy ? atProxy.first() : atOrigin.first();
        QCOMPARE(request.method, QByteArray("GET"));
        // A proxy is sent the whole address; a server only its path.
        QCOMPARE(request.target, viaProxy ? address.toUtf8() : QByteArray("/page.html"));
        QCOMPARE(request.header("Host"), QUrl(address).authority().toUtf8());
    }

    // For https the proxy is asked for a tunnel to the host. This one
    // refuses, and the request fails without the host ever being looked up.
    void httpsAsksTheProxyForATunnel_data()
    {
        // For https both spellings have to work, unlike plain http, where the upper-case one is
        // ignored.
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("https_proxy") << QByteArray("https_proxy");
        QTest::newRow("HTTPS_PROXY") << QByteArray("HTTPS_PROXY");
    }

    void httpsAsksTheProxyForATunnel()
    {
        QFETCH(QByteArray, variable);
        const ProxyEnvironment set({variable + "=" + proxyAddress()});

        HttpClient client;
        const QString address = QStringLiteral("https://%1/page.html").arg(unknownHost);
        const auto failure = failureOf<HttpFailure>(client.send(get(address)));
        // The failure is checked for presence before it is dereferenced below; a request that
        // succeeded would leave nothing to look at.
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::connectionError);
        // Exactly one request, so the client did not ask again after the tunnel failed.
        QCOMPARE(m_proxy.requests().size(), 1);
        QCOMPARE(m_proxy.requests().first().method, QByteArray("CONNECT"));
        // The address has no port, so the https default 443 is added. A CONNECT target holds host
        // and port only; the path "/page.html" must not show up at the proxy.
        QCOMPARE(m_proxy.requests().first().target, (unknownHost + QStringLiteral(":443")).toUtf8());
    }

    // A failure on the way through the proxy names the proxy, not the site.
    void aProxyThatIsDownIsNamed_data()
    {
        // ALL_PROXY is tried with an http address: it is read in upper case even though HTTP_PROXY
        // is not.
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http_proxy") << QByteArray("http_proxy") << "http";
        QTest::newRow("https_proxy") << QByteArray("https_proxy") << "https";
        QTest::newRow("ALL_PROXY") << QByteArray("ALL_PROXY") << "http";
    }

    void aProxyThatIsDownIsNamed()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, scheme);
        // Declared outside the block because it must outlast the server. The server takes a port
        // that is free on this machine and gives it up when the block ends, so a connection to it
        // is refused.
        quint16 closedPort = 0;
        {
            TestHttpServer gone;
            closedPort = gone.port(); // nobody listens there once it is gone
        }
        const ProxyEnvironment set({variable + "=http://127.0.0.1:" + QByteArray::number(closedPort)});

        HttpClient client;
        const auto failure =
            failureOf<HttpFailure>(client.send(get(QStringLiteral("%1://%2/page.html").arg(scheme, unknownHost))));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::connectionError);
        QCOMPARE(QString::fromStdString(failure->summary()),
                 QStringLiteral("Could not connect to the proxy 127.0.0.1:%1").arg(closedPort));
    }

    // A proxy that refuses is told by its own status: for a tunnel (https)
    // and for a request it would fetch itself (http).
    void aProxyThatRefusesIsNamed_data()
    {
        // "reason" is what the proxy's reply is built with, "summary" what the client must say.
        // The wording depends on the scheme: "the tunnel" for https, "the request" for http.
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QString>("summary");
        QTest::newRow("tunnel, 407") << "https" << 407 << QByteArray("Proxy Authentication Required")
                                     << "The proxy refused the tunnel (407 Proxy Authentication Required)";
        QTest::newRow("tunnel, 502") << "https" << 502 << QByteArray("Bad Gateway")
                                     << "The proxy refused the tunnel (502 Bad Gateway)";
        QTest::newRow("tunnel, its own words") << "https" << 403 << QByteArray("Not Here")
                                               << "The proxy refused the tunnel (403 Not Here)";
        // With an empty reason the summary still has to carry the usual phrase for 407.
        QTest::newRow("tunnel, no reason phrase") << "https" << 407 << QByteArray()
                                                  << "The proxy refused the tunnel (407 Proxy Authentication Required)";
        QTest::newRow("plain request, 407") << "http" << 407 << QByteArray("Proxy Authentication Required")
                                            << "The proxy refused the request (407 Proxy Authentication Required)";
    }

    void aProxyThatRefusesIsNamed()
    {
        QFETCH(QString, scheme);
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QString, summary);
        // A server of its own for each row, since the reply changes with the row and the fallback
        // of m_proxy must stay as initTestCase set it.
        TestHttpServer proxy;
        QVERIFY(proxy.isListening());
        proxy.setFallback([status, reason](const TestHttpRequest &) {
            TestHttpReply reply = TestHttpServer::html("refused", status, reason);
            // HTTP requires a 407 reply to carry a Proxy-Authenticate header.
            if (status == 407) reply.headers.append(qMakePair(QByteArray("Proxy-Authenticate"), QByteArray("Basic")));
            return reply;
        });
        // The variable follows the scheme of the target, so "https" sets https_proxy. The proxy
        // itself is reached over plain http in both cases.
        const ProxyEnvironment set({scheme.toUtf8() + "_proxy=http://127.0.0.1:" + QByteArray::number(proxy.port())});

        HttpClient client;
        const auto failure =
            failureOf<HttpFailure>(client.send(get(QStringLiteral("%1://%2/page.html").arg(scheme, unknownHost))));
        QVERIFY(failure);
        // The refusal has a kind of its own, apart from the connectionError of a proxy that is
        // down, and isRefusedStatus() stays false although a status such as 407 was received.
        QCOMPARE(failure->kind(), HttpFailureKind::proxyRefused);
        QVERIFY(!failure->isRefusedStatus());
        QCOMPARE(QString::fromStdString(failure->summary()), summary);
        // One request only: the client does not try again after a 407. An https address shows up
        // as CONNECT, an http one as an ordinary GET.
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(proxy.requests().first().method, scheme == "https" ? QByteArray("CONNECT") : QByteArray("GET"));
    }

    // The proxy libcurl would take from the environment, read alike.
    void noProxyListsNameTheirHosts_data()
    {
        // "exempt" means that the host is reached without the proxy.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("noProxy");
        QTest::addColumn<bool>("exempt");
        QTest::newRow("everything") << "example.org" << "*" << true;
        QTest::newRow("the host") << "example.org" << "example.org" << true;
        QTest::newRow("a domain it lies in") << "www.example.org" << ".example.org" << true;
        // A plain ending is not enough: "notexample.org" ends in "example.org", but no dot stands
        // before that part.
        QTest::newRow("a name that only ends alike") << "notexample.org" << "example.org" << false;
        QTest::newRow("in a list with blanks") << "127.0.0.1" << "example.org , 127.0.0.1" << true;
        QTest::newRow("an address range") << "10.1.2.3" << "10.0.0.0/8" << true;
        QTest::newRow("outside the range") << "11.1.2.3" << "10.0.0.0/8" << false;
        QTest::newRow("another host") << "127.0.0.1" << "127.0.0.2" << false;
        QTest::newRow("empty") << "example.org" << "" << false;
    }

    void noProxyListsNameTheirHosts()
    {
        QFETCH(QString, host);
        QFETCH(QString, noProxy);
        QFETCH(bool, exempt);
        QCOMPARE(EnvironmentProxy::isExempt(host.toStdString(), noProxy.toStdString()), exempt);
    }
};

// Starts a QCoreApplication, which gives the sockets an event loop and needs no display.
QTEST_GUILESS_MAIN(TestProxy)
#include "test_proxy.moc"
