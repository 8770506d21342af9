#pragma once

#include <QWidget>

#include "widgets/winform/caption_button_colors.h"

// One title-bar button: its colours follow the pointer at once (pressed over
// hover over idle), and a click counts only when the press is released over
// the button. The click is reported after the current event, so the window
// is never closed or minimized from inside its own mouse handling.
class CaptionButton : public QWidget {
    Q_OBJECT

public:
    enum class Icon { Minimize, Close };

    CaptionButton(Icon icon, const CaptionButtonColors &colors, QWidget *parent = nullptr);

    Icon icon() const { return m_icon; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    QColor backgroundColor() const;
    QColor iconColor() const;

    QSize sizeHint() const override;

public slots:
    // Reports a click after the current event, as a completed press does.
    // Assistive technology presses the button through this.
    void click();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setState(bool hovered, bool pressed);

    Icon m_icon;
    const CaptionButtonColors &m_colors;
    bool m_hovered = false;
    bool m_pressed = false;
};
