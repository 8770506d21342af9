#pragma once

#include <QProcess>
#include <QString>

// A TLS server on 127.0.0.1 that requires a certificate of its client, and
// refuses one without it as TLS servers do: with the TLS alert that says
// so. It is openssl's own test server (`openssl s_server -Verify 1`), run for
// the lifetime of the object, since Qt's closes such a connection without a
// word.
class ClientCertificateServer {
public:
    ClientCertificateServer(const QString &certificateFile, const QString &keyFile);
    ~ClientCertificateServer();
    ClientCertificateServer(const ClientCertificateServer &) = delete;
    ClientCertificateServer &operator=(const ClientCertificateServer &) = delete;

    // Whether it listens; what it said when it does not.
    bool isListening() const { return m_port != 0; }
    const QString &error() const { return m_error; }
    QString url(const QString &path) const; // "https://127.0.0.1:PORT" + path

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
