// How the capture driver ends. Asked to end, or killed, in the middle of an
// asset that never ends: a request to end stops the transfer and the program
// exits at once with 128 + the signal; neither way leaves anything of the
// asset in the chosen folder, named or not. A page it could not save is a
// failed capture: it says why and exits with 1.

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

    void anUnsavedPageEndsWithAFailure()
    {
        m_server.clearRequests();
        QTemporaryDir root;
        const QString site = root.filePath(QStringLiteral("site"));
        QVERIFY(QDir().mkpath(site + "/index.html")); // a folder where the page must go
        QProcess driver;
        driver.start(QStringLiteral(PELLMIRE_CAPTURE_BENCH), {m_server.url("/page.html"), site});
        // The server answers from this event loop.
        QTRY_VERIFY_WITH_TIMEOUT(driver.state() == QProcess::NotRunning, 20000);
        QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
        QCOMPARE(driver.exitCode(), 1);
        const QByteArray said = driver.readAllStandardError();
        QVERIFY2(said.contains("capture failed: Could not save the page: Cannot write the file \"" + site.toUtf8()
                               + "/index.html\": Is a directory\n"),
                 said.constData());
        QVERIFY(m_server.requestsFor("/img/endless.png").isEmpty()); // no asset fetched
    }
};

QTEST_GUILESS_MAIN(TestEndingSignals)
#include "test_ending_signals.moc"
