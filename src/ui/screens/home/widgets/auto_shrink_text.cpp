/*
 * Wraps text with QTextLayout, once to measure it and once to draw it. fit tries whole pixel sizes
 * from the largest down and counts the lines of each; paint then repeats the layout at the size
 * found. The lines break in the same places only if paint gets the same text, font and width as
 * fit did.
 */
#include "ui/screens/home/widgets/auto_shrink_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace {

QTextOption wrapping()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

namespace AutoShrinkText {

int lineCount(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    int lines = 0;
    // A line takes its share of the text when its width is set, so the width must be set before
    // the next line is created.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

Fit fit(const QString &text, QFont font, qreal width, int startPixelSize, int minPixelSize, int maxLines)
{
    Fit result;
    // From 16 down to 12, a name that needs three lines at 16 and 15 but two at 14 gets 14.
    for (int size = startPixelSize; size >= minPixelSize; --size) {
        font.setPixelSize(size);
        const int lines = lineCount(text, font, width);
        if (lines <= maxLines) {
            result.pixelSize = size;
            result.lines = lines;
            break;
        }
    }
    // A size of 0 means that no size fitted, or that the start lay below the minimum and none was
    // tried.
    if (result.pixelSize == 0) {
        result.pixelSize = minPixelSize;
        result.lines = maxLines;
        result.cut = true;
    }
    font.setPixelSize(result.pixelSize);
    result.height = result.lines * QFontMetricsF(font).lineSpacing();
    return result;
}

void paint(QPainter &painter, const QRectF &box, const QString &text, QFont font, const Fit &fit)
{
    font.setPixelSize(fit.pixelSize);
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping());
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    layout.beginLayout();
    qreal y = 0;
    for (int shown = 0; shown < fit.lines; ++shown) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += spacing;
    }
    layout.endLayout();
    layout.draw(&painter, box.topLeft());
}

} // namespace AutoShrinkText
