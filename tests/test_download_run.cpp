#include <unistd.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include "run/download_run.h"
#include "support/await_task.h"
#include "support/capture_fixture.h"
#include "support/fault.h"
#include "support/recording_log.h"
#include "support/scoped_write_settings.h"
#include "support/short_limits.h"
#include "support/test_files.h"

namespace {

// The reference goes into the page as it is, without escaping, so a row can put dots or even a NUL
// there.
QByteArray imgTag(const QByteArray &reference)
{
    return "<img src=\"" + reference + "\">\n";
}

// The statuses of the outcomes, in order.
QStringList statusesOf(const std::vector<AssetOutcome> &outcomes)
{
    QStringList out;
    for (const AssetOutcome &outcome : outcomes) out << QString::fromUtf8(contentStatusName(outcome.status));
    return out;
}

// Waits for a run's end, as its owner's flow does.
QCoro::Task<> endOf(FlowEnd::Awaiter end)
{
    co_await end;
}

// What a run told, seen through connections that end with the recorder.
struct RunRecord : QObject {
    std::vector<std::pair<ContentMap::Key, AssetOutcome>> assets;
    std::optional<std::vector<AssetOutcome>> completed;
    int stopped = 0;

    explicit RunRecord(DownloadRun *run)
    {
        connect(run, &DownloadRun::assetFinished, this,
                [this](const ContentMap::Key &asset, const AssetOutcome &outcome) { assets.emplace_back(asset, outcome); });
        connect(run, &DownloadRun::completed, this,
                [this](const std::vector<AssetOutcome> &outcomes) { completed = outcomes; });
        connect(run, &DownloadRun::stopped, this, [this] { ++stopped; });
    }
};

} // namespace

class TestDownloadRun : public QObject, public CaptureFixture {
    Q_OBJECT

private:
    // A page of an endless asset, then one the run must never reach, captured.
    std::optional<CaptureResult> captureEndlessThenNever()
    {
        servePage("/page.html", imgTag("img/endless.png") + imgTag("never.png"));
        TestHttpReply endless = TestHttpServer::withType("image/png", QByteArray());
        endless.endlessBody = true;
        m_server.route("/img/endless.png", endless);
        m_server.route("/never.png", TestHttpServer::withType("image/png", "never"));
        return capture("/page.html");
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the routes of the one before.
    void init()
    {
        resetSite();
    }

    void everyAssetIsStoredWhereItsReferencePoints()
    {
        // The length is explicit because the bytes include a NUL. The comparison with the stored
        // file then shows that the body is not cut there.
        const QByteArray png("\x89PNG\r\n\x1a\n\x00\x01\x02", 11);
        // Five forms of reference: relative with a folder, from the root, a bare name, with a host
        // of its own, and one that climbs out of the page's folder.
        servePage("/blog/post.html", imgTag("img/a.png") + imgTag("/img/b.png") + imgTag("logo.png")
                                         + "<script src=\"//" + m_server.host().toUtf8() + ":"
                                         + QByteArray::number(m_server.port()) + "/cdn/x.js\"></script>\n"
                                         + imgTag("../up.png"));
        // The page is asked for at one address and answered from another. References must be
        // resolved against the second, so "img/a.png" is fetched from /blog/img/a.png.
        m_server.route("/start.html", TestHttpServer::redirect(302, "/blog/post.html"));
        m_server.route("/blog/img/a.png", TestHttpServer::withType("image/png", png));
        m_server.route("/img/b.png", TestHttpServer::withType("image/png", "b"));
        m_server.route("/blog/logo.png", TestHttpServer::withType("image/png", "logo"));
        m_server.route("/cdn/x.js", TestHttpServer::withType("text/javascript", "x()"));
        m_server.route("/up.png", TestHttpServer::withType("image/png", "up"));

        const auto captured = capture("/start.html");
        QVERIFY(captured && captured->succeeded());
        QCOMPARE(captured->pageAddress, std::optional<std::string>(m_server.url("/blog/post.html").toStdString()));
        QCOMPARE(m_state->pageAddress(), captured->pageAddress);
        // Created after the capture, so it counts the rebuilds of the run alone.
        QSignalSpy rebuilds(m_state.get(), &HomePageState::rebuildRequested);
        RecordingLog log;
        const auto outcomes = download();

        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), (QStringList{"success", "success", "success", "success", "error"}));
        QCOMPARE(statuses(), statusesOf(*outcomes));
        // The target follows the reference, not the address: the file is in img/, without the
        // page's /blog in front.
        QCOMPARE(outcomes->front(), AssetOutcome::succeeded(saved("img/a.png").toStdString()));
        QVERIFY2(outcomes->back().reason.find("outside the chosen folder") != std::string::npos,
                 outcomes->back().reason.c_str());
        QCOMPARE(contentOf(saved("img/a.png")), png);
        QCOMPARE(contentOf(saved("img/b.png")), QByteArray("b"));
        QCOMPARE(contentOf(saved("logo.png")), QByteArray("logo"));
        // An asset with a host of its own gets a folder named after host and port, which keeps it
        // apart from the page's own paths.
        QCOMPARE(contentOf(saved(QStringLiteral("%1:%2/cdn/x.js").arg(m_server.host()).arg(m_server.port()))),
                 QByteArray("x()"));
        // This is where "../up.png" would land, counted from the site folder. The reference is
        // turned down before the fetch, so the server must not have been asked for it either.
        QCOMPARE(contentOf(m_root->filePath("up.png")), QByteArray("<missing>"));
        QVERIFY(m_server.requestsFor("/up.png").isEmpty());

        QVERIFY(!m_state->isDownloading());
        // Two for the whole run of five assets, so the view is not rebuilt for each asset.
        QCOMPARE(rebuilds.count(), 2);
        QVERIFY(log.contains("path: " + saved("img/").toStdString()));
        // "logo.png" has no folder part, so nothing stands between the two slashes.
        QVERIFY(log.contains("path: " + m_root->filePath("site").toStdString() + "//"));
        // The reason is logged under its name too.
        QCOMPARE(log.lines().back().name, std::string("DOWNLOAD-ERROR"));
        QCOMPARE(log.lines().back().message, outcomes->back().reason);
    }

    void faultsMarkTheAssetAndTheRunGoesOn_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("200") << 200 << Fault::none << QByteArray("data") << "success";
        // An empty body with status 200 is a good answer: the asset is stored as an empty file.
        QTest::newRow("empty 200") << 200 << Fault::none << QByteArray() << "success";
        QTest::newRow("404 page") << 404 << Fault::none << QByteArray("<h1>Not Found</h1>") << "error";
        QTest::newRow("403 page") << 403 << Fault::none << QByteArray("<h1>Forbidden</h1>") << "error";
        // An asset's redirect is not followed. The row's reply carries a Location, and the test
        // checks that nobody asked for it.
        QTest::newRow("301 answer") << 301 << Fault::none << QByteArray("moved") << "error";
        QTest::newRow("500 page") << 500 << Fault::none << QByteArray("oops") << "error";
        QTest::newRow("cut mid-body") << 200 << Fault::closeMidBody << QByteArray(4000, 'x') << "error";
        QTest::newRow("closed without answer") << 200 << Fault::closeWithoutAnswer << QByteArray() << "error";
        QTest::newRow("never answers") << 200 << Fault::neverAnswer << QByteArray() << "error";
        QTest::newRow("stalls mid-body") << 200 << Fault::stallMidBody << QByteArray(4000, 'x') << "error";
        // 307200 bytes of error page: the size of the body does not change the verdict of the
        // status.
        QTest::newRow("large 404 page") << 404 << Fault::none << QByteArray(300 << 10, 'n') << "error";
    }

    void faultsMarkTheAssetAndTheRunGoesOn()
    {
        QFETCH(int, status);
        QFETCH(Fault, fault);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // The same reply is given to an asset with no file yet and to one with an earlier copy.
        // The third asset shows that the run goes on after both.
        servePage("/page.html", imgTag("new.png") + imgTag("kept.png") + imgTag("after.png"));
        TestHttpReply reply = TestHttpServer::withType("image/png", body, status);
        if (status == 301) reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere.png")));
        // The row's body is 4000 bytes long, so a stop after 100 falls well inside it. With -1 the
        // body is sent whole.
        reply.closeAfterBodyBytes = fault == Fault::closeMidBody ? 100 : -1;
        reply.closeWithoutReply = fault == Fault::closeWithoutAnswer;
        reply.neverAnswer = fault == Fault::neverAnswer;
        reply.stallAfterBodyBytes = fault == Fault::stallMidBody ? 100 : -1;
        // Only the rows that wait on a guard shorten it.
        std::optional<ShortLimits> limits;
        // The optional keeps the shorter limits until the function returns, so they cover the run
        // below.
        if (fault == Fault::neverAnswer || fault == Fault::stallMidBody) limits.emplace();
        m_server.route("/new.png", reply);
        m_server.route("/kept.png", reply);
        m_server.route("/after.png", TestHttpServer::withType("image/png", "after"));
        capture("/page.html");
        // Written after the capture and before the run, so that a download finds a file already in
        // its place.
        writeFile(saved("kept.png"), "earlier copy");

        const auto outcomes = download();
        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), (QStringList{expected, expected, "success"}));
        QCOMPARE(statuses(), statusesOf(*outcomes));
        QCOMPARE(outcomes->at(1).target, folder("site").toStdString() + "//kept.png"); // as formed: no folders, "/" alone
        QCOMPARE(outcomes->at(1).reason.empty(), expected == "success");
        if (expected == "success") {
            QCOMPARE(contentOf(saved("new.png")), body);
            QCOMPARE(contentOf(saved("kept.png")), body);
        } else {
            // A failed asset leaves no part of itself, and an earlier copy keeps its content. The
            // old file may therefore be replaced only once the new body is complete.
            QCOMPARE(contentOf(saved("new.png")), QByteArray("<missing>"));
            QCOMPARE(contentOf(saved("kept.png")), QByteArray("earlier copy"));
        }
        QCOMPARE(contentOf(saved("after.png")), QByteArray("after"));
        QVERIFY(m_server.requestsFor("/elsewhere.png").isEmpty());
        // The three files are index.html, kept.png and after.png, and new.png is the fourth when
        // the replies are good. Hidden files are listed too, so a leftover under a hidden name
        // would be counted.
        QCOMPARE(QDir(saved("")).entryList(QDir::Files | QDir::Hidden).size(), expected == "success" ? 4 : 3); // index.html among them, no stray temporary file
    }

    void redirectedAssetsAreNotFollowedWhateverTheirBody_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("chunked");
        const qint64 gibibyte = qint64{1} << 30;
        QTest::newRow("empty") << qint64{0} << false;
        QTest::newRow("70,000 bytes") << qint64{70000} << false;
        QTest::newRow("70,000 bytes in chunks") << qint64{70000} << true;
        QTest::newRow("1 GiB, never all sent") << gibibyte << false;
        QTest::newRow("1 GiB in chunks, never ending") << gibibyte << true;
    }

    // An asset is fetched without following redirects: a redirect is an
    // error, found without reading a long body to its end, and the run goes on.
    void redirectedAssetsAreNotFollowedWhateverTheirBody()
    {
        QFETCH(qint64, size);
        QFETCH(bool, chunked);
        servePage("/page.html", imgTag("moved.png") + imgTag("after.png"));
        m_server.route("/moved.png", TestHttpServer::redirectWithBody(301, "/elsewhere.png", size, chunked));
        m_server.route("/elsewhere.png", TestHttpServer::withType("image/png", "elsewhere"));
        m_server.route("/after.png", TestHttpServer::withType("image/png", "after"));
        capture("/page.html");

        const auto outcomes = download();
        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), (QStringList{"error", "success"}));
        QVERIFY(m_server.requestsFor("/elsewhere.png").isEmpty());
        QCOMPARE(contentOf(saved("moved.png")), QByteArray("<missing>"));
        QCOMPARE(contentOf(saved("after.png")), QByteArray("after"));
    }

    void targetsThatCannotBeWrittenFail()
    {
        const QByteArray longName = QByteArray(300, 'n') + ".png";
        servePage("/page.html", imgTag("blocked/a.png") + imgTag(longName) + imgTag("fine.png"));
        // Answers any path with a good image, so the errors below can come only from the disk and
        // not from a missing route.
        m_server.setFallback([](const TestHttpRequest &) { return TestHttpServer::withType("image/png", "png"); });
        capture("/page.html");
        // A plain file takes the name that the first asset needs for its folder.
        writeFile(saved("blocked"), "a file where a folder must be");

        RecordingLog log;
        const auto outcomes = download();
        // Removed before the checks, because a failed check returns from the function at once.
        m_server.setFallback(nullptr);
        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), (QStringList{"error", "error", "success"}));
        QVERIFY2(outcomes->at(0).reason.find("Not a directory") != std::string::npos, outcomes->at(0).reason.c_str());
        QVERIFY2(outcomes->at(1).reason.find("too long to store") != std::string::npos, outcomes->at(1).reason.c_str());
        int errors = 0;
        // Adds one for each line logged under that name: two failed assets, two lines.
        for (const auto &line : log.lines()) errors += line.name == "DOWNLOAD-ERROR";
        QCOMPARE(errors, 2);
    }

    // Nothing is written outside the chosen folder, nor over the page itself.
    void writesStayInTheirPlace_data()
    {
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<QString>("link"); // "name -> target" made in the chosen folder before the run
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("reason"); // part of the asset's reason
        QTest::newRow("the page's own name") << QByteArray("index.html") << "" << "error" << "is the captured page";
        // Dots are resolved before the comparison: "./css/../index.html" comes down to index.html,
        // the captured page.
        QTest::newRow("the page's name with dots")
            << QByteArray("./css/../index.html") << "" << "error" << "is the captured page";
        QTest::newRow("the page's name from the root") << QByteArray("/index.html") << "" << "error"
                                                       << "is the captured page";
        // Only the page's own place is protected, not its name in other folders.
        QTest::newRow("a page elsewhere of that name") << QByteArray("docs/index.html") << "" << "success" << "";
        QTest::newRow("a link leading out") << QByteArray("img/a.png") << "img -> ../outside" << "error"
                                            << "site/img\": it is a link";
        QTest::newRow("a link leading out, deeper") << QByteArray("img/deep/a.png") << "img -> ../outside" << "error"
                                                    << "site/img\": it is a link";
        // No text is asked for here, but the test still requires that some reason is given.
        QTest::newRow("a link to a place not there") << QByteArray("img/a.png") << "img -> ../nowhere" << "error"
                                                     << "";
        // Through the link this would be the captured page under a second name.
        QTest::newRow("a link back to the folder itself")
            << QByteArray("same/index.html") << "same -> ." << "error" << "is a link";
        // ".." goes up by name, as in the address: the link is never entered.
        QTest::newRow("up from a link to the folder itself")
            << QByteArray("same/../up.png") << "same -> ." << "success" << "";
        // A link is refused even when it leads to a place inside the chosen folder.
        QTest::newRow("a link inside the folder") << QByteArray("img/a.png") << "img -> pictures" << "error"
                                                  << "is a link";
        // Seven bytes with the NUL among them, so the length has to be given. The reason shows the
        // NUL as \x00.
        QTest::newRow("a NUL in the reference") << QByteArray("a\0b.png", 7) << "" << "error"
                                                << "\"a\\x00b.png\" holds a NUL character";
    }

    void writesStayInTheirPlace()
    {
        QFETCH(QByteArray, reference);
        QFETCH(QString, link);
        QFETCH(QString, expected);
        QFETCH(QString, reason);
        const QByteArray page = imgTag(reference) + imgTag("fine.png");
        servePage("/page.html", page);
        m_server.setFallback([](const TestHttpRequest &) { return TestHttpServer::withType("image/png", "png"); });
        capture("/page.html");
        // The places the links lead to do exist, except for "nowhere". A write that followed a
        // link would therefore succeed and be seen below.
        QDir(m_root->path()).mkdir("outside");
        QDir(saved("")).mkdir("pictures");
        if (!link.isEmpty()) {
            const QStringList parts = link.split(" -> ");
            // The target is stored as it is written and read from the link's own folder, so
            // "../outside" in the site folder means the folder made beside it.
            QVERIFY(QFile::link(parts[1], saved(parts[0])));
        }

        const auto outcomes = download();
        m_server.setFallback(nullptr);
        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), (QStringList{expected, "success"}));
        QCOMPARE(statuses(), statusesOf(*outcomes));
        QCOMPARE(contentOf(saved("index.html")), page);
        QCOMPARE(QDir(m_root->filePath("outside")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
        // Writing through a dangling link could have created the place it names.
        QVERIFY(!QFileInfo::exists(m_root->filePath("nowhere")));
        // Had the link "same" been entered, ".." would have led from the site folder to its
        // parent, and the file would be here.
        QVERIFY(!QFileInfo::exists(m_root->filePath("up.png")));
        QVERIFY(m_server.requestsFor("/a").isEmpty()); // a reference is never read up to a NUL
        const std::string &why = outcomes->front().reason;
        QVERIFY2(QString::fromStdString(why).contains(reason), why.c_str());
        // A reason is present exactly when the asset failed.
        QCOMPARE(why.empty(), expected == "success");
    }

    void connectionRefusedIsAnError()
    {
        // The server is started only to get a port, and is gone before the run, so nothing answers
        // at that address any more.
        auto gone = std::make_unique<TestHttpServer>();
        const QByteArray elsewhere = "//" + gone->host().toUtf8() + ":" + QByteArray::number(gone->port()) + "/x.js";
        gone.reset();
        servePage("/page.html", "<script src=\"" + elsewhere + "\"></script>" + imgTag("fine.png"));
        m_server.route("/fine.png", TestHttpServer::withType("image/png", "png"));
        capture("/page.html");
        awaitTask(m_state->downloadContent());
        QCOMPARE(statuses(), (QStringList{"error", "success"}));
    }

    // The page is in /dir/, so "img/a.png" and "/img/a.png" are two addresses with one place on
    // disk, img/a.png in the site folder.
    void repeatedAndCollidingReferences()
    {
        servePage("/dir/page.html", imgTag("img/a.png") + imgTag("img/a.png") + imgTag("/img/a.png"));
        m_server.route("/dir/img/a.png", TestHttpServer::withType("image/png", "relative"));
        m_server.route("/img/a.png", TestHttpServer::withType("image/png", "rooted"));
        capture("/dir/page.html");
        awaitTask(m_state->downloadContent());
        QCOMPARE(statuses(), (QStringList{"success", "success", "success"}));
        // A repeated reference is fetched again for each time it is listed.
        QCOMPARE(m_server.requestsFor("/dir/img/a.png").size(), 2);
        QCOMPARE(contentOf(saved("img/a.png")), QByteArray("rooted")); // the later one replaces the earlier
    }

    void emptyListingCompletesAtOnce()
    {
        servePage("/page.html", "<p>no assets</p>");
        capture("/page.html");
        // The result is an empty list, not a missing one: a run without assets still counts as
        // completed.
        QCOMPARE(download(), std::optional<std::vector<AssetOutcome>>(std::vector<AssetOutcome>{}));
        QVERIFY(!m_state->isDownloading());
    }

    void editingTheAddressDuringARunChangesNothing()
    {
        servePage("/a/page.html", imgTag("x.png") + imgTag("y.png"));
        TestHttpReply slow = TestHttpServer::withType("image/png", "x");
        // The delay keeps the first asset unfinished while the address field is edited.
        slow.delayMs = 30;
        m_server.route("/a/x.png", slow);
        m_server.route("/a/y.png", TestHttpServer::withType("image/png", "y"));
        capture("/a/page.html");
        auto run = m_state->downloadContent();
        // The remaining assets must still be resolved against the captured page. Taken from this
        // address, /a/y.png would not be reached.
        m_state->urlController.setText(QStringLiteral("https://example.com/other/"));
        awaitTask(std::move(run));
        QCOMPARE(statuses(), (QStringList{"success", "success"}));
    }

    // The asset in flight never ends: only a new capture, or the state going
    // away as the window closes, can stop it, at once, with what came of it
    // discarded and the folder made for it taken back.
    void theAssetInFlightStopsAtOnce_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("a new capture") << "capture";
        QTest::newRow("the state going away") << "state gone";
    }

    void theAssetInFlightStopsAtOnce()
    {
        QFETCH(QString, by);
        servePage("/first.html", imgTag("img/endless.png") + imgTag("never.png"));
        servePage("/second.html", imgTag("next.png"));
        TestHttpReply endless = TestHttpServer::withType("image/png", QByteArray());
        endless.endlessBody = true;
        m_server.route("/img/endless.png", endless);
        m_server.route("/never.png", TestHttpServer::withType("image/png", "never"));
        capture("/first.html");

        QSignalSpy completed(m_state.get(), &HomePageState::downloadCompleted);
        RecordingLog log;
        auto run = m_state->downloadContent();
        // The run starts with the call itself, before anything waits for its task.
        QVERIFY(m_state->isDownloading());
        // Waits until part of the body is on disk, in a file that has no name yet, so the stop
        // comes in the middle of a write.
        QTRY_VERIFY(unnamedFileSizeIn(saved("img")) > 0); // the endless asset, filling
        // Kept to ask later about this very connection, since a new capture opens others.
        const int connection = m_server.requestsFor("/img/endless.png").first().connectionId;
        if (by == "capture") {
            // The second capture asks for a folder again and gets a different one.
            m_picker->setAnswer(folder("second").toStdString());
            capture("/second.html");
        } else {
            m_state.reset();
        }
        // The client's own guards are a minute long; the run ends well before.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.isConnectionOpen(connection), 5000);
        // The task is held here and not by the state, so it can be awaited even after the state is
        // gone.
        awaitTask(std::move(run)); // the run has ended: nothing more comes of it

        // A stopped run does not announce itself as completed.
        QCOMPARE(completed.count(), 0);
        if (m_state) {
            QVERIFY(!m_state->isDownloading());
            QCOMPARE(statuses(), QStringList{"pending"}); // the new listing, untouched
        }
        QVERIFY(m_server.requestsFor("/never.png").isEmpty());
        // The new capture lists its asset but does not start to download it.
        QVERIFY(m_server.requestsFor("/next.png").isEmpty());
        QCOMPARE(unnamedFileSizeIn(saved("")), qint64(-1));
        // Here -1 stands for no such file: the unfinished body has left nothing behind.
        QCOMPARE(unnamedFileSizeIn(saved("img")), qint64(-1));
        // The folder img, made for the endless asset, is gone again.
        QCOMPARE(QDir(saved("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{"index.html"});
        QVERIFY(log.contains("╔╣ HttpError ║ cancelled"));
    }

    // A run makes each folder once; one removed under it is made again for
    // the next asset in it. Removed while its own asset is fetched, the asset
    // that lost its folder fails cleanly; removed while an asset of another
    // folder is fetched, after the first asset in it was written, nothing fails.
    void aRemovedFolderIsMadeAgain_data()
    {
        QTest::addColumn<QByteArray>("between"); // the reference whose fetch removes img/
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("while its asset is fetched") << QByteArray("img/b.png")
                                                    << QStringList{"success", "error", "success"};
        QTest::newRow("while another folder's asset is fetched")
            << QByteArray("other/b.png") << QStringList{"success", "success", "success"};
    }

    void aRemovedFolderIsMadeAgain()
    {
        QFETCH(QByteArray, between);
        QFETCH(QStringList, expected);
        servePage("/page.html", imgTag("img/a.png") + imgTag(between) + imgTag("img/c.png"));
        m_server.route("/img/a.png", TestHttpServer::withType("image/png", "a"));
        const QString imgFolder = saved("img");
        // The folder is removed while the server answers, so after the asset's request was sent
        // and before its body can be stored.
        m_server.route("/" + between, [imgFolder](const TestHttpRequest &) {
            QDir(imgFolder).removeRecursively();
            return TestHttpServer::withType("image/png", "b");
        });
        m_server.route("/img/c.png", TestHttpServer::withType("image/png", "c"));
        capture("/page.html");
        RecordingLog log;
        const auto outcomes = download();

        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), expected);
        QCOMPARE(statuses(), expected);
        QCOMPARE(contentOf(saved("img/c.png")), QByteArray("c"));
        // The second folder holds the last asset alone: a.png went with the first one and is not
        // fetched again.
        QCOMPARE(QDir(imgFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"c.png"});
        // In this row the middle asset is in other/, which was never touched, so the checks on
        // img/b.png do not apply.
        if (expected[1] == "success") {
            QCOMPARE(contentOf(saved(QString::fromUtf8(between))), QByteArray("b"));
            return;
        }
        // The path is logged for each asset and not for each folder made: a, b and c give three
        // lines, although b found the folder already there.
        int made = 0;
        for (const auto &line : log.lines()) made += line.message == "path: " + saved("img/").toStdString();
        QCOMPARE(made, 3);
        // The folder held open for it has gone: its file cannot be made.
        QCOMPARE(outcomes->at(1), AssetOutcome::failed(saved("img/b.png").toStdString(),
                                                       "HttpFailure [fileWriteFailed]: Cannot open the file \"" + saved("img/b.png").toStdString()
                                                           + "\": No such file or directory"));
    }

    // The folders of a run are walked from the chosen folder held open, one
    // name at a time: a folder replaced by a link during the run sends no
    // write through it. The asset whose folder was already open is written
    // into that folder wherever it went; the next one fails at the link.
    void aFolderReplacedByALinkDuringARunSendsNothingOutside()
    {
        servePage("/page.html", imgTag("img/a.png") + imgTag("img/b.png") + imgTag("img/c.png"));
        m_server.route("/img/a.png", TestHttpServer::withType("image/png", "a"));
        const QString imgFolder = saved("img");
        const QString moved = saved("img-moved");
        // The swap happens during the request for b.png. The folder held open is the one now
        // called img-moved, while the name img has become a link out of the site.
        m_server.route("/img/b.png", [imgFolder, moved](const TestHttpRequest &) {
            QDir().rename(imgFolder, moved);
            QFile::link("../outside", imgFolder);
            return TestHttpServer::withType("image/png", "b");
        });
        m_server.route("/img/c.png", TestHttpServer::withType("image/png", "c"));
        capture("/page.html");
        // The link's target has to exist, or an empty result would prove nothing: a write through
        // the link would fail anyway.
        QVERIFY(QDir(m_root->path()).mkdir("outside"));
        const auto outcomes = download();

        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), (QStringList{"success", "success", "error"}));
        QCOMPARE(statuses(), statusesOf(*outcomes));
        QCOMPARE(QDir(m_root->filePath("outside")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList());
        // b.png joins a.png in the renamed folder, because it is written through the open folder
        // and not looked up again by path.
        QCOMPARE(QDir(moved).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.png", "b.png"}));
        QCOMPARE(contentOf(moved + "/b.png"), QByteArray("b"));
        // c.png needs the folder by name once more and meets the link there.
        QCOMPARE(outcomes->at(2).reason, "Cannot use the folder \"" + imgFolder.toStdString()
                                             + "\": it is a link, and no link below the chosen folder is followed");
    }

    // An asset that fails takes back the folders made for it while they are
    // empty, deepest first; never one it found, nor the chosen folder. An
    // address that cannot be fetched makes no folder at all.
    void failedAssetsLeaveNoEmptyFolders()
    {
        // Only shared/ok.png has a route. The others cover three new levels, an address that is no
        // web address, a new folder in one that existed, a new folder beside a stored file, and no
        // folder at all.
        QByteArray page = imgTag("a/b/c/missing.png") + imgTag("file:///etc/z.png") + imgTag("kept/new/missing.png")
                          + imgTag("shared/ok.png") + imgTag("shared/sub/missing.png") + imgTag("missing.png");
        // Twenty more folders, each made for one failing asset, so taking back must work many
        // times in one run.
        for (int i = 0; i < 20; ++i) page += imgTag("many" + QByteArray::number(i) + "/missing.png");
        servePage("/page.html", page);
        m_server.route("/shared/ok.png", TestHttpServer::withType("image/png", "ok"));
        capture("/page.html");
        // Made before the run, so the run finds this folder and may not remove it.
        QVERIFY(QDir(saved("")).mkdir("kept"));
        awaitTask(m_state->downloadContent());

        // Six outcomes for the assets named one by one, and twenty for the numbered folders.
        QStringList expected{"error", "error", "error", "success", "error", "error"};
        for (int i = 0; i < 20; ++i) expected << "error";
        QCOMPARE(statuses(), expected);
        QCOMPARE(QDir(saved("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name),
                 (QStringList{"index.html", "kept", "shared"}));
        // It is empty and stays all the same, while "new" inside it has been taken back.
        QCOMPARE(QDir(saved("kept")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
        QCOMPARE(QDir(saved("shared")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{"ok.png"});
    }

    // A file name longer than the folder's file system stores fails at once,
    // before any folder is made or any request sent.
    void aNameTooLongFailsBeforeAnyRequest()
    {
        // 300 letters and the four of ".png" make 304 bytes, above the 255 that the reason names
        // as the limit.
        const QByteArray longName = QByteArray(300, 'n') + ".png";
        servePage("/page.html", imgTag("sub/" + longName) + imgTag("fine.png"));
        m_server.route("/fine.png", TestHttpServer::withType("image/png", "png"));
        capture("/page.html");
        // Drops the request for the page itself, so the single one counted below belongs to the
        // run.
        m_server.clearRequests();
        const auto outcomes = download();

        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), (QStringList{"error", "success"}));
        QCOMPARE(statuses(), statusesOf(*outcomes));
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(m_server.requests().front().path(), QByteArray("/fine.png"));
        QVERIFY(!QFileInfo::exists(saved("sub")));
        const std::string file = saved("sub/").toStdString() + longName.toStdString();
        QCOMPARE(outcomes->front(),
                 AssetOutcome::failed(file, "The file name of \"" + file + "\" is too long to store (304 bytes, at most 255)"));
    }

    // A target whose whole path, the chosen folder's included, is longer
    // than the system takes (PATH_MAX with its closing NUL) fails as a name
    // too long does: before any folder is made or any request sent. Built
    // rows land that many bytes around the limit.
    void aPathTooLongFailsBeforeAnyRequest_data()
    {
        QTest::addColumn<QByteArray>("reference"); // empty: built to the length below
        QTest::addColumn<int>("pastTheLimit");     // bytes of the built path past PATH_MAX - 1
        QTest::addColumn<bool>("fits");
        QTest::newRow("one byte under") << QByteArray() << -1 << true;
        QTest::newRow("PATH_MAX - 1 bytes") << QByteArray() << 0 << true;
        QTest::newRow("PATH_MAX bytes") << QByteArray() << 1 << false;
        QTest::newRow("far over") << QByteArray() << 3000 << false;
        QTest::newRow("300 folders of 20") << QByteArray("abcdefghijklmnopqrs/").repeated(300) + "x.png" << 0 << false;
        QTest::newRow("many short folders") << QByteArray("a/").repeated(2100) + "x.png" << 0 << false;
        QTest::newRow("50,000 folders a/") << QByteArray("a/").repeated(50000) + "x.png" << 0 << false;
        // Counted once "." and ".." are resolved, as the file lands.
        QTest::newRow("long only as written") << QByteArray("./").repeated(3000) + "x.png" << 0 << true;
    }

    void aPathTooLongFailsBeforeAnyRequest()
    {
        QFETCH(QByteArray, reference);
        QFETCH(int, pastTheLimit);
        QFETCH(bool, fits);
        const std::string root = folder("site").toStdString();
        const long pathMax = ::pathconf(m_root->path().toLocal8Bit().constData(), _PC_PATH_MAX);
        QVERIFY(pathMax > 0);
        const long limit = pathMax - 1;
        if (reference.isEmpty()) {
            // Folders of 200 bytes, then a file name of 50 to 250.
            const long length = limit + pastTheLimit - long(root.size()) - 1;
            const long folders = (length - 50) / 201;
            reference = QByteArray(200, 'd').append('/').repeated(folders)
                        + QByteArray(length - folders * 201 - 4, 'f') + ".png";
            QCOMPARE(long(root.size() + 1 + reference.size()), limit + pastTheLimit);
        }
        servePage("/page.html", imgTag(reference));
        m_server.setFallback([](const TestHttpRequest &) { return TestHttpServer::withType("image/png", "png"); });
        const auto captured = capture("/page.html");
        QVERIFY(captured && captured->succeeded());
        QCOMPARE(statuses(), QStringList{"pending"});
        m_server.clearRequests();
        const auto outcomes = download();
        m_server.setFallback(nullptr);

        QVERIFY(outcomes);
        QCOMPARE(statuses(), QStringList{fits ? "success" : "error"});
        const std::string file = root + "/" + reference.toStdString(); // every row has folders
        if (fits) {
            QCOMPARE(m_server.requests().size(), 1);
            QCOMPARE(contentOf(QDir::cleanPath(QString::fromStdString(file))), QByteArray("png"));
            return;
        }
        const std::string resolved = QDir::cleanPath(QString::fromStdString(file)).toStdString();
        QCOMPARE(outcomes->front(),
                 AssetOutcome::failed(file, "The path of \"" + file + "\" is too long to store ("
                                                + std::to_string(resolved.size()) + " bytes, at most "
                                                + std::to_string(limit) + ")"));
        QVERIFY(m_server.requests().isEmpty());
        QCOMPARE(QDir(saved("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{"index.html"});
    }

    // An asset that would leave the disk nearly full stops there, its part
    // discarded, and the run goes on: here the reserve is the whole disk
    // until the next asset is asked for.
    void aNearlyFullDiskStopsAnEndlessAsset()
    {
        servePage("/page.html", imgTag("endless.png") + imgTag("after.png"));
        TestHttpReply endless = TestHttpServer::withType("image/png", QByteArray());
        endless.endlessBody = true;
        m_server.route("/endless.png", endless);
        capture("/page.html");
        // Set after the capture, so that storing the page is not affected.
        ScopedWriteSettings full(ScopedWriteSettings::diskAlwaysFull());
        const WriteSettings roomy = full.previous();
        // The request for after.png comes only when the endless asset has been given up. Putting
        // the earlier settings back at that moment lets this asset be stored.
        m_server.route("/after.png", [roomy](const TestHttpRequest &) {
            WriteSettings::set(roomy);
            return TestHttpServer::withType("image/png", "after");
        });
        const auto outcomes = download();

        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), (QStringList{"error", "success"}));
        QCOMPARE(statuses(), statusesOf(*outcomes));
        QCOMPARE(contentOf(saved("after.png")), QByteArray("after"));
        // Nothing is left of the endless asset, not even a hidden file.
        QCOMPARE(QDir(saved("")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden, QDir::Name),
                 (QStringList{"after.png", "index.html"}));
        const std::string &reason = outcomes->front().reason;
        const QString message = QString::fromStdString(reason);
        // The amount of free space differs from one machine to the next, so only the text before
        // and after it is compared. The double slash comes from a reference without a folder.
        QVERIFY2(message.startsWith("HttpFailure [fileWriteFailed]: Cannot write the file \"" + m_root->filePath("site") + "//endless.png\": "
                                   "The disk is nearly full ("),
                 reason.c_str());
        QVERIFY2(message.endsWith(" free)"), reason.c_str());
    }

    // The refused bodies of a capture and of its run share one log budget,
    // here made small: two bodies print whole, the third as far as the rest
    // goes, and each one after is one line, after a notice given once. The
    // next capture has its whole budget again.
    void refusedBodiesShareTheirCapturesLogBudget()
    {
        m_state->setBodyLogShare(5'000); // a refused 100-byte asset prints 2,099 bytes of lines
        QByteArray page;
        for (int i = 0; i < 6; ++i) page += imgTag("img/" + QByteArray::number(i) + ".png");
        servePage("/page.html", page);
        for (int i = 0; i < 6; ++i) {
            m_server.route("/img/" + QByteArray::number(i) + ".png",
                           TestHttpServer::withType("text/plain", QByteArray(100, 'x'), 404, "Not Found"));
        }
        const auto told = [](const RecordingLog &log) {
            QStringList lines;
            for (const auto &line : log.messages()) {
                if (line.rfind("\xE2\x95\x91 \xE2\x80\xA6", 0) == 0) lines << QString::fromStdString(line);
            }
            return lines;
        };
        const QString notice = QStringLiteral(
            "\u2551 \u2026 4.8 KiB of bodies shown for this capture: each body from here on is told by its length and type");
        const QString inBrief = QStringLiteral("\u2551 \u2026 100 bytes of text/plain not shown");

        for (int round = 0; round < 2; ++round) {
            RecordingLog log;
            QVERIFY(capture("/page.html"));
            const auto outcomes = download();
            QVERIFY(outcomes);
            QCOMPARE(statuses(), QStringList(6, QStringLiteral("error")));
            const QStringList lines = told(log);
            QCOMPARE(lines.size(), 5);
            QVERIFY2(lines[0].endsWith(" more bytes not shown"), qPrintable(lines[0]));
            QCOMPARE(lines.mid(1), (QStringList{notice, inBrief, inBrief, inBrief}));
            int wholeBodies = 0;
            for (const auto &line : log.messages()) wholeBodies += line == "\xE2\x95\x91" + std::string(13, ' ') + "120";
            QCOMPARE(wholeBodies, 2);
        }
    }

    // Hidden part files that writers ended midway left (where no unnamed
    // file could be made) go when the run enters their folder; a folder no
    // asset enters is not looked into.
    void aRunClearsTheFoldersItEntersOfAbandonedPartFiles()
    {
        servePage("/page.html", imgTag("a.png") + imgTag("img/b.png") + imgTag("img/c.png"));
        m_server.route("/a.png", TestHttpServer::withType("image/png", "a"));
        m_server.route("/img/b.png", TestHttpServer::withType("image/png", "b"));
        m_server.route("/img/c.png", TestHttpServer::withType("image/png", "c"));
        capture("/page.html");
        writeFile(saved(".pellmire-0a1b2c3d.part"), "left");
        writeFile(saved("img/.pellmire-00c0ffee.part"), "left");
        writeFile(saved("other/.pellmire-12345678.part"), "left");
        const auto outcomes = download();

        QVERIFY(outcomes);
        QCOMPARE(statusesOf(*outcomes), (QStringList{"success", "success", "success"}));
        QCOMPARE(partFilesIn(saved("")), QStringList());
        QCOMPARE(partFilesIn(saved("img")), QStringList());
        QCOMPARE(partFilesIn(saved("other")), QStringList{".pellmire-12345678.part"});
        QCOMPARE(contentOf(saved("img/c.png")), QByteArray("c"));
    }

    void aSecondRunWritesEverythingAgain()
    {
        servePage("/page.html", imgTag("a.png"));
        int served = 0;
        m_server.route("/a.png", [&served](const TestHttpRequest &) {
            return TestHttpServer::withType("image/png", "v" + QByteArray::number(++served));
        });
        capture("/page.html");
        awaitTask(m_state->downloadContent());
        awaitTask(m_state->downloadContent());
        QCOMPARE(contentOf(saved("a.png")), QByteArray("v2"));
        QCOMPARE(statuses(), QStringList{"success"});
    }
    // A run on its own, without the state: each asset is told as it comes,
    // in listing order, then the whole run; then the run deletes itself.
    // The state's listing is not the run's to change.
    void aRunTellsEachAssetThenItsCompletion()
    {
        servePage("/page.html", imgTag("a.png") + imgTag("../up.png") + imgTag("b.png"));
        m_server.route("/a.png", TestHttpServer::withType("image/png", "a"));
        m_server.route("/b.png", TestHttpServer::withType("image/png", "b"));
        const auto captured = capture("/page.html");
        QVERIFY(captured && captured->succeeded());
        const std::vector<ContentMap::Key> listing = m_state->contentMap.value().keys();

        QPointer<DownloadRun> run = new DownloadRun(listing, folder("site").toStdString(), captured->pageAddress,
                                                    BodyLogBudget::make());
        const RunRecord told(run);
        awaitTask(endOf(run->start()));

        QVERIFY(told.completed);
        QCOMPARE(statusesOf(*told.completed), (QStringList{"success", "error", "success"}));
        QCOMPARE(told.assets.size(), listing.size());
        for (size_t i = 0; i < listing.size(); ++i) {
            QCOMPARE(told.assets[i].first, listing[i]);
            QCOMPARE(told.assets[i].second, told.completed->at(i));
        }
        QCOMPARE(told.stopped, 0);
        QCOMPARE(contentOf(saved("b.png")), QByteArray("b"));
        QCOMPARE(statuses(), QStringList(3, QStringLiteral("pending")));
        QTRY_VERIFY(!run);
    }

    // A run with no asset completes within start, and a receiver may end
    // its life there: the wait start gives holds nothing of it.
    void aRunWithNoAssetCompletesWithinStart()
    {
        QPointer<DownloadRun> run = new DownloadRun({}, folder("site").toStdString(), std::nullopt,
                                                    BodyLogBudget::make());
        const RunRecord told(run);
        const QObject listener;
        connect(run, &DownloadRun::completed, &listener, [&run] { delete run.data(); });
        auto end = endOf(run->start());

        QVERIFY(!run);
        QVERIFY(told.completed);
        QVERIFY(told.completed->empty());
        QVERIFY(told.assets.empty());
        QCOMPARE(told.stopped, 0);
        awaitTask(std::move(end));
    }

    // Cancelled, a run stops the asset in flight at once and tells nothing
    // of it, nor of any asset after it: it ends as stopped, from the event
    // loop, once the asset's step is back and has taken back its folder.
    void aCancelledRunTellsNoMoreAndStops()
    {
        const auto captured = captureEndlessThenNever();
        QVERIFY(captured && captured->succeeded());

        QPointer<DownloadRun> run = new DownloadRun(m_state->contentMap.value().keys(), folder("site").toStdString(),
                                                    captured->pageAddress, BodyLogBudget::make());
        const RunRecord told(run);
        auto end = endOf(run->start());
        QTRY_VERIFY(unnamedFileSizeIn(saved("img")) > 0); // the endless asset, filling
        run->cancel();
        QVERIFY(run->isCancelled());
        QCOMPARE(told.stopped, 0);
        awaitTask(std::move(end));

        QCOMPARE(told.stopped, 1);
        QVERIFY(told.assets.empty());
        QVERIFY(!told.completed);
        QVERIFY(!QFileInfo::exists(saved("img")));
        QVERIFY(m_server.requestsFor("/never.png").isEmpty());
        QTRY_VERIFY(!run);
    }

    // A run that goes with its parent while an asset is in flight stops
    // that asset and tells no one; its end still comes, once the asset's
    // step is back and has taken back its folder.
    void aRunGoneWithItsParentEndsOnceItsAssetIsBack()
    {
        const auto captured = captureEndlessThenNever();
        QVERIFY(captured && captured->succeeded());

        auto parent = std::make_unique<QObject>();
        auto *run = new DownloadRun(m_state->contentMap.value().keys(), folder("site").toStdString(),
                                    captured->pageAddress, BodyLogBudget::make(), parent.get());
        const RunRecord told(run);
        auto end = endOf(run->start());
        QTRY_VERIFY(unnamedFileSizeIn(saved("img")) > 0);
        const int connection = m_server.requestsFor("/img/endless.png").first().connectionId;
        parent.reset();
        // The client's own guards are a minute long; the asset stops well before.
        QTRY_VERIFY_WITH_TIMEOUT(!m_server.isConnectionOpen(connection), 5000);
        awaitTask(std::move(end));

        QVERIFY(!QFileInfo::exists(saved("img")));
        QVERIFY(told.assets.empty());
        QVERIFY(!told.completed);
        QCOMPARE(told.stopped, 0);
        QVERIFY(m_server.requestsFor("/never.png").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDownloadRun)
#include "test_download_run.moc"
