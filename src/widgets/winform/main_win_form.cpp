/*
 * Stacks the title bar over the content and paints the border itself. The layout margins and the
 * painting both take their width from borderWidth(), which keeps the children off the strips that
 * paintEvent fills.
 */
#include "widgets/winform/main_win_form.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/theme/app_theme.h"
#include "widgets/winform/app_bar.h"

MainWinForm::MainWinForm(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_appBar(new AppBar(this))
{
    auto *column = new QVBoxLayout(this);
    const int border = borderWidth();
    column->setContentsMargins(border, border, border, border);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(content, 1);
}

int MainWinForm::borderWidth()
{
#ifdef Q_OS_MACOS
    return 0;
#else
    return 1;
#endif
}

void MainWinForm::paintEvent(QPaintEvent *)
{
    const int border = borderWidth();
    if (border == 0) return;
    // Four strips on whole logical pixels: sharp at any scale factor.
    QPainter painter(this);
    const QColor colour = AppTheme::secondary();
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w, border, colour);
    painter.fillRect(0, h - border, w, border, colour);
    // The side strips run between the top and bottom ones, so no corner is painted twice: at
    // height 600 with a border of 1 they start at 1 and are 598 high.
    painter.fillRect(0, border, border, h - 2 * border, colour);
    painter.fillRect(w - border, border, border, h - 2 * border, colour);
}
