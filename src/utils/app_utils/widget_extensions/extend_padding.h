#pragma once

class QWidget;

// Padding helpers for any widget: each wraps the widget in a new container
// that sets it in by fixed margins and returns the container.
class ExtendPadding {
public:
    // 25 on the left and on the right, nothing above or below.
    static QWidget *paddingHV(QWidget *element);
    // 5 above, nothing on the left, right or bottom.
    static QWidget *paddingLRTB(QWidget *element);

private:
    static QWidget *padded(QWidget *element, int left, int top, int right, int bottom);
};
