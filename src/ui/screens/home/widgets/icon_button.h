#pragma once

#include <QAbstractButton>
#include <QColor>

// A round icon-only button showing one Material Icons glyph. It carries an
// accessible name and a tooltip, since it has no text of its own.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    IconButton(char32_t glyph, const QColor &color, const QString &name, QWidget *parent = nullptr);

    char32_t glyph() const { return m_glyph; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char32_t m_glyph;
    QColor m_color;
    bool m_hovered = false;
};
