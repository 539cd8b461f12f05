#include "core/text/TextFont.h"

#include "core/text/FontSubstitute.h"

#include <cmath>

namespace imaging {

QString textFontFamily()
{
    // Asked of the font configuration once per run: every text of every wallpaper needs it.
    static const QString family = platform::isFamilyInstalled(kTextFace.toString())
                                      ? kTextFace.toString()
                                      : platform::substituteFamily(QStringLiteral("sans-serif"));
    return family;
}

bool textFontHasChinese()
{
    // Whichever face draws, Qt falls back to any installed font that has the glyph.
    return platform::anyFontCovers(QStringLiteral("桌面壁纸价格元推荐处理器"));
}

QFont CreateTextFont(float emSize, int style)
{
    QFont font(textFontFamily());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(emSize))));
    font.setBold((style & FontStyleBold) != 0);
    font.setItalic((style & FontStyleItalic) != 0);
    font.setUnderline((style & FontStyleUnderline) != 0);
    font.setStrikeOut((style & FontStyleStrikeout) != 0);
    // Wallpapers are viewed on any screen: grey antialiasing, never colour fringes.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

} // namespace imaging
