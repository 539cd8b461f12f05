/*
 * Renders the desktop wallpaper. RenderDesktopWallpaper picks a theme by index, loads its
 * background through the given loader or the embedded desktop images, flattens it onto an opaque
 * surface and draws the texts in the theme's colour, then hands the image on to be written.
 * BuildProductName and parseDesktopPrice turn form text into a product name and a whole-number
 * price, and desktopPriceText formats that price for drawing.
 */
#include "pages/DesktopWallpaper.h"

#include "imaging/EmbeddedImages.h"
#include "imaging/TextDrawing.h"
#include "pages/RecordText.h"

#include <QPainter>

#include <limits>

using imaging::drawString;

std::optional<DesktopTheme> DesktopThemeTable(int themeIndex)
{
    // Any index outside the table, negatives included, gives no theme and so no wallpaper.
    if (themeIndex < 0 || themeIndex >= static_cast<int>(kDesktopThemeTable.size())) {
        return std::nullopt;
    }
    return kDesktopThemeTable[static_cast<std::size_t>(themeIndex)];
}

QString BuildProductName(const QString& series, const QString& model)
{
    const QString joined = cutToUnits(cutToUnits(series) + QLatin1Char(' ') + cutToUnits(model));
    // The priority is by character, not by position: a hyphen anywhere wins over an earlier "(".
    for (const QChar cut : {QLatin1Char('-'), QLatin1Char('+'), QLatin1Char('(')}) {
        // Example: in "Series Model-X (A)" both '-' and '(' appear; the hyphen is tried first,
        // giving "Series Model". Nothing is trimmed, so "Series Model (A)" gives "Series Model "
        // with its trailing space.
        if (const qsizetype at = joined.indexOf(cut); at >= 0) {
            return joined.left(at);
        }
    }
    return joined;
}

int parseDesktopPrice(QStringView text)
{
    // Parses like atoi: leading whitespace, one optional sign, then digits up to the first
    // non-digit; text with no digits gives 0. QChar::isDigit accepts any Unicode decimal digit,
    // and digitValue gives its value.
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace()) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-'))) {
        negative = text[at] == QLatin1Char('-');
        ++at;
    }
    // Past 2^31 the value only stays at its limit, so the sum cannot overflow.
    constexpr qint64 ceiling = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 value = 0;
    for (; at < text.size() && text[at].isDigit(); ++at) {
        value = std::min(value * 10 + text[at].digitValue(), ceiling);
    }
    // Capping at 2^31 fits the negative range exactly: "-99999999999" gives -2147483648, while
    // "99999999999" is cut to 2147483647 below.
    if (negative) {
        return static_cast<int>(-value);
    }
    return static_cast<int>(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

QString desktopPriceText(int price)
{
    // No grouping and no decimals: 4999 gives "4999元".
    return QString::number(price) + QStringLiteral("元");
}

void DrawDesktopText(const DesktopWallpaperInfo& info, QImage& dc, bool darkText)
{
    QPainter painter(&dc);
    // A null image cannot be painted on, so the texts are skipped.
    if (!painter.isActive()) {
        return;
    }
    painter.setPen(darkText ? QColor(0, 0, 0) : QColor(255, 255, 255));
    const QFont nameFont = imaging::CreateTextFont(30, imaging::FontStyleBold);
    const QFont priceFont = imaging::CreateTextFont(40, imaging::FontStyleBold);
    const QFont valueFont = imaging::CreateTextFont(30, imaging::FontStyleRegular);

    // One line each, from its top-left corner; the configuration column is 83 pixels apart.
    drawString(painter, nameFont, info.productName, QRectF(1140, 145, 0, 0));
    drawString(painter, priceFont, QStringLiteral("价格"), QRectF(1150, 725, 0, 0));
    drawString(painter, priceFont, desktopPriceText(info.price), QRectF(1270, 725, 0, 0));
    drawString(painter, valueFont, info.cpu, QRectF(1330, 205, 0, 0));
    drawString(painter, valueFont, info.display, QRectF(1330, 288, 0, 0));
    drawString(painter, valueFont, info.graphics, QRectF(1330, 371, 0, 0));
    drawString(painter, valueFont, info.disk, QRectF(1330, 454, 0, 0));
    drawString(painter, valueFont, info.memory, QRectF(1330, 537, 0, 0));
    drawString(painter, valueFont, info.os, QRectF(1330, 620, 0, 0));
}

imaging::OutputResult RenderDesktopWallpaper(imaging::OutputServices& services,
                                             const DesktopWallpaperInfo* info, const QString& destination,
                                             const BackgroundLoader& loader)
{
    if (info == nullptr) {
        return imaging::OutputResult::NotWritten;
    }
    const std::optional<DesktopTheme> theme = DesktopThemeTable(info->themeIndex);
    if (!theme) {
        return imaging::OutputResult::NotWritten;
    }
    // An empty loader means the embedded desktop images are read by the theme's key.
    QImage dc = compositionSurface(loader ? loader(theme->backgroundKey)
                                          : imaging::LoadDesktopImage(theme->backgroundKey));
    if (dc.isNull()) {
        return imaging::OutputResult::NotWritten;
    }
    DrawDesktopText(*info, dc, theme->darkText);
    // Width and height are read first because the same call moves dc, and the order in which its
    // arguments are evaluated is unspecified.
    const int width = dc.width();
    const int height = dc.height();
    return imaging::OutputWallpaper(services, std::move(dc), width, height, destination);
}
