#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QRectF;

// Text that shrinks to fit a number of lines: the largest whole pixel size
// from the minimum up to the starting size at which it wraps into the
// lines; the minimum and a cut after the last line when nothing fits. Lines
// break between words, and a word too wide for a line is broken inside it.
namespace AutoShrinkText {

struct Fit {
    int pixelSize = 0;
    int lines = 0;    // lines shown, at most the maximum
    bool cut = false; // more lines were needed even at the minimum size
    qreal height = 0; // of the lines shown
};

Fit fit(const QString &text, QFont font, qreal width, int startPixelSize, int minPixelSize = 12, int maxLines = 2);

// Lines of the text at this font and width.
int lineCount(const QString &text, const QFont &font, qreal width);

// Draws the fitted lines from the box's top-left, nothing after them.
void paint(QPainter &painter, const QRectF &box, const QString &text, QFont font, const Fit &fit);

} // namespace AutoShrinkText
