#pragma once

#include <QString>
#include <QTemporaryDir>

// Certificates for the TLS tests, made with openssl in a temporary folder when
// the object is made: an authority of their own, and leaves with EC keys that
// it signs. A client trusts the authority by taking authorityFile() as its
// file of certificate authorities.
class TestCertificates {
public:
    TestCertificates();

    // Whether every certificate was made; why not, when one was not.
    bool isReady() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    QString authorityFile() const { return path("authority-cert.pem"); }
    // For IP:127.0.0.1, valid from 2020-01-01 to 2021-01-01 only.
    QString expiredFile() const { return path("expired-cert.pem"); }
    // For IP:127.0.0.2, and no other name.
    QString otherNameFile() const { return path("other-name-cert.pem"); }
    // For IP:127.0.0.1, valid for ten years.
    QString loopbackFile() const { return path("loopback-cert.pem"); }
    // The key of a leaf, named as its certificate file.
    static QString keyFileOf(const QString &certificateFile);

private:
    QString path(const char *name) const { return m_folder.filePath(QString::fromUtf8(name)); }
    // Runs openssl in the folder; on failure keeps its output as the error.
    bool openssl(const QStringList &arguments);
    bool makeLeaf(const QString &name, const QString &address, const QStringList &validity);

    QTemporaryDir m_folder;
    QString m_error;
};
