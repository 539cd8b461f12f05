#pragma once

#include "core/page/PageFields.h"
#include "core/page/Pages.h"
#include "core/pricecard/SubsidyRules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace pricecard {

// What a Chinese price card shows beyond the price, as staff type it; any of it may be empty.
struct PriceCardFields {
    QString originalPrice;    // 原价: the price before the promotion, crossed out while it runs
    QString promotionPrice;   // 促销价: the price paid while it runs
    QString promotionWording; // 促销语: "限时特惠"; "国补到手价" only with the subsidy
    QString start;            // 促销开始
    QString end;              // 促销结束
    QString instalments;      // 分期: 3, 6, 12 or 24 interest-free instalments
    QString qrText;           // 二维码: a URL or any text
    QString qrCaption;        // 二维码说明: under the code; "扫码了解详情" when empty
    QString struckBasis; // 划线价说明: 厂商建议零售价 or the shop's words; empty: last seven days' lowest
    QString subsidy;          // 国补: 是, or a category of the subsidy rules
    QString merchantDiscount; // 商家优惠: yuan off the initial price, before the subsidy
    QString energyClass;      // 能效等级: "一级能效", "1级"
    QString subsidyRate;      // 补贴比例: "15%", overriding the rules' rate
    QString subsidyCap;       // 补贴上限: yuan, overriding the rules' cap
    QString finalPrice;       // 到手价: as the shop works it out; checked against the rules
    QString gift;             // 赠品: "无线鼠标 ×1"
    QString instalmentFee;    // 分期手续费: yuan per period; empty or 0: interest-free

    bool isEmpty() const;
    bool operator==(const PriceCardFields&) const = default;
};

// The card's text of key, where a sheet's cell puts it; null for a field the card holds none of.
QString* cardText(PriceCardFields& fields, FieldKey key);

// The instalment counts a shop offers interest-free.
inline constexpr std::array<int, 4> kInstalmentCounts{3, 6, 12, 24};

inline constexpr QStringView kDefaultQrCaption = u"扫码了解详情";

// A field that cannot be drawn as it is typed: its label and why, in the form's words.
struct FieldProblem {
    QString field;
    QString problem;

    QString line() const { return field + QStringLiteral("：") + problem; }
    bool operator==(const FieldProblem&) const = default;
};

// The amounts behind a card, in fen, for the price history and the checks on crossed-out prices:
// never drawn. Set whenever the card is read without a problem, whether its promotion runs or not.
struct PriceAmounts {
    qint64 paid = 0;               // the price paid now: the band's figure
    qint64 regular = 0;            // the page's own price
    std::optional<qint64> struck;  // the crossed-out price, while it is drawn
    QString struckBasis;           // its basis as written; empty: the last seven days' lowest
    std::optional<qint64> initial; // the subsidy card's 初始销售价格
    std::optional<qint64> merchantDiscount;
    std::optional<qint64> subsidy;
    std::optional<qint64> finalPrice; // 到手价: initial − discount − subsidy
    // The promotion's window as read, for the history: its first moment and the first after it.
    std::optional<QDateTime> promotionStart, promotionEnd;

    bool operator==(const PriceAmounts&) const = default;
};

// What the card shows at a moment, each text as it is drawn; empty texts are not drawn.
struct PriceCard {
    bool promotionRuns = false;
    QString wording;     // over the price band while the promotion runs
    QString price;       // the price in the band while it runs, "4599元"; empty: the page's own
    QString struckPrice; // crossed out beside the price, "5999元"
    QString endNote;     // under the band: "活动截至 12月31日"
    QString instalments; // under the band: "12 期免息 每期 499.92 元"
    QString qrText;      // the code's content
    QString qrCaption;   // under the code
    QString struckBasis; // over the crossed-out price: "厂商建议零售价"
    // With a fee, the instalments say it and what is paid in all: "12 期 每期手续费 20.00 元",
    // "分期合计 6239.00 元"; empty when they are interest-free.
    QString instalmentTotal;
    // The national subsidy's items under the band, while it runs: "初始销售价格 5999元",
    // "商家优惠 -300元", "国家补贴 -854.85元", "一级能效", "补贴 15%，上限 1500元".
    QString initialPrice;
    QString merchantDiscount;
    QString subsidy;
    QString energyClass;
    QString subsidyTerms;
    QString gift; // "赠 无线鼠标 ×1"
    PriceAmounts amounts;
    // Not drawn: the promotion's window in full dates where a date of it was written without a
    // year, "促销 2026年12月25日 至 2027年1月3日", so that the summary and the status say what was
    // taken; kept whether it runs now or not.
    QString window;

    // Nothing of it is drawn.
    bool isEmpty() const;
    bool operator==(const PriceCard&) const = default;
};

// The card, or why it cannot be drawn: while there is a problem nothing of it is drawn.
struct PriceCardReading {
    PriceCard card;
    QList<FieldProblem> problems;
    QStringList notes; // what was taken out of a text unseen: "促销语：去掉了看不见的字符 U+200B"
};

// Reads fields on page at the moment now, against the page's price as it draws it, in fen, and the
// national subsidy by rules (those in force unless given). A
// promotion runs when 原价, 促销价 or 促销语 is given and now lies in [促销开始, 促销结束); a
// missing start or end leaves that side open, a date without a time starts at its first minute and
// ends after its last. Prices are read as the page reads its own; a crossed-out price must be
// above the price shown (China's price-marking rules), whether the promotion runs now or later.
// Every text drawn is checked for characters that cannot be seen or turn it round.
// With 国补 the price paid is 价格 − 商家优惠 − the subsidy, the subsidy the rules' rate of the
// price after the discount rounded to the fen, at most the cap; a 到手价 written must be that.
PriceCardReading readPriceCard(const PriceCardFields& fields, Page page, qint64 regularFen,
                               const QDateTime& now);
PriceCardReading readPriceCard(const PriceCardFields& fields, Page page, qint64 regularFen,
                               const QDateTime& now, const SubsidyRules& rules);

// A moment as staff write it: "2026-12-31", "2026/12/31 20:00", "2026年12月31日", "12月31日" (in
// year) or a spreadsheet's day number (46387.5 is 2026-12-31 12:00), digits of any width.
// dateOnly: no time was given.
struct MomentReading {
    std::optional<QDateTime> at;
    bool dateOnly = false;
    bool yearWritten = true; // false: the year was not written and was chosen
    QString problem;         // "“12-31”不是日期：…"
};
MomentReading readMoment(QStringView text, int year);

// The promotion's window as 促销开始 and 促销结束 write it, read at now. A date without a year is
// the one nearest to now: the year that puts its month nearest to now's, six months either way
// taken ahead ("12月31日" on 2 January is two days ago). An end without a year is the first such
// day on or after its start, crossing the year when it must (12月25日 to 1月3日); a start
// without a year, when the end has one, the last such day on or before the end.
struct PromotionWindow {
    MomentReading start;
    MomentReading end; // the moment written: a day given alone is the day itself
    QString text;      // "促销 2026年12月25日 至 2027年1月3日" when a year was chosen; else empty
    QList<FieldProblem> problems;
};
PromotionWindow readPromotionWindow(QStringView start, QStringView end, const QDateTime& now);

// "499.92": fen as yuan with two decimals.
QString yuanText(qint64 fen);

// "5999" or "854.85": whole yuan where there is no fraction, else two decimals.
QString amountText(qint64 fen);

} // namespace pricecard
