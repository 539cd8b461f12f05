// What a price card says beyond the price: the price-marking rule on crossed-out prices, the
// promotion's window, instalments rounded up, the written forms of a moment and the code's room.
#include "core/pricecard/PriceCard.h"
#include "core/pricecard/QrCode.h"

#include <QtTest>

using namespace pricecard;

namespace {

const QDateTime kNow(QDate(2026, 12, 20), QTime(10, 0));

} // namespace

class TestPriceCard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCrossedOutPriceIsAboveThePricePaid_data();
    void aCrossedOutPriceIsAboveThePricePaid();
    void thePromotionRunsInsideItsWindow_data();
    void thePromotionRunsInsideItsWindow();
    void instalmentsNeverAddUpToLess_data();
    void instalmentsNeverAddUpToLess();
    void momentsAreReadInEachWrittenForm_data();
    void momentsAreReadInEachWrittenForm();
    void fieldsThatSayNothingDrawableAreRefused_data();
    void fieldsThatSayNothingDrawableAreRefused();
    void theCodeHoldsWhatAVersion10SymbolHolds();
};

void TestPriceCard::aCrossedOutPriceIsAboveThePricePaid_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<qint64>("regular"); // fen
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("promotion");
    QTest::addColumn<QString>("price"); // drawn in the band; empty: the page's own
    QTest::addColumn<QString>("struck");
    QTest::addColumn<QString>("problem");
    const int desktop = int(Page::Desktop);
    const int notebook = int(Page::Notebook);
    QTest::newRow("原价 above the price") << desktop << 599900ll << "6999"
                                          << ""
                                          << ""
                                          << "6999元"
                                          << "";
    QTest::newRow("原价 equal to the price") << desktop << 599900ll << "5999"
                                             << ""
                                             << ""
                                             << ""
                                             << "原价：原价 5999 元不高于现价 5999 元，不能标为划线价";
    QTest::newRow("原价 below the price") << desktop << 599900ll << "4999"
                                          << ""
                                          << ""
                                          << ""
                                          << "原价：原价 4999 元不高于现价 5999 元，不能标为划线价";
    QTest::newRow("原价 above 促销价") << desktop << 599900ll << "6499"
                                       << "4599"
                                       << "4599元"
                                       << "6499元"
                                       << "";
    QTest::newRow("原价 equal to 促销价, above the price")
        << desktop << 599900ll << "4599"
        << "4599"
        << ""
        << ""
        << "原价：原价 4599 元不高于现价 4599 元，不能标为划线价";
    QTest::newRow("促销价 alone: the price crossed out") << desktop << 599900ll << ""
                                                         << "4599"
                                                         << "4599元"
                                                         << "5999元"
                                                         << "";
    QTest::newRow("促销价 alone, not below the price")
        << desktop << 599900ll << ""
        << "5999"
        << ""
        << ""
        << "促销价：促销价 5999 元不低于价格 5999 元，价格不能标为划线价";
    QTest::newRow("notebook fractions") << notebook << 529950ll << "5,399.5"
                                        << ""
                                        << ""
                                        << "5399.50元"
                                        << "";
    QTest::newRow("notebook 原价 a fen below")
        << notebook << 529950ll << "5299.49"
        << ""
        << ""
        << ""
        << "原价：原价 5299.49 元不高于现价 5299.50 元，不能标为划线价";
    QTest::newRow("desktop 原价 with a fraction") << desktop << 599900ll << "6999.5"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "原价：台式机的价格是整数元，“6999.5”会写成 6999 元";
    QTest::newRow("not a price") << desktop << 599900ll << "面议"
                                 << ""
                                 << ""
                                 << ""
                                 << "原价：“面议”不是价格";
}

void TestPriceCard::aCrossedOutPriceIsAboveThePricePaid()
{
    QFETCH(int, page);
    QFETCH(qint64, regular);
    QFETCH(QString, original);
    QFETCH(QString, promotion);
    QFETCH(QString, price);
    QFETCH(QString, struck);
    QFETCH(QString, problem);
    PriceCardFields fields;
    fields.originalPrice = original;
    fields.promotionPrice = promotion;
    const PriceCardReading reading = readPriceCard(fields, Page(page), regular, kNow);
    QCOMPARE(reading.problems.isEmpty() ? QString() : reading.problems.front().line(), problem);
    QCOMPARE(reading.problems.size() <= 1, true);
    QCOMPARE(reading.card.price, price);
    QCOMPARE(reading.card.struckPrice, struck);
    QCOMPARE(reading.card.promotionRuns, problem.isEmpty());
    if (!problem.isEmpty()) {
        QVERIFY(reading.card.isEmpty()); // nothing of a refused card is drawn
    }
}

void TestPriceCard::thePromotionRunsInsideItsWindow_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("note");
    const QString start = QStringLiteral("2026-12-20 10:00");
    const QString end = QStringLiteral("2026/12/31 20:00");
    QTest::newRow("a minute before the start")
        << start << end << QDateTime(QDate(2026, 12, 20), QTime(9, 59)) << false << "";
    QTest::newRow("at the start") << start << end << QDateTime(QDate(2026, 12, 20), QTime(10, 0)) << true
                                  << "活动截至 12月31日 20:00";
    QTest::newRow("a minute before the end")
        << start << end << QDateTime(QDate(2026, 12, 31), QTime(19, 59)) << true << "活动截至今天 20:00";
    QTest::newRow("at the end") << start << end << QDateTime(QDate(2026, 12, 31), QTime(20, 0)) << false
                                << "";
    QTest::newRow("after") << start << end << QDateTime(QDate(2027, 1, 2), QTime(9, 0)) << false << "";
    QTest::newRow("a day given alone lasts all day")
        << ""
        << "2026-12-31" << QDateTime(QDate(2026, 12, 31), QTime(23, 59)) << true << "活动截至今天";
    QTest::newRow("and is over when the next begins")
        << ""
        << "2026-12-31" << QDateTime(QDate(2027, 1, 1), QTime(0, 0)) << false << "";
    QTest::newRow("no end: open") << start << "" << QDateTime(QDate(2030, 1, 1), QTime(0, 0)) << true << "";
    QTest::newRow("no start: open") << ""
                                    << "2027-01-05" << QDateTime(QDate(2026, 1, 1), QTime(0, 0)) << true
                                    << "活动截至 2027年1月5日";
}

void TestPriceCard::thePromotionRunsInsideItsWindow()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QDateTime, now);
    QFETCH(bool, runs);
    QFETCH(QString, note);
    PriceCardFields fields;
    fields.promotionPrice = QStringLiteral("4599");
    fields.promotionWording = QStringLiteral("国补到手价");
    fields.start = start;
    fields.end = end;
    const PriceCardReading reading = readPriceCard(fields, Page::Desktop, 599900, now);
    QVERIFY(reading.problems.isEmpty());
    QCOMPARE(reading.card.promotionRuns, runs);
    QCOMPARE(reading.card.endNote, note);
    // Outside its window the card is the one without a promotion: nothing of it is drawn.
    QCOMPARE(reading.card.isEmpty(), !runs);
    if (runs) {
        QCOMPARE(reading.card.wording, QStringLiteral("国补到手价"));
        QCOMPARE(reading.card.price, QStringLiteral("4599元"));
        QCOMPARE(reading.card.struckPrice, QStringLiteral("5999元"));
    }
}

void TestPriceCard::instalmentsNeverAddUpToLess_data()
{
    QTest::addColumn<qint64>("regular");
    QTest::addColumn<QString>("promotion");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("line");
    QTest::newRow("5999 in 12") << 599900ll << ""
                                << "12"
                                << "12 期免息 每期 499.92 元";
    QTest::newRow("100 in 3") << 10000ll << ""
                              << "3期"
                              << "3 期免息 每期 33.34 元";
    QTest::newRow("even") << 600000ll << ""
                          << " 24 "
                          << "24 期免息 每期 250.00 元";
    QTest::newRow("the promotion's price while it runs") << 599900ll << "4599"
                                                         << "6"
                                                         << "6 期免息 每期 766.50 元";
    QTest::newRow("5 is not offered") << 599900ll << ""
                                      << "5"
                                      << "分期：“5”不是可选的期数：只能是 3、6、12 或 24 期";
    QTest::newRow("words") << 599900ll << ""
                           << "十二期"
                           << "分期：“十二期”不是可选的期数：只能是 3、6、12 或 24 期";
    QTest::newRow("nothing to divide") << 0ll << ""
                                       << "12"
                                       << "分期：价格是 0 元，不能分期";
}

void TestPriceCard::instalmentsNeverAddUpToLess()
{
    QFETCH(qint64, regular);
    QFETCH(QString, promotion);
    QFETCH(QString, count);
    QFETCH(QString, line);
    PriceCardFields fields;
    fields.promotionPrice = promotion;
    fields.instalments = count;
    const PriceCardReading reading = readPriceCard(fields, Page::Notebook, regular, kNow);
    QCOMPARE(reading.problems.isEmpty() ? reading.card.instalments : reading.problems.front().line(), line);
}

void TestPriceCard::momentsAreReadInEachWrittenForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("at"); // invalid: refused
    QTest::addColumn<bool>("dateOnly");
    const QDate last(2026, 12, 31);
    QTest::newRow("ISO date") << "2026-12-31" << QDateTime(last, QTime(0, 0)) << true;
    QTest::newRow("slashes and a time") << "2026/12/31 20:00" << QDateTime(last, QTime(20, 0)) << false;
    QTest::newRow("Chinese with a year") << "2026年12月31日" << QDateTime(last, QTime(0, 0)) << true;
    QTest::newRow("Chinese without, this year") << "12月31日 8:30" << QDateTime(last, QTime(8, 30)) << false;
    QTest::newRow("a sheet's day") << "46387" << QDateTime(last, QTime(0, 0)) << true;
    QTest::newRow("a sheet's day and time") << "46387.833333333" << QDateTime(last, QTime(20, 0)) << false;
    QTest::newRow("month and day alone") << "12-31" << QDateTime() << false;
    QTest::newRow("no such day") << "2026-02-30" << QDateTime() << false;
    QTest::newRow("no such time") << "2026-12-31 25:00" << QDateTime() << false;
    QTest::newRow("words") << "明天" << QDateTime() << false;
}

void TestPriceCard::momentsAreReadInEachWrittenForm()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, at);
    QFETCH(bool, dateOnly);
    const MomentReading reading = readMoment(text, 2026);
    QCOMPARE(reading.at.value_or(QDateTime()), at);
    if (at.isValid()) {
        QCOMPARE(reading.dateOnly, dateOnly);
        QVERIFY(reading.problem.isEmpty());
    } else {
        QCOMPARE(reading.problem,
                 QStringLiteral("“%1”不是日期：请写成 2026-12-31、2026/12/31 20:00 或 12月31日").arg(text));
    }
}

void TestPriceCard::fieldsThatSayNothingDrawableAreRefused_data()
{
    QTest::addColumn<PriceCardFields>("fields");
    QTest::addColumn<QString>("line");
    PriceCardFields times;
    times.start = QStringLiteral("2026-12-20");
    times.end = QStringLiteral("2026-12-31");
    QTest::newRow("a window with no promotion")
        << times << "促销开始：填了促销时间，但没有原价、促销价或促销语";
    PriceCardFields backwards;
    backwards.promotionWording = QStringLiteral("限时特惠");
    backwards.start = QStringLiteral("2026-12-31 20:00");
    backwards.end = QStringLiteral("2026-12-31 08:00");
    QTest::newRow("an end before the start")
        << backwards << "促销结束：促销结束（2026-12-31 08:00）不晚于促销开始（2026-12-31 20:00）";
    PriceCardFields badDate = backwards;
    badDate.end = QStringLiteral("月底");
    QTest::newRow("an end that is no date")
        << badDate << "促销结束：“月底”不是日期：请写成 2026-12-31、2026/12/31 20:00 或 12月31日";
    PriceCardFields caption;
    caption.qrCaption = QStringLiteral("关注公众号");
    QTest::newRow("a caption without a code") << caption << "二维码说明：填了二维码说明，但没有二维码的内容";
}

void TestPriceCard::fieldsThatSayNothingDrawableAreRefused()
{
    QFETCH(PriceCardFields, fields);
    QFETCH(QString, line);
    const PriceCardReading reading = readPriceCard(fields, Page::Desktop, 599900, kNow);
    QCOMPARE(reading.problems.size(), 1);
    QCOMPARE(reading.problems.front().line(), line);
    QVERIFY(reading.card.isEmpty());
}

void TestPriceCard::theCodeHoldsWhatAVersion10SymbolHolds()
{
    PriceCardFields fields;
    fields.qrText = QString(kQrCapacityBytes, QLatin1Char('a'));
    PriceCardReading reading = readPriceCard(fields, Page::Desktop, 599900, kNow);
    QVERIFY(reading.problems.isEmpty());
    QCOMPARE(reading.card.qrText, fields.qrText);
    QCOMPARE(reading.card.qrCaption, QStringLiteral("扫码了解详情"));
    QCOMPARE(encodeQr(fields.qrText.toUtf8())->version, kLargestQrVersion);

    // 72 Chinese characters are 216 bytes: one symbol too many.
    fields.qrText = QString(72, QChar(u'码'));
    reading = readPriceCard(fields, Page::Desktop, 599900, kNow);
    QCOMPARE(reading.problems.size(), 1);
    QCOMPARE(reading.problems.front().line(),
             QStringLiteral("二维码：内容有 216 个字节，一个二维码最多放 213 个字节（约 71 个汉字）"));
    QVERIFY(!encodeQr(fields.qrText.toUtf8()));

    fields.qrText = QStringLiteral("https://shop.example.cn/p/5999");
    fields.qrCaption = QStringLiteral("微信扫码 门店下单");
    reading = readPriceCard(fields, Page::Notebook, 599900, kNow);
    QCOMPARE(reading.card.qrCaption, QStringLiteral("微信扫码 门店下单"));
    QVERIFY(encodeQr(fields.qrText.toUtf8())->version < kLargestQrVersion);
}

QTEST_MAIN(TestPriceCard)
#include "tst_pricecard.moc"
