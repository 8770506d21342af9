// A real window on an X server (run under tests/with_xvfb.sh): the root started as the
// application starts it, checked once it is on screen.
#include <algorithm>
#include <memory>

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "app_startup.h"
#include "platform/host_window.h"

class TestWindowGeometry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hiddenUntilReadyThenFixedAndPlaced();
    void staysFixedWhenAskedToResize();
    void cleanupTestCase();

private:
    std::unique_ptr<HostWindow> m_window;
};

void TestWindowGeometry::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X server: run under tests/with_xvfb.sh");
}

void TestWindowGeometry::hiddenUntilReadyThenFixedAndPlaced()
{
    m_window.reset(AppStartup::start());
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->windowHandle() || !m_window->windowHandle()->isExposed());

    // The window-ready step shows it from the event loop.
    QTRY_VERIFY(m_window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    int visible = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible()) ++visible;
    QCOMPARE(visible, 1);
    QCOMPARE(m_window->windowHandle()->title(), QStringLiteral("Pellmire By Z-MORVAN"));
    QVERIFY(m_window->windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    // 639 × 500 where it fits; on a smaller work area (a small screen, or
    // twice the scale on 1280 × 800) each side bounded by the area's.
    const QRect available = m_window->screen()->availableGeometry();
    const QSize expectedSize = QSize(639, 500).boundedTo(available.size());
    QCOMPARE(m_window->size(), expectedSize);
    QCOMPARE(m_window->windowHandle()->size(), expectedSize);
    QCOMPARE(m_window->frameGeometry(), m_window->geometry());
    QCOMPARE(m_window->minimumSize(), expectedSize);
    QCOMPARE(m_window->maximumSize(), expectedSize);

    // The whole window is on the screen, and so is everything in it: the
    // column takes the height it has.
    QVERIFY2(available.contains(m_window->frameGeometry()),
             qPrintable(QStringLiteral("window %1,%2 %3x%4")
                            .arg(m_window->x()).arg(m_window->y()).arg(m_window->width()).arg(m_window->height())));
    const QRect inside = m_window->rect();
    for (QWidget *child : m_window->findChildren<QWidget *>()) {
        if (!child->isVisible() || child->isWindow()) continue;
        const QRect placed(child->mapTo(m_window.get(), QPoint(0, 0)), child->size());
        QVERIFY2(inside.contains(placed),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                .arg(QString::fromLatin1(child->metaObject()->className()))
                                .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
    }

    // Centred on the work area; along a side it fills, at the area's edge.
    if (available.width() < 639 || available.height() < 500) {
        QCOMPARE(m_window->frameGeometry().topLeft(),
                 QPoint(available.width() < 639 ? available.left() : m_window->x(),
                        available.height() < 500 ? available.top() : m_window->y()));
        return;
    }
    const QPoint centre = m_window->geometry().center();
    const QPoint expected = available.center();
    QVERIFY2(qAbs(centre.x() - expected.x()) <= 1 && qAbs(centre.y() - expected.y()) <= 1,
             qPrintable(QStringLiteral("window centre %1,%2; work area centre %3,%4")
                            .arg(centre.x()).arg(centre.y()).arg(expected.x()).arg(expected.y())));
}

void TestWindowGeometry::staysFixedWhenAskedToResize()
{
    QVERIFY(m_window && m_window->isVisible());
    const QSize fixed = QSize(639, 500).boundedTo(m_window->screen()->availableGeometry().size());
    m_window->resize(800, 600);
    QCOMPARE(m_window->size(), fixed);

    // Straight to the native window, past QWidget's limits: once the new
    // size has reached the window, it goes back.
    QSignalSpy widths(m_window->windowHandle(), &QWindow::widthChanged);
    m_window->windowHandle()->resize(800, 600);
    QTRY_VERIFY(std::any_of(widths.cbegin(), widths.cend(), [](const QList<QVariant> &width) {
        return width.at(0).toInt() == 800;
    }));
    QTRY_COMPARE(m_window->size(), fixed);
    QTRY_COMPARE(m_window->windowHandle()->size(), fixed);
    QCOMPARE(m_window->minimumSize(), fixed);
    QCOMPARE(m_window->maximumSize(), fixed);
}

void TestWindowGeometry::cleanupTestCase()
{
    m_window.reset();
}

QTEST_MAIN(TestWindowGeometry)
#include "test_window_geometry.moc"
