#include "ui/screens/headers/headers_text.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/toolkit/editable_text.h"
#include "ui/screens/home/widgets/icon_button.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/material_icons.h"

namespace {

constexpr int visibleLines = 10;
constexpr qreal panelRadius = 12;

QString saveStyle()
{
    // The radius of 20 is half the button's fixed height of 40, which makes its ends half circles;
    // change the two together.
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 20px; }"
                          "QPushButton:pressed { background: %2; }"
                          "QPushButton:focus { border: 2px solid rgba(255, 255, 255, 170); }")
        .arg(AppTheme::primary().name(), AppTheme::primary().darker(112).name());
}

} // namespace

HeadersText::HeadersText(EditableText &controller, std::function<void()> onSave, QWidget *parent)
    : QWidget(parent)
    , controller(controller)
    , onSave(std::move(onSave))
    , m_title(new QLabel(tr("Add Headers"), this))
    , m_field(new QPlainTextEdit(this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_close(new IconButton(MaterialIcons::close, QColor::fromRgba(0xFFF44336), tr("Close"), this))
{
    setObjectName(QStringLiteral("headersDialog"));
    setAccessibleName(tr("Add Headers"));

    m_title->setFont(AppTheme::font(18, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("color: black;"));

    const QFont fieldFont = AppTheme::font(15);
    m_field->setFont(fieldFont);
    m_field->setStyleSheet(AppTheme::filledFieldStyle(QStringLiteral("QPlainTextEdit"), QMargins(8, 4, 8, 4)));
    m_field->setPlaceholderText(tr("Add Headers\nExample -> key:value \n\nAccept: */*\nAccept-Language: en-US,en"));
    m_field->setAccessibleName(tr("Headers"));
    m_field->setTabChangesFocus(true);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette colours = m_field->palette();
    colours.setColor(QPalette::PlaceholderText, AppTheme::hintColor());
    m_field->setPalette(colours);
    // Filled before textChanged is connected, so this first fill is not written back to the text
    // object.
    m_field->setPlainText(controller.text());
    m_field->moveCursor(QTextCursor::End);
    // Ten lines of the field's font inside the document margins (the view
    // wants one pixel more than its lines to show them all); more scrolls.
    const int lines = int(std::ceil(QFontMetricsF(fieldFont).lineSpacing())) * visibleLines;
    // The 4 repeats the top and bottom padding given to filledFieldStyle above; the two must
    // change together.
    const int border = 2 * (4 + 1);
    // With a line spacing of 17.6 and a document margin of 4 this is 18 * 10 + 8 + 1 + 10 = 199.
    m_field->setFixedHeight(lines + 2 * int(m_field->document()->documentMargin()) + 1 + border);
    // The object is held by reference, so it must outlive the panel.
    connect(m_field, &QPlainTextEdit::textChanged, this,
            [this] { this->controller.setText(m_field->toPlainText()); });

    m_save->setFont(AppTheme::font(15, QFont::Bold));
    m_save->setStyleSheet(saveStyle());
    m_save->setFixedHeight(40);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a panel made without a callback ignores Save.
        if (this->onSave) this->onSave();
    });
    connect(m_close, &QAbstractButton::clicked, this, &HeadersText::closeRequested);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(m_title);
    column->addWidget(m_field);
    column->addWidget(m_save);

    // Field first, so opening puts the cursor in it; the cross comes last.
    setTabOrder(m_field, m_save);
    setTabOrder(m_save, m_close);
    m_close->move(0, 0);
    m_close->raise();
}

void HeadersText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_close->move(0, 0);
    m_close->raise();
}

void HeadersText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::background());
    // The corners outside the curve stay unpainted.
    painter.drawRoundedRect(QRectF(rect()), panelRadius, panelRadius);
}
