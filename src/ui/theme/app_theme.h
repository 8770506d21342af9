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
namespace AppTheme {

inline QColor primary() { return QColor::fromRgba(0xFF54B689); }
inline QColor secondary() { return QColor::fromRgba(0xFF439C9D); }
inline QColor background() { return QColor::fromRgba(0xFFFFFFFF); }

// Registers the bundled fonts (Quicksand, Material Icons) once; safe to
// call again.
void registerFonts();
// The application font ids of the bundled fonts, in resource order
// (registering them first if needed).
const QList<int> &fontIds();
// Resource paths of the bundled font files.
const QStringList &fontFiles();

// Quicksand at the given pixel size and weight, normal style, with
// "Quicksand" as fallback family; regular 14 px unless told otherwise.
QFont font(int pixelSize = 14, QFont::Weight weight = QFont::Normal);
// The large-title text style.
QFont largeTitleFont();
// A Material Icons glyph font of the given pixel size.
QFont iconFont(int pixelSize);

// The text field look: a faint fill and a thin grey outline, outlined in
// the primary colour while focused; a style sheet for the given widget
// class with the given padding.
QString filledFieldStyle(const QString &widgetClass, QMargins padding);
// Hint text shown in empty fields.
inline QColor hintColor() { return QColor::fromRgba(0x99000000); }

// Light palette: white window and fields, primary highlight.
QPalette palette();
// Registers the fonts and sets the application's font and palette.
void apply(QApplication &application);

} // namespace AppTheme
