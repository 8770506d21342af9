/*
 * Builds a one-line address input that shares its text with an EditableText, and paints a link
 * glyph at its left end. The controller supplies the first text; after that, the change signal of
 * each side sets the other. The frame comes from the style sheet and the glyph is drawn over it,
 * so the text margin has to keep that strip free.
 */
#include "ui/screens/home/url_field.h"

#include <QPainter>

#include "platform/editable_text.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"

namespace {

constexpr int fieldHeight = 48;
constexpr int glyphSize = 22;
constexpr int iconBox = 44;

QString fieldStyle()
{
    // Faint fill and a thin grey outline; the primary colour outlines the
    // focused field. The focused border is thicker, so its padding is one less.
    return QStringLiteral("QLineEdit { background: #F2F3F3; color: #1C1B1F; border: 1px solid #9E9E9E;"
                          " border-radius: 6px; padding: 0 12px 0 0; }"
                          "QLineEdit:focus { border: 2px solid %1; padding: 0 11px 0 0; }")
        .arg(AppTheme::primary().name());
}

} // namespace

UrlField::UrlField(EditableText &controller, QWidget *parent)
    : QLineEdit(parent)
{
    QFont font = AppTheme::font();
    font.setPixelSize(16);
    setFont(font);
    setStyleSheet(fieldStyle());
    setPlaceholderText(QStringLiteral("Enter URL"));
    setAccessibleName(QStringLiteral("Page address"));
    setFixedHeight(fieldHeight);
    // The glyph, 22 pixels centred in a box from 2 to 46, ends near 35; a margin of 40 keeps the
    // text clear of it.
    setTextMargins(iconBox - 4, 0, 0, 0);
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, QColor::fromRgba(0x99000000));
    setPalette(colours);

    setText(controller.text());
    connect(this, &QLineEdit::textChanged, &controller, &EditableText::setText);
    connect(&controller, &EditableText::textChanged, this, [this](const QString &text) {
        // setText moves the cursor to the end. Without this test, the echo of the user's own
        // typing could throw the cursor out of the middle of the address.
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
