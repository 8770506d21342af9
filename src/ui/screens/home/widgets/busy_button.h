#pragma once

#include <QAbstractButton>

class ProgressSpinner;
class QPainter;
class QPainterPath;

// A button that shows a white spinner instead of its content while busy, and
// marks keyboard focus with a white inner ring. It never looks disabled; the
// press handler decides what a press does while busy.
class BusyButton : public QAbstractButton {
    Q_OBJECT

public:
    void setBusy(bool busy);
    ProgressSpinner *spinner() const { return m_spinner; }

protected:
    // `busyDescription` is what assistive technology hears while busy; none
    // when empty.
    BusyButton(int spinnerSize, const QString &busyDescription, QWidget *parent);

    bool busy() const { return m_busy; }
    // Draws the focus ring along the given outline while the button has focus.
    void paintFocusRing(QPainter &painter, const QPainterPath &ring) const;

private:
    bool m_busy = false;
    QString m_busyDescription;
    ProgressSpinner *m_spinner;
};
