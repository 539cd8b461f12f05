// What a price card says beyond the price: the price-marking rule on crossed-out prices, the
// promotion's window, instalments rounded up, the written forms of a moment and the code's room.
#include "TestSupport.h"
#include "core/batch/Plan.h"
#include "core/follow/Follow.h"
#include "core/page/PriceReading.h"
#include "core/pricecard/PriceCard.h"
#include "core/pricecard/QrCode.h"
#include "core/pricecard/SubsidyRules.h"
#include "core/text/TextFont.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <QCryptographicHash>
#include <QFontMetricsF>
#include <QPainter>
#include <QtTest>

using namespace pricecard;

namespace {

// Runs readPriceCard and its helpers through Qt Test data tables. Each _data slot lists fields as
// a shop types them, with the card text, amounts or problem line expected, and its partner slot
// feeds every row through the reader and compares. Most rows are read against kNow, 10:00 on 20
// December 2026, so promotion windows and dates without a year come out the same on every run.
// Beyond single cards it checks a batch plan built from sheet rows, the follow status file read
// back, subsidy rules loaded from JSON, QR symbols decoded by the zbarimg program, and where the
// wallpaper layouts place the card's texts. Where a row is refused, the slots also check that the
// card is empty, so nothing of it is drawn.
const QDateTime kNow(QDate(2026, 12, 20), QTime(10, 0));

// Builds a moment on the hour. The default hour of 10 matches kNow's time of day, so at(2026, 12,
// 20) equals kNow.
QDateTime at(int year, int month, int day, int hour = 10)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// What zbarimg, a real QR reader, reads in symbol drawn at 6 pixels a module: its lines.
QStringList readBack(const QrSymbol& symbol)
{
    // The folder and the PNG in it are removed when readBack returns, which is after zbarimg has
    // finished with the file.
    QTemporaryDir folder;
    // The side in pixels covers the symbol's modules plus a quiet zone on both sides, all at six
    // pixels per module, so the whole square image is code and margin.
    const int side = (symbol.width + 2 * kQrQuietZone) * 6;
    QImage picture(side, side, QImage::Format_RGB32);
    {
        // The painter lives in its own scope so that it ends, and finishes drawing into picture,
        // before the image is saved.
        QPainter painter(&picture);
        drawQrTile(painter, symbol, QRectF(0, 0, side, side));
    }
    const QString path = folder.filePath(QStringLiteral("code.png"));
    // Failures come back as a one-line list naming what went wrong. The caller's QCOMPARE against
    // the expected text then prints that reason instead of an empty list.
    if (!picture.save(path)) {
        return {QStringLiteral("not saved")};
    }
    QProcess reader;
    // --raw prints only the decoded data and --quiet drops zbarimg's own summary lines, so
    // standard output holds just the text read from the symbol.
    reader.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    // Waits at most 60 000 ms. A reader that cannot start or never finishes yields the sentinel
    // line instead of holding up the run.
    if (!reader.waitForFinished(60000)) {
        return {QStringLiteral("zbarimg did not run")};
    }
    // SkipEmptyParts drops the empty piece after the trailing newline, so a single decoded symbol
    // reads back as exactly one line.
    return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// A Qt Test class whose private slots run as test functions. Each slot ending in _data fills the
// table that the slot of the same name without the suffix reads row by row through QFETCH.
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
    void datesWithoutAYearAreTheNearest_data();
    void datesWithoutAYearAreTheNearest();
    void theDatesTakenAreSaid();
    void everyNumberFieldReadsTheSameDigits_data();
    void everyNumberFieldReadsTheSameDigits();
    void aCodeBeyondAsciiSaysItIsUtf8_data();
    void aCodeBeyondAsciiSaysItIsUtf8();
    void theSubsidyIsWorkedOutByTheRules_data();
    void theSubsidyIsWorkedOutByTheRules();
    void aWordingOfTheSubsidyNeedsItsColumns_data();
    void aWordingOfTheSubsidyNeedsItsColumns();
    void theStruckPriceCarriesItsBasis_data();
    void theStruckPriceCarriesItsBasis();
    void giftsAndFeesAreSaidInFull_data();
    void giftsAndFeesAreSaidInFull();
    void subsidyRulesAreDataTheShopReplaces_data();
    void subsidyRulesAreDataTheShopReplaces();
    void theBuiltInRulesNameTheirYearAndRegion();
    void aSheetsSubsidyColumnsReachTheCard();
    void whatChangesThePriceIsDrawnLargeAndWhole_data();
    void whatChangesThePriceIsDrawnLargeAndWhole();
};

// Rows run against a regular price in fen (599900 is 5999 yuan), with 原价 and 促销价 as typed. price
// and struck are the texts drawn in the band, and problem is the one refusal line, empty when the
// card is accepted.
void TestPriceCard::aCrossedOutPriceIsAboveThePricePaid_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<qint64>("regular"); // fen
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("promotion");
    QTest::addColumn<QString>("price"); // drawn in the band; empty: the page's own
    QTest::addColumn<QString>("struck");
    QTest::addColumn<QString>("problem");
    // Page travels through the table as an int and is cast back in the test slot.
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
    // With both prices given, 促销价 4599 is what is paid and 原价 6499 is struck, so the page's own
    // 5999 is not drawn at all.
    QTest::newRow("原价 above 促销价") << desktop << 599900ll << "6499"
                                       << "4599"
                                       << "4599元"
                                       << "6499元"
                                       << "";
    // 原价 is compared with the price actually paid while the promotion runs, here 4599, so a 原价
    // equal to it is refused with both figures 4599.
    QTest::newRow("原价 equal to 促销价, above the price")
        << desktop << 599900ll << "4599"
        << "4599"
        << ""
        << ""
        << "原价：原价 4599 元不高于现价 4599 元，不能标为划线价";
    // Without 原价, the page's regular 5999 becomes the crossed-out price beside 促销价 4599.
    QTest::newRow("促销价 alone: the price crossed out") << desktop << 599900ll << ""
                                                         << "4599"
                                                         << "4599元"
                                                         << "5999元"
                                                         << "";
    // 促销价 must be below the page's price for the page's price to be struck, and an equal 5999 is
    // refused.
    QTest::newRow("促销价 alone, not below the price")
        << desktop << 599900ll << ""
        << "5999"
        << ""
        << ""
        << "促销价：促销价 5999 元不低于价格 5999 元，价格不能标为划线价";
    // Notebook prices keep fen. "5,399.5" loses its group comma and is drawn with two decimals as
    // 5399.50, which is above the page's 5299.50.
    QTest::newRow("notebook fractions") << notebook << 529950ll << "5,399.5"
                                        << ""
                                        << ""
                                        << "5399.50元"
                                        << "";
    // One fen is enough to refuse: 5299.49 is below the page's 5299.50, and both figures are
    // quoted with two decimals.
    QTest::newRow("notebook 原价 a fen below")
        << notebook << 529950ll << "5299.49"
        << ""
        << ""
        << ""
        << "原价：原价 5299.49 元不高于现价 5299.50 元，不能标为划线价";
    // Desktop prices are whole yuan, so a fraction is refused, and the message names the truncated
    // figure 6999 it would have become.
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

// promotionRuns must be true exactly when no problem is reported. None of these rows gives a
// window, so an accepted promotion runs at kNow.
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
    // None of these rows may produce more than one problem line.
    QCOMPARE(reading.problems.size() <= 1, true);
    QCOMPARE(reading.card.price, price);
    QCOMPARE(reading.card.struckPrice, struck);
    QCOMPARE(reading.card.promotionRuns, problem.isEmpty());
    if (!problem.isEmpty()) {
        QVERIFY(reading.card.isEmpty()); // nothing of a refused card is drawn
    }
}

// The window runs from its start, inclusive, to its end, exclusive: 10:00 on the 20th runs, and
// 20:00 on the 31st does not. The start is written with dashes and the end with slashes, and both
// read alike.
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
    // From the 20th the end note gives month, day and time without the year, because the end falls
    // in now's year.
    QTest::newRow("at the start") << start << end << QDateTime(QDate(2026, 12, 20), QTime(10, 0)) << true
                                  << "活动截至 12月31日 20:00";
    // On the end's own day the note says 今天 instead of the date.
    QTest::newRow("a minute before the end")
        << start << end << QDateTime(QDate(2026, 12, 31), QTime(19, 59)) << true << "活动截至今天 20:00";
    QTest::newRow("at the end") << start << end << QDateTime(QDate(2026, 12, 31), QTime(20, 0)) << false
                                << "";
    QTest::newRow("after") << start << end << QDateTime(QDate(2027, 1, 2), QTime(9, 0)) << false << "";
    // An end without a time covers its whole day, so 23:59 on the 31st still runs.
    QTest::newRow("a day given alone lasts all day")
        << ""
        << "2026-12-31" << QDateTime(QDate(2026, 12, 31), QTime(23, 59)) << true << "活动截至今天";
    // Midnight of 1 January is the first moment after a date-only end of 31 December.
    QTest::newRow("and is over when the next begins")
        << ""
        << "2026-12-31" << QDateTime(QDate(2027, 1, 1), QTime(0, 0)) << false << "";
    QTest::newRow("no end: open") << start << "" << QDateTime(QDate(2030, 1, 1), QTime(0, 0)) << true << "";
    // Here now is in 2026 and the end in 2027, so the note writes the year. As in the other rows,
    // the year appears where it differs from now's.
    QTest::newRow("no start: open") << ""
                                    << "2027-01-05" << QDateTime(QDate(2026, 1, 1), QTime(0, 0)) << true
                                    << "活动截至 2027年1月5日";
}

// Every row gives 促销价 4599 and the wording 限时特惠 but no 原价, so a running card strikes the page's
// 5999.
void TestPriceCard::thePromotionRunsInsideItsWindow()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QDateTime, now);
    QFETCH(bool, runs);
    QFETCH(QString, note);
    PriceCardFields fields;
    fields.promotionPrice = QStringLiteral("4599");
    fields.promotionWording = QStringLiteral("限时特惠");
    fields.start = start;
    fields.end = end;
    const PriceCardReading reading = readPriceCard(fields, Page::Desktop, 599900, now);
    QVERIFY(reading.problems.isEmpty());
    QCOMPARE(reading.card.promotionRuns, runs);
    QCOMPARE(reading.card.endNote, note);
    // Outside its window the card is the one without a promotion: nothing of it is drawn.
    QCOMPARE(reading.card.isEmpty(), !runs);
    if (runs) {
        QCOMPARE(reading.card.wording, QStringLiteral("限时特惠"));
        QCOMPARE(reading.card.price, QStringLiteral("4599元"));
        QCOMPARE(reading.card.struckPrice, QStringLiteral("5999元"));
    }
}

// Each instalment is rounded up to the fen, so the periods never total less than the price. For
// example, 5999 / 12 = 499.9166… becomes 499.92, and 12 × 499.92 = 5999.04.
void TestPriceCard::instalmentsNeverAddUpToLess_data()
{
    QTest::addColumn<qint64>("regular");
    QTest::addColumn<QString>("promotion");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("line");
    QTest::newRow("5999 in 12") << 599900ll << ""
                                << "12"
                                << "12 期免息 每期 499.92 元";
    // 100 / 3 = 33.333… rounds up to 33.34, and three of those make 100.02. The trailing 期 in "3期"
    // is accepted.
    QTest::newRow("100 in 3") << 10000ll << ""
                              << "3期"
                              << "3 期免息 每期 33.34 元";
    // Blanks around the count are ignored, and an even division still shows two decimals: 6000 /
    // 24 = 250.00.
    QTest::newRow("even") << 600000ll << ""
                          << " 24 "
                          << "24 期免息 每期 250.00 元";
    // While 促销价 runs, the instalments divide it instead of the page's price: 4599 / 6 = 766.50
    // exactly.
    QTest::newRow("the promotion's price while it runs") << 599900ll << "4599"
                                                         << "6"
                                                         << "6 期免息 每期 766.50 元";
    // Full-width digits are read as for prices, but Chinese numerals such as 十二 are refused in the
    // next rows.
    QTest::newRow("full-width, as a price is read") << 599900ll << ""
                                                    << "１２期"
                                                    << "12 期免息 每期 499.92 元";
    // Only 3, 6, 12 and 24 periods are offered. Any other count is refused, and the message lists
    // the allowed ones.
    QTest::newRow("5 is not offered") << 599900ll << ""
                                      << "5"
                                      << "分期：“5”不是可选的期数：只能是 3、6、12 或 24 期";
    QTest::newRow("words") << 599900ll << ""
                           << "十二期"
                           << "分期：“十二期”不是可选的期数：只能是 3、6、12 或 24 期";
    // A price of 0 is refused before any division takes place.
    QTest::newRow("nothing to divide") << 0ll << ""
                                       << "12"
                                       << "分期：价格是 0 元，不能分期";
}

// The expected line is either the card's instalment text or the first problem line, so one column
// covers both outcomes.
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

// readMoment is given 2026 as the year for forms written without one. The at column holds an
// invalid QDateTime where the text must be refused, and dateOnly tells whether a time of day was
// written.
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
    // A spreadsheet day number. The table expects 46387 to read as 31 December 2026 with no time.
    QTest::newRow("a sheet's day") << "46387" << QDateTime(last, QTime(0, 0)) << true;
    // The fraction is the part of the day: 0.833333333 × 24 hours rounds to 20, giving 20:00.
    QTest::newRow("a sheet's day and time") << "46387.833333333" << QDateTime(last, QTime(20, 0)) << false;
    // Month and day joined by a dash are refused, unlike the Chinese 12月31日 form, which takes the
    // year given.
    QTest::newRow("month and day alone") << "12-31" << QDateTime() << false;
    // Dates and times that do not exist are refused, not rolled over into the next month or day.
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
    // value_or turns an empty optional into an invalid QDateTime, so refused rows compare equal to
    // the column's invalid value.
    QCOMPARE(reading.at.value_or(QDateTime()), at);
    if (at.isValid()) {
        QCOMPARE(reading.dateOnly, dateOnly);
        QVERIFY(reading.problem.isEmpty());
    } else {
        // Every refusal carries the same hint listing the accepted forms, with the typed text
        // quoted.
        QCOMPARE(reading.problem,
                 QStringLiteral("“%1”不是日期：请写成 2026-12-31、2026/12/31 20:00 或 12月31日").arg(text));
    }
}

// Each row is refused by exactly one problem and draws nothing: promotion dates with no promotion,
// a backwards window, an end that is no date, invisible control characters, and a caption without
// a code.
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
    // An end before the start is reported with both moments in ISO form with a time, whatever form
    // was typed.
    QTest::newRow("an end before the start")
        << backwards << "促销结束：促销结束（2026-12-31 08:00）不晚于促销开始（2026-12-31 20:00）";
    // Only the end differs from the backwards row, so the unreadable end is the single problem.
    PriceCardFields badDate = backwards;
    badDate.end = QStringLiteral("月底");
    QTest::newRow("an end that is no date")
        << badDate << "促销结束：“月底”不是日期：请写成 2026-12-31、2026/12/31 20:00 或 12月31日";
    PriceCardFields overridden;
    overridden.promotionWording = QStringLiteral("限时\u202E特惠");
    // The start is unreadable too, yet only the control character in the wording is reported, so
    // this row pins which problem is said first.
    overridden.start = QStringLiteral("月底"); // said once the wording can be read
    QTest::newRow("a wording turned round")
        << overridden << "促销语：含有看不见的控制字符 U+202E，请删除后重新输入";
    PriceCardFields escaped;
    // An escape character (U+001B) inside the code's text is refused in the same words as the
    // right-to-left override in the wording.
    escaped.qrText = QStringLiteral("https://shop.example.cn/\u001B[2J");
    QTest::newRow("a code with an escape")
        << escaped << "二维码：含有看不见的控制字符 U+001B，请删除后重新输入";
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

// kQrCapacityBytes ASCII letters fill the code exactly and still encode at kLargestQrVersion. With
// no caption typed, the card adds the default 扫码了解详情.
void TestPriceCard::theCodeHoldsWhatAVersion10SymbolHolds()
{
    PriceCardFields fields;
    fields.qrText = QString(kQrCapacityBytes, QLatin1Char('a'));
    PriceCardReading reading = readPriceCard(fields, Page::Desktop, 599900, kNow);
    QVERIFY(reading.problems.isEmpty());
    QCOMPARE(reading.card.qrText, fields.qrText);
    QCOMPARE(reading.card.qrCaption, QStringLiteral("扫码了解详情"));
    QCOMPARE(encodeQr(fields.qrText.toUtf8())->version, kLargestQrVersion);

    // 71 Chinese characters are 213 bytes: with the mark that says they are UTF-8, one too many.
    fields.qrText = QString(71, QChar(u'码'));
    // The reader and encodeQr agree on the limit. The card is refused with the byte count, and
    // encodeQr returns no symbol, while 70 characters (210 bytes) encode at the largest version.
    reading = readPriceCard(fields, Page::Desktop, 599900, kNow);
    QCOMPARE(reading.problems.size(), 1);
    QCOMPARE(reading.problems.front().line(),
             QStringLiteral("二维码：内容有 213 个字节，一个二维码最多放 212 个字节（约 70 个汉字）"));
    QVERIFY(!encodeQr(fields.qrText.toUtf8()));
    fields.qrText.chop(1);
    QCOMPARE(encodeQr(fields.qrText.toUtf8())->version, kLargestQrVersion);

    // A short URL lands below the largest version, and a typed caption replaces the default one.
    fields.qrText = QStringLiteral("https://shop.example.cn/p/5999");
    fields.qrCaption = QStringLiteral("微信扫码 门店下单");
    reading = readPriceCard(fields, Page::Notebook, 599900, kNow);
    QCOMPARE(reading.card.qrCaption, QStringLiteral("微信扫码 门店下单"));
    QVERIFY(encodeQr(fields.qrText.toUtf8())->version < kLargestQrVersion);
}

// A date without a year gets its year from now and, in a pair, from the other date. The rows pin
// the choice on either side of the turn of the year and about half a year away. window holds the
// dates taken only where a year had to be chosen, and endNote is drawn only while the promotion
// runs.
void TestPriceCard::datesWithoutAYearAreTheNearest_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("window");  // the dates taken, said where a year was chosen
    QTest::addColumn<QString>("endNote"); // drawn while it runs
    QTest::addColumn<QString>("problem");
    QTest::newRow("an end two days ago has ended") << at(2027, 1, 2) << ""
                                                   << "12月31日" << false << "促销截至 2026年12月31日"
                                                   << ""
                                                   << "";
    // The same end read at 23:00 on 31 December covers its whole day, so it still runs and the
    // note says 今天.
    QTest::newRow("the same end on its day runs") << at(2026, 12, 31, 23) << ""
                                                  << "12月31日" << true << "促销截至 2026年12月31日"
                                                  << "活动截至今天"
                                                  << "";
    // From 30 June, 12月31日 is taken in the same year, 2026.
    QTest::newRow("half a year ahead is this year's") << at(2026, 6, 30) << ""
                                                      << "12月31日" << true << "促销截至 2026年12月31日"
                                                      << "活动截至 12月31日"
                                                      << "";
    // From 15 July, 1月1日 is taken as the coming one in 2027, so the promotion has not started yet.
    QTest::newRow("half a year behind is next year's") << at(2026, 7, 15) << "1月1日"
                                                       << "" << false << "促销 2027年1月1日 起"
                                                       << ""
                                                       << "";
    // 12月25日 to 1月3日 crosses the new year: the end is taken in 2027, after the 2026 start, and the
    // note will name 2027 while now is still in 2026.
    QTest::newRow("New Year, before it starts") << at(2026, 12, 20) << "12月25日"
                                                << "1月3日" << false << "促销 2026年12月25日 至 2027年1月3日"
                                                << ""
                                                << "";
    QTest::newRow("New Year, from the 25th") << at(2026, 12, 25, 0) << "12月25日"
                                             << "1月3日" << true << "促销 2026年12月25日 至 2027年1月3日"
                                             << "活动截至 2027年1月3日"
                                             << "";
    // On 2 January the same pair still reads 2026 to 2027, and the note drops the year because the
    // end is now in now's year.
    QTest::newRow("New Year, on 2 January") << at(2027, 1, 2) << "12月25日"
                                            << "1月3日" << true << "促销 2026年12月25日 至 2027年1月3日"
                                            << "活动截至 1月3日"
                                            << "";
    QTest::newRow("New Year, over on the 4th") << at(2027, 1, 4) << "12月25日"
                                               << "1月3日" << false << "促销 2026年12月25日 至 2027年1月3日"
                                               << ""
                                               << "";
    // A year written on one side anchors the other: the dateless end is taken after 2026-12-25 and
    // keeps its 20:00 in both the window and the note.
    QTest::newRow("a start with a year, the end after it")
        << at(2026, 12, 28) << "2026-12-25"
        << "1月3日 20:00" << true << "促销 2026年12月25日 至 2027年1月3日 20:00"
        << "活动截至 2027年1月3日 20:00"
        << "";
    // Likewise, the dateless start is taken before the written end of 2027/1/3, so it falls in
    // 2026.
    QTest::newRow("an end with a year, the start before it")
        << at(2026, 12, 28) << "12月25日"
        << "2027/1/3" << true << "促销 2026年12月25日 至 2027年1月3日"
        << "活动截至 2027年1月3日"
        << "";
    // Two dates on the same day with the end's time earlier are refused as a backwards window, not
    // pushed into another year.
    QTest::newRow("one day, its end's time first")
        << at(2026, 12, 20) << "12月25日 20:00"
        << "12月25日 08:00" << false << ""
        << ""
        << "促销结束：促销结束（2026-12-25 08:00）不晚于促销开始（2026-12-25 20:00）";
    // The year chosen here is 2027, which has no 29 February, so the field is refused and asks for
    // a year.
    QTest::newRow("29 February nearest a year without one")
        << at(2026, 12, 20) << ""
        << "2月29日" << false << ""
        << ""
        << "促销结束：“2月29日”不是日期：2027 年没有 2月29日，请写上年份";
    QTest::newRow("29 February nearest a leap year") << at(2027, 12, 20) << ""
                                                     << "2月29日" << true << "促销截至 2028年2月29日"
                                                     << "活动截至 2028年2月29日"
                                                     << "";
    QTest::newRow("full-width digits") << at(2026, 12, 20) << ""
                                       << "１２月３１日" << true << "促销截至 2026年12月31日"
                                       << "活动截至 12月31日"
                                       << "";
    // When every date has its year, window is empty because no year was chosen, yet the end note
    // is still drawn.
    QTest::newRow("years written: nothing to say") << at(2026, 12, 20) << "2026-12-18"
                                                   << "2026-12-31" << true << ""
                                                   << "活动截至 12月31日"
                                                   << "";
}

void TestPriceCard::datesWithoutAYearAreTheNearest()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, runs);
    QFETCH(QString, window);
    QFETCH(QString, endNote);
    QFETCH(QString, problem);
    PriceCardFields fields;
    fields.promotionPrice = QStringLiteral("4599");
    fields.start = start;
    fields.end = end;
    // The price is 4599 only while the window runs. A card outside its window has no price at all.
    const PriceCardReading reading = readPriceCard(fields, Page::Desktop, 599900, now);
    QCOMPARE(reading.problems.isEmpty() ? QString() : reading.problems.front().line(), problem);
    QCOMPARE(reading.card.promotionRuns, runs);
    QCOMPARE(reading.card.window, window);
    QCOMPARE(reading.card.endNote, endNote);
    QCOMPARE(reading.card.price, runs ? QStringLiteral("4599元") : QString());
    // The window alone draws nothing: outside it the wallpaper is the one without a promotion.
    QCOMPARE(reading.card.isEmpty(), !runs);
    if (problem.isEmpty()) {
        QCOMPARE(readPromotionWindow(start, end, now).text, window); // as the window's panel says it
    }
}

// Plans four sheet rows read on 2 January 2027 and checks the notices. Rows are counted with the
// header as row 1. Rows 2 and 4 share the same dateless window, so one notice names them both.
void TestPriceCard::theDatesTakenAreSaid()
{
    // The batch's summary, once for the rows that share a window.
    const QStringList header{QStringLiteral("类别"),     QStringLiteral("型号"),
                             QStringLiteral("价格"),     QStringLiteral("促销价"),
                             QStringLiteral("促销开始"), QStringLiteral("促销结束")};
    const auto row = [](const QString& start, const QString& end) {
        return QStringList{QStringLiteral("台式机"),
                           QStringLiteral("M500"),
                           QStringLiteral("5999"),
                           QStringLiteral("4599"),
                           start,
                           end};
    };
    // Row 3 gives its years and draws no year notice. Row 5's end, 12月31日, is taken in 2026 and
    // has ended by now.
    const batch::Plan plan = batch::planBatch(
        platform::sheetFromRows({header, row(QStringLiteral("12月25日"), QStringLiteral("1月3日")),
                                 row(QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31")),
                                 row(QStringLiteral("12月25日"), QStringLiteral("1月3日")),
                                 row({}, QStringLiteral("12月31日"))}),
        imaging::FileType::Png, {}, at(2027, 1, 2));
    QVERIFY(plan.problems.isEmpty());
    // Only rows 2 and 4 are running and so draw a crossed-out price, the page's 5999 beside 促销价
    // 4599. Their notices name 18 to 24 December, the seven days just before their 25 December
    // start.
    QCOMPARE(plan.notices,
             (QStringList{
                 QStringLiteral("第 2、4 行的促销日期没写年份，读作：促销 2026年12月25日 至 2027年1月3日"),
                 QStringLiteral("第 5 行的促销日期没写年份，读作：促销截至 2026年12月31日"),
                 // No price history: the crossed-out prices drawn are said to be unchecked, once a row.
                 QStringLiteral("第 2 行：划线价 5999 元无法核对：2026年12月18日至24日 没有成交或标价记录，"
                                "之前也没有成交记录"),
                 QStringLiteral("第 4 行：划线价 5999 元无法核对：2026年12月18日至24日 没有成交或标价记录，"
                                "之前也没有成交记录")}));
    // Jobs are indexed from the sheet's data rows in order, so index 0 is row 2 and index 3 is row
    // 5.
    QVERIFY(plan.jobs[0].card.promotionRuns);
    QVERIFY(!plan.jobs[3].card.promotionRuns); // ended two days ago

    // follow --status, kept in the status file and read back.
    follow::FollowStatus status;
    status.row = 2;
    status.product = QStringLiteral("M500");
    status.price = QStringLiteral("4599元");
    status.promotion = true;
    status.promotionWindow = plan.jobs[0].card.window;
    status.picture = QStringLiteral("/tmp/a.png");
    QTemporaryDir folder;
    // Saving and loading must bring back every field, compared with FollowStatus's own equality.
    QVERIFY(follow::saveStatus(folder.path(), status));
    const std::optional<follow::FollowStatus> loaded = follow::loadStatus(folder.path());
    QVERIFY(loaded);
    QCOMPARE(*loaded, status);
    // The window sits on a line of its own in statusText, between newlines. An empty window leaves
    // out any mention of 促销日期.
    QVERIFY2(follow::statusText(*loaded).contains(
                 QStringLiteral("\n促销日期没写年份，读作：促销 2026年12月25日 至 2027年1月3日\n")),
             qPrintable(follow::statusText(*loaded)));
    status.promotionWindow.clear();
    QVERIFY(!follow::statusText(status).contains(QStringLiteral("促销日期")));
}

// Every price field shares one reader of figures. Blanks, ASCII commas or full-width commas may
// group the thousands, but a figure may use only one kind, and figures above 2147483647 are
// refused as too large.
void TestPriceCard::everyNumberFieldReadsTheSameDigits_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("typed"); // empty: refused
    QTest::addColumn<QString>("problem");
    const int desktop = int(Page::Desktop);
    const int notebook = int(Page::Notebook);
    QTest::newRow("groups by blanks") << desktop << "1 299 999"
                                      << "1299999"
                                      << "";
    QTest::newRow("groups by commas, full-width digits") << desktop << "１,２９９"
                                                         << "1299"
                                                         << "";
    QTest::newRow("a comma and a blank")
        << desktop << "1,299 999"
        << ""
        << "“1,299 999”不是价格：千位之间的分隔不一样（“,”和空格），请只用一种";
    QTest::newRow("two kinds of comma")
        << notebook << "1,299，999.5"
        << ""
        << "“1,299，999.5”不是价格：千位之间的分隔不一样（“,”和“，”），请只用一种";
    // 2147483647 (2^31 − 1) is the largest accepted figure, and one more is refused.
    QTest::newRow("the largest") << desktop << "2147483647"
                                 << "2147483647"
                                 << "";
    QTest::newRow("one past it") << desktop << "2147483648"
                                 << ""
                                 << "“2147483648”不是价格：数目太大";
    // On the notebook page the grouped figure with fen is refused for its size, not for its form.
    QTest::newRow("far past it, grouped") << notebook << "99,999,999,999.50"
                                          << ""
                                          << "“99,999,999,999.50”不是价格：数目太大";
}

void TestPriceCard::everyNumberFieldReadsTheSameDigits()
{
    QFETCH(int, page);
    QFETCH(QString, written);
    QFETCH(QString, typed);
    QFETCH(QString, problem);
    const WrittenPrice reading = readWrittenPrice(written, Page(page));
    QCOMPARE(reading.typed, typed);
    QCOMPARE(reading.problem, problem);
    // The card's prices read alike.
    PriceCardFields fields;
    fields.originalPrice = written;
    // A regular price of 100 fen (1 yuan) keeps every accepted 原价 above the price, so the only
    // problems are ones about the figure itself.
    const PriceCardReading card = readPriceCard(fields, Page(page), 100, kNow);
    // line() puts the column name in front of the problem, as in 原价：…, so the bare problem field
    // is compared here to match readWrittenPrice's wording.
    QCOMPARE(card.problems.isEmpty() ? QString() : card.problems.front().problem, problem);
}

// Non-ASCII texts go in as UTF-8 bytes and must come back from a real reader unchanged. 70
// characters is the most that fits, as the capacity test shows.
void TestPriceCard::aCodeBeyondAsciiSaysItIsUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese") << "扫码领券：家悦 M500 国补到手价 4599 元";
    QTest::newRow("Latin-1 letters too") << "Café Müller";
    QTest::newRow("as much as it holds") << QString(70, QChar(u'码'));
}

void TestPriceCard::aCodeBeyondAsciiSaysItIsUtf8()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, text);
    const std::optional<QrSymbol> symbol = encodeQr(text.toUtf8());
    QVERIFY(symbol);
    // readBack returns exactly one line when the decoded text matches, and otherwise returns its
    // own sentinel line, which then shows in the failure.
    QCOMPARE(readBack(*symbol), QStringList{text});

    // ASCII stays the code it always was: no mark, the same modules (as pinned before the mark).
    const std::optional<QrSymbol> ascii = encodeQr("https://shop.example.cn/p/5999");
    QVERIFY(ascii);
    QByteArray modules;
    // The modules are flattened into a string of '1' and '0' characters, so one SHA-256 hash pins
    // the whole symbol. Any change in how ASCII data is encoded fails this comparison.
    for (const bool dark : ascii->dark) {
        modules += dark ? '1' : '0';
    }
    // The URL's 30 bytes need version 3, well below the largest version.
    QCOMPARE(ascii->version, 3);
    QCOMPARE(QCryptographicHash::hash(modules, QCryptographicHash::Sha256).toHex(),
             QByteArray("e649ee186144f9005550fd5008d503f18d23c67345037bb1b6bcf629e2c198d0"));
    QCOMPARE(readBack(*ascii), QStringList{QStringLiteral("https://shop.example.cn/p/5999")});
}

namespace {

// A subsidy card's fields: 国补, 商家优惠, 能效等级.
PriceCardFields subsidised(const QString& subsidy, const QString& discount, const QString& energy)
{
    // Fills only the three subsidy columns. Callers add the other fields they need on the copy
    // returned.
    PriceCardFields fields;
    fields.subsidy = subsidy;
    fields.merchantDiscount = discount;
    fields.energyClass = energy;
    return fields;
}

QString firstLine(const PriceCardReading& reading)
{
    // Returns the first problem's full line with its column prefix, or an empty string when the
    // card was accepted. An empty expectation therefore means success.
    return reading.problems.isEmpty() ? QString() : reading.problems.front().line();
}

} // namespace

// Rows run against the built-in rules, where computers get 15% of the price after the merchant
// discount, capped at 1500 yuan, and only with a first-class energy rating. For example, 5999 −
// 300 = 5699, its 15% is 854.85, and 5999 − 300 − 854.85 = 4844.15 is drawn in the band.
void TestPriceCard::theSubsidyIsWorkedOutByTheRules_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<qint64>("regular"); // fen
    QTest::addColumn<PriceCardFields>("fields");
    QTest::addColumn<QString>("price");   // the band's figure; empty: refused
    QTest::addColumn<QString>("subsidy"); // or the problem
    QTest::addColumn<QString>("terms");
    const int desktop = int(Page::Desktop);
    const int notebook = int(Page::Notebook);
    const QString computers = QStringLiteral("一级能效电脑按商家优惠后售价的 15% 补贴，每件最多 1500 元");
    QTest::newRow("15 % of the price after the discount")
        << desktop << 599900ll
        << subsidised(QStringLiteral("是"), QStringLiteral("300"), QStringLiteral("一级能效")) << "4844.15元"
        << "国家补贴 -854.85元"
        << "补贴 15%，上限 1500元";
    // 12999 × 15% = 1949.85 is above the cap, so 1500 is taken: 12999 − 1500 = 11499. 电脑 and 1级
    // are accepted as other ways of writing the category and the class.
    QTest::newRow("at most the cap") << desktop << 1299900ll
                                     << subsidised(QStringLiteral("电脑"), {}, QStringLiteral("1级"))
                                     << "11499元"
                                     << "国家补贴 -1500元"
                                     << "补贴 15%，上限 1500元";
    // 4999.10 × 15 % is 749.865 yuan: half a fen, rounded up.
    QTest::newRow("rounded to the nearest fen")
        << notebook << 499910ll << subsidised(QStringLiteral("笔记本"), {}, QStringLiteral("一级"))
        << "4249.23元"
        << "国家补贴 -749.87元"
        << "补贴 15%，上限 1500元";
    // A typed 到手价 is checked, not used. 4844.15 matches the computed chain and is accepted.
    PriceCardFields typed =
        subsidised(QStringLiteral("是"), QStringLiteral("300"), QStringLiteral("一级能效"));
    typed.finalPrice = QStringLiteral("4844.15");
    QTest::newRow("a typed 到手价 that adds up") << desktop << 599900ll << typed << "4844.15元"
                                                 << "国家补贴 -854.85元"
                                                 << "补贴 15%，上限 1500元";
    // 4299 does not match, and the refusal writes out the whole sum so the difference can be seen.
    typed.finalPrice = QStringLiteral("4299");
    QTest::newRow("a typed 到手价 that does not") << desktop << 599900ll << typed << ""
                                                  << "到手价：写的是 4299 元，但 5999 − 300 − 854.85 = "
                                                     "4844.15 元（国家补贴按商家优惠后售价 5699 元的 15% "
                                                     "算，是 854.85 元，上限 1500 元）"
                                                  << "";
    // 12999 − 300 = 12699, and its 15% is 1904.85, above the cap. The computed 到手价 is therefore
    // 12999 − 300 − 1500 = 11199, not 10999.
    typed.finalPrice = QStringLiteral("10999");
    QTest::newRow("a typed 到手价 past the cap") << desktop << 1299900ll << typed << ""
                                                 << "到手价：写的是 10999 元，但 12999 − 300 − 1500 = 11199 "
                                                    "元（国家补贴按商家优惠后售价 12699 元的 15% "
                                                    "算，1904.85 元超过上限，上限 1500 元）"
                                                 << "";
    // Digital products have a price ceiling of 6000 after the discount. 6500 − 500 = 6000 is at
    // the ceiling and qualifies, and its 15%, 900, is cut to that category's cap of 500, giving
    // 5500.
    QTest::newRow("digital products at the price ceiling")
        << notebook << 650000ll << subsidised(QStringLiteral("数码产品"), QStringLiteral("500"), {})
        << "5500元"
        << "国家补贴 -500元"
        << "补贴 15%，上限 500元";
    // 6999 − 500 = 6499 is above the ceiling, so the subsidy is refused. 手机 is held to the
    // digital-products rule.
    QTest::newRow("digital products above it")
        << notebook << 699900ll << subsidised(QStringLiteral("手机"), QStringLiteral("500"), {}) << ""
        << "国补：单件售价不超过 6000 元的数码产品按商家优惠后售价的 15% 补贴，每件最多 500 "
           "元：商家优惠后售价 "
           "6999 − 500 = 6499 元，高于 6000 元，不能享受国家补贴"
        << "";
    // The energy class is checked only for the computer category, and anything but first class, or
    // no class at all, is refused.
    QTest::newRow("a second-class computer")
        << desktop << 599900ll << subsidised(QStringLiteral("是"), {}, QStringLiteral("二级能效")) << ""
        << QStringLiteral("能效等级：") + computers + QStringLiteral("：这台是二级能效，不能享受国家补贴")
        << "";
    QTest::newRow("a computer without its class")
        << desktop << 599900ll << subsidised(QStringLiteral("是"), {}, {}) << ""
        << QStringLiteral("能效等级：") + computers + QStringLiteral("：补贴只给一级能效的电脑，请填能效等级")
        << "";
    // The shop's own rate and cap replace the rule's: 5999 × 20% = 1199.8 is cut to 1000, leaving
    // 4999, and the terms line shows the shop's figures.
    PriceCardFields own = subsidised(QStringLiteral("是"), {}, QStringLiteral("一级能效"));
    own.subsidyRate = QStringLiteral("20%");
    own.subsidyCap = QStringLiteral("1000");
    QTest::newRow("the shop's own rate and cap") << desktop << 599900ll << own << "4999元"
                                                 << "国家补贴 -1000元"
                                                 << "补贴 20%，上限 1000元";
    // A rate must be a percentage above 0 and at most 100%, so a rate written in words is refused
    // while the cap of 1000 stays.
    own.subsidyRate = QStringLiteral("二成");
    QTest::newRow("a rate that is none")
        << desktop << 599900ll << own << ""
        << "补贴比例：“二成”不是补贴比例：请写成 15% 这样大于 0、不超过 100% 的百分数"
        << "";
    // The 国补 field must name one of the rules' categories or 是, and the message gives the rules'
    // scope and the accepted entries.
    QTest::newRow("a category the rules lack")
        << desktop << 599900ll << subsidised(QStringLiteral("家电"), {}, QStringLiteral("一级能效")) << ""
        << "国补：“家电”不是补贴规则（2026年 全国）里的类别：请填 是、电脑、数码产品"
        << "";
    // A discount equal to the whole price leaves nothing to subsidise and is refused.
    QTest::newRow("a discount of the whole price")
        << desktop << 599900ll
        << subsidised(QStringLiteral("是"), QStringLiteral("5999"), QStringLiteral("一级能效")) << ""
        << "商家优惠：商家优惠 5999 元不低于初始销售价格 5999 元"
        << "";
    // With 国补 the band's figure is computed, so a typed 促销价 is refused rather than drawn beside
    // it.
    PriceCardFields withPromotion = subsidised(QStringLiteral("是"), {}, QStringLiteral("一级能效"));
    withPromotion.promotionPrice = QStringLiteral("4599");
    QTest::newRow("a 促销价 beside it") << desktop << 599900ll << withPromotion << ""
                                        << "促销价：有国补时到手价由价格减去商家优惠和国家补贴算出：请不要填"
                                           "促销价，要核对的价格请填在“到手价”"
                                        << "";
    PriceCardFields struckBelow =
        subsidised(QStringLiteral("是"), QStringLiteral("300"), QStringLiteral("一级能效"));
    // 原价 is compared with the computed 4844.15, so 4844 is refused for being 15 fen below.
    struckBelow.originalPrice = QStringLiteral("4844");
    QTest::newRow("a crossed-out price not above the 到手价")
        << desktop << 599900ll << struckBelow << ""
        << "原价：原价 4844 元不高于现价 4844.15 元，不能标为划线价"
        << "";
    PriceCardFields aloneFinal;
    // 到手价 on its own is refused, since there is no subsidy chain to check it against.
    aloneFinal.finalPrice = QStringLiteral("4599");
    QTest::newRow("a 到手价 without 国补")
        << desktop << 599900ll << aloneFinal << ""
        << "到手价：填了到手价，但没有填国补：请在“国补”填“是”或补贴类别，或不填到手价"
        << "";
}

// Refused rows leave price empty and put the problem in the subsidy column. Accepted rows also
// check that the amounts add up to the fen.
void TestPriceCard::theSubsidyIsWorkedOutByTheRules()
{
    QFETCH(int, page);
    QFETCH(qint64, regular);
    QFETCH(PriceCardFields, fields);
    QFETCH(QString, price);
    QFETCH(QString, subsidy);
    QFETCH(QString, terms);
    const PriceCardReading reading = readPriceCard(fields, Page(page), regular, kNow, builtInSubsidyRules());
    if (price.isEmpty()) {
        QCOMPARE(firstLine(reading), subsidy);
        QVERIFY(reading.card.isEmpty());
        return;
    }
    QCOMPARE(firstLine(reading), QString());
    QCOMPARE(reading.card.price, price);
    QCOMPARE(reading.card.subsidy, subsidy);
    QCOMPARE(reading.card.subsidyTerms, terms);
    QCOMPARE(reading.card.wording, QStringLiteral("国补到手价"));
    // The amounts add up to the fen, and the band's figure is the last of them.
    const PriceAmounts& amounts = reading.card.amounts;
    QCOMPARE(amounts.initial, std::optional<qint64>(regular));
    QVERIFY(amounts.merchantDiscount && amounts.subsidy && amounts.finalPrice);
    // initial − discount − subsidy must equal finalPrice exactly in fen, for example 599900 −
    // 30000 − 85485 = 484415. paid is that final figure, and amountText prints it as the band's
    // price.
    QCOMPARE(*amounts.initial - *amounts.merchantDiscount - *amounts.subsidy, *amounts.finalPrice);
    QCOMPARE(amounts.paid, *amounts.finalPrice);
    QCOMPARE(amountText(amounts.paid) + QStringLiteral("元"), price);
}

// A wording that mentions 国补 or 补贴 needs the 国补 column filled. Without it the card would speak of
// a subsidy it does not compute, so the card is refused.
void TestPriceCard::aWordingOfTheSubsidyNeedsItsColumns_data()
{
    QTest::addColumn<QString>("wording");
    QTest::addColumn<QString>("subsidy");
    QTest::addColumn<QString>("problem");
    const QString missing =
        QStringLiteral("说到了国补或补贴，但没有填国补：请添上“国补”（填“是”或补贴类别）、"
                       "“商家优惠”和“能效等级”列，补贴按规则算出到手价");
    QTest::newRow("国补 alone") << "国补到手价"
                                << "" << QStringLiteral("促销语：“国补到手价”") + missing;
    QTest::newRow("补贴 alone") << "以旧换新补贴价"
                                << "" << QStringLiteral("促销语：“以旧换新补贴价”") + missing;
    QTest::newRow("with the subsidy") << "国补到手价"
                                      << "是"
                                      << "";
    QTest::newRow("no word of it") << "限时特惠"
                                   << ""
                                   << "";
}

void TestPriceCard::aWordingOfTheSubsidyNeedsItsColumns()
{
    QFETCH(QString, wording);
    QFETCH(QString, subsidy);
    QFETCH(QString, problem);
    // With a subsidy the energy class is filled so the subsidy is accepted. Without one, a 促销价 is
    // given so the card has a price to draw, since a 促销价 beside 国补 is itself refused.
    PriceCardFields fields =
        subsidised(subsidy, {}, subsidy.isEmpty() ? QString() : QStringLiteral("一级能效"));
    fields.promotionWording = wording;
    if (subsidy.isEmpty()) {
        fields.promotionPrice = QStringLiteral("4599");
    }
    const PriceCardReading reading = readPriceCard(fields, Page::Desktop, 599900, kNow);
    QCOMPARE(firstLine(reading), problem);
    // A refused card keeps no wording, and an accepted one draws the wording as typed.
    QCOMPARE(reading.card.wording, problem.isEmpty() ? wording : QString());
}

// basis is the text drawn over the crossed-out price. struck is the expected crossed-out amount in
// fen, with 0 marking rows that must be refused.
void TestPriceCard::theStruckPriceCarriesItsBasis_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("promotion");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("drawn"); // or the problem
    QTest::addColumn<qint64>("struck"); // fen; 0: none
    QTest::newRow("厂商建议零售价") << "6999"
                                    << ""
                                    << "厂商建议零售价"
                                    << "厂商建议零售价" << 699900ll;
    // Blanks around the basis are dropped, so the text drawn and the text stored in the amounts
    // match the expected words.
    QTest::newRow("the shop's words, blanks simplified") << "6999"
                                                         << "4599"
                                                         << " 12月1日至7日 售价 "
                                                         << "12月1日至7日 售价" << 699900ll;
    // With only 促销价, the basis goes over the page's own 5999, which is struck.
    QTest::newRow("the page's price struck") << ""
                                             << "4599"
                                             << "厂商建议零售价"
                                             << "厂商建议零售价" << 599900ll;
    // An empty basis is accepted, and the struck amount is still 原价.
    QTest::newRow("none: the last seven days' lowest") << "6999"
                                                       << ""
                                                       << ""
                                                       << "" << 699900ll;
    QTest::newRow("a basis with nothing struck")
        << ""
        << ""
        << "厂商建议零售价"
        << "划线价说明：填了划线价说明，但没有划线价：请填原价，或不填划线价说明" << 0ll;
    QTest::newRow("a basis turned round")
        << "6999"
        << ""
        << "厂商\u202E建议零售价"
        << "划线价说明：含有看不见的控制字符 U+202E，请删除后重新输入" << 0ll;
}

void TestPriceCard::theStruckPriceCarriesItsBasis()
{
    QFETCH(QString, original);
    QFETCH(QString, promotion);
    QFETCH(QString, basis);
    QFETCH(QString, drawn);
    QFETCH(qint64, struck);
    PriceCardFields fields;
    fields.originalPrice = original;
    fields.promotionPrice = promotion;
    fields.struckBasis = basis;
    const PriceCardReading reading = readPriceCard(fields, Page::Desktop, 599900, kNow);
    if (struck == 0) {
        QCOMPARE(firstLine(reading), drawn);
        return;
    }
    QCOMPARE(firstLine(reading), QString());
    QCOMPARE(reading.card.struckBasis, drawn);
    QCOMPARE(reading.card.amounts.struck, std::optional<qint64>(struck));
    QCOMPARE(reading.card.amounts.struckBasis, drawn);
    // paid is 促销价 when one is given and otherwise the page's 5999. regular stays the page's price
    // either way.
    QCOMPARE(reading.card.amounts.paid, promotion.isEmpty() ? 599900ll : 459900ll);
    QCOMPARE(reading.card.amounts.regular, 599900ll);
}

// lines holds the drawn gift, instalment and total texts, or a single problem line for a refused
// row.
void TestPriceCard::giftsAndFeesAreSaidInFull_data()
{
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QString>("instalments");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QStringList>("lines"); // gift, instalments, total; or the problem alone
    QTest::newRow("a gift and its quantity")
        << "无线鼠标 ×1"
        << ""
        << "" << QStringList{QStringLiteral("赠 无线鼠标 ×1"), QString(), QString()};
    // Quantities written as x2 or 1个 are rewritten as ×2 and ×1, several gifts are joined with 、,
    // and 赠 is put in front once.
    QTest::newRow("written otherwise")
        << "赠无线鼠标x2、鼠标垫 1个"
        << ""
        << "" << QStringList{QStringLiteral("赠 无线鼠标 ×2、鼠标垫 ×1"), QString(), QString()};
    QTest::newRow("without a quantity")
        << "无线鼠标"
        << ""
        << ""
        << QStringList{QStringLiteral("赠品：“无线鼠标”没有写数量：赠品要写名称和数量，如“无线鼠标 ×1”")};
    // A quantity of 0 counts as no quantity.
    QTest::newRow("none of it") << "无线鼠标 ×0"
                                << ""
                                << ""
                                << QStringList{QStringLiteral(
                                       "赠品：“无线鼠标 ×0”没有写数量：赠品要写名称和数量，如“无线鼠标 ×1”")};
    // 12 periods at 20.00 each add 240 to the 5999 price, so the total is 6239.00. With a fee, the
    // line no longer says 免息.
    QTest::newRow("a fee a period and the total")
        << ""
        << "12"
        << "20"
        << QStringList{QString(), QStringLiteral("12 期 每期手续费 20.00 元"),
                       QStringLiteral("分期合计 6239.00 元")};
    // A fee of 0 keeps the interest-free line, 5999 / 12 rounded up to 499.92, and no total is
    // drawn.
    QTest::newRow("a fee of 0 is interest-free")
        << ""
        << "12"
        << "0" << QStringList{QString(), QStringLiteral("12 期免息 每期 499.92 元"), QString()};
    QTest::newRow("a fee without instalments")
        << ""
        << ""
        << "20" << QStringList{QStringLiteral("分期手续费：填了分期手续费，但没有分期：请填分期的期数")};
    QTest::newRow("a fee that is no amount")
        << ""
        << "12"
        << "看情况" << QStringList{QStringLiteral("分期手续费：“看情况”不是价格")};
}

void TestPriceCard::giftsAndFeesAreSaidInFull()
{
    QFETCH(QString, gift);
    QFETCH(QString, instalments);
    QFETCH(QString, fee);
    QFETCH(QStringList, lines);
    PriceCardFields fields;
    fields.gift = gift;
    fields.instalments = instalments;
    fields.instalmentFee = fee;
    const PriceCardReading reading = readPriceCard(fields, Page::Desktop, 599900, kNow);
    // A one-element list marks a refused row. Accepted rows compare all three texts, each empty
    // where that part is absent.
    if (lines.size() == 1) {
        QCOMPARE(firstLine(reading), lines.front());
        return;
    }
    QCOMPARE(firstLine(reading), QString());
    QCOMPARE((QStringList{reading.card.gift, reading.card.instalments, reading.card.instalmentTotal}), lines);
}

// Each row writes its JSON to 补贴规则.json in a temporary folder, or writes no file for the row with
// empty JSON. Problems hold %1 where the path is quoted.
void TestPriceCard::subsidyRulesAreDataTheShopReplaces_data()
{
    QTest::addColumn<QByteArray>("json"); // empty: no file at all
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("subsidy"); // on 5999 with 一级能效, by the rules read
    // A region's own rules at 10% with a cap of 800: 5999 × 10% = 599.90 stays under the cap.
    // pageCategory names the category that 是 stands for.
    QTest::newRow("a region's own") << QByteArray(
                                           R"({"year": 2027, "region": "广东省", "pageCategory": "电脑",
        "categories": [{"name": "电脑", "rate": "10%", "cap": 800, "energyClass": 1}]})")
                                    << ""
                                    << "国家补贴 -599.90元";
    QTest::newRow("no file") << QByteArray() << "补贴规则文件“%1”不存在"
                             << "";
    QTest::newRow("not JSON") << QByteArray("year,region\n2026,全国\n")
                              << "“%1”不是补贴规则文件：不是 JSON 对象"
                              << "";
    QTest::newRow("no year") << QByteArray(R"({"region": "全国", "pageCategory": "电脑",
        "categories": [{"name": "电脑", "rate": "15%", "cap": 1500}]})")
                             << "“%1”不是补贴规则文件：没有写明年份（year）"
                             << "";
    // Rates in the file must be written as percentages, as on the card.
    QTest::newRow("a rate of words") << QByteArray(R"({"year": 2026, "region": "全国", "pageCategory": "电脑",
        "categories": [{"name": "电脑", "rate": "一成五", "cap": 1500}]})")
                                     << "“%1”不是补贴规则文件：类别“电脑”的补贴比例（rate）要写成“15%”"
                                     << "";
    // pageCategory must be one of the listed categories, because 是 is looked up through it.
    QTest::newRow("是 meaning nothing")
        << QByteArray(R"({"year": 2026, "region": "全国", "pageCategory": "家电",
        "categories": [{"name": "电脑", "rate": "15%", "cap": 1500}]})")
        << "“%1”不是补贴规则文件：“是”所指的类别（pageCategory）不在类别里"
        << "";
}

void TestPriceCard::subsidyRulesAreDataTheShopReplaces()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    QFETCH(QString, subsidy);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("补贴规则.json"));
    if (!json.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    const SubsidyRulesReading reading = loadSubsidyRules(path);
    // Rules are returned only when there is no problem, and the message quotes the path read.
    QCOMPARE(reading.problem, problem.isEmpty() ? QString() : problem.arg(path));
    QCOMPARE(reading.rules.has_value(), problem.isEmpty());
    if (reading.rules) {
        const PriceCardReading card =
            readPriceCard(subsidised(QStringLiteral("是"), {}, QStringLiteral("一级能效")), Page::Desktop,
                          599900, kNow, *reading.rules);
        QCOMPARE(firstLine(card), QString());
        QCOMPARE(card.card.subsidy, subsidy);
    }
}

void TestPriceCard::theBuiltInRulesNameTheirYearAndRegion()
{
    const SubsidyRules& rules = builtInSubsidyRules();
    // The built-in rules name their scope as 2026年 全国. The category for 是 is 电脑, with a cap of
    // 150000 fen (1500 yuan) and energy class 1, and 平板 has a price ceiling of 600000 fen (6000
    // yuan).
    QCOMPARE(rules.scope(), QStringLiteral("2026年 全国"));
    QVERIFY(!rules.basis.isEmpty());
    QVERIFY(rules.category(u"是") != nullptr);
    QCOMPARE(rules.category(u"是")->name, QStringLiteral("电脑"));
    QCOMPARE(rules.category(u"是")->capFen, qint64(150000));
    QCOMPARE(rules.category(u"是")->energyClass, 1);
    QVERIFY(rules.category(u"平板") != nullptr);
    QCOMPARE(rules.category(u"平板")->priceCeilingFen, std::optional<qint64>(600000));
    // The rules in force compare equal to the built-in ones here. Cards read in this file without
    // a rules argument still get subsidies worked out.
    QCOMPARE(*subsidyRulesInForce(), rules);
}

// A sheet with every subsidy column and two data rows. Row 2 becomes the only job and carries each
// column to its card. Row 3's typed 到手价 4800 disagrees with 4844.15, so that row becomes the
// plan's one problem instead of a job.
void TestPriceCard::aSheetsSubsidyColumnsReachTheCard()
{
    const QStringList header{
        QStringLiteral("类别"),     QStringLiteral("型号"),       QStringLiteral("价格"),
        QStringLiteral("原价"),     QStringLiteral("划线价说明"), QStringLiteral("国补"),
        QStringLiteral("商家优惠"), QStringLiteral("能效等级"),   QStringLiteral("到手价"),
        QStringLiteral("赠品"),     QStringLiteral("分期"),       QStringLiteral("分期手续费")};
    // Row 3 stops after 到手价, short of the header's twelve columns, and the missing cells add no
    // problem of their own.
    const batch::Plan plan =
        batch::planBatch(platform::sheetFromRows(
                             {header,
                              {QStringLiteral("台式机"), QStringLiteral("M500"), QStringLiteral("5999"),
                               QStringLiteral("6999"), QStringLiteral("厂商建议零售价"), QStringLiteral("是"),
                               QStringLiteral("300"), QStringLiteral("一级能效"), QStringLiteral("4844.15"),
                               QStringLiteral("无线鼠标 ×1"), QStringLiteral("12"), QStringLiteral("20")},
                              {QStringLiteral("台式机"),
                               QStringLiteral("M500"),
                               QStringLiteral("5999"),
                               {},
                               {},
                               QStringLiteral("是"),
                               QStringLiteral("300"),
                               QStringLiteral("一级能效"),
                               QStringLiteral("4800")}}),
                         imaging::FileType::Png, {}, kNow);
    QCOMPARE(plan.jobs.size(), 1);
    const PriceCard& card = plan.jobs[0].card;
    QCOMPARE(card.price, QStringLiteral("4844.15元"));
    QCOMPARE(card.struckPrice, QStringLiteral("6999元"));
    QCOMPARE(card.struckBasis, QStringLiteral("厂商建议零售价"));
    QCOMPARE(card.gift, QStringLiteral("赠 无线鼠标 ×1"));
    // The instalment total builds on the subsidised 4844.15, not on 5999: 4844.15 + 12 × 20 =
    // 5084.15.
    QCOMPARE(card.instalmentTotal, QStringLiteral("分期合计 5084.15 元"));
    QCOMPARE(plan.problems.size(), 1);
    QVERIFY2(plan.problems[0].startsWith(
                 QStringLiteral("第 3 行，到手价：写的是 4800 元，但 5999 − 300 − 854.85")),
             qPrintable(plan.problems[0]));
}

// Both pages with a fee, and a notebook with the shop's own rate and cap but no fee, which keeps
// the instalments interest-free.
void TestPriceCard::whatChangesThePriceIsDrawnLargeAndWhole_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("cap");
    QTest::addColumn<QString>("fee");
    QTest::newRow("desktop") << int(Page::Desktop) << ""
                             << ""
                             << "20";
    QTest::newRow("notebook") << int(Page::Notebook) << ""
                              << ""
                              << "20";
    QTest::newRow("notebook, the shop's own terms beside the class") << int(Page::Notebook) << "10%"
                                                                     << "800"
                                                                     << "";
}

// Lays out a full subsidy card on each page and checks the sizes and positions of the placed texts
// rather than pixels.
void TestPriceCard::whatChangesThePriceIsDrawnLargeAndWhole()
{
    QFETCH(int, page);
    QFETCH(QString, rate);
    QFETCH(QString, cap);
    QFETCH(QString, fee);
    PriceCardFields fields =
        subsidised(QStringLiteral("是"), QStringLiteral("300"), QStringLiteral("一级能效"));
    fields.originalPrice = QStringLiteral("6999");
    fields.struckBasis = QStringLiteral("厂商建议零售价");
    fields.gift = QStringLiteral("无线鼠标 ×1");
    fields.instalments = QStringLiteral("12");
    fields.instalmentFee = fee;
    fields.subsidyRate = rate;
    fields.subsidyCap = cap;
    const PriceCardReading reading = readPriceCard(fields, Page(page), 599900, kNow);
    QCOMPARE(firstLine(reading), QString());
    QList<PlacedText> texts;
    QSize picture;
    if (Page(page) == Page::Desktop) {
        DesktopWallpaperInfo info;
        info.price = 5999;
        info.productName = QStringLiteral("Murello 家悦 M500");
        info.card = reading.card;
        texts = desktopPlacedTexts(info);
    } else {
        NotebookWallpaperInfo info;
        info.price = 5999;
        info.productName = QStringLiteral("Murello 轻风 14 Pro");
        info.card = reading.card;
        texts = notebookPlacedTexts(info);
    }
    // designSize is the canvas against which textOverflows checks each text's box.
    picture = pageEntry(Page(page)).designSize;
    // Finds a placed text by its exact string. A missing text comes back default-constructed, so
    // the checks run on it instead of dereferencing end().
    const auto placed = [&](const QString& text) {
        const auto found =
            std::find_if(texts.begin(), texts.end(), [&](const PlacedText& one) { return one.text == text; });
        return found == texts.end() ? PlacedText() : *found;
    };
    // Each amount and condition of the price as large as the configuration's rows; interest-free
    // instalments change nothing and keep their size.
    QStringList terms{reading.card.initialPrice, reading.card.merchantDiscount, reading.card.subsidy,
                      reading.card.subsidyTerms};
    // Fee rows also hold the instalment and total lines to the large size. Interest-free rows do
    // not check them.
    if (!fee.isEmpty()) {
        terms << reading.card.instalments << reading.card.instalmentTotal;
    }
    for (const QString& text : terms) {
        QVERIFY2(placed(text).size >= 30, qPrintable(text));
    }
    // The band's price must be drawn larger than the subsidy line.
    QVERIFY(placed(reading.card.price).size > placed(reading.card.subsidy).size);
    // The basis stands over the crossed-out price, at the band's right.
    const PlacedText basis = placed(QStringLiteral("厂商建议零售价"));
    const PlacedText struck = placed(QStringLiteral("6999元"));
    // The basis box ends above the struck price's box, its text starts inside its own box, and the
    // box reaches at least the struck price's left edge.
    QVERIFY(basis.box.bottom() <= struck.box.top());
    QVERIFY(basis.layout.left() >= basis.box.left());
    QVERIFY(basis.box.right() >= struck.layout.left());
    // Nothing of the card runs out of its box, and no two texts' lines overlap.
    const QList<TextOverflow> overflows = textOverflows(texts, false, picture);
    QVERIFY2(overflows.isEmpty(),
             qPrintable(overflows.isEmpty()
                            ? QString()
                            : overflows.front().line() + QStringLiteral(" @%1,%2 %3x%4")
                                                             .arg(overflows.front().outline.x())
                                                             .arg(overflows.front().outline.y())
                                                             .arg(overflows.front().outline.width())
                                                             .arg(overflows.front().outline.height())));
    // Texts with a zero layout width are treated as single lines. Their width is measured with the
    // font that imaging::CreateTextFont builds, and their height is taken as the font size.
    QList<std::pair<QString, QRectF>> lines;
    for (const PlacedText& text : texts) {
        if (!text.text.isEmpty() && text.layout.width() == 0) {
            const qreal width =
                QFontMetricsF(imaging::CreateTextFont(text.size, text.style)).horizontalAdvance(text.text);
            lines.append({text.text, QRectF(text.layout.topLeft(), QSizeF(width, text.size))});
        }
    }
    // Each pair is checked once, and a failure names both texts that overlap.
    for (qsizetype a = 0; a < lines.size(); ++a) {
        for (qsizetype b = a + 1; b < lines.size(); ++b) {
            QVERIFY2(!lines[a].second.intersects(lines[b].second),
                     qPrintable(lines[a].first + QStringLiteral(" / ") + lines[b].first));
        }
    }
}

// Expands to a main() that creates the application and runs every test slot of TestPriceCard.
QTEST_MAIN(TestPriceCard)
#include "tst_pricecard.moc"
