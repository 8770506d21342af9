#pragma once

#include <QList>
#include <QLocale>
#include <QString>

class HostWindow;
class QIcon;
class QStackedWidget;

// The root application object: title, theme, locale, global keys, named
// routes and the home page. A constant, created on first read.
class MyApp {
public:
    static const MyApp &instance();

    static QString title();
    // In this order: fr_FR, en_US, ar_TN.
    static const QList<QLocale> &supportedLocales();
    // English, whatever the system's locale.
    static QLocale locale();
    // The window's icon: one PNG image for each of windowIconSizes(), square.
    static QIcon windowIcon();
    static const QList<int> &windowIconSizes();

    // Applies the application-wide settings and fills the window with the
    // navigator holding the home page; returns the navigator.
    QStackedWidget *build(HostWindow *window) const;

private:
    MyApp() = default;

    static void installTranslations();
};
