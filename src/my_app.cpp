#include "my_app.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QLibraryInfo>
#include <QStackedWidget>
#include <QTranslator>

#include "data/locale/general_context.h"
#include "platform/host_window.h"
#include "routers/routes.h"
#include "ui/screens/home/widgets/home_page.h"
#include "ui/theme/app_theme.h"

const MyApp &MyApp::instance()
{
    static const MyApp *const app = new MyApp;
    return *app;
}

QString MyApp::title()
{
    return QCoreApplication::translate("MyApp", "Pellmire By Z-MORVAN");
}

const QList<QLocale> &MyApp::supportedLocales()
{
    static const QList<QLocale> locales{
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::Arabic, QLocale::Tunisia),
    };
    return locales;
}

QLocale MyApp::locale()
{
    return QLocale(QLocale::English);
}

const QList<int> &MyApp::windowIconSizes()
{
    // The sizes the X11 window manager was given when the icon was the SVG
    // file; each more size is one more image read and sent at start-up.
    static const QList<int> sizes{16, 32, 64, 128};
    return sizes;
}

QIcon MyApp::windowIcon()
{
    // PNG files rendered from the SVG icon (scripts/render_window_icons.sh),
    // read by Qt's own PNG reader: the SVG would load Qt's SVG module and
    // icon engine at start-up. With the format given and not detected, no
    // image format plugin is loaded to be asked whether it reads the file.
    QIcon icon;
    for (const int size : windowIconSizes()) {
        QImageReader reader(QStringLiteral(":/icons/%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

void MyApp::installTranslations()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Qt's own texts for its controls, in the application's language.
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(qApp);
    if (translator->load(locale(), QStringLiteral("qtbase"), QStringLiteral("_"), directory)
        || translator->load(locale(), QStringLiteral("qt"), QStringLiteral("_"), directory))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

QStackedWidget *MyApp::build(HostWindow *window) const
{
    QLocale::setDefault(locale());
    installTranslations();
    // Set after the translations, which may otherwise pick a direction.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QGuiApplication::setApplicationDisplayName(title());
    // One id for the desktop entry, the window's class and the icon, so that
    // launchers and task bars match the window to its entry.
    QCoreApplication::setApplicationName(QStringLiteral(PELLMIRE_APP_ID));
    QGuiApplication::setDesktopFileName(QStringLiteral(PELLMIRE_APP_ID));
    QGuiApplication::setWindowIcon(windowIcon());
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        AppTheme::apply(*application);

    CurrentApp::appKey().attach(window);
    window->setLocale(locale());
    window->setWindowTitle(title());

    auto *navigator = new QStackedWidget;
    CurrentApp::navigatorKey().attach(navigator);
    // Named routes, read here as the navigator's table: empty, the home page
    // is the only page.
    [[maybe_unused]] const auto &routes = Routes::routes();
    navigator->addWidget(new HomePage());
    window->setContent(navigator);
    return navigator;
}
