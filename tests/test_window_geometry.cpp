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
    QCOMPARE(m_window->size(), QSize(639, 500));
    QCOMPARE(m_window->windowHandle()->size(), QSize(639, 500));
    QCOMPARE(m_window->frameGeometry(), m_window->geometry());

    // Centred on the work area; on one too small for it, at its top-left
    // corner rather than hanging off the top or left edge.
    const QRect available = m_window->screen()->availableGeometry();
    if (available.width() < 639 || available.height() < 500) {
        QCOMPARE(m_window->frameGeometry().topLeft(), available.topLeft());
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
    m_window->resize(800, 600);
    QCOMPARE(m_window->size(), QSize(639, 500));

    // Straight to the native window, past QWidget's limits: once the new
    // size has reached the window, it goes back.
    QSignalSpy widths(m_window->windowHandle(), &QWindow::widthChanged);
    m_window->windowHandle()->resize(800, 600);
    QTRY_VERIFY(std::any_of(widths.cbegin(), widths.cend(), [](const QList<QVariant> &width) {
        return width.at(0).toInt() == 800;
    }));
    QTRY_COMPARE(m_window->size(), QSize(639, 500));
    QTRY_COMPARE(m_window->windowHandle()->size(), QSize(639, 500));
    QCOMPARE(m_window->minimumSize(), QSize(639, 500));
    QCOMPARE(m_window->maximumSize(), QSize(639, 500));
}

void TestWindowGeometry::cleanupTestCase()
{
    m_window.reset();
}

QTEST_MAIN(TestWindowGeometry)
#include "test_window_geometry.moc"
