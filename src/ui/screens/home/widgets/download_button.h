#pragma once

#include "ui/screens/home/widgets/busy_button.h"

// The Download button: the primary colour with a white download icon
// before a white "Download", or a white spinner alone while busy.
class DownloadButton : public BusyButton {
    Q_OBJECT

public:
    explicit DownloadButton(QWidget *parent = nullptr);

    // Whether the icon and label are drawn (not while busy).
    bool showsLabel() const { return !busy(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
