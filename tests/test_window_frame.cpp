/*
 * Drives a MainWinForm with synthetic mouse events and checks how its frame looks and reacts:
 * button colours, clicks, border, title bar geometry, dragging, double clicks, and a notification
 * bar lying over the title bar. QtTest calls init and cleanup around each data row, so a row gets
 * a new window and shares no widget state with the one before. Most events go to the native window
 * in window coordinates, which leaves Qt to pick the receiving widget. A few releases go straight
 * to a button, so that the moment before the event loop turns can be checked.
 */
#include <memory>

#include <QSignalSpy>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QWindow>

#include "utils/modals/app_modals/notification_bar.h"
#include "utils/modals/app_modals/toaster.h"
#include "widgets/winform/app_bar.h"
#include "widgets/winform/caption_button.h"
#include "widgets/winform/drag_area.h"
#include "widgets/winform/main_win_form.h"
#include "widgets/winform/window_buttons.h"

namespace {

// Alpha is FF because QImage::pixel reports opaque pixels that way and the border checks compare
// whole values.
constexpr QRgb border = 0xFF439C9D;

enum class Button { Minimize, Close };
enum class State { Idle, Hover, Pressed };

// A colour drawn over an opaque background.
QRgb over(QRgb colour, QRgb background)
{
    const int a = qAlpha(colour);
    // Adding 127 rounds the division to the nearest step. With alpha 128, 200 over 100 gives
    // (25600 + 12700 + 127) / 255 = 150; alpha 0 returns the background unchanged and alpha 255
    // the colour itself.
    const auto mix = [a](int top, int bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
    // qRgb sets alpha to FF, so the result can be compared directly with a pixel of the grab.
    return qRgb(mix(qRed(colour), qRed(background)), mix(qGreen(colour), qGreen(background)),
                mix(qBlue(colour), qBlue(background)));
}

// Device pixel at a logical point of a grab.
QRgb pixelAt(const QImage &image, QPointF logical)
{
    // The grab is in device pixels: at ratio 2 the logical point (2, 2) reads pixel (4, 4).
    const qreal ratio = image.devicePixelRatio();
    return image.pixel(int(logical.x() * ratio), int(logical.y() * ratio));
}

} // namespace

// QtTest runs the private slots as tests in declaration order, takes init and cleanup as hooks,
// and takes a name ending in _data as the source of rows for the function without that ending.
// Helpers therefore have to stay out of the slots section.
class TestWindowFrame : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buttonColours_data();
    void buttonColours();
    void clickCompletesOnlyOnReleaseOverButton_data();
    void clickCompletesOnlyOnReleaseOverButton();
    void minimizeMinimizesAfterTheEvent();
    void borderIsOneLogicalPixelOnEveryEdge();
    void titleBarHasTheStyleHeightAndButtonsFillIt();
    void dragMovesWindowOnlyFromTheDragArea_data();
    void dragMovesWindowOnlyFromTheDragArea();
    void doubleClickMaximizesAndRestores();
    void buttonUnderTheCompletionBarTakesTheClick_data();
    void buttonUnderTheCompletionBarTakesTheClick();
    void dragAreaUnderTheCompletionBarMovesTheWindow_data();
    void dragAreaUnderTheCompletionBarMovesTheWindow();
    void swipeOnTheCompletionBarLeavesTheButtonsAlone();

private:
    CaptionButton *button(Button which) const;
    // The widget must be a descendant of the form, as mapTo requires. The result is also valid for
    // the form's window handle, which uses the same coordinates.
    QPoint inWindow(QWidget *widget, QPoint local) const { return widget->mapTo(m_form.get(), local); }
    // Shows the completion bar over the title bar and waits until it covers
    // the point, in the given phase.
    NotificationBar *completionBarOver(QPoint point, NotificationBar::Phase phase);

    std::unique_ptr<MainWinForm> m_form;
};

void TestWindowFrame::init()
{
    auto *content = new QWidget;
    content->setAutoFillBackground(true);
    m_form = std::make_unique<MainWinForm>(content);
    m_form->resize(639, 500);
    m_form->move(100, 100);
    m_form->show();
    // Mouse events need a window that is on screen. If this fails, init returns here and QtTest
    // does not run the test function for that row.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Start with the pointer over the content, away from the title bar.
    QTest::mouseMove(m_form->windowHandle(), QPoint(300, 300));
}

void TestWindowFrame::cleanup()
{
    // Also takes down a completion bar that is still showing, because that bar is a child of the
    // form.
    m_form.reset();
}

CaptionButton *TestWindowFrame::button(Button which) const
{
    WindowButtons *buttons = m_form->appBar()->windowButtons();
    return which == Button::Minimize ? buttons->minimizeButton() : buttons->closeButton();
}

void TestWindowFrame::buttonColours_data()
{
    QTest::addColumn<Button>("which");
    QTest::addColumn<State>("state");
    // An idle background has alpha 0, so the expected pixel there is the title bar's own colour.
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("icon");

    QTest::newRow("minimize idle") << Button::Minimize << State::Idle << QRgb(0x00000000) << QRgb(0xFF54B689);
    QTest::newRow("minimize hover") << Button::Minimize << State::Hover << QRgb(0xFF439C9D) << QRgb(0xFF54B689);
    QTest::newRow("minimize pressed") << Button::Minimize << State::Pressed << QRgb(0xFF54B689) << QRgb(0xFFFFD500);
    QTest::newRow("close idle") << Button::Close << State::Idle << QRgb(0x00000000) << QRgb(0xFF54B689);
    QTest::newRow("close hover") << Button::Close << State::Hover << QRgb(0xFFD32F2F) << QRgb(0xFFFFFFFF);
    QTest::newRow("close pressed") << Button::Close << State::Pressed << QRgb(0xFFB71C1C) << QRgb(0xFFF0F0F0);
}

void TestWindowFrame::buttonColours()
{
    QFETCH(Button, which);
    QFETCH(State, state);
    QFETCH(QRgb, background);
    QFETCH(QRgb, icon);

    CaptionButton *target = button(which);
    QWindow *window = m_form->windowHandle();
    const QPoint centre = inWindow(target, target->rect().center());
    // Idle needs no event, since init left the pointer over the content. Pressed goes through
    // hover first, as with a real pointer.
    if (state != State::Idle) QTest::mouseMove(window, centre);
    if (state == State::Pressed) QTest::mousePress(window, Qt::LeftButton, {}, centre);

    QCOMPARE(target->backgroundColor().rgba(), background);
    QCOMPARE(target->iconColor().rgba(), icon);
    // On screen: the window as drawn, the background over the title bar's.
    const QImage image = m_form->grab().toImage();
    const QRgb underneath = m_form->palette().color(QPalette::Window).rgb();
    // Near the corner only the background is drawn; the icon is sampled at the button's centre.
    const QPointF corner = target->mapTo(m_form.get(), QPointF(2, 2));
    const QPointF iconCentre = target->mapTo(m_form.get(), QPointF(target->width() / 2, target->height() / 2));
    // Compared as hexadecimal text so that a failure prints readable colours instead of large
    // decimal numbers.
    QCOMPARE(QString::number(pixelAt(image, corner), 16), QString::number(over(background, underneath), 16));
    // Holds only while the icon covers the button's centre pixel with its full colour, without
    // blending.
    QCOMPARE(QString::number(pixelAt(image, iconCentre), 16), QString::number(icon, 16));
    // The other button stays idle.
    CaptionButton *other = button(which == Button::Minimize ? Button::Close : Button::Minimize);
    QCOMPARE(pixelAt(image, other->mapTo(m_form.get(), QPointF(2, 2))), underneath);

    // Ends the press away from the button, so that it neither clicks nor leaves a mouse button
    // held for the next row.
    if (state == State::Pressed) QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 300));
}

void TestWindowFrame::clickCompletesOnlyOnReleaseOverButton_data()
{
    QTest::addColumn<bool>("leaveAndComeBack");
    QTest::addColumn<bool>("releaseOnButton");
    QTest::addColumn<bool>("closes");

    QTest::newRow("press and release on the button") << false << true << true;
    QTest::newRow("dragged off and released elsewhere") << false << false << false;
    // Leaving the button gives up the press for good: coming back with the mouse button still down
    // does not arm it again.
    QTest::newRow("dragged off and back, released on it") << true << true << false;
}

void TestWindowFrame::clickCompletesOnlyOnReleaseOverButton()
{
    QFETCH(bool, leaveAndComeBack);
    QFETCH(bool, releaseOnButton);
    QFETCH(bool, closes);

    CaptionButton *close = button(Button::Close);
    QWindow *window = m_form->windowHandle();
    QSignalSpy clicked(close, &CaptionButton::clicked);
    const QPoint onButton = inWindow(close, close->rect().center());
    const QPoint elsewhere(300, 300);

    QTest::mouseMove(window, onButton);
    QTest::mousePress(window, Qt::LeftButton, {}, onButton);
    QVERIFY(close->isPressed());
    // True for both rows in which the pointer leaves; only the plain click skips this step.
    if (!releaseOnButton || leaveAndComeBack) {
        QTest::mouseMove(window, elsewhere);
        QVERIFY(!close->isPressed());
    }
    if (leaveAndComeBack) QTest::mouseMove(window, onButton);
    // Straight to the button, which holds the pointer while pressed, so that
    // no event is processed after the release.
    const QPoint release = releaseOnButton ? onButton : elsewhere;
    // mapFrom may give a point outside the button. In a 639 wide form the close button starts at x
    // 592, y 1, so (300, 300) becomes (-292, 299).
    QTest::mouseRelease(close, Qt::LeftButton, {}, close->mapFrom(m_form.get(), release));

    // Nothing happens inside the release itself.
    QCOMPARE(clicked.count(), 0);
    QVERIFY(m_form->isVisible());
    if (!releaseOnButton) {
        QVERIFY(!close->isPressed());
        QVERIFY(!close->isHovered());
        QCOMPARE(close->backgroundColor().rgba(), closeButtonColors().idleBackground);
        QCOMPARE(close->iconColor().rgba(), closeButtonColors().idleIcon);
    }

    if (closes) {
        QTRY_VERIFY(!m_form->isVisible());
        // Checked after the form has hidden, so a click emitted twice by then would show up here.
        QCOMPARE(clicked.count(), 1);
    } else {
        // A click comes from the event loop, after the release: once what
        // was queued before this marker has run, none came.
        bool turned = false;
        // With the form as context, the timer dies with it, so the lambda cannot write to the
        // local flag after a failed wait has ended this function.
        QTimer::singleShot(0, m_form.get(), [&turned] { turned = true; });
        QTRY_VERIFY(turned);
        QVERIFY(m_form->isVisible());
        QCOMPARE(clicked.count(), 0);
    }
}

void TestWindowFrame::minimizeMinimizesAfterTheEvent()
{
    CaptionButton *minimize = button(Button::Minimize);
    QWindow *window = m_form->windowHandle();
    const QPoint onButton = inWindow(minimize, minimize->rect().center());
    QTest::mouseMove(window, onButton);
    QTest::mousePress(window, Qt::LeftButton, {}, onButton);
    // Sent to the button itself, in its own coordinates, so that the next check still sees the
    // state before the event loop turns.
    QTest::mouseRelease(minimize, Qt::LeftButton, {}, minimize->rect().center());
    QVERIFY(!m_form->isMinimized());
    QTRY_VERIFY(m_form->isMinimized());
    // Qt still counts a minimized window as visible, so this tells minimizing from closing.
    QVERIFY(m_form->isVisible());
}

void TestWindowFrame::borderIsOneLogicalPixelOnEveryEdge()
{
    const QImage image = m_form->grab().toImage();
    // The loops step in whole device pixels, so the ratio must be a whole number. A ratio of 1.5
    // would be cut to 1, and the width check below would fail (about 958 against 639) before any
    // pixel is read.
    const int ratio = int(image.devicePixelRatio());
    const int w = image.width();
    const int h = image.height();
    QCOMPARE(w, m_form->width() * ratio);
    // Along each edge, every device pixel of the first logical pixel is the
    // border colour and the next one is not; sampled across the title bar,
    // the buttons and the content.
    for (const qreal fraction : {0.01, 0.25, 0.5, 0.75, 0.99}) {
        const int x = int(w * fraction);
        const int y = int(h * fraction);
        for (int d = 0; d < ratio; ++d) {
            QCOMPARE(image.pixel(x, d), border);
            QCOMPARE(image.pixel(x, h - 1 - d), border);
            QCOMPARE(image.pixel(d, y), border);
            QCOMPARE(image.pixel(w - 1 - d, y), border);
        }
        // The samples near the corners check the border only; the pixel next to it is checked at
        // the three middle fractions.
        if (fraction > 0.1 && fraction < 0.9) {
            // Index ratio is the first device pixel past the border. At ratio 2 and height 1000,
            // rows 0, 1, 998 and 999 are border, while rows 2 and 997 must not be.
            QVERIFY(image.pixel(x, ratio) != border);
            QVERIFY(image.pixel(x, h - 1 - ratio) != border);
            QVERIFY(image.pixel(ratio, y) != border);
            QVERIFY(image.pixel(w - 1 - ratio, y) != border);
        }
    }
}

void TestWindowFrame::titleBarHasTheStyleHeightAndButtonsFillIt()
{
    AppBar *bar = m_form->appBar();
    QStyleOptionTitleBar option;
    option.initFrom(bar);
    // A style may choose the height by these flags, a tool window's bar being lower for instance,
    // so the metric is asked for as for an ordinary window.
    option.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    const int expected = bar->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, bar);
    QVERIFY(expected > 0);
    QCOMPARE(bar->height(), expected);
    // The bar lies inside the one pixel border, which also takes one pixel from each side of its
    // width: 639 - 2 = 637.
    QCOMPARE(bar->geometry().topLeft(), QPoint(1, 1));
    QCOMPARE(bar->width(), m_form->width() - 2);

    CaptionButton *minimize = button(Button::Minimize);
    CaptionButton *close = button(Button::Close);
    for (CaptionButton *b : {minimize, close}) {
        QCOMPARE(b->height(), expected);
        QCOMPARE(b->width(), 46);
    }
    // Minimize then close, flush with the right edge; the drag area takes the rest.
    QCOMPARE(close->mapTo(bar, QPoint(close->width(), 0)).x(), bar->width());
    // The point just past one button must be the left edge of the next, with no gap or overlap. In
    // a bar 637 wide, close starts at 591 and minimize at 545, which leaves 545 for the drag area.
    QCOMPARE(minimize->mapTo(bar, QPoint(minimize->width(), 0)).x(), close->mapTo(bar, QPoint()).x());
    QCOMPARE(bar->dragArea()->width(), bar->width() - 2 * 46);
    QCOMPARE(minimize->accessibleName(), QStringLiteral("Minimize"));
    QCOMPARE(close->accessibleName(), QStringLiteral("Close"));
}

void TestWindowFrame::dragMovesWindowOnlyFromTheDragArea_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::newRow("drag area") << false;
    QTest::newRow("minimize button") << true;
}

void TestWindowFrame::dragMovesWindowOnlyFromTheDragArea()
{
    QFETCH(bool, fromButton);
    QWidget *source = fromButton ? static_cast<QWidget *>(button(Button::Minimize))
                                 : static_cast<QWidget *>(m_form->appBar()->dragArea());
    QWindow *window = m_form->windowHandle();
    // Read back instead of taken from init, since a window system may place the window elsewhere
    // than asked.
    const QPoint start = m_form->pos();
    const QPoint press = inWindow(source, source->rect().center());
    QTest::mousePress(window, Qt::LeftButton, {}, press);
    // Taken in global coordinates before the move, because the window follows the pointer. Once it
    // has moved by (40, 30), the same global point maps back to the original press position.
    const QPoint target = window->mapToGlobal(press + QPoint(40, 30));
    QTest::mouseMove(window, press + QPoint(40, 30));
    // Released where the pointer stopped, which is now elsewhere in the moved window.
    QTest::mouseRelease(window, Qt::LeftButton, {}, window->mapFromGlobal(target));
    QCOMPARE(m_form->pos(), fromButton ? start : start + QPoint(40, 30));
    QVERIFY(m_form->isVisible());
}

void TestWindowFrame::doubleClickMaximizesAndRestores()
{
    DragArea *area = m_form->appBar()->dragArea();
    QWindow *window = m_form->windowHandle();
    // The same point serves both double clicks, so it must still lie on the drag area when the
    // window is maximized.
    const QPoint point = inWindow(area, area->rect().center());
    QTest::mouseDClick(window, Qt::LeftButton, {}, point);
    QTRY_VERIFY(m_form->isMaximized());
    // The second double click comes a double-click interval later by the
    // events' own clock, so that its first press does not pair with the
    // last one before.
    QTest::mouseDClick(window, Qt::LeftButton, {}, point,
                       QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
    QTRY_VERIFY(!m_form->isMaximized());
}

NotificationBar *TestWindowFrame::completionBarOver(QPoint point, NotificationBar::Phase phase)
{
    Toaster::showSuccessModal(m_form->appBar());
    auto *bar = m_form->findChild<NotificationBar *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar) return nullptr;
    // Waiting with >= relies on the phases being declared in the order they run. It ends the wait
    // as soon as the wanted phase has been reached or passed, instead of running into the timeout.
    if (!QTest::qWaitFor([&] { return bar->geometry().contains(point) && bar->phase() >= phase; }, 10000)) return nullptr;
    // A bar that moved on before it covered the point is refused, so a caller asking for slidingIn
    // never gets one already at rest.
    if (bar->phase() != phase) return nullptr;
    QWidget *hit = m_form->childAt(point);
    // The topmost widget at the point must be the bar or something inside it. Otherwise the press
    // would reach the title bar directly and the test would say nothing about the bar. No widget
    // at the point also gives null.
    return hit == bar || bar->isAncestorOf(hit) ? bar : nullptr;
}

void TestWindowFrame::buttonUnderTheCompletionBarTakesTheClick_data()
{
    QTest::addColumn<Button>("which");
    QTest::addColumn<NotificationBar::Phase>("phase");
    QTest::newRow("close, bar at rest") << Button::Close << NotificationBar::Phase::shown;
    QTest::newRow("close, bar sliding in") << Button::Close << NotificationBar::Phase::slidingIn;
    QTest::newRow("minimize, bar at rest") << Button::Minimize << NotificationBar::Phase::shown;
}

void TestWindowFrame::buttonUnderTheCompletionBarTakesTheClick()
{
    QFETCH(Button, which);
    QFETCH(NotificationBar::Phase, phase);
    CaptionButton *target = button(which);
    const QPoint onButton = inWindow(target, target->rect().center());
    QVERIFY(completionBarOver(onButton, phase));

    QSignalSpy clicked(target, &CaptionButton::clicked);
    // Sent to the window, so it is delivered to the bar on top; the count below shows that it got
    // through to the button beneath.
    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, onButton);
    QTRY_COMPARE(clicked.count(), 1);
    if (which == Button::Close)
        QTRY_VERIFY(!m_form->isVisible());
    else
        QTRY_VERIFY(m_form->isMinimized());
}

void TestWindowFrame::dragAreaUnderTheCompletionBarMovesTheWindow_data()
{
    QTest::addColumn<NotificationBar::Phase>("phase");
    QTest::newRow("bar at rest") << NotificationBar::Phase::shown;
    QTest::newRow("bar sliding in") << NotificationBar::Phase::slidingIn;
}

// Down and to the side, which is no swipe of the bar.
void TestWindowFrame::dragAreaUnderTheCompletionBarMovesTheWindow()
{
    QFETCH(NotificationBar::Phase, phase);
    DragArea *area = m_form->appBar()->dragArea();
    const QPoint press = inWindow(area, area->rect().center());
    QVERIFY(completionBarOver(press, phase));

    QWindow *window = m_form->windowHandle();
    const QPoint start = m_form->pos();
    QTest::mousePress(window, Qt::LeftButton, {}, press);
    // Fixed in global coordinates before the window moves, as in the drag test without the bar.
    const QPoint target = window->mapToGlobal(press + QPoint(40, 30));
    QTest::mouseMove(window, press + QPoint(40, 30));
    QTest::mouseRelease(window, Qt::LeftButton, {}, window->mapFromGlobal(target));
    QCOMPARE(m_form->pos(), start + QPoint(40, 30));
}

void TestWindowFrame::swipeOnTheCompletionBarLeavesTheButtonsAlone()
{
    CaptionButton *close = button(Button::Close);
    const QPoint onButton = inWindow(close, close->rect().center());
    // The bar is destroyed after it slides out, and the QPointer turns null at that moment. The
    // test uses this both to guard its accesses and to see the end of the slide.
    QPointer<NotificationBar> bar = completionBarOver(onButton, NotificationBar::Phase::shown);
    QVERIFY(bar);

    QSignalSpy clicked(close, &CaptionButton::clicked);
    QWindow *window = m_form->windowHandle();
    const QPoint start = m_form->pos();
    QTest::mousePress(window, Qt::LeftButton, {}, onButton);
    QPoint end = onButton;
    while (end.y() > 0) {
        // Small steps make a continuous upward movement, and qMax stops it at the window's top
        // edge: from y 15 it goes 11, 7, 3, 0.
        end.setY(qMax(0, end.y() - 4));
        QTest::mouseMove(window, end);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, end);
    QVERIFY(bar);
    QCOMPARE(bar->phase(), NotificationBar::Phase::slidingOut);
    QVERIFY(!close->isPressed());
    // This wait keeps the event loop running until the bar is gone, so a click queued by the
    // release would have been counted before the check that follows.
    QVERIFY(QTest::qWaitFor([&] { return bar.isNull(); }, 10000));
    QCOMPARE(clicked.count(), 0);
    QVERIFY(m_form->isVisible());
    // The swipe started above the title bar's close button, yet must not have been taken as a
    // window drag either.
    QCOMPARE(m_form->pos(), start);
}

// Supplies main with a QApplication, which the widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestWindowFrame)
#include "test_window_frame.moc"
