#include "ui/theme/app_theme.h"

void AppTheme::registerFonts()
{
}

QFont AppTheme::font(qreal pointSize)
{
    QFont font(QStringLiteral("Quicksand"));
    if (pointSize > 0) font.setPointSizeF(pointSize);
    return font;
}

QFont AppTheme::largeTitleFont()
{
    QFont font = AppTheme::font();
    font.setPixelSize(22);
    return font;
}

QFont AppTheme::iconFont(int pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
    return font;
}
