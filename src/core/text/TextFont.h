#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringView>

namespace imaging {

// Style bits of CreateTextFont, combinable.
enum TextFontStyle : int {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

// The face every wallpaper text is drawn in.
inline constexpr QStringView kTextFace = u"微软雅黑";

// The text font at emSize pixels: "微软雅黑" when installed, else the system's sans-serif face for
// Simplified Chinese at the same size and style.
QFont CreateTextFont(float emSize, int style);

// The family CreateTextFont uses; the fallback is looked up once per process.
QString textFontFamily();

// Whether Chinese can be drawn at all; without a Chinese font installed the wallpapers' Chinese
// texts would come out as empty boxes.
bool textFontHasChinese();

// The characters of text that font cannot draw, with any installed font Qt falls back to, each
// once and in order: they come out as empty boxes. Characters that are never inked (controls, format
// characters, blanks, variation selectors) are left out: nothing would show for them anyway.
QList<char32_t> undrawableCharacters(const QFont& font, const QString& text);

} // namespace imaging
