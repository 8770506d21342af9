#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QResource>
#include <QStyle>

namespace {

const QString quicksand = QStringLiteral("Quicksand");
const QString materialIcons = QStringLiteral("Material Icons");

// Family names as the font files declare them; the ones above until the
// files are registered.
struct RegisteredFamilies {
    QString text = quicksand;
    QString icons = materialIcons;
};

RegisteredFamilies &families()
{
    static RegisteredFamilies registered;
    return registered;
}

QString firstFamily(int id, const QString &fallback)
{
    const QStringList names = QFontDatabase::applicationFontFamilies(id);
    return names.isEmpty() ? fallback : names.first();
}

} // namespace

namespace AppTheme {

const QStringList &fontFiles()
{
    static const QStringList files{
        QStringLiteral(":/fonts/Quicksand-Light.ttf"),
        QStringLiteral(":/fonts/Quicksand-Regular.ttf"),
        QStringLiteral(":/fonts/Quicksand-Medium.ttf"),
        QStringLiteral(":/fonts/Quicksand-Bold.ttf"),
        QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"),
    };
    return files;
}

const QList<int> &fontIds()
{
    static const QList<int> ids = [] {
        QList<int> registered;
        // The system may hold fonts of the same family and style (Debian's
        // Material Icons package installs a TTF, a WOFF and a WOFF2 copy);
        // of those the one registered last is used. Listing the families
        // registers the system's fonts now, so that the bundled ones,
        // registered after, are the ones drawn with, and no WOFF2 copy is
        // decompressed for the first frame.
        QFontDatabase::families();
        for (const QString &file : fontFiles()) {
            // Read in place from the binary rather than copied out of it.
            const QResource resource(file);
            const int id = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                      reinterpret_cast<const char *>(resource.data()), int(resource.size())))
                : QFontDatabase::addApplicationFont(file);
            registered.append(id);
        }
        families().text = firstFamily(registered.at(1), quicksand);
        families().icons = firstFamily(registered.at(4), materialIcons);
        return registered;
    }();
    return ids;
}

void registerFonts()
{
    fontIds();
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont font;
    QStringList names{families().text};
    if (names.first() != quicksand) names.append(quicksand);
    font.setFamilies(names);
    font.setWeight(weight);
    font.setStyle(QFont::StyleNormal);
    font.setPixelSize(pixelSize);
    return font;
}

QFont largeTitleFont()
{
    return font(22);
}

QFont iconFont(int pixelSize)
{
    QFont font(families().icons);
    font.setPixelSize(pixelSize);
    // A missing glyph must not be drawn from another font as a letter.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString filledFieldStyle(const QString &widgetClass, QMargins padding)
{
    const auto css = [](QMargins m) {
        return QStringLiteral("%1px %2px %3px %4px").arg(m.top()).arg(m.right()).arg(m.bottom()).arg(m.left());
    };
    // The focused border is one pixel thicker, so its padding is one less
    // and the text does not move.
    const auto less = [](int side) { return qMax(0, side - 1); };
    const QMargins focused(less(padding.left()), less(padding.top()), less(padding.right()), less(padding.bottom()));
    return QStringLiteral("%1 { background: #F2F3F3; color: #1C1B1F; border: 1px solid #9E9E9E;"
                          " border-radius: 6px; padding: %2; }"
                          "%1:focus { border: 2px solid %3; padding: %4; }")
        .arg(widgetClass, css(padding), primary().name(), css(focused));
}

QPalette palette()
{
    QPalette palette = QApplication::style()->standardPalette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, background());
        palette.setColor(group, QPalette::Base, background());
        palette.setColor(group, QPalette::Highlight, primary());
        palette.setColor(group, QPalette::HighlightedText, background());
        palette.setColor(group, QPalette::Link, secondary());
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, primary().lighter(130));
    return palette;
}

void apply(QApplication &application)
{
    registerFonts();
    application.setFont(font());
    application.setPalette(palette());
}

} // namespace AppTheme
