#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QPalette>
#include <QString>

class QApplication;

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
    // The application font ids of the bundled fonts, in resource order
    // (registering them first if needed).
    static const QList<int> &fontIds();
    // Resource paths of the bundled font files.
    static const QStringList &fontFiles();

    // Quicksand regular, with "Quicksand" as fallback family; 14 px unless a
    // point size is given.
    static QFont font(qreal pointSize = -1);
    // The large-title text style.
    static QFont largeTitleFont();
    // A Material Icons glyph font of the given pixel size.
    static QFont iconFont(int pixelSize);

    // The text field look: a faint fill and a thin grey outline, outlined in
    // the primary colour while focused; a style sheet for the given widget
    // class with the given padding.
    static QString filledFieldStyle(const QString &widgetClass, QMargins padding);
    // Hint text shown in empty fields.
    static QColor hintColor() { return QColor::fromRgba(0x99000000); }

    // Light palette: white window and fields, primary highlight.
    static QPalette palette();
    // Registers the fonts and sets the application's font and palette.
    static void apply(QApplication &application);
};
