/*
 * Runs openssl as a child process on a port the system picks, then reads its output until it
 * announces that port, which url() builds on. The constructor blocks meanwhile; when the port
 * never comes, the output read so far becomes the error.
 */
#include "support/client_certificate_server.h"

#include <QDeadlineTimer>

ClientCertificateServer::ClientCertificateServer(const QString &certificateFile, const QString &keyFile)
{
    // Merged, so that openssl's complaints on standard error also reach the text kept as the
    // error.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("openssl"),
                    {"s_server", "-accept", "127.0.0.1:0", "-cert", certificateFile, "-key", keyFile, "-Verify", "1",
                     "-www"});
    // It names the port it took on a line of its own: "ACCEPT 127.0.0.1:PORT".
    // The deadline is a guard against a server that never says it.
    const QDeadlineTimer guard(30'000);
    QByteArray said;
    while (!guard.hasExpired() && m_process.state() != QProcess::NotRunning) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(static_cast<int>(guard.remainingTime()))) break;
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            said += line + "\n";
            if (!line.startsWith("ACCEPT 127.0.0.1:")) continue;
            m_port = static_cast<quint16>(line.mid(line.lastIndexOf(':') + 1).toUInt());
            return;
        }
    }
    m_error = QString::fromLocal8Bit(said + m_process.readAll());
}

ClientCertificateServer::~ClientCertificateServer()
{
    // Waiting after the kill lets the process end before its QProcess is destroyed.
    m_process.kill();
    m_process.waitForFinished();
}

QString ClientCertificateServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port) + path;
}
