/*
 * Keeps both colour sets in function-local statics, so the references that buttons store stay
 * valid while the program runs.
 */
#include "widgets/winform/caption_button_colors.h"

const CaptionButtonColors &buttonColors()
{
    static const CaptionButtonColors colors(0xFF439C9D, 0xFF54B689, 0xFF54B689, 0xFF54B689,
                                            0x00000000, 0xFFFFD500);
    return colors;
}

const CaptionButtonColors &closeButtonColors()
{
    static const CaptionButtonColors colors(0xFFD32F2F, 0xFFB71C1C, 0xFF54B689, 0xFFFFFFFF);
    return colors;
}
