/*
 * Breaks the text into lines itself and gives the base label a string with the line feeds already
 * in it. linesFor does the breaking for a given width and changes nothing; heightForWidth uses it
 * to answer layouts, relayOut to set what is shown. The full text is kept apart from the shown
 * text, so a wider label gets back words that were cut.
 */
#include "utils/modals/app_modals/clamped_label.h"

#include <algorithm>

#include <QEvent>
#include <QTextLayout>

ClampedLabel::ClampedLabel(const QString &text, int maxLines, QWidget *parent)
    : QLabel(parent)
    , m_fullText(text)
    , m_maxLines(std::max(1, maxLines))
{
    // Text that looks like markup is shown as it is written.
    setTextFormat(Qt::PlainText);
    // The lines are broken here, each one fitting the width.
    setWordWrap(false);
    // The shown text may be cut, so the name carries the whole.
    setAccessibleName(m_fullText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    relayOut();
}

ClampedLabel::Lines ClampedLabel::linesFor(int width) const
{
    Lines result;
    const QFontMetrics metrics(font());
    // With no room there is still one line, empty, and it counts as cut if there was any text.
    if (width <= 0) {
        result.lines << QString();
        result.elided = !m_fullText.isEmpty();
        return result;
    }
    // The text as one paragraph: line feeds in it are spaces here.
    QString paragraph = m_fullText;
    // One character replaces one, so positions in the layout stay valid in the paragraph.
    paragraph.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(paragraph, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With two lines allowed, the line at index 1 takes the rest; with one, the first line
        // does.
        if (result.lines.size() == m_maxLines - 1) {
            // The last line allowed takes all that is left, cut to fit.
            const QString rest = paragraph.mid(line.textStart()).trimmed();
            const QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
            result.elided = cut != rest;
            result.lines << cut;
            break;
        }
        result.lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // At least one line, so the height never falls below one line.
    if (result.lines.isEmpty()) result.lines << QString();
    return result;
}

int ClampedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const int lines = int(linesFor(inner).lines.size());
    return lines * QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom();
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // The whole text on one line, with a pixel to spare for rounding.
    const int width = metrics.horizontalAdvance(m_fullText) + margins.left() + margins.right() + 1;
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const
{
    // Any width will do: the text is cut to it.
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.averageCharWidth() * 4 + margins.left() + margins.right(),
            metrics.lineSpacing() + margins.top() + margins.bottom()};
}

void ClampedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayOut();
}

void ClampedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        relayOut();
        // A new font changes the size hints as well as the breaks, so the parent layout must ask
        // again.
        updateGeometry();
    }
}

void ClampedLabel::relayOut()
{
    const Lines lines = linesFor(contentsRect().width());
    m_elided = lines.elided;
    const QString shown = lines.lines.join(QLatin1Char('\n'));
    // setText can set off another layout pass, so an unchanged result skips it.
    if (shown != text()) setText(shown);
}
