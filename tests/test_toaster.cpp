/*
 * Shows notification bars in a real window and checks where they rest, how they look, what the
 * mouse does to them and how they leave. init() builds a fresh window with a focused line edit and
 * two buttons, and cleanup() deletes it together with the bars still in it. A test shows a bar
 * through Toaster, picks it up again as the window's last direct child bar, waits for a phase and
 * then compares or sends mouse events. Bars are destroyed on their own while tests run, so a test
 * that follows one to its end holds it in a QPointer.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <QAccessible>
#include <QDebug>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <QtMath>

#include "utils/modals/app_modals/clamped_label.h"
#include "utils/modals/app_modals/notification_bar.h"
#include "utils/modals/app_modals/pulsing_icon.h"
#include "utils/modals/app_modals/toaster.h"

using Edge = NotificationContent::Edge;
using Phase = NotificationBar::Phase;

namespace {

constexpr int windowWidth = 639;
constexpr int windowHeight = 500;
// Generous bounds for waits on a busy machine; nothing here measures speed.
constexpr int settleTimeout = 10000;
// Milliseconds by which a measured life may fall short of the nominal one in
// repeatedBarsStackAndLeave(), since a timer and QElapsedTimer need not agree to the millisecond.
constexpr int clockSlack = 10;

// Picks the Toaster call by the edge its bar comes from. The error bar gets no message here and so
// shows the default text that barTexts() expects. The context may be a widget deep in the window;
// the bar is still looked for as a direct child of the window itself.
void show(Edge edge, QWidget *context)
{
    if (edge == Edge::top)
        Toaster::showSuccessModal(context);
    else
        Toaster::showStaticModal(context);
}

// What a bar's life looked like from the outside.
struct Witness {
    // Turns null when the bar is destroyed, which is how the waits below see that it has gone.
    QPointer<NotificationBar> bar;
    QElapsedTimer clock;
    bool slidOut = false;
    // Milliseconds from just before the bar was shown to its destruction; -1 while it lives.
    qint64 removedAfter = -1;
    int removal = 0; // 1 for the first bar removed, 2 for the next, ...
    // The bars, by the order they came, that were out of sight when this one
    // began to slide out.
    QList<int> goneBeforeSlidingOut;
};

} // namespace

// QTest runs init() and cleanup() around each data row, not just around each function, so no bar
// carries over from one row to the next.
class TestToaster : public QObject {
    Q_OBJECT

private:
    // Parent, and so owner, of the three widgets below and of the bars; deleting it deletes them
    // all.
    QWidget *m_window = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_button = nullptr;
    QPushButton *m_buttonUnderBottomBar = nullptr;

    // Children are listed in stacking order, bottom to top, so the last bar is the one shown most
    // recently. Gives null when the window has no bar.
    NotificationBar *newestBar() const
    {
        const auto bars = m_window->findChildren<NotificationBar *>(Qt::FindDirectChildrenOnly);
        return bars.isEmpty() ? nullptr : bars.last();
    }

    // Returns null both when no bar appeared and when it did not come to rest in time, so callers
    // check one pointer for both. The bar's time on show is already running on return, and the
    // plain pointer is good only until the bar is destroyed.
    NotificationBar *showAndWaitUntilShown(Edge edge)
    {
        show(edge, m_field);
        NotificationBar *bar = newestBar();
        if (bar && !QTest::qWaitFor([&] { return bar->phase() == Phase::shown; }, settleTimeout)) return nullptr;
        return bar;
    }

    // Where the bar belongs, worked out from the window's present size so that it also holds after
    // a resize. A bottom bar 60 high in the 639 by 500 window belongs at (0, 440), 639 wide.
    QRect restingGeometry(const NotificationBar *bar) const
    {
        const int h = bar->height();
        const int y = bar->edge() == Edge::top ? 0 : m_window->height() - h;
        return {0, y, m_window->width(), h};
    }

    // A drag on the bar through the window system, so hit testing and the
    // mouse grab are real. Positive distances point toward the bar's edge.
    void drag(NotificationBar *bar, int distance, int releaseDelay)
    {
        QWindow *handle = m_window->windowHandle();
        // A bar that is still sliding in lies partly outside the window, so the press is aimed at
        // the middle of the part that shows.
        const QRect visible = bar->geometry() & m_window->rect();
        const QPoint start(visible.center().x() + 100, visible.center().y());
        const int direction = bar->edge() == Edge::top ? -1 : 1;
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // The way is covered in four moves counted from the start, not from the last move, so
        // rounding does not add up: 30 toward the bottom gives offsets of 7, 15, 22 and 30. The
        // clamp to the window limits the reach: with a bar 60 high resting at the bottom, the
        // press is at 469 and 30 further is 499, the last row.
        constexpr int steps = 4;
        QPoint end = start;
        for (int step = 1; step <= steps; ++step) {
            // Stay inside the window; the grab keeps the events coming.
            end = QPoint(start.x(), qBound(0, start.y() + direction * distance * step / steps, m_window->height() - 1));
            QTest::mouseMove(handle, end);
        }
        // The delay passes before the release is sent. After 1 ms the drag ends as a flick, after
        // 300 ms as one that has come to a halt.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, end, releaseDelay);
    }

private slots:
    void init()
    {
        m_window = new QWidget;
        m_window->resize(windowWidth, windowHeight);
        m_field = new QLineEdit(m_window);
        // Halfway down the window, like the button beside it, and so clear of the bars at both
        // edges.
        m_field->setGeometry(20, 200, 300, 30);
        m_button = new QPushButton(QStringLiteral("Press"), m_window);
        m_button->setGeometry(400, 200, 100, 30);
        m_buttonUnderBottomBar = new QPushButton(QStringLiteral("Hidden"), m_window);
        // Spans rows 470 to 494, inside the strip where a bottom bar rests. The tests that click
        // through the bar rely on this.
        m_buttonUnderBottomBar->setGeometry(400, windowHeight - 30, 100, 25);
        m_window->show();
        m_window->activateWindow();
        // A widget has the focus only in an active window, so activation has to be waited for
        // before the focus is set and checked.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_field->setFocus();
        QVERIFY(m_field->hasFocus());
    }

    // Takes down bars in any phase, as children of the window, so one that a failed test left
    // behind cannot reach the next test.
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    void barRestsAgainstItsEdgeAcrossTheWindow_data()
    {
        QTest::addColumn<Edge>("edge");
        QTest::newRow("success at the top") << Edge::top;
        QTest::newRow("error at the bottom") << Edge::bottom;
    }

    void barRestsAgainstItsEdgeAcrossTheWindow()
    {
        QFETCH(Edge, edge);
        NotificationBar *bar = showAndWaitUntilShown(edge);
        QVERIFY(bar);
        QCOMPARE(bar->edge(), edge);
        QVERIFY(bar->height() > 0);
        QCOMPARE(bar->geometry(), restingGeometry(bar));
        // QRect::bottom() is the last row inside the rectangle, hence the 1: a bar 60 high at 440
        // has its bottom at 499, and the window is 500 high.
        if (edge == Edge::top)
            QCOMPARE(bar->y(), 0);
        else
            QCOMPARE(bar->geometry().bottom() + 1, windowHeight);

        // No event loop turn lies between the resize and the comparisons, so the bar has to follow
        // within the resize itself.
        m_window->resize(800, 620);
        QCOMPARE(bar->width(), 800);
        QCOMPARE(bar->geometry(), restingGeometry(bar));
    }

    void barStartsBeyondItsEdge_data() { barRestsAgainstItsEdgeAcrossTheWindow_data(); }

    // Looks at the bar straight after the call that shows it, before the event loop can advance
    // the animation. It must lie wholly outside the window: a top bar 60 high placed at -60 ends
    // at row -1 and does not intersect. The wait at the end makes sure that it does come in.
    void barStartsBeyondItsEdge()
    {
        QFETCH(Edge, edge);
        show(edge, m_field);
        NotificationBar *bar = newestBar();
        QVERIFY(bar);
        QCOMPARE(bar->phase(), Phase::slidingIn);
        QVERIFY(!bar->geometry().intersects(m_window->rect()));
        QVERIFY(QTest::qWaitFor([&] { return bar->phase() == Phase::shown; }, settleTimeout));
    }

    void barColours_data()
    {
        QTest::addColumn<Edge>("edge");
        QTest::addColumn<QColor>("leftEdge");
        // fromRgba() takes the alpha byte from the number, which matters because the pixels are
        // compared with alpha included.
        QTest::newRow("success has a green stripe") << Edge::top << QColor::fromRgba(0xFF81C784);
        // The expected colour equals the bar's background, so the same samples at the left edge
        // that find the stripe on one bar show its absence on the other.
        QTest::newRow("error has none") << Edge::bottom << QColor::fromRgba(0xFF303030);
    }

    void barColours()
    {
        QFETCH(Edge, edge);
        QFETCH(QColor, leftEdge);
        NotificationBar *bar = showAndWaitUntilShown(edge);
        QVERIFY(bar);

        // The grabbed image is in device pixels while the bar's geometry is in logical points;
        // pixel() below converts between them.
        const QImage shot = m_window->grab().toImage();
        const QRect area = bar->geometry();
        // Logical points, sampled at the middle of their device pixels.
        const qreal ratio = shot.devicePixelRatio();
        // Adding a half before scaling hits the middle of the point: at a ratio of 2, point 1 maps
        // to pixel 3, and at 1.5, point 10 maps to 15.
        const auto pixel = [&](int x, int y) {
            return shot.pixelColor(qFloor((x + 0.5) * ratio), qFloor((y + 0.5) * ratio)).rgba();
        };
        const QRgb dark = 0xFF303030;
        // These samples sit a row or two inside the bar's border, away from its text and icon, so
        // they meet plain background.
        QCOMPARE(pixel(area.right() - 2, area.top() + 1), dark);
        QCOMPARE(pixel(area.right() - 2, area.bottom() - 1), dark);
        QCOMPARE(pixel(area.center().x(), area.top() + 1), dark);
        // The stripe runs over the full height, then the background resumes.
        QCOMPARE(pixel(1, area.top()), leftEdge.rgba());
        QCOMPARE(pixel(1, area.center().y()), leftEdge.rgba());
        QCOMPARE(pixel(1, area.bottom()), leftEdge.rgba());
        // Two points clear of the stripe's end, so that a smoothed border would not count.
        QCOMPARE(pixel(NotificationBar::accentWidth + 2, area.center().y()), dark);
    }

    void barTexts_data()
    {
        QTest::addColumn<Edge>("edge");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("hasIcon");
        QTest::newRow("error") << Edge::bottom << QStringList{"Error", "Please enter a valid URL"} << false;
        QTest::newRow("success") << Edge::top << QStringList{"Download Complete"} << true;
    }

    void barTexts()
    {
        QFETCH(Edge, edge);
        QFETCH(QStringList, lines);
        QFETCH(bool, hasIcon);
        NotificationBar *bar = showAndWaitUntilShown(edge);
        QVERIFY(bar);

        // findChildren() says nothing about positions, so the labels are sorted from top to bottom
        // to match the order of the expected lines.
        auto labels = bar->findChildren<QLabel *>();
        std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
        QStringList shown;
        for (QLabel *label : labels) {
            QVERIFY(label->isVisible());
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
            // QFontInfo names the font really in use, whereas QFont would repeat the name asked
            // for even if that family were not loaded.
            QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Quicksand"));
            shown << label->text();
        }
        QCOMPARE(shown, lines);
        // A title is bold, the message is not.
        QCOMPARE(labels.first()->font().bold(), lines.size() == 2);
        // With a single line the first and the last label are the same one, and both checks then
        // ask for a text that is not bold.
        QVERIFY(!labels.last()->font().bold());
        QCOMPARE(bar->accessibleName(), lines.join('\n'));

        QCOMPARE(bar->icon() != nullptr, hasIcon);
        if (hasIcon) {
            QCOMPARE(bar->icon()->size(), QSize(28, 28));
            QCOMPARE(bar->icon()->color(), QColor::fromRgba(0xFF81C784));
            QVERIFY(bar->icon()->geometry().right() < labels.first()->geometry().left());
        }
    }

    // A failure reason of any length keeps the Error bar to two lines, the
    // second cut with an ellipsis; assistive technology reads all of it.
    void longMessageIsCutAfterTwoLines_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("elided");
        QString words;
        // Gives "reason0 reason1 ... reason39", 349 characters once trimmed, more than two lines
        // of the window hold.
        for (int word = 0; word < 40; ++word) words += QStringLiteral("reason%1 ").arg(word);
        QTest::newRow("one line") << "Please enter a valid URL" << 1 << false;
        QTest::newRow("many words") << words.trimmed() << 2 << true;
        // The run of 300 letters has no space to break at, so the label has to break and cut
        // inside the word.
        QTest::newRow("one long word")
            << "https://127.0.0.1/" + QString(300, QLatin1Char('a')) + " could not be reached" << 2 << true;
        // Line feeds in a message do not make lines: the four words are expected side by side on
        // one line, while fullText() still returns them with their line feeds.
        QTest::newRow("line feeds") << "first\nsecond\nthird\nfourth" << 1 << false;
    }

    void longMessageIsCutAfterTwoLines()
    {
        QFETCH(QString, message);
        QFETCH(int, lines);
        QFETCH(bool, elided);
        // Called directly because show() has no way to pass a message.
        Toaster::showStaticModal(m_field, message);
        NotificationBar *bar = newestBar();
        QVERIFY(bar);
        QVERIFY(QTest::qWaitFor([&] { return bar->phase() == Phase::shown; }, settleTimeout));
        auto *label = bar->findChild<ClampedLabel *>();
        QVERIFY(label);
        QCOMPARE(label->fullText(), message);
        QCOMPARE(label->shownLineCount(), lines);
        QCOMPARE(label->isElided(), elided);
        if (elided) QVERIFY(label->text().endsWith(QChar(0x2026)));

        // Each line fits the label, and the label fits the bar.
        const QFontMetrics metrics(label->font());
        // The label's text carries the line breaks it chose itself, so each piece can be measured
        // alone against the room inside the label.
        for (const QString &line : label->text().split(QLatin1Char('\n')))
            QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
        QVERIFY(label->height() >= lines * metrics.lineSpacing());
        QVERIFY(bar->rect().contains(label->geometry()));
        // The tallest bar allowed: padding above and below, two message lines, one title line and
        // 4 to spare. With a padding of 10, message lines of 18 and a title line of 20 that is 20
        // + 36 + 20 + 4 = 80. The title's font is read from the first label, which relies on the
        // title being created before the message.
        const int titleAndTwoLines = 2 * NotificationBar::verticalPadding + 2 * metrics.lineSpacing()
                                     + QFontMetrics(bar->findChildren<QLabel *>().first()->font()).lineSpacing() + 4;
        QVERIFY2(bar->height() <= titleAndTwoLines,
                 qPrintable(QStringLiteral("%1 > %2").arg(bar->height()).arg(titleAndTwoLines)));
        QCOMPARE(restingGeometry(bar), bar->geometry());

        // Whole, for assistive technology: the bar and its message.
        QCOMPARE(bar->accessibleName(), QStringLiteral("Error\n") + message);
        // Asks as a screen reader would. The name must be the whole message even where the visible
        // text ends in an ellipsis.
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(label);
        QVERIFY(spoken);
        QCOMPARE(spoken->text(QAccessible::Name), message);
    }

    void barLeavesTheWindowUsable()
    {
        QSignalSpy pressed(m_button, &QPushButton::clicked);
        QSignalSpy covered(m_buttonUnderBottomBar, &QPushButton::clicked);
        NotificationBar *top = showAndWaitUntilShown(Edge::top);
        NotificationBar *bottom = showAndWaitUntilShown(Edge::bottom);
        QVERIFY(top && bottom);
        // Makes sure of the premise: the button's centre, at (449, 482), really lies beneath the
        // bar, or the click further down would prove nothing.
        QVERIFY(bottom->geometry().contains(m_buttonUnderBottomBar->geometry().center()));

        QCOMPARE(top->focusPolicy(), Qt::NoFocus);
        QCOMPARE(bottom->focusPolicy(), Qt::NoFocus);
        QVERIFY(m_field->hasFocus());

        // Events are sent to the window and not to a widget, so Qt's own hit testing finds the
        // receiver, and the bar has to pass on what is not meant for it.
        QWindow *handle = m_window->windowHandle();
        // Nothing under the top bar takes the focus.
        QTest::mouseClick(handle, Qt::LeftButton, {}, top->geometry().center());
        QVERIFY(m_field->hasFocus());

        QTest::mouseClick(handle, Qt::LeftButton, {}, m_button->geometry().center());
        QCOMPARE(pressed.count(), 1);

        // A click on the bar is one on what it covers, focus and all.
        QTest::mouseClick(handle, Qt::LeftButton, {}, m_buttonUnderBottomBar->geometry().center());
        QCOMPARE(covered.count(), 1);
        QVERIFY(m_buttonUnderBottomBar->hasFocus());
        // Still 1: the click through the bar reached the covered button and no other.
        QCOMPARE(pressed.count(), 1);
    }

    // A press on the bar that does not become a swipe is the covered
    // widget's: let go where it started or close by, or dragged anywhere but
    // toward the bar's edge (the button then has it from its press on, and
    // takes a release back over it as a click).
    void pressThatIsNoSwipeGoesBeneath_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QList<QPoint>>("path"); // moves from the press; the release is at the last
        // Well below the distance at which a move counts as a drag: a platform value of 10 gives
        // 5.
        const int nearby = QGuiApplication::styleHints()->startDragDistance() / 2;
        QTest::newRow("at rest: still") << Phase::shown << QList<QPoint>{};
        QTest::newRow("at rest: trembling toward the edge") << Phase::shown << QList<QPoint>{{0, nearby}};
        QTest::newRow("at rest: trembling sideways") << Phase::shown << QList<QPoint>{{-nearby, 0}};
        QTest::newRow("at rest: dragged up and back") << Phase::shown << QList<QPoint>{{0, -40}, {0, 0}};
        // The release lies 2 below the press, at row 484, and so still over the button.
        QTest::newRow("at rest: dragged sideways and back") << Phase::shown << QList<QPoint>{{60, 0}, {0, 2}};
        QTest::newRow("sliding in: still") << Phase::slidingIn << QList<QPoint>{};
        // Toward the edge, yet no swipe: a bar on its way in cannot be swiped, as the last rows of
        // swipe_data() also expect.
        QTest::newRow("sliding in: dragged down and back") << Phase::slidingIn << QList<QPoint>{{0, 12}, {0, 0}};
        QTest::newRow("sliding out: still") << Phase::slidingOut << QList<QPoint>{};
    }

    void pressThatIsNoSwipeGoesBeneath()
    {
        QFETCH(Phase, phase);
        QFETCH(QList<QPoint>, path);
        QSignalSpy covered(m_buttonUnderBottomBar, &QPushButton::clicked);
        show(Edge::bottom, m_field);
        QPointer<NotificationBar> bar = newestBar();
        const QPoint press = m_buttonUnderBottomBar->geometry().center();
        // The comparison relies on the phases being declared in the order a bar goes through them.
        // It ends the wait when the wanted phase is reached or already past, and the check after
        // it tells the two apart. While the bar slides in, the position is what is waited for.
        QVERIFY(QTest::qWaitFor([&] { return bar->geometry().contains(press) && bar->phase() >= phase; },
                                settleTimeout));
        QCOMPARE(bar->phase(), phase);
        // childAt() returns the deepest widget at that point, which may be a label inside the bar.
        QWidget *hit = m_window->childAt(press);
        QVERIFY(hit == bar || bar->isAncestorOf(hit));

        QWindow *handle = m_window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, press);
        QPoint release = press;
        for (const QPoint &step : path) {
            // Steps are offsets from the press, not from the step before.
            release = press + step;
            QTest::mouseMove(handle, release);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, release);
        // Exactly one click: handing the press and the release on must neither lose the click nor
        // double it, and must not leave the button held down.
        QCOMPARE(covered.count(), 1);
        QVERIFY(!m_buttonUnderBottomBar->isDown());

        // The bar goes on as before.
        QVERIFY(bar);
        if (phase == Phase::shown) {
            QCOMPARE(bar->phase(), Phase::shown);
            QTRY_COMPARE(bar->geometry(), restingGeometry(bar));
        }
        QVERIFY(QTest::qWaitFor([&] { return bar.isNull(); }, settleTimeout));
        // Counted again once the bar is destroyed, so that a click delivered late would show.
        QCOMPARE(covered.count(), 1);
    }

    // A swipe is the bar's alone, even from over a button.
    void swipeLeavesWhatLiesBeneathAlone()
    {
        QSignalSpy covered(m_buttonUnderBottomBar, &QPushButton::clicked);
        QPointer<NotificationBar> bar = showAndWaitUntilShown(Edge::bottom);
        QVERIFY(bar);
        const QPoint press = m_buttonUnderBottomBar->geometry().center();
        QVERIFY(bar->geometry().contains(press));

        QWindow *handle = m_window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, press);
        QPoint end = press;
        // From 482 the moves go to 486, 490, 494 and 498, toward the bar's edge and finally off
        // the button, whose last row is 494.
        for (int y = press.y() + 4; y < windowHeight; y += 4) {
            end.setY(y);
            QTest::mouseMove(handle, end);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
        QVERIFY(bar);
        QCOMPARE(bar->phase(), Phase::slidingOut);
        QVERIFY(!m_buttonUnderBottomBar->isDown());
        QVERIFY(QTest::qWaitFor([&] { return bar.isNull(); }, settleTimeout));
        // Checked after the bar has gone, when nothing held back could still arrive.
        QCOMPARE(covered.count(), 0);
        QVERIFY(m_field->hasFocus());
    }

    // Shows one top bar, index 0, and three bottom bars, 1 to 3, each laid over the last, then
    // compares how and when they go. Signals fill in the witnesses while the waits turn the event
    // loop.
    void repeatedBarsStackAndLeave()
    {
        // Held by pointer because the lambdas keep the address of their Witness: the vector may
        // move its elements as it grows, but not what they point to. Declared before `watching`,
        // so the connections end before the witnesses do.
        std::vector<std::unique_ptr<Witness>> witnesses;
        int removals = 0;
        QObject watching; // ends the connections below with the test, whatever is left then
        const auto record = [&](Edge edge) {
            auto witness = std::make_unique<Witness>();
            // Started before the bar's own timer: it never reads a life
            // shorter than the bar's.
            witness->clock.start();
            show(edge, m_field);
            witness->bar = newestBar();
            Witness *w = witness.get();
            connect(w->bar, &NotificationBar::phaseChanged, &watching, [w, &witnesses](Phase phase) {
                if (phase != Phase::slidingOut) return;
                w->slidOut = true;
                for (std::size_t i = 0; i < witnesses.size(); ++i) {
                    // A covered bar may be hidden first and deleted later, so either state counts
                    // as out of sight.
                    if (!witnesses[i]->bar || witnesses[i]->bar->isHidden()) w->goneBeforeSlidingOut << int(i);
                }
            });
            // Uses only the clock and the counter, since the bar itself is already being destroyed
            // here. The first to go gets 1.
            connect(w->bar, &QObject::destroyed, &watching, [w, &removals] {
                w->removedAfter = w->clock.elapsed();
                w->removal = ++removals;
            });
            witnesses.push_back(std::move(witness));
        };

        record(Edge::top);
        for (int i = 0; i < 3; ++i) {
            // The first bottom bar has none before it at its edge, so there is nothing to wait
            // for.
            if (i > 0) {
                // Each bar comes while the one before is on its way in.
                const Witness &previous = *witnesses.back();
                QVERIFY(QTest::qWaitFor(
                    [&] { return previous.bar && !(previous.bar->geometry() & m_window->rect()).isEmpty(); },
                    settleTimeout));
            }
            record(Edge::bottom);
        }
        Witness &newest = *witnesses.back();
        QVERIFY(QTest::qWaitFor([&] { return newest.bar && newest.bar->phase() == Phase::shown; }, settleTimeout));

        // The newest bottom bar is the one under the pointer.
        QWidget *hit = m_window->childAt(newest.bar->geometry().center());
        QVERIFY(hit == newest.bar || newest.bar->isAncestorOf(hit));
        const auto bars = m_window->findChildren<NotificationBar *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(bars.size(), 4);
        // Child order equals order of arrival, which newestBar() depends on.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(bars.at(i), witnesses.at(i)->bar.data());

        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(witnesses.begin(), witnesses.end(), [](const auto &w) { return w->bar.isNull(); });
            },
            settleTimeout));

        // The top bar is not covered by the bottom ones and the newest bottom
        // bar covers the others.
        const std::vector<bool> slidOut{true, false, false, true};
        for (std::size_t i = 0; i < witnesses.size(); ++i) {
            QCOMPARE(witnesses[i]->slidOut, slidOut[i]);
            // A bar that slides out lives longer by the length of the slide. With a display time
            // of 3000 and a slide of 250, the top and the newest bar must last 3240 ms, the
            // covered ones 2990.
            const int minimum =
                NotificationBar::displayDuration + (slidOut[i] ? NotificationBar::slideDuration : 0) - clockSlack;
            QVERIFY2(witnesses[i]->removedAfter >= minimum, qPrintable(QString::number(witnesses[i]->removedAfter)));
        }
        // A covered bar goes at its own time, without sliding out, not with
        // the one above it: the covered ones are removed in the order they
        // came, and are out of sight before the newest starts to leave.
        QVERIFY(witnesses[1]->removal < witnesses[2]->removal);
        QVERIFY(witnesses[2]->removal < witnesses[3]->removal);
        // Only the covered bars are asked for; whether the top bar, index 0, is gone by then does
        // not matter.
        QVERIFY2(newest.goneBeforeSlidingOut.contains(1) && newest.goneBeforeSlidingOut.contains(2),
                 qPrintable(QDebug::toString(newest.goneBeforeSlidingOut)));
    }

    void barUnderAnOverlay_data()
    {
        QTest::addColumn<QRect>("overlay");
        QTest::addColumn<bool>("slidesOut");
        // Covers the bar completely, so nobody would see it slide and it goes without sliding out.
        // The dialog in the next row ends at row 349, above the bar, and changes nothing.
        QTest::newRow("dialog over the whole window") << QRect(0, 0, windowWidth, windowHeight) << false;
        QTest::newRow("dialog in the middle") << QRect(100, 150, 400, 200) << true;
    }

    void barUnderAnOverlay()
    {
        QFETCH(QRect, overlay);
        QFETCH(bool, slidesOut);
        show(Edge::bottom, m_field);
        QPointer<NotificationBar> bar = newestBar();
        bool slid = false;
        // Phases that follow leave the flag set, so it can be read after the bar is destroyed.
        connect(bar, &NotificationBar::phaseChanged, this, [&](Phase phase) { slid |= phase == Phase::slidingOut; });

        // A plain child of the window raised above the bar, not a window of its own; cleanup()
        // deletes it with the rest.
        auto *dialog = new QWidget(m_window);
        dialog->setGeometry(overlay);
        dialog->show();
        dialog->raise();

        QVERIFY(QTest::qWaitFor([&] { return bar.isNull(); }, settleTimeout));
        QCOMPARE(slid, slidesOut);
    }

    void swipe_data()
    {
        QTest::addColumn<Edge>("edge");
        QTest::addColumn<bool>("whileSlidingIn");
        QTest::addColumn<qreal>("distance"); // in bar heights, toward the edge
        QTest::addColumn<int>("releaseDelay");
        QTest::addColumn<bool>("dismissed");
        // For a bar 60 high, 0.5 is a drag of 30 and 0.25 one of 15. The short drag dismisses when
        // released after 1 ms but not after 300 ms.
        QTest::newRow("top: half its height up") << Edge::top << false << 0.5 << 1 << true;
        QTest::newRow("bottom: half its height down") << Edge::bottom << false << 0.5 << 1 << true;
        QTest::newRow("top: quick short flick") << Edge::top << false << 0.25 << 1 << true;
        QTest::newRow("bottom: short drag, held") << Edge::bottom << false << 0.25 << 300 << false;
        // A negative distance turns the drag away from the edge, into the window; even a whole bar
        // height must not dismiss then.
        QTest::newRow("top: dragged down") << Edge::top << false << -1.0 << 1 << false;
        QTest::newRow("bottom: dragged up") << Edge::bottom << false << -1.0 << 1 << false;
        QTest::newRow("top: while sliding in") << Edge::top << true << 1.0 << 1 << false;
        QTest::newRow("bottom: while sliding in") << Edge::bottom << true << 1.0 << 1 << false;
    }

    void swipe()
    {
        QFETCH(Edge, edge);
        QFETCH(bool, whileSlidingIn);
        QFETCH(qreal, distance);
        QFETCH(int, releaseDelay);
        QFETCH(bool, dismissed);

        QPointer<NotificationBar> bar;
        if (whileSlidingIn) {
            show(edge, m_field);
            bar = newestBar();
            // Waits until enough of the bar shows to be pressed; the phase check after it makes
            // sure that the bar has not come to rest meanwhile.
            QVERIFY(QTest::qWaitFor([&] { return (bar->geometry() & m_window->rect()).height() >= 30; }, settleTimeout));
            QCOMPARE(bar->phase(), Phase::slidingIn);
        } else {
            bar = showAndWaitUntilShown(edge);
        }
        QVERIFY(bar);

        drag(bar, qRound(distance * bar->height()), releaseDelay);
        QVERIFY(bar);
        if (dismissed) {
            QCOMPARE(bar->phase(), Phase::slidingOut);
            QVERIFY(QTest::qWaitFor([&] { return bar.isNull(); }, settleTimeout));
            return;
        }
        QVERIFY(bar->phase() != Phase::slidingOut);
        // A missing bar also ends the wait, so a wrongly dismissed one fails at the next check
        // instead of after the full timeout.
        QVERIFY(QTest::qWaitFor(
            [&] { return !bar || (bar->phase() == Phase::shown && bar->geometry() == restingGeometry(bar)); },
            settleTimeout));
        QVERIFY(bar);
        QCOMPARE(bar->phase(), Phase::shown);
        QCOMPARE(bar->geometry(), restingGeometry(bar));
    }

    void iconPulses()
    {
        show(Edge::top, m_field);
        QPointer<NotificationBar> bar = newestBar();
        PulsingIcon *icon = bar->icon();
        QVERIFY(icon);
        QVERIFY(icon->opacity() > 0.9);

        // One pulse fades down and up again, a half period each.
        const int cycle = 2 * PulsingIcon::halfPeriod;
        qreal lowest = 1.0;
        // The predicate also samples: the lowest opacity seen up to here is kept, to be held
        // against the minimum, with 0.001 allowed for rounding. The last wait makes sure that the
        // icon brightens again.
        QVERIFY(QTest::qWaitFor([&] { lowest = std::min(lowest, icon->opacity()); return icon->opacity() < 0.45; },
                                cycle + settleTimeout));
        QVERIFY(lowest >= PulsingIcon::minimumOpacity - 0.001);
        QVERIFY(QTest::qWaitFor([&] { return icon->opacity() > 0.95; }, cycle + settleTimeout));
    }

    void nullContextShowsNothing()
    {
        Toaster::showStaticModal(nullptr);
        Toaster::showSuccessModal(nullptr);
        // Searches the window at any depth, not just its direct children.
        QCOMPARE(m_window->findChildren<NotificationBar *>().size(), 0);
    }
};

// Creates the QApplication that widgets need before the tests run.
QTEST_MAIN(TestToaster)
#include "test_toaster.moc"
