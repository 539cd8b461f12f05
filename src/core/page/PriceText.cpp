/*
 * Reads a price field the way each page reads it, and writes the price text each page draws for a
 * number. The desktop reading takes whole numbers with digits of any script and holds at the
 * 32-bit limits. The notebook reading collects the longest decimal prefix as ASCII with a plain
 * "e" exponent, parses it with strtod_l in the C locale and narrows it to float. Both text
 * functions append "元". The only shared state is the C locale object, created on the first
 * notebook parse and kept.
 */
#include "core/page/PriceText.h"

#include <QByteArray>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

int parseDesktopPrice(QStringView text)
{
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
        // Digits of any script count through digitValue: "  -１２ab" reads 12 and then -12. The
        // clamp stops the value one past INT_MAX.
        value = std::min(value * 10 + text[at].digitValue(), ceiling);
    }
    // A clamped negative value is -2^31, which is exactly INT_MIN, so the cast keeps it.
    if (negative) {
        return static_cast<int>(-value);
    }
    return static_cast<int>(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

QString desktopPriceText(int price)
{
    return QString::number(price) + QStringLiteral("元");
}

namespace {

bool isAsciiDigit(QChar character)
{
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
        // The sign is kept in the copy, so "-3" is handed to strtod_l as "-3".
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
    // A sign or point with no digits, as in "-" or ".", reads as 0 before any exponent is looked
    // at.
    if (whole == 0 && fraction == 0) {
        return 0.0f;
    }
    // "d" and "D" are taken as exponent markers but always written as "e": "1.5d3" becomes
    // "1.5e3".
    if (at < text.size() && QStringLiteral("eEdD").contains(text[at])) {
        qsizetype exponent = at + 1;
        QByteArray sign;
        if (exponent < text.size() &&
            (text[exponent] == QLatin1Char('+') || text[exponent] == QLatin1Char('-'))) {
            sign += char(text[exponent].unicode());
            ++exponent;
        }
        // An exponent marker with no digits after it is left out, so "12e" reads 12.
        if (const qsizetype digits = digitsAt(text, exponent); digits > 0) {
            number += 'e' + sign + text.mid(exponent, digits).toLatin1();
        }
    }
    // Parsed in the C locale whatever the user's: the point is always ".".
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const double value = ::strtod_l(number.constData(), nullptr, cLocale);
    // A finite double above float's range becomes a signed infinity here rather than going through
    // the cast.
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max())) {
        return std::copysign(std::numeric_limits<float>::infinity(), float(value));
    }
    return static_cast<float>(value);
}

QString notebookPriceText(float price)
{
    // The whole part, truncated; a price outside the 32-bit range counts as the lowest value.
    constexpr float kLimit = 2147483648.0f;
    const int whole = (std::isnan(price) || price >= kLimit || price < -kLimit)
                          ? std::numeric_limits<int>::min()
                          : static_cast<int>(price);
    // Example: 5299.5 gives whole 5299 and fraction 0.5, then "5299.50元"; 4999.0 gives "4999元";
    // -1.5 leaves fraction -0.5, which is not positive, so "-1元".
    const float fraction = price - static_cast<float>(whole);
    const QString number =
        fraction > 0 ? QString::asprintf("%.2f", static_cast<double>(price)) : QString::number(whole);
    return number + QStringLiteral("元");
}
