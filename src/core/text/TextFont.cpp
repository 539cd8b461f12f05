#include "core/text/TextFont.h"

#include "core/text/FontSubstitute.h"

#include <QChar>
#include <QFontMetricsF>

#include <cmath>

namespace imaging {

namespace {

// Shaping draws nothing for these whether or not a font has them.
bool isNeverInked(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    const auto within = [character](char32_t first, char32_t last) {
        return character >= first && character <= last;
    };
    return within(0xFE00, 0xFE0F) || within(0xE0100, 0xE01EF) || within(0x180B, 0x180F);
}

} // namespace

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

QList<char32_t> undrawableCharacters(const QFont& font, const QString& text)
{
    // The metrics answer for the font as drawing uses it, fallback faces included.
    const QFontMetricsF metrics(font);
    QList<char32_t> missing;
    for (const char32_t character : text.toUcs4()) {
        if (!isNeverInked(character) && !missing.contains(character) && !metrics.inFontUcs4(character)) {
            missing << character;
        }
    }
    return missing;
}

} // namespace imaging
