#include <memory>
#include <optional>
#include <string>

#include <QTest>
#include <QUrl>

#include "data/network/http/certificate_expiry.h"
#include "data/network/http/failure_texts.h"
#include "data/network/http/http_address.h"
#include "data/network/http/http_client.h"
#include "data/network/http/http_failure.h"
#include "support/await_task.h"
#include "support/client_certificate_server.h"
#include "support/short_limits.h"
#include "support/test_certificates.h"
#include "support/test_http_server.h"
#include "support/test_tls_server.h"

namespace {

// Who answers: the plain server with a scripted reply, or a TLS server
// showing one of the certificates made for the test.
enum class Answerer {
    plainServer,
    expiredCertificate,   // signed by a trusted authority, expired on 2021-01-01
    otherNameCertificate, // signed by a trusted authority, for 127.0.0.2
    selfSignedCertificate,
    unknownAuthority,     // signed by an authority nobody trusts
    clientCertificateAsked,
};

TestHttpReply raw(const QByteArray &bytes)
{
    TestHttpReply reply;
    reply.raw = bytes;
    return reply;
}

// The bytes in gzip's frame: qCompress gives zlib's frame behind a length of
// four bytes, around the same deflate stream.
QByteArray gzipped(const QByteArray &bytes)
{
    const QByteArray zlib = qCompress(bytes, 9).mid(4);
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    gzip += zlib.mid(2, zlib.size() - 6); // the raw deflate stream
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc = ~crc;
    const auto size = static_cast<quint32>(bytes.size());
    for (const quint32 word : {crc, size}) {
        for (int shift = 0; shift < 32; shift += 8) gzip += static_cast<char>((word >> shift) & 0xff);
    }
    return gzip;
}

QByteArray encodedAnswer(const QByteArray &encoding, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: " + encoding
           + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

Q_DECLARE_METATYPE(Answerer)
Q_DECLARE_METATYPE(HttpFailureKind)

class TestFailureTexts : public QObject {
    Q_OBJECT

    TestHttpServer m_server;
    TestCertificates m_certificates;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        QVERIFY2(m_certificates.isReady(), qPrintable(m_certificates.error()));
    }

    // %1 stands for the server as host and port.
    void theUserIsToldTheRealCause_data()
    {
        QTest::addColumn<Answerer>("answerer");
        QTest::addColumn<TestHttpReply>("reply");
        QTest::addColumn<HttpFailureKind>("kind");
        QTest::addColumn<QString>("told");

        const QString headersTooLarge = QStringLiteral("The headers of the answer from %1 are too large");
        const QByteArray page = QByteArray("<p>a page that is only gzipped</p>").repeated(64);
        QTest::newRow("a header line of 10 MB")
            << Answerer::plainServer
            << raw("HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(10 << 20, 'a') + "\r\nContent-Length: 2\r\n\r\nhi")
            << HttpFailureKind::headersTooLarge << headersTooLarge;
        QTest::newRow("a Location of 1 MiB")
            << Answerer::plainServer
            << raw("HTTP/1.1 301 Moved Permanently\r\nLocation: /" + QByteArray(1 << 20, 'a')
                   + "\r\nContent-Length: 0\r\n\r\n")
            << HttpFailureKind::headersTooLarge << headersTooLarge;
        QTest::newRow("100,000 header lines")
            << Answerer::plainServer
            << raw("HTTP/1.1 200 OK\r\n" + QByteArray("X-A: b\r\n").repeated(100'000) + "Content-Length: 2\r\n\r\nhi")
            << HttpFailureKind::headersTooLarge << headersTooLarge;
        QTest::newRow("a Set-Cookie flood")
            << Answerer::plainServer
            << raw("HTTP/1.1 200 OK\r\n" + QByteArray("Set-Cookie: a=b; Path=/\r\n").repeated(30'000)
                   + "Content-Length: 2\r\n\r\nhi")
            << HttpFailureKind::headersTooLarge << headersTooLarge;
        QTest::newRow("a 100 Continue flood")
            << Answerer::plainServer
            << raw(QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(100'000)
                   + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi")
            << HttpFailureKind::headersTooLarge << headersTooLarge;
        TestHttpReply earlyHints;
        earlyHints.drip = TestHttpReply::Drip::interimAnswers;
        earlyHints.dripEveryMs = 1;
        earlyHints.dripBytes = 64 << 10;
        QTest::newRow("103 Early Hints without end") << Answerer::plainServer << earlyHints
                                                     << HttpFailureKind::headersTooLarge << headersTooLarge;
        QTest::newRow("br, gzip on a body only gzipped")
            << Answerer::plainServer << raw(encodedAnswer("br, gzip", gzipped(page)))
            << HttpFailureKind::undecodableBody
            << QStringLiteral("The answer from %1 is encoded as br, gzip, which could not be decoded");
        QTest::newRow("gzip on a body that is not")
            << Answerer::plainServer << raw(encodedAnswer("gzip", page)) << HttpFailureKind::undecodableBody
            << QStringLiteral("The answer from %1 is encoded as gzip, which could not be decoded");
        QTest::newRow("an encoding not known")
            << Answerer::plainServer << raw(encodedAnswer("x-unheard-of", page)) << HttpFailureKind::undecodableBody
            << QStringLiteral("The answer from %1 is encoded as x-unheard-of, which is not known");
        QTest::newRow("an expired certificate")
            << Answerer::expiredCertificate << TestHttpReply() << HttpFailureKind::badCertificate
            << QStringLiteral("The certificate of 127.0.0.1 expired on 2021-01-01");
        QTest::newRow("a certificate for another name")
            << Answerer::otherNameCertificate << TestHttpReply() << HttpFailureKind::badCertificate
            << QStringLiteral("The certificate of 127.0.0.1 was issued for another name");
        QTest::newRow("a self-signed certificate")
            << Answerer::selfSignedCertificate << TestHttpReply() << HttpFailureKind::badCertificate
            << QStringLiteral("The certificate of 127.0.0.1 is self-signed");
        QTest::newRow("a certificate of an unknown authority")
            << Answerer::unknownAuthority << TestHttpReply() << HttpFailureKind::badCertificate
            << QStringLiteral("The certificate of 127.0.0.1 is signed by an unknown authority");
        QTest::newRow("a client certificate asked for")
            << Answerer::clientCertificateAsked << TestHttpReply() << HttpFailureKind::badCertificate
            << QStringLiteral("The server 127.0.0.1 asks for a client certificate");
    }

    void theUserIsToldTheRealCause()
    {
        QFETCH(Answerer, answerer);
        QFETCH(TestHttpReply, reply);
        QFETCH(HttpFailureKind, kind);
        QFETCH(QString, told);

        std::optional<TestTlsServer> secure;
        std::optional<ClientCertificateServer> asking;
        switch (answerer) {
        case Answerer::plainServer:
            break;
        case Answerer::expiredCertificate:
            secure.emplace(m_certificates.expiredFile(), TestCertificates::keyFileOf(m_certificates.expiredFile()));
            break;
        case Answerer::otherNameCertificate:
            secure.emplace(m_certificates.otherNameFile(), TestCertificates::keyFileOf(m_certificates.otherNameFile()));
            break;
        case Answerer::selfSignedCertificate:
            secure.emplace(TestTlsServer::Certificate::unknown);
            break;
        case Answerer::unknownAuthority:
            secure.emplace(m_certificates.loopbackFile(), TestCertificates::keyFileOf(m_certificates.loopbackFile()));
            break;
        case Answerer::clientCertificateAsked:
            asking.emplace(m_certificates.loopbackFile(), TestCertificates::keyFileOf(m_certificates.loopbackFile()));
            QVERIFY2(asking->isListening(), qPrintable(asking->error()));
            break;
        }
        QString address = m_server.url("/answer");
        if (asking) {
            address = asking->url("/answer");
        } else if (secure) {
            QVERIFY(secure->isListening());
            secure->setReply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
            address = secure->url("/answer");
        } else {
            m_server.route("/answer", reply);
        }

        HttpClient client;
        HttpLimits limits = ShortLimits::values();
        // The authority of the test's certificates is trusted, so that each
        // fails for its one fault; the two without one trust another.
        const bool untrustedSigner =
            answerer == Answerer::unknownAuthority || answerer == Answerer::selfSignedCertificate;
        limits.certificateAuthorities =
            (untrustedSigner ? TestTlsServer::certificateFile() : m_certificates.authorityFile()).toStdString();
        client.setLimits(limits);
        const auto failure = failureOf<HttpFailure>(client.send([&] {
            HttpRequest request;
            request.address = address.toStdString();
            return request;
        }()));
        QVERIFY(failure);
        const QUrl url(address);
        const QString server = url.host() + ":" + QString::number(url.port());
        QCOMPARE(QString::fromStdString(failure->summary()), told.arg(server));
        QCOMPARE(failure->kind(), kind);
        if (secure) QVERIFY(secure->requests().isEmpty());

        // The client goes on serving.
        m_server.route("/after", TestHttpServer::html("fine"));
        HttpRequest after;
        after.address = m_server.url("/after").toStdString();
        QCOMPARE(awaitTask(client.send(after)).statusCode, 200);
    }

    void certificateDatesAreToldByTheirDay_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("day");
        QTest::newRow("OpenSSL, one-digit day") << "Jan  1 00:00:00 2021 GMT" << "2021-01-01";
        QTest::newRow("OpenSSL, two-digit day") << "Dec 31 23:59:59 2049 GMT" << "2049-12-31";
        QTest::newRow("already by day") << "2030-06-15 12:00:00 GMT" << "2030-06-15";
        QTest::newRow("unknown form") << "sometime" << "sometime";
        QTest::newRow("a month not known") << "Foo  1 00:00:00 2021 GMT" << "Foo  1 00:00:00 2021 GMT";
    }

    void certificateDatesAreToldByTheirDay()
    {
        QFETCH(QString, date);
        QFETCH(QString, day);
        QCOMPARE(QString::fromStdString(CertificateExpiry::dayOf(date.toStdString())), day);
    }

    void refusalsNameTheStatus()
    {
        QCOMPARE(FailureTexts::told(FailureCause::pageRefused, {{}, {}, FailureTexts::statusText(404, "Not Found")}),
                 std::string("The page answered 404 Not Found"));
        QCOMPARE(FailureTexts::told(FailureCause::pageRefused, {{}, {}, FailureTexts::statusText(599, "")}),
                 std::string("The page answered 599"));

        HttpResponse response;
        response.statusCode = 503;
        QCOMPARE(HttpFailure::badResponse(response).message(), std::string("The server answered 503"));
        response.statusMessage = "Service Unavailable";
        auto request = std::make_shared<HttpRequest>();
        request->fullAddress = "http://user:secret@127.0.0.1:9/a.png";
        response.request = request;
        QCOMPARE(HttpFailure::badResponse(response).message(),
                 "The server answered 503 Service Unavailable for " + HttpAddress::redacted(request->fullAddress));
    }
};

QTEST_GUILESS_MAIN(TestFailureTexts)
#include "test_failure_texts.moc"
