#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A glyph of the Material Icons font whose opacity pulses linearly between
// 1.0 and minimumOpacity while it is shown.
class PulsingIcon : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity)

public:
    static constexpr int halfPeriod = 1000; // ms, from 1.0 down to the minimum
    static constexpr qreal minimumOpacity = 0.4;

    PulsingIcon(char32_t glyph, int size, const QColor &color, QWidget *parent = nullptr);

    qreal opacity() const { return m_opacity; }
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    char32_t m_glyph;
    int m_size;
    QColor m_color;
    qreal m_opacity = 1.0;
    QVariantAnimation *m_pulse = nullptr;
};
