/*
 * Draws one glyph with an opacity that an endless animation drives. Each step stores the opacity
 * and asks for a repaint, and paintEvent applies it. Showing and hiding the widget start, resume
 * and pause the animation, so a hidden icon causes no repaints.
 */
#include "utils/modals/app_modals/pulsing_icon.h"

#include <QPainter>
#include <QVariantAnimation>

#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"

PulsingIcon::PulsingIcon(char32_t glyph, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_size(size), m_color(color)
{
    AppTheme::registerFonts();
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(size, size);

    // One cycle is down and back up; linear in both halves.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setDuration(2 * halfPeriod);
    // The key values are fractions of the 2000 ms cycle: 500 ms in, the opacity is halfway from
    // 1.0 to 0.4, at 0.7.
    m_pulse->setKeyValueAt(0.0, 1.0);
    m_pulse->setKeyValueAt(0.5, minimumOpacity);
    m_pulse->setKeyValueAt(1.0, 1.0);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
}

QSize PulsingIcon::sizeHint() const
{
    return {m_size, m_size};
}

void PulsingIcon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A paused pulse goes on from where it was; start is for the first showing.
    if (m_pulse->state() == QAbstractAnimation::Paused)
        m_pulse->resume();
    else if (m_pulse->state() == QAbstractAnimation::Stopped)
        m_pulse->start();
}

void PulsingIcon::hideEvent(QHideEvent *event)
{
    if (m_pulse->state() == QAbstractAnimation::Running) m_pulse->pause();
    QWidget::hideEvent(event);
}

void PulsingIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);

    painter.setFont(AppTheme::iconFont(m_size));
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter, MaterialIcons::text(m_glyph));
}
