#include "core/pricecard/PriceCard.h"

#include "core/pricecard/QrCode.h"
#include "core/wallpaper/FormLabels.h"
#include "core/wallpaper/PriceReading.h"

#include <QRegularExpression>

#include <algorithm>

namespace pricecard {

namespace {

// The price as the page draws it: whole yuan, or with two decimals where there is a fraction.
QString priceText(qint64 fen, Page page)
{
    if (page == Page::Desktop || fen % 100 == 0) {
        return QString::number(fen / 100) + QStringLiteral("元");
    }
    return yuanText(fen) + QStringLiteral("元");
}

// "5999" or "5299.5" as the page reads a price, in fen.
qint64 fenOf(const QString& typed)
{
    const qsizetype point = typed.indexOf(QLatin1Char('.'));
    const qint64 whole = typed.left(point < 0 ? typed.size() : point).toLongLong();
    const QString fraction = point < 0 ? QString() : typed.mid(point + 1).leftJustified(2, QLatin1Char('0'));
    return whole * 100 + fraction.toLongLong();
}

struct Amount {
    std::optional<qint64> fen;
    QString problem;
};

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
    const QDate day = dateOnly ? end.date().addDays(-1) : end.date();
    const bool today = day == now.date();
    QString when = today ? QStringLiteral("今天")
                   : day.year() == now.date().year()
                       ? QStringLiteral("%1月%2日").arg(day.month()).arg(day.day())
                       : QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
    if (!dateOnly) {
        when += end.toString(QStringLiteral(" HH:mm"));
    }
    return (today ? QStringLiteral("活动截至") : QStringLiteral("活动截至 ")) + when;
}

} // namespace

bool PriceCardFields::isEmpty() const
{
    return originalPrice.trimmed().isEmpty() && promotionPrice.trimmed().isEmpty() &&
           promotionWording.trimmed().isEmpty() && start.trimmed().isEmpty() && end.trimmed().isEmpty() &&
           instalments.trimmed().isEmpty() && qrText.trimmed().isEmpty() && qrCaption.trimmed().isEmpty();
}

bool PriceCard::isEmpty() const
{
    return *this == PriceCard();
}

QString yuanText(qint64 fen)
{
    return QStringLiteral("%1.%2").arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

MomentReading readMoment(QStringView text, int year)
{
    const QString written = text.toString().simplified();
    if (written.isEmpty()) {
        return {};
    }
    const auto refused = [&] {
        return MomentReading{
            std::nullopt, false,
            QStringLiteral("“%1”不是日期：请写成 2026-12-31、2026/12/31 20:00 或 12月31日").arg(written)};
    };
    // A spreadsheet's day number: days since 1899-12-30, the fraction the time of day.
    static const QRegularExpression serial(QStringLiteral(R"(^(\d{1,6})(?:\.(\d+))?$)"));
    if (const QRegularExpressionMatch match = serial.match(written); match.hasMatch()) {
        const int days = match.capturedView(1).toInt();
        if (days < 1 || days > 2958465) {
            return refused();
        }
        const QDate date = QDate(1899, 12, 30).addDays(days);
        const double fraction =
            match.capturedLength(2) > 0 ? QStringLiteral("0.%1").arg(match.capturedView(2)).toDouble() : 0.0;
        // Rounded to the minute: a sheet's 20:00 is stored as 0.8333…
        const int minutes = int(std::lround(fraction * 24 * 60));
        if (minutes >= 24 * 60) {
            return refused();
        }
        return {QDateTime(date, QTime(minutes / 60, minutes % 60)), match.capturedLength(2) == 0, {}};
    }
    static const QRegularExpression written_(QStringLiteral(
        R"(^(?:(\d{4})\s*[-/.年]\s*)?(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(?:\s*(\d{1,2})\s*[:：]\s*(\d{2})(?:\s*[:：]\s*\d{2})?)?$)"));
    const QRegularExpressionMatch match = written_.match(written);
    if (!match.hasMatch()) {
        return refused();
    }
    // Without a year only the Chinese form: "12-31" alone reads too much like a range.
    if (match.capturedLength(1) == 0 && !written.contains(u'月')) {
        return refused();
    }
    const QDate date(match.capturedLength(1) > 0 ? match.capturedView(1).toInt() : year,
                     match.capturedView(2).toInt(), match.capturedView(3).toInt());
    if (!date.isValid()) {
        return refused();
    }
    if (match.capturedLength(4) == 0) {
        return {QDateTime(date, QTime(0, 0)), true, {}};
    }
    const QTime time(match.capturedView(4).toInt(), match.capturedView(5).toInt());
    if (!time.isValid()) {
        return refused();
    }
    return {QDateTime(date, time), false, {}};
}

PriceCardReading readPriceCard(const PriceCardFields& fields, Page page, qint64 regularFen,
                               const QDateTime& now)
{
    PriceCardReading reading;
    const auto refuse = [&](QStringView field, const QString& problem) {
        reading.problems << FieldProblem{field.toString(), problem};
    };

    const Amount original = readAmount(fields.originalPrice, page);
    if (!original.problem.isEmpty()) {
        refuse(kOriginalPriceLabel, original.problem);
    }
    const Amount promotion = readAmount(fields.promotionPrice, page);
    if (!promotion.problem.isEmpty()) {
        refuse(kPromotionPriceLabel, promotion.problem);
    }
    const QString wording = fields.promotionWording.simplified();
    const bool promotionGiven = !fields.originalPrice.trimmed().isEmpty() ||
                                !fields.promotionPrice.trimmed().isEmpty() || !wording.isEmpty();

    const int year = now.date().year();
    const MomentReading start = readMoment(fields.start, year);
    if (!start.problem.isEmpty()) {
        refuse(kPromotionStartLabel, start.problem);
    }
    MomentReading end = readMoment(fields.end, year);
    if (!end.problem.isEmpty()) {
        refuse(kPromotionEndLabel, end.problem);
    }
    if (end.at && end.dateOnly) {
        end.at = end.at->addDays(1); // the whole day
    }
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
    const qint64 shown = promotion.fen.value_or(regularFen);
    if (original.fen && *original.fen <= shown) {
        refuse(kOriginalPriceLabel,
               QStringLiteral("原价 %1 元不高于现价 %2 元，不能标为划线价")
                   .arg(priceText(*original.fen, page).chopped(1), priceText(shown, page).chopped(1)));
    } else if (!original.fen && promotion.fen && regularFen <= *promotion.fen) {
        refuse(kPromotionPriceLabel,
               QStringLiteral("促销价 %1 元不低于价格 %2 元，价格不能标为划线价")
                   .arg(priceText(*promotion.fen, page).chopped(1), priceText(regularFen, page).chopped(1)));
    }

    const bool runs = promotionGiven && (!start.at || now >= *start.at) && (!end.at || now < *end.at);
    PriceCard& card = reading.card;
    if (runs) {
        card.promotionRuns = true;
        card.wording = wording;
        if (promotion.fen) {
            card.price = priceText(*promotion.fen, page);
        }
        if (original.fen) {
            card.struckPrice = priceText(*original.fen, page);
        } else if (promotion.fen) {
            card.struckPrice = priceText(regularFen, page);
        }
        if (end.at) {
            card.endNote = endNote(*end.at, end.dateOnly, now);
        }
    }

    if (const QString count = fields.instalments.simplified(); !count.isEmpty()) {
        static const QRegularExpression grammar(QStringLiteral(R"(^(\d{1,3})\s*期?$)"));
        const QRegularExpressionMatch match = grammar.match(count);
        const int instalments = match.hasMatch() ? match.capturedView(1).toInt() : 0;
        const qint64 paid = runs ? promotion.fen.value_or(regularFen) : regularFen;
        if (std::find(kInstalmentCounts.begin(), kInstalmentCounts.end(), instalments) ==
            kInstalmentCounts.end()) {
            refuse(kInstalmentsLabel,
                   QStringLiteral("“%1”不是可选的期数：只能是 3、6、12 或 24 期").arg(count));
        } else if (paid <= 0) {
            refuse(kInstalmentsLabel, QStringLiteral("价格是 0 元，不能分期"));
        } else {
            // Rounded up to the fen: the instalments never add up to less than the price.
            const qint64 each = (paid + instalments - 1) / instalments;
            card.instalments = QStringLiteral("%1 期免息 每期 %2 元").arg(instalments).arg(yuanText(each));
        }
    }

    const QString code = fields.qrText.trimmed();
    const QString caption = fields.qrCaption.simplified();
    if (!code.isEmpty()) {
        const QByteArray bytes = code.toUtf8();
        if (!encodeQr(bytes)) {
            refuse(kQrLabel, QStringLiteral("内容有 %1 个字节，一个二维码最多放 %2 个字节（约 %3 个汉字）")
                                 .arg(bytes.size())
                                 .arg(kQrCapacityBytes)
                                 .arg(kQrCapacityBytes / 3));
        } else {
            card.qrText = code;
            card.qrCaption = caption.isEmpty() ? kDefaultQrCaption.toString() : caption;
        }
    } else if (!caption.isEmpty()) {
        refuse(kQrCaptionLabel, QStringLiteral("填了二维码说明，但没有二维码的内容"));
    }

    if (!reading.problems.isEmpty()) {
        reading.card = PriceCard();
    }
    return reading;
}

} // namespace pricecard
