#pragma once

#include <QAbstractButton>

class ProgressSpinner;

// The Download button: the primary colour with a white download icon
// before a white "Download", or a white spinner alone while busy. It never
// looks disabled; the press handler decides what a press does.
class DownloadButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit DownloadButton(QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Whether the icon and label are drawn (not while busy).
    bool showsLabel() const { return !m_busy; }
    ProgressSpinner *spinner() const { return m_spinner; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_busy = false;
    ProgressSpinner *m_spinner;
};
