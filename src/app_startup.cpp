#include "app_startup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVariantList>

#include "my_app.h"
#include "platform/host_window.h"
#include "platform/window_ready.h"
#include "platform/window_size_channel.h"

HostWindow *AppStartup::start()
{
    // Like a native host's, the window exists before anything is sent to it.
    auto *window = new HostWindow;

#if defined(Q_OS_WIN) || defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    // Not waited for: the calls reach the window from the event loop.
    auto *channel = new WindowSizeChannel(window, window);
    const QVariantList size{qreal(windowSize.width()), qreal(windowSize.height())};
    channel->invokeMethod(QStringLiteral("setWindowTitle"), MyApp::title());
    channel->invokeMethod(QStringLiteral("setWindowMaximumSize"), size);
    channel->invokeMethod(QStringLiteral("setWindowMinimumSize"), size);
#endif

    WindowReady::whenReady(window, &AppStartup::windowReady);

    // Preferred orientation (portrait, upright): desktop windows have none.

    MyApp::instance().build(window);
    return window;
}

void AppStartup::windowReady(QWidget *window)
{
    window->setMinimumSize(windowSize);
    window->resize(windowSize);
    window->setMaximumSize(windowSize);
    window->setMinimumSize(windowSize);

    QScreen *screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen)
        window->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                         screen->availableGeometry())
                         .topLeft());

    window->show();
}
