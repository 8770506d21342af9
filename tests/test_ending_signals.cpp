// How the capture driver ends. Asked to end, or killed, in the middle of an
// asset that never ends: a request to end stops the transfer and the program
// exits at once with 128 + the signal; neither way leaves anything of the
// asset in the chosen folder, named or not. Where the file system refuses
// unnamed files, a kill leaves the asset's hidden part file, which the next
// run into that folder removes. A page it could not save is a failed
// capture: it says why and exits with 1. A signal ignored when the program
// starts, as nohup and a shell's background jobs start it, stays ignored.

#include <csignal>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/log/termination_signals.h"
#include "support/test_files.h"
#include "support/test_http_server.h"

namespace {

// The handler in place for a signal now.
void (*handlerOf(int signal))(int)
{
    struct sigaction action = {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// Another of the signals that ask the program to end.
int otherThan(int signal)
{
    return signal == SIGTERM ? SIGINT : SIGTERM;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitized = true;
#else
constexpr bool addressSanitized = false;
#endif
#else
constexpr bool addressSanitized = false;
#endif

// A program's environment on a file system without unnamed files: the
// refusing library preloaded. AddressSanitizer's runtime, which would
// rather be loaded first, is told to let it be.
QProcessEnvironment withoutUnnamedFiles()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(REFUSE_TMPFILE));
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (asan.isEmpty() ? QString() : asan + ":") + QStringLiteral("verify_asan_link_order=0"));
    return environment;
}

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

} // namespace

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

    // Where no unnamed file can be made, the asset's part file has a hidden
    // name, and a killed run leaves it. The next run into that folder
    // removes it, and leaves alone the one another live writer holds.
    void aPartFileLeftWhereNoUnnamedFileCanBeGoesWithTheNextRun()
    {
        QTemporaryDir root;
        const QString site = root.filePath(QStringLiteral("site"));
        const QString images = site + "/img";
        QProcess driver;
        driver.setProcessEnvironment(withoutUnnamedFiles());
        driver.setStandardOutputFile(QProcess::nullDevice());
        driver.start(QStringLiteral(PELLMIRE_CAPTURE_BENCH), {m_server.url("/page.html"), site});
        QVERIFY(driver.waitForStarted());
        // The asset is being written under a hidden name.
        QTRY_VERIFY_WITH_TIMEOUT(driver.state() == QProcess::NotRunning
                                     || (partFilesIn(images).size() == 1 && sizeOf(images + "/" + partFilesIn(images)[0]) > 0),
                                 20000);
        if (driver.state() == QProcess::NotRunning) {
            const QByteArray said = driver.readAllStandardError().right(400);
            if (addressSanitized) QSKIP(("The sanitizer's runtime would not run with the preloaded library: " + said).constData());
            QFAIL(("The driver ended on its own: " + said).constData());
        }
        const QStringList left = partFilesIn(images);
        QCOMPARE(unnamedFileSizeIn(images, driver.processId()), qint64(-1));
        ::kill(static_cast<pid_t>(driver.processId()), SIGKILL);
        QVERIFY(driver.waitForFinished(10000));
        QCOMPARE(driver.exitStatus(), QProcess::CrashExit);
        QCOMPARE(partFilesIn(images), left);
        QVERIFY(sizeOf(images + "/" + left[0]) > 0);

        // Another writer, alive, in the same folder.
        QProcess writer;
        writer.setProcessEnvironment(withoutUnnamedFiles());
        writer.start(QStringLiteral(PART_FILE_WRITER), {images + "/other.png"});
        QByteArray writing;
        QTRY_VERIFY((writing += writer.readAllStandardOutput()).contains("writing") || writer.state() == QProcess::NotRunning);
        QVERIFY2(writing.contains("writing"), writer.readAllStandardError().constData());
        const QStringList both = partFilesIn(images);
        QCOMPARE(both.size(), 2);
        QStringList live = both;
        live.removeOne(left[0]);

        m_server.route("/img/endless.png", TestHttpServer::withType("image/png", "it ends"));
        QProcess next;
        next.setProcessEnvironment(withoutUnnamedFiles());
        next.setStandardOutputFile(QProcess::nullDevice());
        next.start(QStringLiteral(PELLMIRE_CAPTURE_BENCH), {m_server.url("/page.html"), site});
        QTRY_VERIFY_WITH_TIMEOUT(next.state() == QProcess::NotRunning, 20000);
        QCOMPARE(next.exitStatus(), QProcess::NormalExit);
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(contentOf(images + "/endless.png"), QByteArray("it ends"));
        QCOMPARE(QDir(images).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name),
                 (QStringList{live[0], "endless.png"}));
        QCOMPARE(QDir(site).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name),
                 (QStringList{"img", "index.html"}));

        writer.kill();
        QVERIFY(writer.waitForFinished());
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

    void anIgnoredSignalIsNeverReceived_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ignored"); // when the object is made
        QTest::newRow("SIGHUP ignored") << int(SIGHUP) << true;
        QTest::newRow("SIGINT ignored") << int(SIGINT) << true;
        QTest::newRow("SIGTERM ignored") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP not ignored") << int(SIGHUP) << false;
    }

    // The object the window's program and the driver both use: it takes over
    // only the signals that were not ignored, and gives each back as it was.
    void anIgnoredSignalIsNeverReceived()
    {
        QFETCH(int, signal);
        QFETCH(bool, ignored);
        const int other = otherThan(signal);
        struct sigaction before = {};
        struct sigaction otherBefore = {};
        ::sigaction(signal, nullptr, &before);
        ::sigaction(other, nullptr, &otherBefore);
        // Known dispositions, whatever this test was started with.
        std::signal(signal, ignored ? SIG_IGN : SIG_DFL);
        std::signal(other, SIG_DFL);
        {
            TerminationSignals termination;
            QSignalSpy received(&termination, &TerminationSignals::received);
            // Each is handled, or dropped, before raise returns: the pipe
            // keeps their order.
            QCOMPARE(::raise(signal), 0);
            QCOMPARE(::raise(other), 0);
            QTRY_COMPARE(received.count(), ignored ? 1 : 2);
            QCOMPARE(received.last().first().toInt(), other);
            if (!ignored) QCOMPARE(received.first().first().toInt(), signal);
        }
        // Given back as they were.
        QVERIFY(handlerOf(signal) == (ignored ? SIG_IGN : SIG_DFL));
        QVERIFY(handlerOf(other) == SIG_DFL);
        ::sigaction(signal, &before, nullptr);
        ::sigaction(other, &otherBefore, nullptr);
    }

    void anIgnoredSignalLetsTheRunGoOn_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGHUP, as under nohup") << int(SIGHUP);
        QTest::newRow("SIGINT, as for a background job") << int(SIGINT);
    }

    // The driver started with the signal ignored carries on through it, then
    // ends as the next request to end says.
    void anIgnoredSignalLetsTheRunGoOn()
    {
        QFETCH(int, signal);
        QTemporaryDir root;
        const QString site = root.filePath(QStringLiteral("site"));
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        driver.setStandardErrorFile(QProcess::nullDevice());
        driver.setChildProcessModifier([signal] { ::signal(signal, SIG_IGN); });
        driver.start(QStringLiteral(PELLMIRE_CAPTURE_BENCH), {m_server.url("/page.html"), site});
        QVERIFY(driver.waitForStarted());
        const auto pid = static_cast<pid_t>(driver.processId());

        QTRY_VERIFY_WITH_TIMEOUT(unnamedFileSizeIn(site + "/img", driver.processId()) > 0, 20000);
        const qint64 sizeWhenSent = unnamedFileSizeIn(site + "/img", driver.processId());
        QCOMPARE(::kill(pid, signal), 0);
        // A megabyte more is many returns from the system since the signal
        // came, each a point where a handler would have run; a handler would
        // have ended the run with 128 + the signal first, whatever came next.
        QTRY_VERIFY_WITH_TIMEOUT(driver.state() == QProcess::NotRunning
                                     || unnamedFileSizeIn(site + "/img", driver.processId()) > sizeWhenSent + (1 << 20),
                                 20000);
        QCOMPARE(driver.state(), QProcess::Running);
        QCOMPARE(::kill(pid, SIGTERM), 0);
        QVERIFY(driver.waitForFinished(10000));
        QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
        QCOMPARE(driver.exitCode(), 128 + SIGTERM);
        QCOMPARE(QDir(site).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{"index.html"});
    }
};

QTEST_GUILESS_MAIN(TestEndingSignals)
#include "test_ending_signals.moc"
