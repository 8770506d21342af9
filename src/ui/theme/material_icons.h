#pragma once

#include <QChar>
#include <QString>

// Codepoints of the Material Icons glyphs the screens draw.
namespace MaterialIcons {

inline constexpr char32_t link = 0xe157;
inline constexpr char32_t settings = 0xe8b8;
inline constexpr char32_t download = 0xf090;
inline constexpr char32_t photo = 0xe410;
inline constexpr char32_t musicNote = 0xe405;
inline constexpr char32_t videocam = 0xe04b;
inline constexpr char32_t code = 0xe86f;
inline constexpr char32_t check = 0xe5ca;
inline constexpr char32_t close = 0xe5cd;

// The glyph as a string to draw with AppTheme::iconFont.
inline QString text(char32_t codepoint)
{
    return QString::fromUcs4(&codepoint, 1);
}

} // namespace MaterialIcons
