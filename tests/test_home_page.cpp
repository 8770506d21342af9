/*
 * Drives a HomePage in a shown window against a test HTTP server and a scripted folder answer, and
 * checks what the screen shows during a capture, which reads a page and lists its assets, and
 * during the run that downloads them. A typical test makes the window, sets an address, presses
 * Download, waits for captureEnded, and may then press the floating button and wait for
 * downloadCompleted. Helpers condense the screen into short strings that the data tables give as
 * expected values. Replies can be held at a gate or delayed, so that a flow can be looked at while
 * it is still under way.
 */
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include "platform/toolkit/given_folder_picker.h"
#include "support/reply_gate.h"
#include "support/short_limits.h"
#include "support/test_files.h"
#include "support/test_http_server.h"
#include "ui/screens/headers/headers_text.h"
#include "ui/screens/home/widgets/asset_list_view.h"
#include "ui/screens/home/widgets/asset_row_delegate.h"
#include "ui/screens/home/widgets/auto_shrink_text.h"
#include "ui/screens/home/widgets/content_list.h"
#include "ui/screens/home/widgets/content_list_model.h"
#include "ui/screens/home/widgets/download_button.h"
#include "ui/screens/home/widgets/floating_download_button.h"
#include "ui/screens/home/widgets/home_page.h"
#include "ui/screens/home/widgets/icon_button.h"
#include "ui/screens/home/widgets/progress_spinner.h"
#include "ui/screens/home/widgets/url_field.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"
#include "utils/app_utils/widget_extensions/button_keys.h"
#include "utils/modals/app_modals/notification_bar.h"

namespace {

// A folder question that stays open until the test answers it.
class HeldFolderPicker : public QObject, public FolderPicker {
    Q_OBJECT

public:
    // Goes up as soon as the page asks, so a test that sees 1 knows that the page is now waiting
    // for its answer.
    int questions = 0;

    // A QCoro::Task starts at once, so the count goes up and the coroutine suspends within the
    // call. The answer travels through m_answer; the signal carries nothing and just resumes the
    // coroutine.
    QCoro::Task<std::optional<std::string>> pickFolder() override
    {
        ++questions;
        // The wait begins here, so an answer given before the question would not be noticed: the
        // coroutine would go on waiting for the next one.
        co_await qCoro(this, &HeldFolderPicker::answered);
        co_return m_answer;
    }

    void answer(std::optional<std::string> folder)
    {
        // Stored before the signal goes out, because the resumed coroutine reads m_answer and
        // would otherwise return the old value.
        m_answer = std::move(folder);
        emit answered();
    }

signals:
    void answered();

private:
    // Empty until answer() is called; an answer of nullopt stands for a cancelled question.
    std::optional<std::string> m_answer;
};

// Stands in normal literals: moc does not read raw strings.
const QByteArray page = "<html><head>\n"
                        "<link rel=\"stylesheet\" href=\"media/song.mp3\">\n"
                        "<script src=\"js/app.js\"></script>\n"
                        "</head><body>\n"
                        "<img src=\"img/logo.png\">\n"
                        "</body></html>\n";

// A page of this many images, one per line.
QByteArray pageOfImages(int count)
{
    QByteArray html = "<html><body>\n";
    // A count of 5 gives img/picture0.png to img/picture4.png, so no two rows share an address.
    // init() sets no route for these pictures; the tests need their rows, not their content.
    for (int image = 0; image < count; ++image) html += "<img src=\"img/picture" + QByteArray::number(image) + ".png\">\n";
    return html + "</body></html>\n";
}

// The points of the flow at which screenAtEachMoment looks at the screen. They travel through the
// data table as int and are cast back in the test.
enum class Moment {
    start,
    pickerOpen,
    captureRunning,
    captureFinished,
    captureFailed,
    runRunning,
    runFinished,
    pickerCancelledAfterACapture
};

} // namespace

// Qt Test runs the private slots: initTestCase once, init and cleanup around each test or data
// row, and a slot ending in _data to fill the table of the test it is named after. The functions
// above the private slots are helpers and are not run as tests. The server lives as long as this
// object, whereas folder, picker, gate and window are made anew.
class TestHomePage : public QObject {
    Q_OBJECT

    TestHttpServer m_server;
    // Root of everything a test saves. Replacing it in init() deletes the folder of the row
    // before, so no row finds files left by another.
    std::unique_ptr<QTemporaryDir> m_root;
    // Shared with the page, because a test goes on changing the answer and counting the questions
    // after the page has taken the picker.
    std::shared_ptr<GivenFolderPicker> m_picker;
    // Holds the answers of the held pages until the test opens it.
    std::shared_ptr<ReplyGate> m_gate;
    // Null before makeWindow() and after cleanup(). Destroying it destroys the page as well.
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the layout makes the page a child of m_window, so this pointer must be set
    // to null whenever the window is reset.
    HomePage *m_page = nullptr;

    // Called by the tests and not by init(), since they differ in the picker and some must first
    // set routes, limits or folders.
    void makeWindow(std::shared_ptr<FolderPicker> picker)
    {
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        // Without margins the page fills the window, so the page is exactly as wide as the window.
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new HomePage(std::move(picker));
        layout->addWidget(m_page);
        // downloadButtonIsAThirdAndABitOfTheWindow derives its 224 pixels from this width, and the
        // row counts that overflow the list depend on the height. A new size here needs those
        // tests looked at again.
        m_window->resize(639, 500);
        m_window->show();
        // The looks below rest on isVisible() and on real positions, which mean something only
        // once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Can be used only while the window stands, as it goes through m_page.
    HomePageState &state() { return m_page->state(); }

    // Sums up the Download button in one word. Spinner and label must exclude each other: both or
    // neither gives "mixed", which no data row expects, so the comparison fails.
    QString buttonLook() const
    {
        const DownloadButton *button = m_page->downloadButton();
        const bool spinner = button->spinner()->isVisible();
        if (spinner && !button->showsLabel()) return QStringLiteral("spinner");
        if (!spinner && button->showsLabel()) return QStringLiteral("label");
        return QStringLiteral("mixed");
    }

    // "empty" for the empty text, "nothing" for a blank area, else one
    // "file|kind|status" per row.
    QStringList listLook() const
    {
        const ContentList *list = m_page->contentList();
        // The list's own flag is checked against what is really visible. If the flag says empty
        // but the label is hidden or has other words, the result is "empty text not shown", which
        // then stands in the failure message.
        if (list->showsEmptyText()) {
            const bool shown = list->emptyText()->isVisible()
                               && list->emptyText()->text() == QStringLiteral("There are no assets to download");
            return {shown ? QStringLiteral("empty") : QStringLiteral("empty text not shown")};
        }
        // The same double check for the blank area: the flag alone is not enough, both the text
        // and the view must be out of sight.
        if (list->showsNothing()) {
            const bool blank = !list->emptyText()->isVisible() && !list->view()->isVisible();
            return {blank ? QStringLiteral("nothing") : QStringLiteral("something shown")};
        }
        // Read from the model and not from the painted rows, so rows scrolled out of sight count
        // too and the size of the result is the number of assets listed.
        QStringList rows;
        const QAbstractItemModel *model = list->view()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            rows << index.data(ContentListModel::FileNameRole).toString() + "|"
                        + index.data(ContentListModel::TypeNameRole).toString() + "|"
                        + index.data(ContentListModel::StatusNameRole).toString();
        }
        return rows;
    }

    // The button itself is looked at first: the spinner of a hidden button is not visible either,
    // and would otherwise make the button read as "icon".
    QString floatingLook() const
    {
        const FloatingDownloadButton *button = m_page->floatingButton();
        if (!button->isVisible()) return QStringLiteral("none");
        return button->spinner()->isVisible() ? QStringLiteral("spinner") : QStringLiteral("icon");
    }

    // Searches from the window, because the bars are its children and not the page's. Hidden bars
    // are left out. The tests find errors at the bottom edge and the completion of a run at the
    // top one.
    QList<NotificationBar *> bars(NotificationContent::Edge edge) const
    {
        QList<NotificationBar *> out;
        for (NotificationBar *bar : m_window->findChildren<NotificationBar *>()) {
            if (bar->edge() == edge && bar->isVisible()) out << bar;
        }
        return out;
    }

    // Sets the text through the controller, so the field needs no focus. The path is turned into a
    // full address on the test server.
    void typeAddress(const QString &path)
    {
        state().urlController.setText(m_server.url(path));
    }

    // Presses Download and waits for the capture to end.
    void capture(const QString &path)
    {
        typeAddress(path);
        // The spy stands before the press, and its wait looks for a signal that comes after the
        // wait has begun. That holds here because a capture needs the server's answer and so ends
        // after the click has returned. Captures that fail emit captureEnded too, but a cancelled
        // folder question does not, so this helper cannot be used for it.
        QSignalSpy finished(&state(), &HomePageState::captureEnded);
        QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
    }

    // Returns when the server has the request. With a held or delayed route, the flow is then
    // known to be under way and not yet answered. Requests are counted since init(), so a path
    // already asked for in the same test ends the wait at once.
    void waitForRequest(const QByteArray &path)
    {
        QVERIFY(QTest::qWaitFor([&] { return !m_server.requestsFor(path).isEmpty(); }, 10000));
    }

    // The window takes the keys, as it does once the user clicks it.
    void activate()
    {
        // Qt gives the keyboard focus to a widget only in an active window. Tests that compare
        // QApplication::focusWidget() must therefore call this before they move the focus.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Opens the dialog directly and returns once its text field has the focus, so that keys sent
    // next land in the dialog. Gives null when there is no dialog or the focus does not arrive in
    // time, hence the callers' QVERIFY. The window must be active first.
    HeadersText *openHeadersDialog()
    {
        m_page->showSettingsDialog();
        HeadersText *dialog = m_window->findChild<HeadersText *>();
        if (dialog && !QTest::qWaitFor([&] { return QApplication::focusWidget() == dialog->field(); })) return nullptr;
        return dialog;
    }

private slots:
    void initTestCase()
    {
        // As the application's start-up does.
        ButtonKeys::install();
    }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        // Only the root exists at this point. Nothing here creates the folder "site" inside it.
        m_picker = std::make_shared<GivenFolderPicker>(m_root->filePath(QStringLiteral("site")).toStdString());
        // The server outlives the rows. Requests of an earlier row would spoil the counts and make
        // waitForRequest() return too early.
        m_server.clearRequests();
        m_server.route("/page.html", TestHttpServer::html(page));
        m_server.route("/slow.html", [](const TestHttpRequest &) {
            TestHttpReply reply = TestHttpServer::html(page);
            // Keeps the capture running long enough for a second press to meet it, and then lets
            // it end with no gate to open.
            reply.delayMs = 700;
            return reply;
        });
        // Each row gets a gate of its own, since an earlier row may have opened its gate. The
        // three held pages share it, so one open() releases whichever of them was asked for.
        m_gate = std::make_shared<ReplyGate>();
        TestHttpReply held = TestHttpServer::html(page);
        held.gate = m_gate;
        m_server.route("/held.html", held);
        TestHttpReply heldBare = TestHttpServer::html("<html><body><p>No assets here.</p></body></html>");
        heldBare.gate = m_gate;
        m_server.route("/held-bare.html", heldBare);
        TestHttpReply heldMissing = TestHttpServer::html("gone", 404, "Not Found");
        heldMissing.gate = m_gate;
        m_server.route("/held-missing.html", heldMissing);
        m_server.route("/five.html", TestHttpServer::html(pageOfImages(5)));
        m_server.route("/forty.html", TestHttpServer::html(pageOfImages(40)));
        m_server.route("/many.html", TestHttpServer::html(pageOfImages(1000)));
        m_server.route("/missing.html", TestHttpServer::html("gone", 404, "Not Found"));
        m_server.route("/img/logo.png", TestHttpServer::withType("image/png", "png"));
        m_server.route("/js/app.js", [](const TestHttpRequest &) {
            TestHttpReply reply = TestHttpServer::withType("text/javascript", "js()");
            // The late answer keeps a run in progress: when waitForRequest() has seen this path, a
            // test has most of the 700 ms to look at the running state.
            reply.delayMs = 700;
            return reply;
        });
        // media/song.mp3 is not routed: it ends as error.
    }

    void cleanup()
    {
        // The window goes first, while folder, picker and gate of the row still stand; init()
        // replaces those later. If a test has already reset the window, this does nothing.
        m_window.reset();
        m_page = nullptr;
    }

    void screenAtEachMoment_data()
    {
        QTest::addColumn<int>("moment");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("floating");
        const QStringList empty{"empty"};
        // In the order of the tags on the page: link, script, image. The rows still read pending
        // while the run goes on; the table expects the final statuses once it has completed.
        const QStringList pending{"song.mp3|audio|pending", "app.js|other|pending", "logo.png|image|pending"};
        // One asset that ends as error neither stops the other two nor keeps the floating button
        // from returning to its icon.
        const QStringList final{"song.mp3|audio|error", "app.js|other|success", "logo.png|image|success"};
        QTest::newRow("start") << int(Moment::start) << "label" << empty << "none";
        QTest::newRow("picker open") << int(Moment::pickerOpen) << "label" << empty << "none";
        QTest::newRow("capture running") << int(Moment::captureRunning) << "spinner" << QStringList{"nothing"} << "none";
        QTest::newRow("capture finished") << int(Moment::captureFinished) << "label" << pending << "icon";
        QTest::newRow("capture failed") << int(Moment::captureFailed) << "label" << empty << "none";
        QTest::newRow("run running") << int(Moment::runRunning) << "label" << pending << "spinner";
        QTest::newRow("run finished") << int(Moment::runFinished) << "label" << final << "icon";
        // Cancelling the second question also takes away the listing of the first capture, and the
        // floating button with it.
        QTest::newRow("picker cancelled after a capture")
            << int(Moment::pickerCancelledAfterACapture) << "label" << empty << "none";
    }

    void screenAtEachMoment()
    {
        QFETCH(int, moment);
        QFETCH(QString, button);
        QFETCH(QStringList, list);
        QFETCH(QString, floating);

        // The test keeps its own pointer, so that it can answer after the page has taken the
        // picker.
        auto held = std::make_shared<HeldFolderPicker>();
        const bool holdPicker = Moment(moment) == Moment::pickerOpen;
        // The two pickers are of different types, so both branches are converted to the common
        // base for the conditional to compile.
        makeWindow(holdPicker ? std::shared_ptr<FolderPicker>(held) : std::shared_ptr<FolderPicker>(m_picker));
        // These two spies stand from before the first press, so their counts cover the whole test.
        // capture() makes another spy for its own wait.
        QSignalSpy finished(&state(), &HomePageState::captureEnded);
        QSignalSpy completed(&state(), &HomePageState::downloadCompleted);

        switch (Moment(moment)) {
        case Moment::start: break;
        case Moment::pickerOpen:
            // The address must be a valid one, or the press would end in an error bar and the
            // question would never come.
            typeAddress("/page.html");
            QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor([&] { return held->questions == 1; }));
            break;
        case Moment::captureRunning:
            typeAddress("/held.html");
            QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
            // The request is in and the gate is shut, so the capture stays at this point until the
            // gate is opened at the end of the test.
            waitForRequest("/held.html");
            break;
        case Moment::captureFinished: capture("/page.html"); break;
        case Moment::captureFailed:
            capture("/missing.html");
            // The signal carries a CaptureResult. Its failure holds the reason as text, and is
            // empty when the capture went well.
            QCOMPARE(qvariant_cast<CaptureResult>(finished.at(0).at(0)).failure,
                     std::optional<std::string>("The page answered 404 Not Found"));
            break;
        case Moment::runRunning:
        case Moment::runFinished:
            capture("/page.html");
            QTest::mouseClick(m_page->floatingButton(), Qt::LeftButton);
            // Both moments start the same run. One waits for its end, the other just for the
            // request of the script, whose late answer leaves the run in progress.
            if (Moment(moment) == Moment::runFinished) QVERIFY(completed.wait(10000));
            else waitForRequest("/js/app.js");
            break;
        case Moment::pickerCancelledAfterACapture: {
            capture("/page.html");
            QCOMPARE(floatingLook(), QStringLiteral("icon"));
            // capture() has used up the first question, which was answered with a folder. This
            // answer is for the second one.
            m_picker->setAnswer(std::nullopt);
            QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
            // The cancel is taken once the chosen folder is gone.
            QVERIFY(QTest::qWaitFor([&] { return m_picker->questions() == 2 && !state().saveDirectory(); }, 10000));
            // Still the one signal of the first capture: the cancelled question ended without
            // captureEnded.
            QCOMPARE(finished.size(), 1);
            break;
        }
        }

        QCOMPARE(buttonLook(), button);
        QCOMPARE(listLook(), list);
        QCOMPARE(floatingLook(), floating);

        // Let every flow end before the page goes.
        if (holdPicker) held->answer(std::nullopt);
        // The capture is still held at this point, so it needs the gate opened before it can end.
        if (Moment(moment) == Moment::captureRunning) {
            m_gate->open();
            QVERIFY(finished.wait(10000));
        }
        if (Moment(moment) == Moment::runRunning) QVERIFY(completed.wait(10000));
    }

    void invalidAddressShowsTheBarAndStartsNothing_data()
    {
        // The check asks for more than a well-formed address: the host must have a dot, so
        // localhost is refused even with a port, and the scheme is compared with its case, so HTTP
        // in capitals is refused too.
        QTest::addColumn<QString>("address");
        QTest::newRow("empty") << "";
        QTest::newRow("no scheme") << "example.com/page";
        QTest::newRow("host without dot") << "http://localhost:8080/";
        QTest::newRow("scheme in capitals") << "HTTP://example.com/";
    }

    void invalidAddressShowsTheBarAndStartsNothing()
    {
        QFETCH(QString, address);
        makeWindow(m_picker);
        state().urlController.setText(address);
        QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !bars(NotificationContent::Edge::bottom).isEmpty(); }));
        // The bar belongs to the window and not to the page. bars() searches there, and
        // floatingButtonUnderTheErrorBarTakesTheClick compares the bar's geometry with a point in
        // window coordinates.
        QCOMPARE(bars(NotificationContent::Edge::bottom).first()->parentWidget(), m_window.get());
        // The press decides within itself: a capture would have asked for
        // its folder before the click returned.
        QCOMPARE(m_picker->questions(), 0);
        QVERIFY(m_server.requests().isEmpty());
        QVERIFY(!state().isLoading());
    }

    // A failed capture is not shown as a page without assets: the bar says why.
    void failedCaptureShowsTheReason_data()
    {
        // A %1 in a reason is filled in by the test, since the port and the temporary folder are
        // known only when it runs. "refused" is no path but selects the branch with the server
        // that has gone.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("rows"); // listed all the same
        QTest::newRow("page not found") << "/missing.html" << "The page answered 404 Not Found" << 0;
        QTest::newRow("server never answers") << "/silent.html" << "No answer from the server for 0.25 s" << 0;
        QTest::newRow("nobody listening") << "refused" << "Could not connect to %1" << 0;
        // The page was read before saving it failed, so its three assets are listed although the
        // capture counts as failed.
        QTest::newRow("page not saved") << "/page.html"
                                        << "Could not save the page: Cannot write the file \"%1\": Is a directory"
                                        << 3;
    }

    void failedCaptureShowsTheReason()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QFETCH(int, rows);
        TestHttpReply silent;
        silent.neverAnswer = true;
        m_server.route("/silent.html", silent);
        // Only the row that waits on a guard shortens it.
        std::optional<ShortLimits> limits;
        // The limits are made before the window and last to the end of the test, past the capture
        // they apply to. The expected 0.25 s belongs to these short limits.
        if (path == "/silent.html") limits.emplace();
        makeWindow(m_picker);
        if (path == "refused") {
            // This server lives only inside the block. It supplies a port that was in use a moment
            // ago, and is destroyed before the click, so nothing listens there any more. Its
            // address, host and port have to be read while it exists.
            auto gone = std::make_unique<TestHttpServer>();
            state().urlController.setText(gone->url("/page.html"));
            reason = reason.arg(gone->host() + ":" + QString::number(gone->port()));
        } else {
            typeAddress(path);
        }
        if (rows) {
            // A folder of that name makes opening the file fail for every user, which taking away
            // write permission would not do for an administrator.
            const QString index = m_root->filePath(QStringLiteral("site/index.html"));
            QVERIFY(QDir().mkpath(index)); // a folder where the page must go
            reason = reason.arg(index);
        }
        QSignalSpy finished(&state(), &HomePageState::captureEnded);
        QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
        QVERIFY(finished.wait(10000));

        QCOMPARE(qvariant_cast<CaptureResult>(finished.at(0).at(0)).failure, std::optional<std::string>(reason.toStdString()));
        // Just the page that was read keeps a listing. The other failures come before any asset is
        // known and leave the empty text.
        if (rows) QCOMPARE(listLook().size(), rows);
        else QCOMPARE(listLook(), QStringList{"empty"});
        const QList<NotificationBar *> shown = bars(NotificationContent::Edge::bottom);
        // Exactly one bar, and without a further wait: it must be up by the time captureEnded has
        // been seen.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->content().title, QStringLiteral("Error"));
        QCOMPARE(shown.first()->content().message, reason);
    }

    // Until the page is read, the screen cannot tell that it has no assets.
    void emptyTextWaitsForTheCaptureToEnd_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("failed");
        // Both pages end with the empty text and differ only in whether the capture counts as
        // failed. That text is expected after a failure as well as for a page without assets.
        QTest::newRow("page without assets") << "/held-bare.html" << false;
        QTest::newRow("page not found") << "/held-missing.html" << true;
    }

    void emptyTextWaitsForTheCaptureToEnd()
    {
        QFETCH(QString, path);
        QFETCH(bool, failed);
        makeWindow(m_picker);
        // Nothing has been captured yet and the empty text stands. It must go when the capture
        // starts and come back when it ends.
        QCOMPARE(listLook(), QStringList{"empty"});
        QSignalSpy finished(&state(), &HomePageState::captureEnded);
        typeAddress(path);
        QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
        waitForRequest(path.toUtf8());
        // The request has reached the server and the gate is shut, so the capture is surely
        // running while these two lines look.
        QVERIFY(state().isLoading());
        QCOMPARE(listLook(), QStringList{"nothing"});

        m_gate->open();
        QVERIFY(finished.wait(10000));
        QCOMPARE(qvariant_cast<CaptureResult>(finished.at(0).at(0)).failure.has_value(), failed);
        QCOMPARE(listLook(), QStringList{"empty"});
        QCOMPARE(floatingLook(), QStringLiteral("none"));
    }

    // The Error bar of a failed capture covers the lower half of the floating
    // button for a while; a click there is the button's all the same.
    void floatingButtonUnderTheErrorBarTakesTheClick_data()
    {
        // The click has to get through in both phases, so one row presses while the bar moves and
        // the other waits until it has come to rest.
        QTest::addColumn<bool>("whileSlidingIn");
        QTest::newRow("bar sliding in") << true;
        QTest::newRow("bar at rest") << false;
    }

    void floatingButtonUnderTheErrorBarTakesTheClick()
    {
        QFETCH(bool, whileSlidingIn);
        makeWindow(m_picker);
        // The page is listed but cannot be saved: a folder stands where it goes.
        QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("site/index.html"))));
        // The capture ends as failed, which brings the bar, but the assets are listed, which
        // brings the button.
        capture("/page.html");
        QCOMPARE(floatingLook(), QStringLiteral("icon"));
        const QList<NotificationBar *> shown = bars(NotificationContent::Edge::bottom);
        QCOMPARE(shown.size(), 1);
        NotificationBar *bar = shown.first();

        FloatingDownloadButton *button = m_page->floatingButton();
        // A quarter of the height below the centre lies in the half that the bar covers, yet still
        // inside the button: with a height of 40 it would be 10 pixels below the centre. The point
        // is mapped to the window, whose coordinates the bar's geometry uses as well.
        const QPoint point = button->mapTo(m_window.get(), button->rect().center() + QPoint(0, button->height() / 4));
        // The bar moves, so the point is covered only after a while. In the first row the bar must
        // still be sliding at that instant.
        QVERIFY(QTest::qWaitFor([&] { return bar->geometry().contains(point); }));
        if (whileSlidingIn)
            QCOMPARE(bar->phase(), NotificationBar::Phase::slidingIn);
        else
            QVERIFY(QTest::qWaitFor([&] { return bar->phase() == NotificationBar::Phase::shown; }));
        // Proves that the bar, or something inside it, really lies on top at this point. Otherwise
        // the click would reach the button in any case and the test would show nothing.
        QWidget *hit = m_window->childAt(point);
        QVERIFY(hit == bar || bar->isAncestorOf(hit));

        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QSignalSpy completed(&state(), &HomePageState::downloadCompleted);
        // Sent to the window's handle, so that Qt itself looks for the widget under the point. A
        // click sent to the button would go straight to it and pass the bar by.
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, point);
        QCOMPARE(clicked.count(), 1);
        // The run has begun within the click, as there is no wait before these checks.
        QVERIFY(state().isDownloading());
        QCOMPARE(floatingLook(), QStringLiteral("spinner"));
        QVERIFY(completed.wait(10000));
    }

    void downloadIsIgnoredWhileACaptureRuns()
    {
        makeWindow(m_picker);
        QSignalSpy finished(&state(), &HomePageState::captureEnded);
        typeAddress("/slow.html");
        QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
        waitForRequest("/slow.html");
        QTest::mouseClick(m_page->downloadButton(), Qt::LeftButton);
        // Return in the field is the second way to start a capture and has to be ignored just like
        // the button.
        QTest::keyClick(m_page->urlField(), Qt::Key_Return);
        // Both presses were ignored within themselves: a capture they started
        // would have asked for its folder before they returned.
        QCOMPARE(m_picker->questions(), 1);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        // Counted again after the end: the ignored presses were dropped, not kept for later.
        QCOMPARE(m_picker->questions(), 1);
        QCOMPARE(m_server.requestsFor("/slow.html").size(), 1);
    }

    void floatingButtonIsIgnoredWhileARunIsInProgress()
    {
        makeWindow(m_picker);
        capture("/page.html");
        QSignalSpy completed(&state(), &HomePageState::downloadCompleted);
        QTest::mouseClick(m_page->floatingButton(), Qt::LeftButton);
        waitForRequest("/js/app.js");
        // Ignored within the press: a run it started would have set the busy
        // flag, and asked for a rebuild, before the click returned.
        QSignalSpy rebuilds(&state(), &HomePageState::rebuildRequested);
        QTest::mouseClick(m_page->floatingButton(), Qt::LeftButton);
        QCOMPARE(rebuilds.count(), 0);
        QVERIFY(completed.wait(10000));
        QCOMPARE(completed.count(), 1);
        // One request per asset shows that no second run went over the same list.
        QCOMPARE(m_server.requestsFor("/js/app.js").size(), 1);
        QCOMPARE(m_server.requestsFor("/img/logo.png").size(), 1);
    }

    // An asset that never ends is stopped at once, with nothing of it left,
    // by closing the window or by pressing Download again.
    void theAssetInFlightStopsAtOnce_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("closing the window") << "close";
        QTest::newRow("a new capture") << "capture";
    }

    void theAssetInFlightStopsAtOnce()
    {
        QFETCH(QString, by);
        // The page has this single asset, so the run cannot move on to another one and can end
        // only by being stopped.
        m_server.route("/endless.html", TestHttpServer::html("<img src=\"img/endless.png\">"));
        TestHttpReply endless = TestHttpServer::withType("image/png", QByteArray());
        // The body never ends, so waiting cannot complete this asset.
        endless.endlessBody = true;
        m_server.route("/img/endless.png", endless);
        makeWindow(m_picker);
        capture("/endless.html");
        QTest::mouseClick(m_page->floatingButton(), Qt::LeftButton);
        const QString images = m_root->filePath(QStringLiteral("site/img"));
        // The bytes go into a file that does not yet have its final name. A size above zero shows
        // that the asset is being written and that there is something to clear away.
        QTRY_VERIFY(unnamedFileSizeIn(images) > 0);

        if (by == "close") {
            m_window.reset(); // as the program does once its window is closed
            m_page = nullptr;
        } else {
            // capture() waits for the end of the new capture only. The old run is stopped by it
            // and is waited for separately below.
            capture("/page.html");
            // The client's own guards are a minute long; the run ends well before.
            QTRY_VERIFY_WITH_TIMEOUT(!state().isDownloading(), 5000);
            QCOMPARE(listLook().size(), 3); // the new listing, untouched
        }
        // -1 is the expected value when no such file is left in the folder.
        QTRY_COMPARE_WITH_TIMEOUT(unnamedFileSizeIn(images), qint64(-1), 5000);
        QTRY_VERIFY(!QFileInfo::exists(images)); // the folder made for it goes with it
        // Nothing stands under the final name either: a partly received asset must not look like a
        // saved one.
        QCOMPARE(contentOf(m_root->filePath(QStringLiteral("site/img/endless.png"))), QByteArray("<missing>"));
    }

    void completionIsShownOnlyWhileThePageIsShown()
    {
        makeWindow(m_picker);
        capture("/page.html");
        QSignalSpy completed(&state(), &HomePageState::downloadCompleted);
        QTest::mouseClick(m_page->floatingButton(), Qt::LeftButton);
        QVERIFY(completed.wait(10000));
        // The bar is shown after a run with the window in view. This first half proves that the
        // second one would find a bar if there were one.
        QVERIFY(QTest::qWaitFor([&] { return bars(NotificationContent::Edge::top).size() == 1; }));

        // The same run once the window has gone: no bar.
        qDeleteAll(m_window->findChildren<NotificationBar *>());
        QTest::mouseClick(m_page->floatingButton(), Qt::LeftButton);
        // Hidden right after the press, while the script still has its delay to wait out, so the
        // run ends with the window out of sight.
        m_window->hide();
        QVERIFY(completed.wait(10000));
        // The page answers the signal before the spy does: a bar would stand by now.
        QVERIFY(m_window->findChildren<NotificationBar *>().isEmpty());
    }

    void aNewListingShowsItsFirstRow()
    {
        makeWindow(m_picker);
        capture("/forty.html");
        AssetListView *view = m_page->contentList()->view();
        QScrollBar *bar = view->verticalScrollBar();
        // Forty rows are more than the list holds, but the scroll range appears only after the
        // rows have been laid out.
        QVERIFY(QTest::qWaitFor([&] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
        // Makes sure that the list has really left its first row; otherwise the checks below would
        // pass without any scrolling.
        QVERIFY(view->indexAt(QPoint(0, 0)).row() > 0);

        // New statuses for the same listing keep the place.
        QSignalSpy completed(&state(), &HomePageState::downloadCompleted);
        QTest::mouseClick(m_page->floatingButton(), Qt::LeftButton);
        QVERIFY(completed.wait(10000));
        // Still at the very end, although the run has changed the status of the rows.
        QCOMPARE(bar->value(), bar->maximum());

        // A new listing, even of the same page, starts at its first row.
        capture("/forty.html");
        QCOMPARE(listLook().size(), 40);
        QCOMPARE(bar->value(), 0);
        // The bar's value is back at once, but the rows may be laid out later, so this check waits
        // for them.
        QTRY_COMPARE(view->indexAt(QPoint(0, 0)).row(), 0);
    }

    void lastRowScrollsClearOfTheFloatingButton_data()
    {
        // The number of rows is checked as well, so that a listing cut short does not pass for a
        // long one.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("rows");
        // Just more rows than the list holds, many more, and more than one
        // batch of the list's layout.
        QTest::newRow("five") << "/five.html" << 5;
        QTest::newRow("forty") << "/forty.html" << 40;
        QTest::newRow("thousand") << "/many.html" << 1000;
    }

    void lastRowScrollsClearOfTheFloatingButton()
    {
        QFETCH(QString, path);
        QFETCH(int, rows);
        makeWindow(m_picker);
        capture(path);
        QCOMPARE(listLook().size(), rows);
        AssetListView *view = m_page->contentList()->view();
        QVERIFY(m_page->floatingButton()->isVisible());
        // A long list is laid out in batches: wait for the whole of it.
        QScrollBar *bar = view->verticalScrollBar();
        // The height of the first row stands for all of them, as the sum below multiplies it by
        // the number of rows.
        const int rowHeight = view->visualRect(view->model()->index(0, 0)).height();
        // The range is the height of the whole content less the visible part. With 40 rows of 50,
        // a margin of 80 and a viewport of 400 it would be 2000 + 80 - 400 = 1680. The bar reaches
        // this exact value only when the last batch is in.
        QTRY_COMPARE(bar->maximum(), rows * rowHeight + view->bottomMargin() - view->viewport()->height());
        bar->setValue(bar->maximum());

        const QRect lastRow = view->visualRect(view->model()->index(rows - 1, 0));
        QVERIFY(view->viewport()->rect().contains(lastRow));
        // The row's rectangle is relative to the viewport and the button's to the page, so the row
        // is mapped to the page before the two are compared.
        const QRect onPage(view->viewport()->mapTo(m_page, lastRow.topLeft()), lastRow.size());
        const QRect button = m_page->floatingButton()->geometry();
        // QRect::bottom() is the last line of pixels inside the rectangle, so less-than means that
        // row and button share no line.
        QVERIFY2(onPage.bottom() < button.top(),
                 qPrintable(QStringLiteral("last row ends at %1, the button starts at %2")
                                .arg(onPage.bottom()).arg(button.top())));
        // Clear of it by the margin, and no more.
        QCOMPARE(view->viewport()->height() - 1 - lastRow.bottom(), view->bottomMargin());

        // The first row is still at the top before scrolling.
        bar->setValue(0);
        QCOMPARE(view->indexAt(QPoint(0, 0)).row(), 0);
    }

    // Once Tab has left the list, no row of it reads as focused; back in
    // the list, the row it left is current again.
    void listRowIsFocusedOnlyWhileTheListIs()
    {
        makeWindow(m_picker);
        activate();
        // The capture is needed for the rows, and also for the floating button, which is the next
        // stop of Tab and is hidden without a listing.
        capture("/five.html");
        AssetListView *view = m_page->contentList()->view();
        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Down);
        // Which row it is does not matter; it is kept to compare with after the focus has come
        // back.
        const int row = view->currentIndex().row();
        QVERIFY(row >= 0);
        // The question is what assistive tools are told, so the state is read from the
        // accessibility tree and not from the view.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view);
        QVERIFY(list);
        auto focusedRows = [&] {
            QList<int> rows;
            // The children of the list stand for its rows. A child may come back null and is then
            // passed over.
            for (int child = 0; child < list->childCount(); ++child)
                if (list->child(child) && list->child(child)->state().focused) rows << child;
            return rows;
        };
        QCOMPARE(focusedRows().size(), 1);

        QTest::keyClick(view, Qt::Key_Tab);
        QTRY_VERIFY(!view->hasFocus());
        // The focus must have gone to a known place, not merely away from the list.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_page->floatingButton()));
        QCOMPARE(focusedRows(), QList<int>());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(view->hasFocus());
        // The current row survives the trip, so the list goes on where the user left it.
        QCOMPARE(view->currentIndex().row(), row);
        QCOMPARE(focusedRows().size(), 1);
    }

    void enterInTheFieldStartsTheCapture()
    {
        makeWindow(m_picker);
        QSignalSpy finished(&state(), &HomePageState::captureEnded);
        m_page->urlField()->setFocus();
        // Typed key by key, so that the way from the field to the controller is tested too and not
        // just the Return key.
        QTest::keyClicks(m_page->urlField(), m_server.url("/page.html"));
        QCOMPARE(state().urlController.text(), m_server.url("/page.html"));
        QTest::keyClick(m_page->urlField(), Qt::Key_Return);
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_picker->questions(), 1);
        QCOMPARE(listLook().size(), 3);
    }

    void fieldAndTextObjectFollowEachOther()
    {
        makeWindow(m_picker);
        state().urlController.setText(QStringLiteral("https://example.com/a"));
        QCOMPARE(m_page->urlField()->text(), QStringLiteral("https://example.com/a"));
        // Emptied first, because typed keys are added to the text that is there. This also tests
        // the other direction: now the field changes and the controller has to follow.
        m_page->urlField()->clear();
        QTest::keyClicks(m_page->urlField(), QStringLiteral("https://b.org"));
        QCOMPARE(state().urlController.text(), QStringLiteral("https://b.org"));
        QCOMPARE(m_page->urlField()->placeholderText(), QStringLiteral("Enter URL"));
    }

    void rowsShowTheKindIcon_data()
    {
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<uint>("glyph");
        QTest::newRow("image") << 0 << uint(MaterialIcons::photo);
        QTest::newRow("audio") << 1 << uint(MaterialIcons::musicNote);
        QTest::newRow("video") << 2 << uint(MaterialIcons::videocam);
        QTest::newRow("other") << 3 << uint(MaterialIcons::code);
        // An index past the last known kind gets the glyph of "other" instead of failing.
        QTest::newRow("beyond") << 4 << uint(MaterialIcons::code);
    }

    void rowsShowTheKindIcon()
    {
        QFETCH(int, typeIndex);
        QFETCH(uint, glyph);
        QCOMPARE(uint(AssetRowDelegate::kindGlyph(typeIndex)), glyph);
    }

    void dividersStandOnlyBetweenRows_data()
    {
        // The bodies differ only in the number of images. A single row is the edge case, as it
        // must have no line at all.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        QTest::newRow("one row") << QByteArray("<img src=\"a.png\">\n") << 1;
        QTest::newRow("three rows") << QByteArray("<img src=\"a.png\">\n<img src=\"b.png\">\n<img src=\"c.png\">\n")
                                    << 3;
    }

    void dividersStandOnlyBetweenRows()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        m_server.route("/rows.html", TestHttpServer::html(body));
        makeWindow(m_picker);
        capture("/rows.html");
        QListView *view = m_page->contentList()->view();
        QCOMPARE(view->model()->rowCount(), rows);
        // Works on the painted pixels, because the dividers are drawn by the delegate and are not
        // widgets that could be counted.
        const QImage shot = view->viewport()->grab().toImage();
        const QColor divider = AssetRowDelegate::dividerColor();
        // The left padding of a row holds nothing but the divider.
        const auto lineAt = [&](int y) { return y >= 0 && y < shot.height() && shot.pixelColor(4, y) == divider; };
        int lines = 0;
        // Goes over the whole height, the empty part below the last row included, so a line after
        // the last row would be counted as well.
        for (int y = 0; y < shot.height(); ++y) lines += lineAt(y) ? 1 : 0;
        // Three rows give two lines and one row gives none. Since pixel lines are counted, this
        // also holds a divider to a thickness of one.
        QCOMPARE(lines, rows - 1);
        // The divider is the top line of the lower row of each pair. With one row the loop does
        // not run, and the count above is the whole test.
        for (int row = 1; row < rows; ++row) QVERIFY(lineAt(view->visualRect(view->model()->index(row, 0)).top()));
    }

    void longNameShrinksToTwelveAndIsCut()
    {
        // 39 + 220 + 4 = 263 characters, more than two lines of this window hold even at the
        // smallest size. The name is listed only; the test does not start a run that would save
        // it.
        const QByteArray name = "a-very-long-file-name-that-keeps-going-" + QByteArray(220, 'x') + ".png";
        m_server.route("/long.html", TestHttpServer::html("<img src=\"img/" + name + "\">\n<img src=\"s.png\">\n"));
        makeWindow(m_picker);
        capture("/long.html");
        const AssetRowDelegate *delegate = m_page->contentList()->delegate();
        const QAbstractItemModel *model = m_page->contentList()->view()->model();
        const AutoShrinkText::Fit longFit = delegate->titleFit(model->index(0, 0));
        QCOMPARE(longFit.pixelSize, 12);
        QCOMPARE(longFit.lines, 2);
        QVERIFY(longFit.cut);
        // The short name in the next row keeps the starting size, so the fit is worked out row by
        // row and one long name does not shrink the others.
        const AutoShrinkText::Fit shortFit = delegate->titleFit(model->index(1, 0));
        QCOMPARE(shortFit.pixelSize, int(AssetRowDelegate::titleStartSize));
        QCOMPARE(shortFit.lines, 1);
        QVERIFY(!shortFit.cut);
    }

    void fittingRule_data()
    {
        QTest::addColumn<QString>("text");
        // Measured in characters of the font in use, so that the rows do not depend on its exact
        // width in pixels.
        QTest::addColumn<int>("widthInAverageChars"); // at the starting size
        QTest::addColumn<QString>("outcome");
        QTest::newRow("short") << "logo.png" << 30 << "start";
        // The words have 10 and 15 characters and the line holds about 16, so the break at the
        // space gives two lines without shrinking.
        QTest::newRow("two words on two lines") << "first-half second-half.png" << 16 << "start";
        // 42 characters on lines of about 16 need three lines at size 16. At size 12 a line holds
        // about 21, so some smaller size brings them down to two.
        QTest::newRow("three lines at start") << "alpha beta gamma delta epsilon zeta eta.js" << 16 << "shrunk";
        QTest::newRow("one long word") << QString(40, 'w') + ".png" << 24 << "shrunk";
        QTest::newRow("too long for twelve") << QString(200, 'm') << 20 << "cut";
        QTest::newRow("many short words") << QString("ab ").repeated(80) << 20 << "cut";
    }

    void fittingRule()
    {
        QFETCH(QString, text);
        QFETCH(int, widthInAverageChars);
        QFETCH(QString, outcome);
        QFont font = AppTheme::font();
        font.setWeight(QFont::Bold);
        font.setPixelSize(16);
        const qreal width = QFontMetricsF(font).averageCharWidth() * widthInAverageChars;
        // Start at 16, go no lower than 12, use at most two lines.
        const AutoShrinkText::Fit fit = AutoShrinkText::fit(text, font, width, 16, 12, 2);

        // Counts the lines afresh at a given size. The expected values come from this and not from
        // fixed numbers, since the exact breaks depend on the font.
        const auto linesAt = [&](int size) {
            QFont sized = font;
            sized.setPixelSize(size);
            return AutoShrinkText::lineCount(text, sized, width);
        };
        QVERIFY(fit.pixelSize >= 12 && fit.pixelSize <= 16);
        QVERIFY(fit.lines <= 2);
        if (outcome == "cut") {
            QCOMPARE(fit.pixelSize, 12);
            QVERIFY(fit.cut);
            QVERIFY(linesAt(12) > 2);
            // For a cut text this is the number of lines shown, not the larger number it would
            // need.
            QCOMPARE(fit.lines, 2);
        } else {
            QVERIFY(!fit.cut);
            QCOMPARE(fit.lines, linesAt(fit.pixelSize));
            // The largest whole size that fits.
            if (fit.pixelSize < 16) QVERIFY(linesAt(fit.pixelSize + 1) > 2);
            // Size 16 and the outcome "start" must go together, so a row marked "shrunk" has to
            // end between 12 and 15.
            QCOMPARE(fit.pixelSize == 16, outcome == "start");
        }
    }

    void aWordWiderThanTheLineIsBrokenInsideIt()
    {
        QFont font = AppTheme::font();
        font.setPixelSize(12);
        const QString word(60, 'x');
        // The word is 2.5 times as wide as the line, so its 60 letters fall into about 24, 24 and
        // 12. It has no space to break at; without a break inside the word the count would be 1.
        const qreal width = QFontMetricsF(font).horizontalAdvance(word) / 2.5;
        QCOMPARE(AutoShrinkText::lineCount(word, font, width), 3);
    }

    void downloadButtonIsAThirdAndABitOfTheWindow()
    {
        makeWindow(m_picker);
        QCOMPARE(m_page->downloadButton()->width(), 224); // 35 % of 639 = 223.65
        QCOMPARE(m_page->downloadButton()->height(), 35);
        QCOMPARE(m_page->downloadButton()->isEnabled(), true);
        m_window->resize(800, 500);
        // 35 % of 800 is 280. The button follows the window by way of resize events, so the new
        // width is waited for.
        QVERIFY(QTest::qWaitFor([&] { return m_page->downloadButton()->width() == 280; }));
    }

    void iconOnlyControlsAreNamed()
    {
        makeWindow(m_picker);
        QCOMPARE(m_page->settingsButton()->accessibleName(), QStringLiteral("Request headers"));
        QCOMPARE(m_page->settingsButton()->toolTip(), QStringLiteral("Request headers"));
        QCOMPARE(m_page->settingsButton()->color(), AppTheme::secondary());
        // Any text will do here; the point is that a button showing just an icon is not left
        // without a name.
        QVERIFY(!m_page->floatingButton()->accessibleName().isEmpty());
        QVERIFY(!m_page->floatingButton()->toolTip().isEmpty());
    }

    void settingsButtonOpensTheHeadersDialog()
    {
        makeWindow(m_picker);
        QTest::mouseClick(m_page->settingsButton(), Qt::LeftButton);
        // Searched for without a wait: the dialog must be there when the click returns.
        auto *dialog = m_window->findChild<HeadersText *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
    }

    // Every button of the page and of its headers dialog: Return, or the
    // keypad's Enter, presses the focused one as Space does, down while the
    // key is held and clicked on its release.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // Five buttons with two keys make ten rows. The first three stand on the page, Save and
        // close in the headers dialog.
        for (const char *button : {"Download", "settings", "floating", "Save", "close"}) {
            QTest::addRow("%s, Return", button) << QString::fromLatin1(button) << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", button) << QString::fromLatin1(button) << int(Qt::Key_Enter);
        }
    }

    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        makeWindow(m_picker);
        activate();
        // A press on Save or close takes the dialog away and its buttons with it. A QPointer turns
        // null then, where a plain pointer would dangle.
        QPointer<QAbstractButton> target;
        if (button == "Download") {
            // With an empty field the press would bring the error bar and no capture.
            typeAddress("/page.html");
            target = m_page->downloadButton();
        } else if (button == "settings") {
            target = m_page->settingsButton();
        } else if (button == "floating") {
            // The floating button is visible only when there is a listing, so a capture has to
            // come first.
            capture("/page.html");
            target = m_page->floatingButton();
        } else {
            HeadersText *dialog = openHeadersDialog();
            QVERIFY(dialog);
            if (button == "Save") target = dialog->saveButton();
            else target = dialog->closeButton();
        }
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target.data());

        QSignalSpy pressed(target, &QAbstractButton::pressed);
        QSignalSpy clicked(target, &QAbstractButton::clicked);
        QSignalSpy captured(&state(), &HomePageState::captureEnded);
        QSignalSpy downloaded(&state(), &HomePageState::downloadCompleted);
        // The keypad's Enter arrives with the keypad modifier, as it does from a real keyboard.
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        // Press and release are sent apart, so that the state in between can be checked: down, but
        // not yet clicked.
        QTest::keyPress(target, Qt::Key(key), modifiers);
        QCOMPARE(pressed.count(), 1);
        QVERIFY(target->isDown());
        QCOMPARE(clicked.count(), 0);
        QTest::keyRelease(target, Qt::Key(key), modifiers);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!target->isDown());

        // And the press does what a click does.
        if (button == "Download") {
            QVERIFY(captured.wait(10000));
            QCOMPARE(m_picker->questions(), 1);
        } else if (button == "settings") {
            // The dialog opens within the click, so no wait is needed, unlike for the capture and
            // the run.
            QVERIFY(m_window->findChild<HeadersText *>());
        } else if (button == "floating") {
            QVERIFY(downloaded.wait(10000));
        } else {
            // Save and close both end the dialog. It may go a little later than the click, hence
            // the wait.
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<HeadersText *>(), 2000);
        }
    }

    // Ctrl+L from wherever the keys are in the window: the address field,
    // its whole text selected, so that typing replaces it.
    void controlLTakesTheKeysToTheAddress_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("the field, cursor inside") << "field";
        QTest::newRow("the settings button") << "settings";
        QTest::newRow("the Download button") << "Download";
    }

    void controlLTakesTheKeysToTheAddress()
    {
        QFETCH(QString, from);
        makeWindow(m_picker);
        activate();
        const QString address = QStringLiteral("https://example.com/a/page.html");
        state().urlController.setText(address);
        // The three widgets have different types, so the casts give the conditional a common one.
        QWidget *start = from == "field" ? static_cast<QWidget *>(m_page->urlField())
                         : from == "settings" ? static_cast<QWidget *>(m_page->settingsButton())
                                              : static_cast<QWidget *>(m_page->downloadButton());
        start->setFocus(Qt::TabFocusReason);
        // Focus by Tab selects the whole text of a line edit. Setting the cursor clears that
        // selection; otherwise the row that starts in the field would find the text selected
        // before Ctrl+L was pressed.
        m_page->urlField()->setCursorPosition(5);
        QCOMPARE(QApplication::focusWidget(), start);

        QTest::keyClick(start, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), m_page->urlField());
        QCOMPARE(m_page->urlField()->selectedText(), address);
        // Just the typed text is left. Without the selection it would have been inserted into the
        // old address.
        QTest::keyClicks(m_page->urlField(), QStringLiteral("b.org"));
        QCOMPARE(state().urlController.text(), QStringLiteral("b.org"));
    }

    void controlLLeavesTheOpenHeadersDialogAlone()
    {
        makeWindow(m_picker);
        activate();
        // An empty field has nothing to select, so the check for selected text means something
        // only with an address in place.
        state().urlController.setText(QStringLiteral("https://example.com/"));
        HeadersText *dialog = openHeadersDialog();
        QVERIFY(dialog);
        QTest::keyClick(dialog->field(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), dialog->field());
        QVERIFY(!m_page->urlField()->hasSelectedText());
        QVERIFY(dialog->isVisible());
    }

    void controlQClosesTheWindow_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("the field") << "field";
        QTest::newRow("the Download button") << "Download";
        // The shortcut has to work while the dialog has the keys too, where Ctrl+L is expected to
        // leave the page alone.
        QTest::newRow("the headers dialog") << "dialog";
    }

    void controlQClosesTheWindow()
    {
        QFETCH(QString, from);
        makeWindow(m_picker);
        activate();
        QWidget *start = m_page->urlField();
        if (from == "Download") {
            start = m_page->downloadButton();
        } else if (from == "dialog") {
            HeadersText *dialog = openHeadersDialog();
            QVERIFY(dialog);
            start = dialog->field();
        }
        start->setFocus(Qt::TabFocusReason);
        QTest::keyClick(start, Qt::Key_Q, Qt::ControlModifier);
        // The window is closed within the key press but still exists, so it can be asked here;
        // cleanup() destroys it.
        QVERIFY(!m_window->isVisible());
    }

    void tabGoesFromTheFieldToTheFloatingButton()
    {
        makeWindow(m_picker);
        // Brings the rows and the floating button, the last two stops. Without a listing the
        // button is hidden and Tab would pass it by.
        capture("/page.html");
        activate();
        m_page->urlField()->setFocus(Qt::TabFocusReason);
        const QList<QWidget *> expected{m_page->settingsButton(), m_page->downloadButton(),
                                        m_page->contentList()->view(), m_page->floatingButton()};
        for (QWidget *next : expected) {
            // Sent to whichever widget has the focus, so the loop walks the real tab order one
            // step at a time and stops at the first wrong stop.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }
};

// Makes the QApplication that widgets need and runs the private slots of the class. The include
// after it is required because classes with Q_OBJECT are declared in a source file and not in a
// header.
QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
