/*
 * Runs a TLS server that shows a certificate and key read from PEM files and records what its
 * clients ask. Both constructors hand the bytes of the two files to listen(), which sets up TLS,
 * ties new connections to answer() and opens the port. After that the event loop drives
 * everything: it must run before a request can reach m_requests or m_reply can be sent.
 */
#include "support/test_tls_server.h"

#include <memory>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

QByteArray fixture(const char *name)
{
    return contentsOf(QStringLiteral(PELLMIRE_TEST_FIXTURES "/") + QString::fromUtf8(name));
}

// The key in a PEM file, whichever of the two algorithms it is.
QSslKey keyOf(const QByteArray &pem)
{
    const QSslKey rsa(pem, QSsl::Rsa);
    return rsa.isNull() ? QSslKey(pem, QSsl::Ec) : rsa;
}

} // namespace

TestTlsServer::TestTlsServer(Certificate certificate)
{
    const bool loopback = certificate == Certificate::loopback;
    const char *certificateName = loopback ? "loopback-cert.pem" : "unknown-loopback-cert.pem";
    const char *keyName = loopback ? "loopback-key.pem" : "unknown-loopback-key.pem";
    listen(fixture(certificateName), fixture(keyName));
}

TestTlsServer::TestTlsServer(const QString &certificateFile, const QString &keyFile)
{
    listen(contentsOf(certificateFile), contentsOf(keyFile));
}

void TestTlsServer::listen(const QByteArray &certificate, const QByteArray &key)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificate);
    if (chain.isEmpty()) qFatal("no certificate to show");
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(keyOf(key));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    // Connected before the port opens; the loop empties the queue, as several connections may be
    // waiting at one signal.
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) answer(socket);
    });
    // Port 0 lets the system pick a free port, which url() then reads back from the server.
    m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
}

QString TestTlsServer::certificateFile()
{
    return QStringLiteral(PELLMIRE_TEST_FIXTURES "/loopback-cert.pem");
}

QString TestTlsServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()) + path;
}

void TestTlsServer::answer(QTcpSocket *socket)
{
    // A request head may arrive in pieces, so the bytes are gathered here across signals. The
    // lambda shares ownership of the buffer, which goes when the socket does.
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
        received->append(socket->readAll());
        const qsizetype end = received->indexOf("\r\n\r\n");
        if (end < 0) return;
        // Keeps the line break of the last header but not the empty line: "A\r\n\r\n" has end 1
        // and leaves "A\r\n".
        m_requests.append(received->left(end + 2));
        received->remove(0, end + 4);
        socket->write(m_reply);
        socket->disconnectFromHost();
    });
}
