#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The application's light theme: colours, the Quicksand family and the text
// styles the screens use.
class AppTheme {
public:
    static QColor primary() { return QColor::fromRgba(0xFF54B689); }
    static QColor secondary() { return QColor::fromRgba(0xFF439C9D); }
    static QColor background() { return QColor::fromRgba(0xFFFFFFFF); }

    // Registers the bundled fonts (Quicksand, Material Icons) once; safe to
    // call again.
    static void registerFonts();

    // Quicksand regular, with "Quicksand" as fallback family.
    static QFont font(qreal pointSize = -1);
    // The large-title text style.
    static QFont largeTitleFont();
    // A Material Icons glyph font of the given pixel size.
    static QFont iconFont(int pixelSize);
};
