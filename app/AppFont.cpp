#include "app/AppFont.h"

QFont AppFont::Font()
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::SansSerif);
    // At 13 px unhinted glyphs look the same, and measuring the windows' texts at start-up
    // then needs no hinting pass over each glyph (about a tenth of the start's work).
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
