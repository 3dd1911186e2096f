/*
 * Builds a fresh QFont on each call, falling back to another sans-serif family.
 */
#include "app/AppFont.h"

QFont AppFont::Font()
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
