#pragma once

#include <QAbstractButton>

class ProgressSpinner;

// The round floating button that starts the download run: a white download
// icon on the primary colour, or a white spinner while the run is busy.
class FloatingDownloadButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int diameter = 56;

    explicit FloatingDownloadButton(QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    ProgressSpinner *spinner() const { return m_spinner; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_busy = false;
    ProgressSpinner *m_spinner;
};
