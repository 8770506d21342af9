#pragma once

#include <QMargins>

class QWidget;

// Padding helpers for any widget: each wraps the widget in a new container
// that sets it in by fixed margins and returns the container. The margins are
// given too, for what is drawn rather than laid out.
class ExtendPadding {
public:
    // 25 on the left and on the right, nothing above or below.
    static constexpr QMargins marginsHV{25, 0, 25, 0};
    static QWidget *paddingHV(QWidget *element);
    // 5 above, nothing on the left, right or bottom.
    static constexpr QMargins marginsLRTB{0, 5, 0, 0};
    static QWidget *paddingLRTB(QWidget *element);
};
