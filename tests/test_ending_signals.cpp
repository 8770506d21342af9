// The capture driver asked to end, or killed, in the middle of an asset that
// never ends: a request to end stops the transfer and the program exits at
// once with 128 + the signal; neither way leaves anything of the asset in the
// chosen folder, named or not.

#include <csignal>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_files.h"
#include "support/test_http_server.h"

class TestEndingSignals : public QObject {
    Q_OBJECT

    TestHttpServer m_server;

private slots:
    void init()
    {
        QVERIFY(m_server.isListening());
        m_server.route("/page.html", TestHttpServer::html("<img src=\"img/endless.png\">\n"));
        TestHttpReply endless = TestHttpServer::withType("image/png", QByteArray());
        endless.endlessBody = true;
        m_server.route("/img/endless.png", endless);
    }

    void aRunEndedMidAssetLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("caught"); // ends cleanly rather than being killed
        QTest::newRow("SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP") << int(SIGHUP) << true;
        QTest::newRow("SIGINT") << int(SIGINT) << true;
        QTest::newRow("SIGKILL") << int(SIGKILL) << false;
    }

    void aRunEndedMidAssetLeavesNothing()
    {
        QFETCH(int, signal);
        QFETCH(bool, caught);
        QTemporaryDir root;
        const QString site = root.filePath(QStringLiteral("site"));
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedOutputChannel); // the developer log stays out of the way
        driver.setStandardErrorFile(QProcess::nullDevice());
        driver.start(QStringLiteral(PELLMIRE_CAPTURE_BENCH), {m_server.url("/page.html"), site});
        QVERIFY(driver.waitForStarted());

        // The asset is being written into a file without a name.
        QTRY_VERIFY_WITH_TIMEOUT(unnamedFileSizeIn(site + "/img", driver.processId()) > 0, 20000);
        ::kill(static_cast<pid_t>(driver.processId()), signal);
        QVERIFY(driver.waitForFinished(10000));

        if (caught) {
            QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
            QCOMPARE(driver.exitCode(), 128 + signal);
        } else {
            QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(contentOf(site + "/index.html"), QByteArray("<img src=\"img/endless.png\">\n"));
        const QStringList left = QDir(caught ? site : site + "/img")
                                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
        // Ended cleanly, the run also takes back the folder it made for the asset.
        QCOMPARE(left, caught ? QStringList{"index.html"} : QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestEndingSignals)
#include "test_ending_signals.moc"
