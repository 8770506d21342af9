#pragma once

#include <QByteArray>
#include <QList>
#include <QSslServer>
#include <QString>

// A TLS server on 127.0.0.1 for tests, with the loopback certificate of
// tests/fixtures: it answers every request with the same bytes, then closes
// the connection. A client trusts it by taking the certificate file as its
// file of certificate authorities.
class TestTlsServer {
public:
    // The certificate it shows: the loopback one (certificateFile()), or
    // another for the same address that no file of authorities here holds.
    enum class Certificate { loopback, unknown };

    explicit TestTlsServer(Certificate certificate = Certificate::loopback);
    // Shows the certificate (chain) in a PEM file, with the PEM key of its
    // own: an RSA or an EC one.
    TestTlsServer(const QString &certificateFile, const QString &keyFile);
    TestTlsServer(const TestTlsServer &) = delete;
    TestTlsServer &operator=(const TestTlsServer &) = delete;

    // The certificate it shows, as a file of certificate authorities.
    static QString certificateFile();

    bool isListening() const { return m_server.isListening(); }
    QString url(const QString &path) const; // "https://127.0.0.1:PORT" + path

    // Sent as it is to every request.
    void setReply(const QByteArray &raw) { m_reply = raw; }
    // The head of every request received (request line and headers), in order.
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    void listen(const QByteArray &certificate, const QByteArray &key);
    void answer(QTcpSocket *socket);

    QSslServer m_server;
    QByteArray m_reply;
    QList<QByteArray> m_requests;
};
