/*
 * Decides whether a card's crossed-out price may stand, and says why in the shop's own words.
 * checkCardPrices reads the fields into a StruckPrice through struckPriceOf. It asks the
 * EvidenceProvider for history unless the basis names the maker's suggested price, then hands both
 * to checkStruckPrice. A suggested-price basis is held against the catalog alone; an empty basis
 * is held against the lowest price of the seven days before the comparison; any other basis is
 * never refused. Whenever there is evidence, each of the latter two also looks for a regular price
 * raised within 30 days. evidenceOf wraps a shared PriceHistory as the provider.
 */
#include "core/pricecard/PriceChecks.h"

#include "core/history/PriceHistory.h"
#include "core/page/PriceReading.h"

#include <QDate>

namespace pricecard {

namespace {

// "5999" or "5299.50": a price in a message, as staff write it.
QString yuan(qint64 fen)
{
    // Whole yuan drop the fraction, so 599900 fen reads "5999"; any other amount goes through
    // yuanText.
    return fen % 100 == 0 ? QString::number(fen / 100) : yuanText(fen);
}

QString dayText(QDate day, bool withYear)
{
    return withYear ? QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day())
                    : QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
}

// "12月10日至16日", "11月28日至12月4日", "2026年12月28日至2027年1月3日": the year where it is not
// today's or the days cross one.
QString daysText(QDate from, QDate to, QDate today)
{
    // The year is written when the days cross a year or end in a year other than today's.
    const bool withYear = from.year() != to.year() || to.year() != today.year();
    if (from == to) {
        return dayText(from, withYear);
    }
    // Across a year, both ends carry it: 2026-12-28 to 2027-01-03 gives both dates in full.
    if (from.year() != to.year()) {
        return dayText(from, true) + QStringLiteral("至") + dayText(to, true);
    }
    // Within one month only the last day is repeated: 12-10 to 12-16 gives "12月10日至16日".
    const QString last =
        from.month() == to.month() ? QStringLiteral("%1日").arg(to.day()) : dayText(to, false);
    return dayText(from, withYear) + QStringLiteral("至") + last;
}

QString momentDay(const QDateTime& at, QDate today)
{
    // Taken in local time, so the day is the shop's calendar day rather than the timestamp's own
    // zone.
    const QDate day = at.toLocalTime().date();
    return dayText(day, day.year() != today.year());
}

// The seven days before the comparison begins, as the shop's calendar says them.
QString sevenDaysBefore(const QDateTime& comparisonStart, QDate today)
{
    const QDateTime local = comparisonStart.toLocalTime();
    // The last day is one millisecond before the start, so the start's own day is left out. A
    // comparison starting 12-17 00:00 names 12-10 to 12-16.
    return daysText(local.addDays(-7).date(), local.addMSecs(-1).date(), today);
}

QString struckText(const StruckPrice& struck)
{
    return QStringLiteral("划线价 %1 元").arg(yuan(struck.struckFen));
}

// What is said when a crossed-out price is refused for standing above what the seven days allow.
QString lowerOrLabel(qint64 limitFen)
{
    return QStringLiteral("；请写明划线价说明（如 %1）或改为不高于 %2 元")
        .arg(kSuggestedPriceBasis.toString(), yuan(limitFen));
}

// Said of what could not be checked when the check is strict.
QString strictRefusal(const QString& unchecked, const QString& remedy)
{
    return unchecked + QStringLiteral("；严格核对时不画无法核对的划线价，") + remedy;
}

// The lowest price paid or shown in the seven days before the comparison (with no sale there, the
// last sale before): whether the crossed-out price stands above it, said with the numbers.
PriceCheck checkSevenDays(const StruckPrice& struck, const history::PriceEvidence& evidence,
                          const QDateTime& comparisonStart, bool strict, QDate today)
{
    const QString days = sevenDaysBefore(comparisonStart, today);
    // With no sale in the seven days, the last sale before them stands in.
    const std::optional<history::PricePoint> sold =
        evidence.lowestSold ? evidence.lowestSold : evidence.lastSoldBefore;
    // Neither a sale nor a shown price: strict refuses outright, otherwise the card is drawn with
    // a note. Either way the check is marked unchecked.
    if (!sold && !evidence.lowestShown) {
        const QString unchecked =
            struckText(struck) +
            QStringLiteral("无法核对：%1 没有成交或标价记录，之前也没有成交记录").arg(days);
        if (strict) {
            return {strictRefusal(unchecked, QStringLiteral("请写明划线价说明（如 %1）或导入成交记录")
                                                 .arg(kSuggestedPriceBasis.toString())),
                    {},
                    true};
        }
        return {{}, {unchecked}, true};
    }
    // A sale is the firmer ground: at an equal price it is the one named.
    const bool byShown = evidence.lowestShown && (!sold || evidence.lowestShown->fen < sold->fen);
    const qint64 limit = byShown ? evidence.lowestShown->fen : sold->fen;
    // At or below the limit nothing is said: struck 529900 against limit 529900 passes, while
    // 599900 is refused.
    if (struck.struckFen <= limit) {
        return {};
    }
    QString why;
    if (byShown) {
        why = QStringLiteral("高于 %1 最低标价 %2 元").arg(days, yuan(limit));
    } else if (evidence.lowestSold) {
        why = QStringLiteral("高于 %1 最低成交价 %2 元").arg(days, yuan(limit));
    } else {
        why = QStringLiteral("高于 %1 最近一次成交价 %2 元（%3 没有成交）")
                  .arg(momentDay(sold->at, today), yuan(limit), days);
    }
    // The refusal states the numbers and offers the two ways out; unchecked is false because the
    // check was made.
    return {struckText(struck) + why + lowerOrLabel(limit), {}, false};
}

// A regular price raised within the 30 days before the comparison from below the crossed-out price
// to it or above: the last such raise.
std::optional<QString> raiseBefore(const StruckPrice& struck, const history::PriceEvidence& evidence,
                                   const QDateTime& comparisonStart, QDate today)
{
    const QList<history::PricePoint>& prices = evidence.regularBefore;
    // Adjacent pairs are walked from the end, so the raise reported is the last matching one in
    // list order.
    for (qsizetype at = prices.size() - 1; at >= 1; --at) {
        const history::PricePoint& before = prices[at - 1];
        const history::PricePoint& raised = prices[at];
        // The raise must fall in the 30 days up to, but not at, the start, and must cross the
        // struck price. For example, with a struck price of 599900, a move from 499900 to 599900
        // twenty days before matches.
        if (raised.at >= comparisonStart.addDays(-30) && raised.at < comparisonStart &&
            before.fen < struck.struckFen && raised.fen >= struck.struckFen) {
            return struckText(struck) +
                   QStringLiteral("：正常售价 %1 才从 %2 元提到 %3 元，离 %4 促销开始不到 30 天；"
                                  "临时提价后再打折（促销价 %5 元），可能被认定为价格欺诈")
                       .arg(momentDay(raised.at, today), yuan(before.fen), yuan(raised.fen),
                            momentDay(comparisonStart, today), yuan(struck.paidFen));
        }
    }
    return std::nullopt;
}

std::optional<qint64> amountOf(const QString& text, Page page)
{
    // A blank field gives none, so the caller falls back to the regular price.
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const WrittenPrice written = readWrittenPrice(text, page);
    // A written price that reads with a problem also gives none.
    return written.problem.isEmpty() ? std::optional(typedFen(written.typed)) : std::nullopt;
}

} // namespace

PriceCheck checkStruckPrice(const StruckPrice& struck, std::optional<qint64> suggestedFen,
                            const std::optional<history::PriceEvidence>& evidence, bool strict,
                            const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    const QString basis = struck.basis.simplified();
    // Compared after simplified, so stray or doubled spaces still name the maker's price.
    if (basis == kSuggestedPriceBasis) {
        if (!suggestedFen) {
            const QString unchecked =
                struckText(struck) +
                QStringLiteral("标为%1，但型号库里没有这个型号的建议零售价，无法核对").arg(basis);
            if (strict) {
                return {
                    strictRefusal(unchecked, QStringLiteral("请在型号库的“建议零售价”列填上这个型号的价格")),
                    {},
                    true};
            }
            return {{}, {unchecked}, true};
        }
        // The catalog price must match to the fen.
        if (*suggestedFen != struck.struckFen) {
            return {struckText(struck) + QStringLiteral("标为%1，但型号库里这个型号的建议零售价是 %2 元；"
                                                        "请改为 %2 元或改写划线价说明")
                                             .arg(basis, yuan(*suggestedFen)),
                    {},
                    false};
        }
        return {};
    }

    // The comparison starts at the evidence's moment if it is valid; otherwise at the promotion's
    // start, or else now.
    const QDateTime comparisonStart = evidence && evidence->comparisonStart.isValid()
                                          ? evidence->comparisonStart
                                          : struck.start.value_or(now);
    PriceCheck check;
    // Only an empty basis gets the seven-day check. With no evidence, an empty PriceEvidence makes
    // it unchecked.
    if (basis.isEmpty()) {
        check = checkSevenDays(struck, evidence.value_or(history::PriceEvidence()), comparisonStart, strict,
                               today);
    }
    if (evidence) {
        if (const std::optional<QString> raise = raiseBefore(struck, *evidence, comparisonStart, today)) {
            // A raise is only a note: it neither refuses nor clears a problem already found.
            check.notes << *raise;
        }
    }
    return check;
}

std::optional<StruckPrice> struckPriceOf(const PriceCardFields& fields, Page page, qint64 regularFen,
                                         const QDateTime& now)
{
    const PriceCardReading reading = readPriceCard(fields, page, regularFen, now);
    // None when the fields do not read, no promotion runs, or nothing is crossed out.
    if (!reading.problems.isEmpty() || !reading.card.promotionRuns || reading.card.struckPrice.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qint64> original = amountOf(fields.originalPrice, page);
    const std::optional<qint64> promotion = amountOf(fields.promotionPrice, page);
    const PromotionWindow window = readPromotionWindow(fields.start, fields.end, now);
    StruckPrice struck;
    // A blank original price makes the regular price the crossed-out one.
    struck.struckFen = original.value_or(regularFen);
    struck.basis = fields.struckBasis;
    struck.paidFen = promotion.value_or(regularFen);
    struck.start = window.start.at;
    // A date-only end is moved one day on, so the named day itself falls inside the window.
    struck.end = window.end.at && window.end.dateOnly ? window.end.at->addDays(1) : window.end.at;
    return struck;
}

PriceCheck checkCardPrices(const PriceCardFields& fields, Page page, qint64 regularFen, const QDateTime& now,
                           const history::Goods& goods, std::optional<qint64> suggestedFen,
                           const PriceChecking& checking)
{
    const std::optional<StruckPrice> struck = struckPriceOf(fields, page, regularFen, now);
    if (!struck) {
        return {};
    }
    // The maker's price is checked against the catalog alone; any other needs the history.
    std::optional<history::PriceEvidence> evidence;
    // With no provider, evidence stays none and checkStruckPrice treats the history as unknown.
    if (checking.evidence && struck->basis.simplified() != kSuggestedPriceBasis) {
        evidence = checking.evidence(goods, struck->start, struck->struckFen, now);
    }
    return checkStruckPrice(*struck, suggestedFen, evidence, checking.strict, now);
}

EvidenceProvider evidenceOf(std::shared_ptr<const history::PriceHistory> history)
{
    // A null history yields an empty provider, which checkCardPrices skips.
    if (!history) {
        return {};
    }
    // The lambda holds its own share of the history, so it stays alive as long as the provider
    // does.
    return [history = std::move(history)](const history::Goods& goods, std::optional<QDateTime> start,
                                          qint64 struckFen, const QDateTime& now) {
        return history->evidence(goods, start, struckFen, now);
    };
}

} // namespace pricecard
