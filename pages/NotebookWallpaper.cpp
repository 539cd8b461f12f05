/*
 * Renders the notebook wallpaper. RenderNotebookWallpaper looks up the theme and the model's
 * catalog entry, copies the model's three selling points into the caller's record, flattens the
 * background onto an opaque surface and draws the shared texts plus the selling points before the
 * image is handed on to be written. parseNotebookPrice reads a typed decimal price into a float,
 * and notebookPriceText formats it back with 元.
 */
#include "pages/NotebookWallpaper.h"

#include "imaging/EmbeddedImages.h"
#include "imaging/TextDrawing.h"
#include "pages/NotebookCatalog.h"

#include <QPainter>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

bool isAsciiDigit(QChar character)
{
    // Only '0' to '9' count, because these digits are copied byte for byte into the text that
    // strtod_l reads.
    return character >= QLatin1Char('0') && character <= QLatin1Char('9');
}

// Length of the run of ASCII digits at from.
qsizetype digitsAt(QStringView text, qsizetype from)
{
    qsizetype at = from;
    while (at < text.size() && isAsciiDigit(text[at])) {
        ++at;
    }
    return at - from;
}

QString featureText(const char16_t* line)
{
    // A model without a given line yields an empty string.
    return line == nullptr ? QString() : QString::fromUtf16(line);
}

} // namespace

float parseNotebookPrice(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace()) {
        ++at;
    }
    // The longest prefix that is a decimal number, rewritten in the C library's own syntax.
    QByteArray number;
    if (at < text.size() && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-'))) {
        number += char(text[at].unicode());
        ++at;
    }
    const qsizetype whole = digitsAt(text, at);
    number += text.mid(at, whole).toLatin1();
    at += whole;
    qsizetype fraction = 0;
    if (at < text.size() && text[at] == QLatin1Char('.')) {
        fraction = digitsAt(text, at + 1);
        number += '.' + text.mid(at + 1, fraction).toLatin1();
        at += 1 + fraction;
    }
    // With no digit on either side of the point there is no number: "abc", "-" and "." all give 0.
    if (whole == 0 && fraction == 0) {
        return 0.0f;
    }
    // 'd' and 'D' also mark an exponent and are written as 'e'. An exponent needs at least one
    // digit or it is dropped: "12.5d3" reads as 12500 and "5e" as 5.
    if (at < text.size() && QStringLiteral("eEdD").contains(text[at])) {
        qsizetype exponent = at + 1;
        QByteArray sign;
        if (exponent < text.size() &&
            (text[exponent] == QLatin1Char('+') || text[exponent] == QLatin1Char('-'))) {
            sign += char(text[exponent].unicode());
            ++exponent;
        }
        if (const qsizetype digits = digitsAt(text, exponent); digits > 0) {
            number += 'e' + sign + text.mid(exponent, digits).toLatin1();
        }
    }
    // Parsed in the C locale whatever the user's: the point is always ".".
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const double value = ::strtod_l(number.constData(), nullptr, cLocale);
    // Finite values beyond float's range become an infinity of the same sign: "1e39" gives +inf
    // and "-1e39" gives -inf.
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max())) {
        return std::copysign(std::numeric_limits<float>::infinity(), float(value));
    }
    return static_cast<float>(value);
}

QString notebookPriceText(float price)
{
    // The whole part, truncated; a price outside the 32-bit range counts as the lowest value.
    constexpr float kLimit = 2147483648.0f;
    // Example: 3999.5 truncates to 3999 with fraction 0.5 and prints "3999.50元", while 3999.0 has
    // no fraction and prints "3999元". Only a positive remainder switches to two decimals.
    const int whole = (std::isnan(price) || price >= kLimit || price < -kLimit)
                          ? std::numeric_limits<int>::min()
                          : static_cast<int>(price);
    const float fraction = price - static_cast<float>(whole);
    const QString number =
        fraction > 0 ? QString::asprintf("%.2f", static_cast<double>(price)) : QString::number(whole);
    return number + QStringLiteral("元");
}

void DrawNotebookText(const NotebookWallpaperInfo& info, QImage& dc, bool darkText)
{
    QPainter painter(&dc);
    if (!painter.isActive()) {
        return;
    }
    drawSharedTexts(painter, info, darkText, QStringLiteral("推荐价格"), 1100, notebookPriceText(info.price));
    // The selling points side by side, each wrapped inside its own 400 x 300 box.
    const QFont featureFont = imaging::CreateTextFont(30, imaging::FontStyleRegular);
    imaging::drawString(painter, featureFont, featureText(info.featureLine1), QRectF(30, 880, 400, 300));
    imaging::drawString(painter, featureFont, featureText(info.featureLine2), QRectF(470, 880, 400, 300));
    imaging::drawString(painter, featureFont, featureText(info.featureLine3), QRectF(910, 880, 400, 300));
}

imaging::OutputResult RenderNotebookWallpaper(imaging::OutputServices& services, NotebookWallpaperInfo* info,
                                              const QString& destination, const BackgroundLoader& loader)
{
    if (info == nullptr) {
        return imaging::OutputResult::NotWritten;
    }
    const NotebookTheme& theme = NotebookThemeTable(info->themeIndex);
    const NotebookModel* const model = NotebookModelCatalog(info->modelIndex);
    // An unknown model index ends the render before any image is loaded.
    if (model == nullptr) {
        return imaging::OutputResult::NotWritten;
    }
    // An empty loader falls back to the notebook's embedded images, read by the theme's key.
    QImage dc = compositionSurface(loader ? loader(theme.backgroundKey)
                                          : imaging::LoadNotebookImage(theme.backgroundKey));
    // The selling points are copied before the surface is checked, so the caller's record carries
    // the model's lines even when nothing is written.
    info->featureLine1 = model->featureLine1;
    info->featureLine2 = model->featureLine2;
    info->featureLine3 = model->featureLine3;
    if (dc.isNull()) {
        return imaging::OutputResult::NotWritten;
    }
    DrawNotebookText(*info, dc, theme.darkText);
    // These are read before the call that moves dc, because argument evaluation order is
    // unspecified.
    const int width = dc.width();
    const int height = dc.height();
    return imaging::OutputWallpaper(services, std::move(dc), width, height, destination);
}
