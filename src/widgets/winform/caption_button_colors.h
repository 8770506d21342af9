#pragma once

#include <QRgb>

// The six colours of one title-bar button, as 0xAARRGGBB.
struct CaptionButtonColors {
    CaptionButtonColors(QRgb hoverBackground, QRgb pressedBackground, QRgb idleIcon, QRgb hoverIcon,
                        QRgb idleBackground = 0x00000000, QRgb pressedIcon = 0xFFF0F0F0)
        : idleBackground(idleBackground)
        , hoverBackground(hoverBackground)
        , pressedBackground(pressedBackground)
        , idleIcon(idleIcon)
        , hoverIcon(hoverIcon)
        , pressedIcon(pressedIcon)
    {
    }

    QRgb idleBackground;
    QRgb hoverBackground;
    QRgb pressedBackground;
    QRgb idleIcon;
    QRgb hoverIcon;
    QRgb pressedIcon;
};

// The minimize button's colours, created on first use and shared.
const CaptionButtonColors &buttonColors();
// The close button's colours, created on first use and shared.
const CaptionButtonColors &closeButtonColors();
