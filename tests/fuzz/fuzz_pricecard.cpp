// A price card's fields take whatever a sheet's cells or the panel hold: whatever is drawn keeps the
// price-marking rule, and instalments never add up to less than the price.
#include "FuzzSupport.h"
#include "core/pricecard/PriceCard.h"
#include "core/pricecard/QrCode.h"

#include <array>

namespace {

// Written forms the readers take, so that the fuzzer reaches past the first refusal.
const std::array<const char16_t*, 14> kPieces{
    u"",         u"4599",         u"6499.5", u"¥5,999", u"2026-12-31", u"2026/12/20 10:00",
    u"12月31日", u"46387.8333",   u"12",     u"3期",    u"国补到手价", u"https://shop.example.cn/p/1",
    u"0",        u"2026年2月30日"};

QString field(FuzzedDataProvider& data)
{
    const auto choice = data.ConsumeIntegralInRange<std::size_t>(0, kPieces.size());
    return choice < kPieces.size() ? QString::fromUtf16(kPieces[choice]) : fuzzing::consumeText(data, 80);
}

// "4599元" or "5399.50元" back to fen.
qint64 fenOf(QString shown)
{
    shown.chop(1);
    const qsizetype point = shown.indexOf(QLatin1Char('.'));
    return point < 0 ? shown.toLongLong() * 100
                     : shown.left(point).toLongLong() * 100 + shown.mid(point + 1).toLongLong();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const Page page = data.ConsumeBool() ? Page::Desktop : Page::Notebook;
    const qint64 regular =
        data.ConsumeIntegralInRange<qint64>(0, 2'000'000'000) * (page == Page::Desktop ? 100 : 1);
    const QDateTime now(
        QDate(2026, 1, 1).addDays(data.ConsumeIntegralInRange<int>(0, 800)),
        QTime(data.ConsumeIntegralInRange<int>(0, 23), data.ConsumeIntegralInRange<int>(0, 59)));
    pricecard::PriceCardFields fields;
    for (QString* const text :
         {&fields.originalPrice, &fields.promotionPrice, &fields.promotionWording, &fields.start, &fields.end,
          &fields.instalments, &fields.qrText, &fields.qrCaption}) {
        *text = field(data);
    }
    const pricecard::PriceCardReading reading = pricecard::readPriceCard(fields, page, regular, now);
    const pricecard::PriceCard& card = reading.card;
    if (!reading.problems.isEmpty() && !card.isEmpty()) {
        __builtin_trap(); // a refused card draws nothing
    }
    if (!card.struckPrice.isEmpty()) {
        const qint64 paid = card.price.isEmpty() ? regular : fenOf(card.price);
        if (fenOf(card.struckPrice) <= paid) {
            __builtin_trap(); // a crossed-out price not above the price paid
        }
    }
    if (!card.instalments.isEmpty()) {
        const QStringList words = card.instalments.split(QLatin1Char(' '));
        const qint64 count = words.value(0).toLongLong();
        const qint64 each = fenOf(words.value(3) + QStringLiteral("元"));
        const qint64 paid = card.promotionRuns && !card.price.isEmpty() ? fenOf(card.price) : regular;
        if (count <= 0 || each * count < paid || each * count - paid >= count) {
            __builtin_trap(); // less than the price, or more than rounding up to the fen adds
        }
    }
    if (!card.qrText.isEmpty() && !pricecard::encodeQr(card.qrText.toUtf8())) {
        __builtin_trap();
    }
    return 0;
}
