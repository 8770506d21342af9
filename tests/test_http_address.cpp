#include <QTest>

#include <stdexcept>
#include <string>

#include "data/network/http/http_address.h"
#include "data/network/http/http_client.h"
#include "platform/log/developer_log.h"
#include "support/await_task.h"
#include "support/test_http_server.h"

namespace {

// The parts of the password the message must not show, whole or in pieces.
const QStringList passwordPieces = {"Kx", "Iy", "Jz", "Lw", "Mv"};

QString hiddenPieceIn(const std::string &message)
{
    for (const QString &piece : passwordPieces) {
        if (message.find(piece.toStdString()) != std::string::npos) return piece;
    }
    return {};
}

} // namespace

class TestHttpAddress : public QObject {
    Q_OBJECT

    TestHttpServer m_server;

private slots:
    void passwordStaysOutOfFailures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("hash") << "http://user:Kx#Iy@127.0.0.1/";
        QTest::newRow("slash") << "http://user:Kx/Iy@127.0.0.1/";
        QTest::newRow("question mark") << "http://user:Kx?Iy@127.0.0.1/";
        QTest::newRow("at") << "http://user:Kx@Iy@127.0.0.1/";
        QTest::newRow("all four") << "http://user:Kx#Iy/Jz?Lw@Mv@127.0.0.1/";
        QTest::newRow("at in the path too") << "http://user:Kx#Iy@127.0.0.1/mail@example";
        QTest::newRow("bad port after it") << "http://user:Kx/Iy@127.0.0.1:99999/";
        QTest::newRow("no user name") << "https://:Kx?Iy@127.0.0.1/";
    }

    void passwordStaysOutOfFailures()
    {
        QFETCH(QString, address);
        const std::string mask(DeveloperLog::credentialMask);
        try {
            HttpAddress::parse(address.toStdString());
            QFAIL("the address was read");
        } catch (const std::invalid_argument &error) {
            const std::string message = error.what();
            QVERIFY2(hiddenPieceIn(message).isEmpty(), message.c_str());
            QVERIFY2(message.find(mask) != std::string::npos, message.c_str());
        }

        HttpClient client;
        HttpRequest request;
        request.address = address.toStdString();
        const auto failure = failureOf<HttpFailure>(client.send(request));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badRequest);
        QVERIFY2(hiddenPieceIn(failure->what()).isEmpty(), failure->what());
    }

    void refusedRedirectHidesThePassword()
    {
        QVERIFY(m_server.isListening());
        m_server.route("/away", TestHttpServer::redirect(302, "http://user:Kx#Iy@127.0.0.1/elsewhere"));
        HttpClient client;
        HttpRequest request;
        request.address = m_server.url("/away").toStdString();
        const auto failure = failureOf<HttpFailure>(client.send(request));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpFailureKind::badRequest);
        QVERIFY2(failure->message().starts_with("Redirect refused: "), failure->what());
        QVERIFY2(hiddenPieceIn(failure->what()).isEmpty(), failure->what());
    }

    // Valid addresses show in the request log as they are, but for a password.
    void validAddressesShownAsTheyAre_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("port, then @ in the path") << "http://127.0.0.1:8080/x@y" << "http://127.0.0.1:8080/x@y";
        QTest::newRow("colon and @ in the query") << "http://127.0.0.1/p?mail=a:b@c" << "http://127.0.0.1/p?mail=a:b@c";
        QTest::newRow("colon and @ in the fragment") << "http://127.0.0.1/#a:b@c" << "http://127.0.0.1/#a:b@c";
        QTest::newRow("user without password") << "http://user@127.0.0.1:8080/x@y" << "http://user@127.0.0.1:8080/x@y";
        QTest::newRow("password") << "http://user:pw@127.0.0.1:8080/x@y"
                                  << "http://user:********@127.0.0.1:8080/x@y";
    }

    void validAddressesShownAsTheyAre()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        const HttpAddress parsed = HttpAddress::parse(address.toStdString());
        QCOMPARE(QString::fromStdString(parsed.text()), address);
        QCOMPARE(QString::fromStdString(HttpAddress::redacted(parsed.text())), shown);
    }

    // The normal form reads back as itself, also where the host was written
    // with escapes and only reads as a number once decoded.
    void normalFormReadsBackAsItself_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("normal");
        QTest::newRow("escaped digit as host") << "//%33" << "http://0.0.0.3/";
        QTest::newRow("escaped dotted number") << "//%31%32%37.0.0.1:8080/a.png" << "http://127.0.0.1:8080/a.png";
        QTest::newRow("escaped letters") << "//%61%62.example/x" << "http://ab.example/x";
        QTest::newRow("plain path") << "img/a.png" << "http://127.0.0.1/docs/img/a.png";
    }

    void normalFormReadsBackAsItself()
    {
        QFETCH(QString, reference);
        QFETCH(QString, normal);
        const HttpAddress page = HttpAddress::parse("http://127.0.0.1/docs/index.html");
        const HttpAddress resolved = page.resolve(reference.toStdString());
        QCOMPARE(QString::fromStdString(resolved.text()), normal);
        QCOMPARE(QString::fromStdString(HttpAddress::parse(resolved.text()).text()), normal);
    }

    // A host that reads as no host once its escapes are decoded is refused,
    // not handed on in a form that no later reading takes.
    void hostThatDecodesToNothingValidIsRefused()
    {
        const HttpAddress page = HttpAddress::parse("http://127.0.0.1/docs/index.html");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, page.resolve("//%7f/a.png"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, HttpAddress::parse("http://%7f/a.png"));
    }
};

QTEST_GUILESS_MAIN(TestHttpAddress)
#include "test_http_address.moc"
