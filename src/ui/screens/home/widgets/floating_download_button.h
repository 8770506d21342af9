#pragma once

#include "ui/screens/home/widgets/busy_button.h"

// The round floating button that starts the download run: a white download
// icon on the primary colour, or a white spinner while the run is busy.
class FloatingDownloadButton : public BusyButton {
    Q_OBJECT

public:
    static constexpr int diameter = 56;

    explicit FloatingDownloadButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};
