#pragma once

#include <QPointer>
#include <QWidget>

// A process-wide handle to one part of the user interface: whichever widget
// it was last attached to, or none once that widget is gone.
class GlobalKey {
public:
    void attach(QWidget *widget) { m_widget = widget; }
    QWidget *currentWidget() const { return m_widget.data(); }

private:
    QPointer<QWidget> m_widget;
};
