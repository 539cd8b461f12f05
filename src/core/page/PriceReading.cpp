/*
 * Reads a price as a person typed it and checks it against what the page will draw.
 * readWrittenPrice strips a currency sign or suffix, checks the grouping, normalises the digits
 * and compares the result with drawnNumber, the page's own parse and format; any difference is
 * refused with the drawn figure. priceReadingNote builds a one-line warning from the same two, and
 * typedFen turns an accepted text into fen.
 */
#include "core/page/PriceReading.h"

#include "core/page/FormLabels.h"
#include "core/page/PageFields.h"
#include "core/page/PriceText.h"
#include "core/page/RecordText.h"

#include <QRegularExpression>

#include <limits>

namespace {

// The page's own reading of its field, as drawn, without the "元".
QString drawnNumber(QStringView fieldText, Page page)
{
    const QString text = cutToUnits(fieldText.toString());
    QString drawn = page == Page::Desktop ? desktopPriceText(parseDesktopPrice(text))
                                          : notebookPriceText(parseNotebookPrice(text));
    drawn.chop(1);
    return drawn;
}

QString asciiDigits(QStringView digits)
{
    QString ascii;
    for (const QChar c : digits) {
        // QChar::isDigit accepts any Unicode decimal digit, such as a full-width "１", and
        // digitValue maps it to ASCII; other characters are dropped.
        if (c.isDigit()) {
            ascii += QChar(u'0' + c.digitValue());
        }
    }
    return ascii;
}

QString separatorName(QChar separator)
{
    return separator == u' ' ? QStringLiteral("空格") : QStringLiteral("“%1”").arg(separator);
}

} // namespace

QString withAsciiDigits(QStringView text)
{
    QString ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        ascii += c.isDigit() ? QChar(u'0' + c.digitValue()) : c;
    }
    return ascii;
}

WrittenPrice readWrittenPrice(QStringView text, Page page)
{
    // Line breaks count as blanks and simplified collapses them, so "1,299\n元" reads as "1,299 元".
    const QString written = text.toString().replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    if (written.isEmpty()) {
        return {{}, QStringLiteral("没有填写价格")};
    }
    QString number = written;
    if (number.startsWith(u'¥') || number.startsWith(u'￥')) {
        number = number.mid(1).trimmed();
    }
    if (number.endsWith(u'元')) {
        number = number.chopped(1).trimmed();
    } else if (number.endsWith(QLatin1String("RMB"), Qt::CaseInsensitive)) {
        number = number.chopped(3).trimmed();
    }
    // Capture 1 is either a run of digits or one to three digits followed by groups of three after
    // a comma, full-width comma or blank; capture 2 is the fraction. The Unicode option lets \d
    // and \s match non-ASCII digits and blanks.
    static const QRegularExpression grammar(
        QStringLiteral("^(\\d{1,3}(?:[,，\\s]\\d{3})+|\\d+)(?:\\.(\\d+))?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = grammar.match(number);
    if (!match.hasMatch()) {
        return {{}, QStringLiteral("“%1”不是价格").arg(written)};
    }
    // "1,299 999" is two numbers or a typo, never one price: the groups are split one way.
    const QStringView groups = match.capturedView(1);
    QChar separator;
    for (const QChar c : groups) {
        if (c.isDigit()) {
            continue;
        }
        // Example: "1,299,999" passes, but in "1,299 999" the blank after a comma is refused.
        if (!separator.isNull() && c != separator) {
            return {{},
                    QStringLiteral("“%1”不是价格：千位之间的分隔不一样（%2和%3），请只用一种")
                        .arg(written, separatorName(separator), separatorName(c))};
        }
        separator = c;
    }
    QString whole = asciiDigits(groups);
    // Leading zeros go but one digit stays: "0012" becomes "12", "000" becomes "0".
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) {
        whole.remove(0, 1);
    }
    // Past what a record holds the page would draw its limit, a price nobody wrote.
    if (whole.size() > 10 || whole.toLongLong() > std::numeric_limits<int>::max()) {
        return {{}, QStringLiteral("“%1”不是价格：数目太大").arg(written)};
    }
    QString fraction = asciiDigits(match.capturedView(2));
    // "12.50" is typed as "12.5" and "12.00" as "12".
    while (fraction.endsWith(QLatin1Char('0'))) {
        fraction.chop(1);
    }
    const QString typed = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    const QString drawn = drawnNumber(typed, page);
    if (page == Page::Desktop) {
        if (!fraction.isEmpty()) {
            return {{}, QStringLiteral("台式机的价格是整数元，“%1”会写成 %2 元").arg(written, drawn)};
        }
        if (drawn != whole) {
            return {{}, QStringLiteral("“%1”会写成 %2 元").arg(written, drawn)};
        }
        return {typed, {}};
    }
    // Two decimals at most, as the notebook page shows a fraction.
    const QString shown =
        fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction.leftJustified(2, QLatin1Char('0'));
    if (fraction.size() > 2 || drawn != shown) {
        return {{}, QStringLiteral("“%1”会写成 %2 元").arg(written, drawn)};
    }
    return {typed, {}};
}

QString priceReadingNote(QStringView fieldText, Page page)
{
    if (fieldText.trimmed().isEmpty()) {
        return {};
    }
    const WrittenPrice written = readWrittenPrice(fieldText, page);
    const QString drawn = drawnNumber(fieldText, page);
    // There is no note when the price reads cleanly and drawing the typed text matches drawing the
    // raw field; otherwise the note gives the figure the field is drawn as.
    if (written.problem.isEmpty() && drawnNumber(written.typed, page) == drawn) {
        return {};
    }
    const QString label = fieldLabel(page, FieldKey::Price);
    return QStringLiteral("%1：“%2”读作 %3 元").arg(label, fieldText.trimmed().toString(), drawn);
}

qint64 typedFen(QStringView typed)
{
    const qsizetype point = typed.indexOf(QLatin1Char('.'));
    // Without a point the whole text is yuan; a fraction is padded to two digits, so "12.5" gives
    // 1200 + 50 = 1250 fen.
    const qint64 whole = typed.left(point < 0 ? typed.size() : point).toLongLong();
    const QString fraction =
        point < 0 ? QString() : typed.mid(point + 1).toString().leftJustified(2, QLatin1Char('0'));
    return whole * 100 + fraction.toLongLong();
}
