/*
 * Turns the typed fields of a price card into the card that is drawn, or into a list of problems,
 * each filed under its field's label. readPriceCard first passes every text through
 * checkDrawableText and stops if any is refused. After that it gathers problems without stopping:
 * the amounts through readWrittenPrice, the subsidy arithmetic (readSubsidy), the gift (readGift),
 * the promotion window (parseMoment, then inYear with a year that readPromotionWindow chooses),
 * the crossed-out price rule, the instalments and the QR code. Promotion items are filled in only
 * while the promotion runs at now. Any problem at all leaves an empty card.
 */
#include "core/pricecard/PriceCard.h"

#include "core/page/FormLabels.h"
#include "core/page/PriceReading.h"
#include "core/pricecard/QrCode.h"
#include "core/text/DrawableText.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace pricecard {

namespace {

// The price as the page draws it: whole yuan, or with two decimals where there is a fraction.
QString priceText(qint64 fen, Page page)
{
    // The desktop always drops the fen: 599950 fen draws "5999元". On the notebook, 529950 draws
    // "5299.50元" and 529900 draws "5299元".
    if (page == Page::Desktop || fen % 100 == 0) {
        return QString::number(fen / 100) + QStringLiteral("元");
    }
    return yuanText(fen) + QStringLiteral("元");
}

// "5999" or "5299.5" as the page reads a price, in fen.
qint64 fenOf(const QString& typed)
{
    // Expects text as readWrittenPrice types it. "5299.5" gives whole 5299, and its fraction "5"
    // is padded to "50", so 529950; "5999" has no point and gives 599900.
    const qsizetype point = typed.indexOf(QLatin1Char('.'));
    const qint64 whole = typed.left(point < 0 ? typed.size() : point).toLongLong();
    const QString fraction = point < 0 ? QString() : typed.mid(point + 1).leftJustified(2, QLatin1Char('0'));
    return whole * 100 + fraction.toLongLong();
}

// No fen and no problem means the field was blank.
struct Amount {
    std::optional<qint64> fen;
    QString problem;
};

// The page decides what is refused: on Page::Desktop a fraction is a problem, on Page::Notebook it
// reads to the fen.
Amount readAmount(const QString& text, Page page)
{
    if (text.trimmed().isEmpty()) {
        return {};
    }
    const WrittenPrice written = readWrittenPrice(text, page);
    if (!written.problem.isEmpty()) {
        return {std::nullopt, written.problem};
    }
    return {fenOf(written.typed), {}};
}

QString momentText(const QDateTime& at, bool dateOnly)
{
    const QString date = at.toString(QStringLiteral("yyyy-MM-dd"));
    return dateOnly ? date : date + at.toString(QStringLiteral(" HH:mm"));
}

// "活动截至 12月31日", "活动截至 12月31日 20:00", "活动截至今天 20:00"; the year only when it is not
// now's. end is the first moment after the promotion: a day given alone ends when the next begins.
QString endNote(const QDateTime& end, bool dateOnly, const QDateTime& now)
{
    // A day given alone arrives as the next midnight, so one day is taken back. An end of
    // 2027-01-01 00:00 with dateOnly is shown as 12月31日.
    const QDate day = dateOnly ? end.date().addDays(-1) : end.date();
    const bool today = day == now.date();
    QString when = today ? QStringLiteral("今天")
                   : day.year() == now.date().year()
                       ? QStringLiteral("%1月%2日").arg(day.month()).arg(day.day())
                       : QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
    if (!dateOnly) {
        when += end.toString(QStringLiteral(" HH:mm"));
    }
    // "今天" follows "活动截至" directly; a date follows it after a space.
    return (today ? QStringLiteral("活动截至") : QStringLiteral("活动截至 ")) + when;
}

// "一级能效", "一级", "1级", "1 级能效": the class, 1 to 5; 0 for anything else.
int energyClassOf(const QString& text)
{
    // The text is simplified and its digits turned to ASCII first, so "１级" and "1  级能效" match as
    // well.
    static const QRegularExpression grammar(QStringLiteral(R"(^([1-5一二三四五])\s*级\s*(?:能效)?$)"));
    const QRegularExpressionMatch match = grammar.match(withAsciiDigits(text.simplified()));
    if (!match.hasMatch()) {
        return 0;
    }
    const QChar digit = match.capturedView(1).front();
    // A Chinese numeral counts by its place in 一二三四五; an ASCII digit counts by its value.
    const qsizetype chinese = QStringView(u"一二三四五").indexOf(digit);
    return chinese >= 0 ? int(chinese) + 1 : digit.digitValue();
}

QString energyClassText(int level)
{
    // level is expected from 1 to 5, as energyClassOf gives it.
    return QStringView(u"一二三四五").mid(level - 1, 1).toString() + QStringLiteral("级能效");
}

// The national subsidy's arithmetic of a card, or why it cannot be drawn.
struct Subsidised {
    // Left unset whenever any problem was found, so a card never draws half of the arithmetic.
    std::optional<qint64> finalFen; // set when the subsidy is given and can be drawn
    qint64 discountFen = 0;
    qint64 subsidyFen = 0;
    qint64 capFen = 0;
    // Divided by 10000 in readSubsidy, so 1500 is 15%.
    int rateBasisPoints = 0;
    QString energyClass; // as drawn: "一级能效"; empty when not written
    QList<FieldProblem> problems;
};

// Checks run in a fixed order. The early exits (subsidy columns with no subsidy, an unknown
// category, a promotion price, a zero price) return at once. The readings of the amounts, the rate
// and the energy class are all reported together. After that, each rule check stops at its first
// failure, and only a card that passes every step gets finalFen.
Subsidised readSubsidy(const PriceCardFields& fields, qint64 regularFen, const SubsidyRules& rules)
{
    Subsidised result;
    const auto refuse = [&](QStringView field, const QString& problem) {
        result.problems << FieldProblem{field.toString(), problem};
    };
    const QString written = fields.subsidy.simplified();
    if (written.isEmpty()) {
        // The subsidy's own columns say nothing without it: what they would change is not drawn.
        for (const auto& [label, text] : {std::pair{kMerchantDiscountLabel, &fields.merchantDiscount},
                                          std::pair{kEnergyClassLabel, &fields.energyClass},
                                          std::pair{kSubsidyRateLabel, &fields.subsidyRate},
                                          std::pair{kSubsidyCapLabel, &fields.subsidyCap},
                                          std::pair{kFinalPriceLabel, &fields.finalPrice}}) {
            if (!text->trimmed().isEmpty()) {
                refuse(
                    label,
                    QStringLiteral("填了%1，但没有填国补：请在“国补”填“是”或补贴类别，或不填%1").arg(label));
            }
        }
        return result;
    }
    const SubsidyCategory* const category = rules.category(written);
    if (category == nullptr) {
        // "是" is offered first among the answers, then the rules' own category names.
        QStringList names{QStringLiteral("是")};
        for (const SubsidyCategory& known : rules.categories) {
            names << known.name;
        }
        refuse(kSubsidyLabel, QStringLiteral("“%1”不是补贴规则（%2）里的类别：请填 %3")
                                  .arg(written, rules.scope(), names.join(QStringLiteral("、"))));
        return result;
    }
    if (!fields.promotionPrice.trimmed().isEmpty()) {
        refuse(kPromotionPriceLabel,
               QStringLiteral("有国补时到手价由价格减去商家优惠和国家补贴算出：请不要填促销价，"
                              "要核对的价格请填在“到手价”"));
        return result;
    }
    if (regularFen <= 0) {
        refuse(kSubsidyLabel, QStringLiteral("价格是 0 元，没有可补贴的金额"));
        return result;
    }
    // All three are read by the notebook's rule, so fen are accepted on either page.
    const Amount discount = readAmount(fields.merchantDiscount, Page::Notebook);
    const Amount cap = readAmount(fields.subsidyCap, Page::Notebook);
    const Amount typedFinal = readAmount(fields.finalPrice, Page::Notebook);
    for (const auto& [label, amount] :
         {std::pair{kMerchantDiscountLabel, &discount}, std::pair{kSubsidyCapLabel, &cap},
          std::pair{kFinalPriceLabel, &typedFinal}}) {
        if (!amount->problem.isEmpty()) {
            refuse(label, amount->problem);
        }
    }
    // The category's rate applies unless a rate is typed; a typed rate replaces it.
    std::optional<int> rateBasisPoints = category->rateBasisPoints;
    if (const QString typedRate = fields.subsidyRate.simplified(); !typedRate.isEmpty()) {
        rateBasisPoints = readRate(typedRate);
        if (!rateBasisPoints) {
            refuse(kSubsidyRateLabel,
                   QStringLiteral("“%1”不是补贴比例：请写成 15% 这样大于 0、不超过 100% 的百分数")
                       .arg(typedRate));
        }
    }
    const QString energy = fields.energyClass.simplified();
    const int level = energy.isEmpty() ? 0 : energyClassOf(energy);
    if (!energy.isEmpty() && level == 0) {
        refuse(kEnergyClassLabel,
               QStringLiteral("“%1”不是能效等级：请写成 一级能效 到 五级能效").arg(energy));
    }
    // Only with every field readable do the rule checks below run, each reporting just its first
    // failure.
    if (!result.problems.isEmpty()) {
        return result;
    }
    // A level of 0 here can only mean the field was blank, since unreadable text returned above.
    if (category->energyClass > 0 && level != category->energyClass) {
        refuse(kEnergyClassLabel,
               level == 0
                   ? QStringLiteral("%1：补贴只给%2的%3，请填能效等级")
                         .arg(category->condition, energyClassText(category->energyClass), category->name)
                   : QStringLiteral("%1：这台是%2，不能享受国家补贴")
                         .arg(category->condition, energyClassText(level)));
        return result;
    }
    const qint64 discountFen = discount.fen.value_or(0);
    // The discount must stay strictly below the price, so the base the rate applies to is
    // positive.
    if (discountFen >= regularFen) {
        refuse(kMerchantDiscountLabel, QStringLiteral("商家优惠 %1 元不低于初始销售价格 %2 元")
                                           .arg(amountText(discountFen), amountText(regularFen)));
        return result;
    }
    const qint64 base = regularFen - discountFen;
    // The ceiling is checked against the price after the merchant's discount, not the regular
    // price.
    if (category->priceCeilingFen && base > *category->priceCeilingFen) {
        refuse(kSubsidyLabel,
               QStringLiteral("%1：商家优惠后售价 %2 − %3 = %4 元，高于 %5 元，不能享受国家补贴")
                   .arg(category->condition, amountText(regularFen), amountText(discountFen),
                        amountText(base), amountText(*category->priceCeilingFen)));
        return result;
    }
    // A typed cap replaces the category's.
    const qint64 capFen = cap.fen.value_or(category->capFen);
    // The rate's share rounded to the nearest fen, half a fen up; never more than the cap.
    const qint64 share = (base * *rateBasisPoints + 5000) / 10000;
    const qint64 subsidy = std::min(share, capFen);
    const qint64 final = base - subsidy;
    const QString arithmetic =
        QStringLiteral("%1 − %2 − %3 = %4 元（国家补贴按商家优惠后售价 %5 元的 %6 算，%7，上限 %8 元）")
            .arg(amountText(regularFen), amountText(discountFen), amountText(subsidy), amountText(final),
                 amountText(base), rateText(*rateBasisPoints),
                 share > capFen ? QStringLiteral("%1 元超过上限").arg(amountText(share))
                                : QStringLiteral("是 %1 元").arg(amountText(share)),
                 amountText(capFen));
    // A typed final price is only checked against the computed one, never used; on a mismatch the
    // message shows the whole sum.
    if (typedFinal.fen && *typedFinal.fen != final) {
        refuse(kFinalPriceLabel,
               QStringLiteral("写的是 %1 元，但 %2").arg(amountText(*typedFinal.fen), arithmetic));
        return result;
    }
    result.finalFen = final;
    result.discountFen = discountFen;
    result.subsidyFen = subsidy;
    result.capFen = capFen;
    result.rateBasisPoints = *rateBasisPoints;
    result.energyClass = level == 0 ? QString() : energyClassText(level);
    return result;
}

// A gift as written: "无线鼠标 ×1", "无线鼠标 x1", "无线鼠标*2", "鼠标垫 1个"; several split by "、"
// or "；". Drawn "赠 无线鼠标 ×1、鼠标垫 ×1".
struct GiftReading {
    QString text;
    QString problem;
};

GiftReading readGift(const QString& typed)
{
    QString written = typed.simplified();
    if (written.isEmpty()) {
        return {};
    }
    // One leading "赠" or "送" is dropped, so "赠 鼠标 ×1" is drawn with a single "赠".
    if (written.startsWith(u'赠') || written.startsWith(u'送')) {
        written = written.mid(1).trimmed();
    }
    // The first pattern needs a mark (×, x, X, *, ＊) before a count of at most four digits, with
    // an optional unit. The second takes the count with a unit and no mark, as in "鼠标垫 1个".
    static const QRegularExpression withMark(
        QStringLiteral(R"(^(.+?)\s*[×xX*＊]\s*(\d{1,4})\s*(?:个|件|套|台|只|副|张|条|份|盒)?$)"));
    static const QRegularExpression withUnit(
        QStringLiteral(R"(^(.+?)\s*(\d{1,4})\s*(?:个|件|套|台|只|副|张|条|份|盒)$)"));
    QStringList gifts;
    for (const QString& part :
         written.split(QRegularExpression(QStringLiteral("[、；;，,]")), Qt::SkipEmptyParts)) {
        // Digits are made ASCII per part before matching, so the count is read from ASCII digits.
        const QString one = withAsciiDigits(part.trimmed());
        QRegularExpressionMatch match = withMark.match(one);
        if (!match.hasMatch()) {
            match = withUnit.match(one);
        }
        // A count of 0 ("鼠标 ×0") is refused the same way as a missing count, and one bad part
        // refuses the whole gift.
        const int count = match.hasMatch() ? match.capturedView(2).toInt() : 0;
        if (!match.hasMatch() || count <= 0) {
            return {
                {},
                QStringLiteral("“%1”没有写数量：赠品要写名称和数量，如“无线鼠标 ×1”").arg(part.trimmed())};
        }
        // Example: "无线鼠标*2、鼠标垫 1个" becomes "无线鼠标 ×2" and "鼠标垫 ×1", drawn as "赠 无线鼠标 ×2、鼠标垫 ×1".
        gifts << QStringLiteral("%1 ×%2").arg(match.captured(1).trimmed()).arg(count);
    }
    // Reached when nothing is left after the prefix and the splits, as with "赠" alone or "、、".
    if (gifts.isEmpty()) {
        return {{}, QStringLiteral("赠品要写名称和数量，如“无线鼠标 ×1”")};
    }
    return {QStringLiteral("赠 ") + gifts.join(QStringLiteral("、")), {}};
}

} // namespace

QString* cardText(PriceCardFields& fields, FieldKey key)
{
    // Keys not listed here give nullptr, and callers must handle that.
    switch (key) {
    case FieldKey::OriginalPrice:
        return &fields.originalPrice;
    case FieldKey::PromotionPrice:
        return &fields.promotionPrice;
    case FieldKey::PromotionWording:
        return &fields.promotionWording;
    case FieldKey::PromotionStart:
        return &fields.start;
    case FieldKey::PromotionEnd:
        return &fields.end;
    case FieldKey::Instalments:
        return &fields.instalments;
    case FieldKey::QrText:
        return &fields.qrText;
    case FieldKey::QrCaption:
        return &fields.qrCaption;
    case FieldKey::StruckBasis:
        return &fields.struckBasis;
    case FieldKey::Subsidy:
        return &fields.subsidy;
    case FieldKey::MerchantDiscount:
        return &fields.merchantDiscount;
    case FieldKey::EnergyClass:
        return &fields.energyClass;
    case FieldKey::SubsidyRate:
        return &fields.subsidyRate;
    case FieldKey::SubsidyCap:
        return &fields.subsidyCap;
    case FieldKey::FinalPrice:
        return &fields.finalPrice;
    case FieldKey::Gift:
        return &fields.gift;
    case FieldKey::InstalmentFee:
        return &fields.instalmentFee;
    default:
        return nullptr;
    }
}

bool PriceCardFields::isEmpty() const
{
    return originalPrice.trimmed().isEmpty() && promotionPrice.trimmed().isEmpty() &&
           promotionWording.trimmed().isEmpty() && start.trimmed().isEmpty() && end.trimmed().isEmpty() &&
           instalments.trimmed().isEmpty() && qrText.trimmed().isEmpty() && qrCaption.trimmed().isEmpty() &&
           struckBasis.trimmed().isEmpty() && subsidy.trimmed().isEmpty() &&
           merchantDiscount.trimmed().isEmpty() && energyClass.trimmed().isEmpty() &&
           subsidyRate.trimmed().isEmpty() && subsidyCap.trimmed().isEmpty() &&
           finalPrice.trimmed().isEmpty() && gift.trimmed().isEmpty() && instalmentFee.trimmed().isEmpty();
}

bool PriceCard::isEmpty() const
{
    // The window text and the amounts are cleared before comparing, so a card that holds only
    // those counts as empty.
    PriceCard drawn = *this;
    drawn.window.clear();
    drawn.amounts = PriceAmounts();
    return drawn == PriceCard();
}

QString yuanText(qint64 fen)
{
    // The fen are always two digits: 529950 gives "5299.50" and 5 gives "0.05".
    return QStringLiteral("%1.%2").arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

QString amountText(qint64 fen)
{
    // Whole yuan lose the decimals: 599900 gives "5999", while 529950 keeps "5299.50".
    return fen % 100 == 0 ? QString::number(fen / 100) : yuanText(fen);
}

namespace {

// A moment as written, before a year is chosen for it.
struct WrittenMoment {
    QString written; // as typed, blanks simplified
    // Set only when a year was written or came from a spreadsheet day number; otherwise
    // readPromotionWindow chooses one.
    std::optional<int> year;
    // Month and day stay 0 when the text was not read.
    int month = 0;
    int day = 0;
    std::optional<QTime> time; // none: a day given alone
    QString problem;

    bool given() const { return !written.isEmpty(); }
};

QString notADate(const QString& written)
{
    return QStringLiteral("“%1”不是日期：请写成 2026-12-31、2026/12/31 20:00 或 12月31日").arg(written);
}

WrittenMoment parseMoment(QStringView text)
{
    WrittenMoment moment;
    moment.written = text.toString().simplified();
    if (moment.written.isEmpty()) {
        return moment;
    }
    const QString digits = withAsciiDigits(moment.written);
    const auto refused = [&] {
        moment.problem = notADate(moment.written);
        return moment;
    };
    // A spreadsheet's day number: days since 1899-12-30, the fraction the time of day.
    static const QRegularExpression serial(QStringLiteral(R"(^(\d{1,6})(?:\.(\d+))?$)"));
    // A bare number of up to six digits, with an optional fraction, is taken as a day number
    // before any written form is tried.
    if (const QRegularExpressionMatch match = serial.match(digits); match.hasMatch()) {
        const int days = match.capturedView(1).toInt();
        if (days < 1 || days > 2958465) {
            return refused();
        }
        const QDate date = QDate(1899, 12, 30).addDays(days);
        const double fraction =
            match.capturedLength(2) > 0 ? QStringLiteral("0.%1").arg(match.capturedView(2)).toDouble() : 0.0;
        // Rounded to the minute: a sheet's 20:00 is stored as 0.8333…
        const int minutes = int(std::lround(fraction * 24 * 60));
        // A fraction so near 1 that it rounds to 24:00 is refused rather than moved to the next
        // day.
        if (minutes >= 24 * 60) {
            return refused();
        }
        moment.year = date.year();
        moment.month = date.month();
        moment.day = date.day();
        // The time is set only when a fraction is written, so "46022" is a day alone while
        // "46022.0" is midnight.
        if (match.capturedLength(2) > 0) {
            moment.time = QTime(minutes / 60, minutes % 60);
        }
        return moment;
    }
    // Reads an optional four-digit year, then month and day split by "-", "/", "." or 年 and 月, an
    // optional 日, and an optional H:MM time with "：" also allowed. Seconds may follow but are
    // dropped.
    static const QRegularExpression written(QStringLiteral(
        R"(^(?:(\d{4})\s*[-/.年]\s*)?(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?:\s*(\d{1,2})\s*[:：]\s*(\d{2})(?:\s*[:：]\s*\d{2})?)?$)"));
    const QRegularExpressionMatch match = written.match(digits);
    if (!match.hasMatch()) {
        return refused();
    }
    // Without a year only the Chinese form: "12-31" alone reads too much like a range.
    if (match.capturedLength(1) == 0 && !digits.contains(u'月')) {
        return refused();
    }
    if (match.capturedLength(1) > 0) {
        moment.year = match.capturedView(1).toInt();
    }
    moment.month = match.capturedView(2).toInt();
    moment.day = match.capturedView(3).toInt();
    // A day no year has ("2月30日") is refused whatever the year; 2月29日 only in a year without one.
    if (!QDate(moment.year.value_or(2000), moment.month, moment.day).isValid()) {
        return refused();
    }
    if (match.capturedLength(4) > 0) {
        // An hour of 24 or more, or a minute of 60 or more, makes an invalid QTime and is refused.
        const QTime time(match.capturedView(4).toInt(), match.capturedView(5).toInt());
        if (!time.isValid()) {
            return refused();
        }
        moment.time = time;
    }
    return moment;
}

MomentReading inYear(const WrittenMoment& moment, int year)
{
    if (!moment.given()) {
        return {};
    }
    if (!moment.problem.isEmpty()) {
        // A parse problem is marked as if its year were written, so readMoment keeps the parse
        // message.
        return {std::nullopt, false, true, moment.problem};
    }
    const QDate date(moment.year.value_or(year), moment.month, moment.day);
    if (!date.isValid()) {
        // Only a year-less 2月29日 can reach here, since written years were checked in parseMoment;
        // with 2027 chosen the message asks for a year.
        return {std::nullopt, false, false,
                QStringLiteral("“%1”不是日期：%2 年没有 %3月%4日，请写上年份")
                    .arg(moment.written)
                    .arg(year)
                    .arg(moment.month)
                    .arg(moment.day)};
    }
    // A day alone starts at midnight and is marked dateOnly.
    return {QDateTime(date, moment.time.value_or(QTime(0, 0))), !moment.time, moment.year.has_value(), {}};
}

// The year that puts month nearest to now's month; at six months either way, the one ahead.
int nearestYear(int month, QDate now)
{
    // Example: in November, month 2 gives ahead -9, so next year; in February, month 12 gives
    // ahead 10, so last year. In September, month 3 gives ahead -6, so next year (the one ahead);
    // in March, month 9 gives ahead 6, so this year.
    const int ahead = month - now.month();
    return ahead > 6 ? now.year() - 1 : ahead < -5 ? now.year() + 1 : now.year();
}

// Whether the day of moment falls on or after day's within a year.
bool onOrAfter(const WrittenMoment& moment, QDate day)
{
    // Compares month first, then day.
    return std::pair(moment.month, moment.day) >= std::pair(day.month(), day.day());
}

// "2026年12月25日", "2026年12月25日 20:00"
QString fullMomentText(const MomentReading& moment)
{
    // Expects moment.at to be set.
    const QDate day = moment.at->date();
    QString text = QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
    if (!moment.dateOnly) {
        text += moment.at->toString(QStringLiteral(" HH:mm"));
    }
    return text;
}

} // namespace

MomentReading readMoment(QStringView text, int year)
{
    // Failures with a written year keep their own message; only year-less failures are rewritten
    // below.
    MomentReading reading = inYear(parseMoment(text), year);
    if (!reading.problem.isEmpty() && !reading.yearWritten) {
        reading.problem = notADate(text.toString().simplified()); // 2月29日 in the year asked for
    }
    return reading;
}

PromotionWindow readPromotionWindow(QStringView startText, QStringView endText, const QDateTime& now)
{
    const WrittenMoment start = parseMoment(startText);
    const WrittenMoment end = parseMoment(endText);
    PromotionWindow window;
    const bool startKnown = start.given() && start.problem.isEmpty();
    const bool endKnown = end.given() && end.problem.isEmpty();
    // Each side's year: its own, else the other side's with the window the right way round, else now's.
    if (startKnown && !start.year && endKnown && end.year) {
        const bool sameYear = std::pair(start.month, start.day) <= std::pair(end.month, end.day);
        window.start = inYear(start, sameYear ? *end.year : *end.year - 1);
    } else {
        window.start = inYear(start, start.year.value_or(nearestYear(start.month, now.date())));
    }
    if (endKnown && !end.year && window.start.at) {
        const QDate from = window.start.at->date();
        // Example: start 2026-12-20 with end "1月5日": (1,5) is before (12,20), so the end takes
        // 2027.
        window.end = inYear(end, onOrAfter(end, from) ? from.year() : from.year() + 1);
    } else {
        window.end = inYear(end, end.year.value_or(nearestYear(end.month, now.date())));
    }
    if (!window.start.problem.isEmpty()) {
        window.problems << FieldProblem{kPromotionStartLabel.toString(), window.start.problem};
    }
    if (!window.end.problem.isEmpty()) {
        window.problems << FieldProblem{kPromotionEndLabel.toString(), window.end.problem};
    }
    // The full dates with years are spelt out only when at least one year was chosen here and both
    // sides read, so a person sees which year was taken.
    const bool chosen =
        (window.start.at && !window.start.yearWritten) || (window.end.at && !window.end.yearWritten);
    if (chosen && window.problems.isEmpty()) {
        window.text = window.start.at && window.end.at
                          ? QStringLiteral("促销 %1 至 %2")
                                .arg(fullMomentText(window.start), fullMomentText(window.end))
                      : window.start.at ? QStringLiteral("促销 %1 起").arg(fullMomentText(window.start))
                                        : QStringLiteral("促销截至 %1").arg(fullMomentText(window.end));
    }
    return window;
}

PriceCardReading readPriceCard(const PriceCardFields& fields, Page page, qint64 regularFen,
                               const QDateTime& now)
{
    // Uses the rules subsidyRulesInForce points to.
    return readPriceCard(fields, page, regularFen, now, *subsidyRulesInForce());
}

PriceCardReading readPriceCard(const PriceCardFields& typed, Page page, qint64 regularFen,
                               const QDateTime& now, const SubsidyRules& rules)
{
    PriceCardReading reading;
    const auto refuse = [&](QStringView field, const QString& problem) {
        reading.problems << FieldProblem{field.toString(), problem};
    };

    // Each text as it may be drawn; one that hides or turns round what it shows is all that is said.
    PriceCardFields fields = typed;
    for (const auto& [label, text] :
         {std::pair{kOriginalPriceLabel, &fields.originalPrice},
          std::pair{kPromotionPriceLabel, &fields.promotionPrice},
          std::pair{kPromotionWordingLabel, &fields.promotionWording},
          std::pair{kPromotionStartLabel, &fields.start}, std::pair{kPromotionEndLabel, &fields.end},
          std::pair{kInstalmentsLabel, &fields.instalments}, std::pair{kQrLabel, &fields.qrText},
          std::pair{kQrCaptionLabel, &fields.qrCaption}, std::pair{kStruckBasisLabel, &fields.struckBasis},
          std::pair{kSubsidyLabel, &fields.subsidy},
          std::pair{kMerchantDiscountLabel, &fields.merchantDiscount},
          std::pair{kEnergyClassLabel, &fields.energyClass},
          std::pair{kSubsidyRateLabel, &fields.subsidyRate}, std::pair{kSubsidyCapLabel, &fields.subsidyCap},
          std::pair{kFinalPriceLabel, &fields.finalPrice}, std::pair{kGiftLabel, &fields.gift},
          std::pair{kInstalmentFeeLabel, &fields.instalmentFee}}) {
        const DrawableText checked = checkDrawableText(*text, label);
        reading.notes << checked.notes;
        if (!checked.problem.isEmpty()) {
            // The problem goes under the label, so the label and the character after it are cut
            // from the front of the text checkDrawableText gives.
            refuse(label, checked.problem.mid(label.size() + 1));
        }
        *text = checked.text;
    }
    if (!reading.problems.isEmpty()) {
        // Nothing further is read when a text cannot be drawn.
        return reading;
    }

    // Read by the page's own rule: on the desktop a fraction is refused.
    const Amount original = readAmount(fields.originalPrice, page);
    if (!original.problem.isEmpty()) {
        refuse(kOriginalPriceLabel, original.problem);
    }
    const Amount promotion = readAmount(fields.promotionPrice, page);
    if (!promotion.problem.isEmpty()) {
        refuse(kPromotionPriceLabel, promotion.problem);
    }
    const QString wording = fields.promotionWording.simplified();
    // Read even when the prices above have problems, so every problem is reported in one pass.
    const Subsidised subsidised = readSubsidy(fields, regularFen, rules);
    reading.problems << subsidised.problems;
    const bool subsidyGiven = !fields.subsidy.trimmed().isEmpty();
    if (!subsidyGiven && (wording.contains(u"国补") || wording.contains(u"补贴"))) {
        refuse(kPromotionWordingLabel,
               QStringLiteral("“%1”说到了国补或补贴，但没有填国补：请添上“国补”（填“是”或补贴类别）、"
                              "“商家优惠”和“能效等级”列，补贴按规则算出到手价")
                   .arg(wording));
    }
    const GiftReading gift = readGift(fields.gift);
    if (!gift.problem.isEmpty()) {
        refuse(kGiftLabel, gift.problem);
    }
    // Instalments and a QR code alone do not make a promotion.
    const bool promotionGiven = !fields.originalPrice.trimmed().isEmpty() ||
                                !fields.promotionPrice.trimmed().isEmpty() || !wording.isEmpty() ||
                                subsidyGiven || !gift.text.isEmpty();

    const PromotionWindow window = readPromotionWindow(fields.start, fields.end, now);
    reading.problems << window.problems;
    const MomentReading& start = window.start;
    MomentReading end = window.end;
    if (end.at && end.dateOnly) {
        // A day given alone runs to the next midnight; the message below takes the day back before
        // showing it.
        end.at = end.at->addDays(1); // the whole day
    }
    // The end must be strictly after the start, so an equal start and end is refused.
    if (start.at && end.at && *end.at <= *start.at) {
        refuse(kPromotionEndLabel,
               QStringLiteral("促销结束（%1）不晚于促销开始（%2）")
                   .arg(momentText(end.dateOnly ? end.at->addDays(-1) : *end.at, end.dateOnly),
                        momentText(*start.at, start.dateOnly)));
    }
    if ((start.at || end.at) && !promotionGiven) {
        refuse(start.at ? kPromotionStartLabel : kPromotionEndLabel,
               QStringLiteral("填了促销时间，但没有原价、促销价或促销语"));
    }

    // The price-marking rule: a price crossed out must be above the price paid beside it.
    const qint64 shown = subsidised.finalFen ? *subsidised.finalFen : promotion.fen.value_or(regularFen);
    // Example: an original price of 5999 with a promotion price of 5999 is refused, since it is
    // not above.
    if (original.fen && *original.fen <= shown) {
        // A subsidy's 到手价 may have fen on either page: it is said as it is drawn.
        const QString paid = subsidised.finalFen ? amountText(shown) : priceText(shown, page).chopped(1);
        refuse(kOriginalPriceLabel, QStringLiteral("原价 %1 元不高于现价 %2 元，不能标为划线价")
                                        .arg(priceText(*original.fen, page).chopped(1), paid));
    } else if (!original.fen && promotion.fen && !subsidyGiven && regularFen <= *promotion.fen) {
        refuse(kPromotionPriceLabel,
               QStringLiteral("促销价 %1 元不低于价格 %2 元，价格不能标为划线价")
                   .arg(priceText(*promotion.fen, page).chopped(1), priceText(regularFen, page).chopped(1)));
    }

    // Art. 16: a basis says what the crossed-out price is; with nothing crossed out it says nothing.
    const QString basis = fields.struckBasis.simplified();
    // The same cases in which a price is crossed out below; with a subsidy, a promotion price
    // alone crosses nothing out.
    const bool struckGiven = original.fen || (promotion.fen && !subsidyGiven);
    // Not said when a price field already had a problem, since that problem explains the missing
    // crossed-out price.
    if (!basis.isEmpty() && !struckGiven && original.problem.isEmpty() && promotion.problem.isEmpty()) {
        refuse(kStruckBasisLabel, QStringLiteral("填了划线价说明，但没有划线价：请填原价，或不填划线价说明"));
    }

    // The start is included and the end is not; a missing side leaves that side open.
    const bool runs = promotionGiven && (!start.at || now >= *start.at) && (!end.at || now < *end.at);
    PriceCard& card = reading.card;
    PriceAmounts& amounts = card.amounts;
    // Always set, so the amounts carry the regular price even when no promotion runs.
    amounts.regular = regularFen;
    amounts.paid = regularFen;
    if (runs) {
        card.promotionRuns = true;
        // A subsidy with no wording is headed "国补到手价".
        card.wording = wording.isEmpty() && subsidyGiven ? QStringLiteral("国补到手价") : wording;
        if (subsidised.finalFen) {
            card.price = amountText(*subsidised.finalFen) + QStringLiteral("元");
            amounts.paid = *subsidised.finalFen;
            card.initialPrice = QStringLiteral("初始销售价格 %1元").arg(amountText(regularFen));
            card.merchantDiscount = QStringLiteral("商家优惠 -%1元").arg(amountText(subsidised.discountFen));
            card.subsidy = QStringLiteral("国家补贴 -%1元").arg(amountText(subsidised.subsidyFen));
            card.subsidyTerms = QStringLiteral("补贴 %1，上限 %2元")
                                    .arg(rateText(subsidised.rateBasisPoints), amountText(subsidised.capFen));
            card.energyClass = subsidised.energyClass;
            amounts.initial = regularFen;
            amounts.merchantDiscount = subsidised.discountFen;
            amounts.subsidy = subsidised.subsidyFen;
            amounts.finalPrice = subsidised.finalFen;
        } else if (promotion.fen) {
            card.price = priceText(*promotion.fen, page);
            amounts.paid = *promotion.fen;
        }
        if (original.fen) {
            card.struckPrice = priceText(*original.fen, page);
            amounts.struck = original.fen;
        } else if (promotion.fen && !subsidyGiven) {
            card.struckPrice = priceText(regularFen, page);
            amounts.struck = regularFen;
        }
        if (!card.struckPrice.isEmpty()) {
            card.struckBasis = basis;
            amounts.struckBasis = basis;
        }
        if (end.at) {
            card.endNote = endNote(*end.at, end.dateOnly, now);
        }
        card.gift = gift.text;
    }
    // Drawn whenever a promotion is given, whether or not it runs at now.
    if (promotionGiven) {
        card.window = window.text;
    }

    // Read by the notebook's rule, so a fee in fen is accepted on both pages.
    const Amount fee = readAmount(fields.instalmentFee, Page::Notebook);
    if (!fee.problem.isEmpty()) {
        refuse(kInstalmentFeeLabel, fee.problem);
    }
    if (const QString count = fields.instalments.simplified(); !count.isEmpty()) {
        static const QRegularExpression grammar(QStringLiteral(R"(^(\d{1,3})\s*期?$)"));
        const QRegularExpressionMatch match = grammar.match(withAsciiDigits(count));
        // Text that does not match reads as 0 and goes through the same check against
        // kInstalmentCounts.
        const int instalments = match.hasMatch() ? match.capturedView(1).toInt() : 0;
        // The price paid after the promotion block, so the promotion or subsidy price counts only
        // while it runs.
        const qint64 paid = amounts.paid;
        if (std::find(kInstalmentCounts.begin(), kInstalmentCounts.end(), instalments) ==
            kInstalmentCounts.end()) {
            refuse(kInstalmentsLabel,
                   QStringLiteral("“%1”不是可选的期数：只能是 3、6、12 或 24 期").arg(count));
        } else if (paid <= 0) {
            refuse(kInstalmentsLabel, QStringLiteral("价格是 0 元，不能分期"));
        } else {
            if (fee.fen && *fee.fen > 0) {
                // A fee is a condition of the price: the fee and what is paid in all are said.
                card.instalments =
                    QStringLiteral("%1 期 每期手续费 %2 元").arg(instalments).arg(yuanText(*fee.fen));
                // Example: 599900 fen, a fee of 1000 fen and 12 instalments give 599900 + 12000 =
                // 611900, drawn "6119.00".
                card.instalmentTotal =
                    QStringLiteral("分期合计 %1 元").arg(yuanText(paid + *fee.fen * instalments));
            } else {
                // Rounded up to the fen: the instalments never add up to less than the price.
                const qint64 each = (paid + instalments - 1) / instalments;
                card.instalments =
                    QStringLiteral("%1 期免息 每期 %2 元").arg(instalments).arg(yuanText(each));
            }
        }
    } else if (!fields.instalmentFee.trimmed().isEmpty() && fee.problem.isEmpty()) {
        refuse(kInstalmentFeeLabel, QStringLiteral("填了分期手续费，但没有分期：请填分期的期数"));
    }

    // The code is only trimmed, keeping its inner blanks, while the caption is simplified.
    const QString code = fields.qrText.trimmed();
    const QString caption = fields.qrCaption.simplified();
    if (!code.isEmpty()) {
        const QByteArray bytes = code.toUtf8();
        if (!encodeQr(bytes)) {
            // The capacity shown depends on whether the bytes are all ASCII. The count in 汉字 is a
            // third of the UTF-8 capacity, since such a character takes three bytes in UTF-8.
            const int capacity = isAsciiOnly(bytes) ? kQrCapacityBytes : kQrCapacityUtf8Bytes;
            refuse(kQrLabel, QStringLiteral("内容有 %1 个字节，一个二维码最多放 %2 个字节（约 %3 个汉字）")
                                 .arg(bytes.size())
                                 .arg(capacity)
                                 .arg(kQrCapacityUtf8Bytes / 3));
        } else {
            card.qrText = code;
            // A blank caption takes kDefaultQrCaption.
            card.qrCaption = caption.isEmpty() ? kDefaultQrCaption.toString() : caption;
        }
    } else if (!caption.isEmpty()) {
        refuse(kQrCaptionLabel, QStringLiteral("填了二维码说明，但没有二维码的内容"));
    }

    if (!reading.problems.isEmpty()) {
        // Any problem empties the whole card, amounts included, so nothing is drawn from a card
        // that was refused in part.
        reading.card = PriceCard();
    }
    return reading;
}

} // namespace pricecard
