/*
 * Builds a small certificate authority in the temporary folder by running openssl there, then has
 * it sign three leaves. The constructor runs the steps as one chain that stops at the first
 * failure, and an error left empty is what marks success. Every step shares the folder, so file
 * names are given relative to it.
 */
#include "support/test_certificates.h"

#include <QFile>
#include <QProcess>

namespace {

// The smallest configuration of `openssl ca` that signs a request as it
// comes, names included; the same on OpenSSL 3.0 and 3.5.
constexpr const char *authorityConfiguration = R"([ ca ]
default_ca = local
[ local ]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[ anything ]
commonName = supplied
)";

bool write(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

TestCertificates::TestCertificates()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // The order matters: signing reads ca.cnf, index.txt and serial and uses the authority's key,
    // so all of these must exist before the first leaf.
    const bool made = write(path("ca.cnf"), authorityConfiguration) && write(path("index.txt"), {})
                      && write(path("serial"), "01\n")
                      && openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-keyout", "authority-key.pem", "-out", "authority-cert.pem", "-days",
                                  "3650", "-subj", "/CN=Test authority", "-addext",
                                  "basicConstraints=critical,CA:TRUE"})
                      && makeLeaf("expired-cert.pem", "127.0.0.1",
                                  {"-startdate", "20200101000000Z", "-enddate", "20210101000000Z"})
                      && makeLeaf("other-name-cert.pem", "127.0.0.2", {"-days", "3650"})
                      && makeLeaf("loopback-cert.pem", "127.0.0.1", {"-days", "3650"});
    // A failed openssl() has already recorded its reason, so an empty error here means that
    // write() failed.
    if (!made && m_error.isEmpty()) m_error = QStringLiteral("a file could not be written");
}

// "expired-cert.pem" gives "expired-key.pem". It works on a bare name, as makeLeaf() passes, and
// on a full path alike; a name without "-cert.pem" comes back unchanged.
QString TestCertificates::keyFileOf(const QString &certificateFile)
{
    QString key = certificateFile;
    return key.replace(QStringLiteral("-cert.pem"), QStringLiteral("-key.pem"));
}

bool TestCertificates::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_folder.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A guard against an openssl that never ends, not a wait for it.
    const bool ended = process.waitForFinished(60'000);
    // A time-out, a crash, a non-zero exit and a program that never started all fall through to
    // the error.
    if (ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return true;
    m_error = QStringLiteral("openssl %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
    return false;
}

// Makes a new key and a request, then has the authority sign it for the given validity. The
// address goes into the request's subjectAltName, which reaches the certificate only through
// copy_extensions in the configuration.
bool TestCertificates::makeLeaf(const QString &name, const QString &address, const QStringList &validity)
{
    const QString request = name + QStringLiteral(".csr");
    return openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    keyFileOf(name), "-out", request, "-subj", "/CN=" + address, "-addext",
                    "subjectAltName=IP:" + address})
           && openssl(QStringList{"ca", "-batch", "-config", "ca.cnf", "-cert", "authority-cert.pem", "-keyfile",
                                  "authority-key.pem", "-notext", "-in", request, "-out", name}
                      + validity);
}
