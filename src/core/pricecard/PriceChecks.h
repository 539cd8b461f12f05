#pragma once

#include "core/history/PriceEvidence.h"
#include "core/page/Pages.h"
#include "core/pricecard/PriceCard.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// Whether a crossed-out price may stand, by China's price-marking rules: one that says nothing of
// what it is means the lowest price of the seven days before the comparison began, and must not be
// above it; one marked 厂商建议零售价 must be the maker's price; a regular price raised shortly before
// a promotion must not serve as its base.
namespace pricecard {

// The basis that names the maker's suggested retail price; any other words are the shop's own.
inline constexpr QStringView kSuggestedPriceBasis = u"厂商建议零售价";

// A crossed-out price as a card draws it.
struct StruckPrice {
    qint64 struckFen = 0;
    QString basis; // empty: the lowest price of the last seven days
    qint64 paidFen = 0;
    std::optional<QDateTime> start; // the promotion's
    std::optional<QDateTime> end;

    bool operator==(const StruckPrice&) const = default;
};

// What the price history knows of goods before a crossed-out price: the goods, the promotion's
// start (none: the comparison begins when this crossed-out price was first shown, else now), the
// crossed-out price and now.
using EvidenceProvider = std::function<history::PriceEvidence(
    const history::Goods&, std::optional<QDateTime> promotionStart, qint64 struckFen, const QDateTime& now)>;

// How crossed-out prices are checked: against a history's evidence (none: nothing is known, and
// every crossed-out price without a basis cannot be checked); strict refuses what cannot be.
struct PriceChecking {
    EvidenceProvider evidence;
    bool strict = false;
};

// The outcome: refused (problem), or drawn with notes (a warning, or why it could not be checked).
struct PriceCheck {
    QString problem;
    QStringList notes;
    bool unchecked = false; // drawn without knowing whether it may stand

    bool refused() const { return !problem.isEmpty(); }
    bool operator==(const PriceCheck&) const = default;
};

// Checks struck against what is known: suggestedFen is the catalog's suggested retail price for the
// model; evidence is none where there is no history. now: the moment it is drawn.
PriceCheck checkStruckPrice(const StruckPrice& struck, std::optional<qint64> suggestedFen,
                            const std::optional<history::PriceEvidence>& evidence, bool strict,
                            const QDateTime& now);

// The crossed-out price fields draw on page at now, against the page's price in fen; none when
// nothing is crossed out then or the fields cannot be drawn.
std::optional<StruckPrice> struckPriceOf(const PriceCardFields& fields, Page page, qint64 regularFen,
                                         const QDateTime& now);

// The whole check of a card as its fields are typed, for goods whose model the catalog prices at
// suggestedFen: asks checking's history for the evidence. Nothing is said where nothing is crossed
// out.
PriceCheck checkCardPrices(const PriceCardFields& fields, Page page, qint64 regularFen, const QDateTime& now,
                           const history::Goods& goods, std::optional<qint64> suggestedFen,
                           const PriceChecking& checking);

} // namespace pricecard
