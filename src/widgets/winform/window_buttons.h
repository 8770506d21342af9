#pragma once

#include <QWidget>

class CaptionButton;

// The title bar's minimize and close buttons, in that order. On macOS the
// system keeps its own buttons and this stays empty.
class WindowButtons : public QWidget {
    Q_OBJECT

public:
    explicit WindowButtons(QWidget *parent = nullptr);

    CaptionButton *minimizeButton() const { return m_minimize; }
    CaptionButton *closeButton() const { return m_close; }

private:
    CaptionButton *m_minimize = nullptr;
    CaptionButton *m_close = nullptr;
};
