/*
 * Lays the title bar out as one row without margins or gaps, so the drag area and buttons reach
 * its edges, and fixes its height to what the style reports.
 */
#include "widgets/winform/app_bar.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "widgets/winform/drag_area.h"
#include "widgets/winform/window_buttons.h"

AppBar::AppBar(QWidget *parent)
    : QWidget(parent)
    , m_dragArea(new DragArea(this))
    , m_buttons(new WindowButtons(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_dragArea, 1);
    row->addWidget(m_buttons);
    setFixedHeight(titleBarHeight(this));
}

int AppBar::titleBarHeight(const QWidget *widget)
{
    QStyleOptionTitleBar option;
    option.initFrom(widget);
    // Describes an ordinary titled window, since this child widget's own flags would not.
    option.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    return widget->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, widget);
}
