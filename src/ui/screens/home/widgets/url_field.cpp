#include "ui/screens/home/widgets/url_field.h"

#include <QPainter>

#include "platform/toolkit/editable_text.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"

namespace {

constexpr int fieldHeight = 48;
constexpr int glyphSize = 22;
constexpr int iconBox = 44;

} // namespace

UrlField::UrlField(EditableText &controller, QWidget *parent)
    : QLineEdit(parent)
{
    setFont(AppTheme::font(16));
    setStyleSheet(AppTheme::filledFieldStyle(QStringLiteral("QLineEdit"), QMargins(0, 0, 12, 0)));
    setPlaceholderText(tr("Enter URL"));
    setAccessibleName(tr("Page address"));
    setFixedHeight(fieldHeight);
    setTextMargins(iconBox - 4, 0, 0, 0);
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, AppTheme::hintColor());
    setPalette(colours);

    setText(controller.text());
    connect(this, &QLineEdit::textChanged, &controller, &EditableText::setText);
    connect(&controller, &EditableText::textChanged, this, [this](const QString &text) {
        if (text != this->text()) setText(text);
    });
}

void UrlField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(hasFocus() ? AppTheme::primary() : QColor::fromRgba(0x8A000000));
    painter.setFont(AppTheme::iconFont(glyphSize));
    painter.drawText(QRectF(2, 0, iconBox, height()), Qt::AlignCenter, MaterialIcons::text(MaterialIcons::link));
}
