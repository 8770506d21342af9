/*
 * Checks CertificateFolder::isCoveredBy() on real files in a temporary directory. Each table row
 * gives the folder's file names, their contents, the file of authorities and the expected answer;
 * the test function writes them out and asks once. The certificates are fixtures found beside the
 * one TestTlsServer names, joined or rewritten by small helpers; no server is started.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "data/network/http/certificate_folder.h"
#include "support/test_tls_server.h"

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QFileInfo(TestTlsServer::certificateFile()).dir().filePath(name));
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read the fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray loopback()
{
    return fixture(QStringLiteral("loopback-cert.pem"));
}

QByteArray other()
{
    return fixture(QStringLiteral("other-authority-cert.pem"));
}

// The same certificate with its body on one line and CR LF line ends.
QByteArray rewrapped(const QByteArray &pem)
{
    // trimmed() drops the final line end, so that takeLast() gives the END line and not an empty
    // one. The lines between are joined: AB and CD become ABCD. This takes a single certificate,
    // since the inner labels of two would end up in the body.
    QList<QByteArray> lines = pem.trimmed().split('\n');
    const QByteArray first = lines.takeFirst();
    const QByteArray last = lines.takeLast();
    return first + "\r\n" + lines.join() + "\r\n" + last + "\r\n";
}

void write(const QString &path, const QByteArray &contents)
{
    // Opened without the Text flag, so that line ends reach the disk as given; the CR LF row
    // depends on it.
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(contents), contents.size());
}

} // namespace

// Whether a folder of certificate authorities may be left out beside a file:
// only when the file holds everything OpenSSL would find in the folder.
class TestCertificateFolder : public QObject {
    Q_OBJECT

private slots:
    void coveredOnlyWhenTheFileHoldsEveryCertificate_data()
    {
        // The two lists run in parallel: contents[i] goes into the file names[i], so they need the
        // same length.
        QTest::addColumn<QStringList>("names");          // the folder's files
        QTest::addColumn<QByteArrayList>("contents");    // and what each holds
        QTest::addColumn<QByteArray>("file");            // the file of authorities
        QTest::addColumn<bool>("covered");

        const QByteArray both = loopback() + other();
        // OpenSSL looks up eight hex digits, a dot and a number that counts up from 0 for equal
        // hashes, so both .0 and .1 matter.
        QTest::newRow("every certificate in the file")
            << QStringList{"0a1b2c3d.0", "0a1b2c3d.1"} << QByteArrayList{loopback(), other()} << both << true;
        QTest::newRow("one in a file of two") << QStringList{"0a1b2c3d.0"} << QByteArrayList{loopback() + other()}
                                              << both << true;
        // The base64 text is the same but the bytes are not, so a plain search for the folder's
        // file would miss it.
        QTest::newRow("other line breaks") << QStringList{"0a1b2c3d.0"} << QByteArrayList{loopback()}
                                           << rewrapped(loopback()) + other() << true;
        QTest::newRow("a certificate only in the folder")
            << QStringList{"0a1b2c3d.0", "9f8e7d6c.0"} << QByteArrayList{loopback(), other()} << loopback() << false;
        // Capitals still count as a hash name. Were the file skipped, nothing would need cover and
        // the answer would be true.
        QTest::newRow("hash in capitals") << QStringList{"9F8E7D6C.0"} << QByteArrayList{other()} << loopback()
                                          << false;
        // other() is missing from the file of authorities, yet the answer is true, because neither
        // name holding it is looked up; the final x keeps the last from being a revocation list's
        // name.
        QTest::newRow("a name OpenSSL does not look up")
            << QStringList{"0a1b2c3d.0", "another.pem", "0a1b2c3d.r0x"} << QByteArrayList{loopback(), other(), other()}
            << loopback() << true;
        QTest::newRow("a hash-named file without a PEM block")
            << QStringList{"0a1b2c3d.0"} << QByteArrayList{QByteArray("\x30\x82\x01\x0a", 4)} << both << false;
        // The first block is covered, but the unfinished one cannot be matched, and that decides
        // for the whole file.
        QTest::newRow("a block without its end")
            << QStringList{"0a1b2c3d.0"} << QByteArrayList{loopback() + "-----BEGIN CERTIFICATE-----\nMIIB\n"} << both
            << false;
        // Both labels change and the body does not, so a match has to include the label.
        QTest::newRow("the same body under another label")
            << QStringList{"0a1b2c3d.0"}
            << QByteArrayList{QByteArray(loopback()).replace("CERTIFICATE", "TRUSTED CERTIFICATE")} << both << false;
        // other() begins after "# " here, and a BEGIN that does not start its line opens no block.
        QTest::newRow("in the file only within a line")
            << QStringList{"0a1b2c3d.0"} << QByteArrayList{other()} << loopback() + "# " + other() << false;
        QTest::newRow("an empty folder") << QStringList{} << QByteArrayList{} << loopback() << true;
    }

    void coveredOnlyWhenTheFileHoldsEveryCertificate()
    {
        QFETCH(QStringList, names);
        QFETCH(QByteArrayList, contents);
        QFETCH(QByteArray, file);
        QFETCH(bool, covered);
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        QDir folder(temporary.filePath(QStringLiteral("certs")));
        // Made even when the row names no files, since that row is about an empty folder and not a
        // missing one.
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        for (qsizetype i = 0; i < names.size(); ++i) write(folder.filePath(names[i]), contents[i]);
        // Beside the folder and not in it, so it is not one of the files to be covered.
        const QString authorities = temporary.filePath(QStringLiteral("authorities.pem"));
        write(authorities, file);

        QCOMPARE(CertificateFolder::isCoveredBy(folder.path().toStdString(), authorities.toStdString()), covered);
    }

    void aMissingFileCoversNothingAndAMissingFolderNeedsNoCover()
    {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QString folder = temporary.filePath(QStringLiteral("certs"));
        QVERIFY(QDir().mkpath(folder));
        const QString missing = temporary.filePath(QStringLiteral("no-such-authorities.pem"));
        // The folder is empty and would need no cover, yet the missing file makes the answer
        // false.
        QVERIFY(!CertificateFolder::isCoveredBy(folder.toStdString(), missing.toStdString()));

        const QString authorities = temporary.filePath(QStringLiteral("authorities.pem"));
        write(authorities, loopback());
        const QString noFolder = temporary.filePath(QStringLiteral("no-such-certs"));
        QVERIFY(CertificateFolder::isCoveredBy(noFolder.toStdString(), authorities.toStdString()));
    }
};

// No widgets are involved, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestCertificateFolder)
#include "test_certificate_folder.moc"
