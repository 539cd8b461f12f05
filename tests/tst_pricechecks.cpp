// Whether a crossed-out price may stand: against the lowest price of the seven days before the
// comparison, the maker's suggested price, and a raise just before the promotion; in the batch a
// refused row fails alone, and without a history every crossed-out price is said to be unchecked.
#include "TestSupport.h"
#include "core/batch/Plan.h"
#include "core/batch/Preparation.h"
#include "core/batch/Run.h"
#include "core/pricecard/PriceChecks.h"
#include "core/sheet/Sheet.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using history::PriceEvidence;
using history::PricePoint;
using namespace pricecard;

// Registers PriceEvidence with Qt's meta-type system, so that QTest can keep it as a data column
// and QFETCH can read it back in aCrossedOutPriceIsHeldToWhatIsKnown.
Q_DECLARE_METATYPE(history::PriceEvidence)

namespace {

// The promotion began at midnight on 17 December: its seven days before are 10 to 16 December.
const QDateTime kStart(QDate(2026, 12, 17), QTime(0, 0));
// The moment the checks are made, three days into the promotion. It is passed as "now" to
// checkStruckPrice, struckPriceOf, planBatch and checkFormPrices, and the command line gets the
// same moment through --at. A promotion starting on 25 December is therefore still to come, and
// one ending on 19 December is already over.
const QDateTime kNow(QDate(2026, 12, 20), QTime(10, 0));

// Noon of a day, in UTC as the history keeps it.
QDateTime noon(int year, int month, int day)
{
    // The date and time are read as local time and then converted. The instant stays noon of that
    // local day, so every point lands inside its calendar day.
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toUTC();
}

// Prices are in hundredths of a yuan: 599900 is shown as 5999 and 549950 as 5499.50. Each price
// given becomes a point on a fixed day. The lowest sale falls on 12 December and the lowest price
// tag on 11 December, both inside 10 to 16 December. The last earlier sale falls on 3 December,
// before that window. Calling evidence({}) gives a history that holds nothing, which is a
// different case from passing no history (nullopt) at all.
PriceEvidence evidence(std::optional<qint64> soldFen, std::optional<qint64> shownFen = {},
                       std::optional<qint64> lastSoldFen = {}, QList<PricePoint> regular = {},
                       const QDateTime& start = kStart)
{
    PriceEvidence known;
    // The comparison start is kept in UTC, like the points, so that window boundaries and points
    // are compared in one time base.
    known.comparisonStart = start.toUTC();
    if (soldFen) {
        known.lowestSold = PricePoint{noon(2026, 12, 12), *soldFen};
    }
    if (shownFen) {
        known.lowestShown = PricePoint{noon(2026, 12, 11), *shownFen};
    }
    if (lastSoldFen) {
        known.lastSoldBefore = PricePoint{noon(2026, 12, 3), *lastSoldFen};
    }
    known.regularBefore = std::move(regular);
    return known;
}

// This note is expected for a crossed-out price of 599900 when neither the seven days nor anything
// earlier holds a record. The strict rows reuse it with the refusal sentence appended.
const QString kUnchecked =
    QStringLiteral("划线价 5999 元无法核对：12月10日至16日 没有成交或标价记录，之前也没有成交记录");

using Run = testing::ProgramRun;

// Prefixes the batch subcommand and runs the built program as a child process. The arguments
// follow it unchanged.
Run batchCommand(const QStringList& arguments)
{
    return testing::runWallpaperProgram(QStringList{QStringLiteral("batch")} + arguments);
}

// A shop's desktop rows: one whose crossed-out price is above a sale of the week before, one
// within it, one without a promotion.
QList<QStringList> shopRows()
{
    // The header counts as sheet row 1, so M500 is row 2, M300 is row 3 and M100 is row 4; the
    // expected messages and job row numbers rely on this. M100 has no original price, no promotion
    // price and no start, so no crossed-out price is drawn for it.
    return {{QStringLiteral("类别"), QStringLiteral("系列"), QStringLiteral("型号"), QStringLiteral("价格"),
             QStringLiteral("原价"), QStringLiteral("促销价"), QStringLiteral("促销开始")},
            {QStringLiteral("台式机"), QStringLiteral("家悦"), QStringLiteral("M500"), QStringLiteral("5999"),
             QStringLiteral("6499"), QStringLiteral("4599"), QStringLiteral("2026-12-17")},
            {QStringLiteral("台式机"), QStringLiteral("家悦"), QStringLiteral("M300"), QStringLiteral("3999"),
             QStringLiteral("4299"), QStringLiteral("3799"), QStringLiteral("2026-12-17")},
            {QStringLiteral("台式机"),
             QStringLiteral("家悦"),
             QStringLiteral("M100"),
             QStringLiteral("2999"),
             {},
             {},
             {}}};
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot of the same
// name.
class TestPriceChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCrossedOutPriceIsHeldToWhatIsKnown_data();
    void aCrossedOutPriceIsHeldToWhatIsKnown();
    void theSevenDaysAreSaidAsTheCalendarHasThem_data();
    void theSevenDaysAreSaidAsTheCalendarHasThem();
    void theCardsFieldsGiveTheCrossedOutPrice_data();
    void theCardsFieldsGiveTheCrossedOutPrice();
    void aBatchRowRefusedFailsAlone();
    void theCommandLineSaysUncheckedAndRefusesUnderStrict();
};

// In each row, an empty problem means the crossed-out price is accepted. Notes are remarks that do
// not block the price. The unchecked flag says that nothing could confirm the price.
void TestPriceChecks::aCrossedOutPriceIsHeldToWhatIsKnown_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<qint64>("suggestedFen"); // 0: the catalog has none
    QTest::addColumn<bool>("history");        // false: no history at all
    QTest::addColumn<PriceEvidence>("known");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<bool>("unchecked");

    // This is the refusal's closing advice, where %1 is the highest crossed-out price that would
    // pass, in yuan. Calling arg with a QString keeps "5499.50", while arg with an int gives
    // "5499".
    const QString lower = QStringLiteral("；请写明划线价说明（如 厂商建议零售价）或改为不高于 %1 元");
    // The crossed-out price 5999 is above the week's lowest sale of 4999, so it is refused and
    // capped at 4999.
    QTest::newRow("sold below") << QString() << qint64(0) << true << evidence(499900) << false
                                << QStringLiteral("划线价 5999 元高于 12月10日至16日 最低成交价 4999 元；"
                                                  "请写明划线价说明（如 厂商建议零售价）或改为不高于 4999 元")
                                << QStringList() << false;
    // Equal to the lowest sale is not higher, so the price passes.
    QTest::newRow("sold at it") << QString() << qint64(0) << true << evidence(599900) << false << QString()
                                << QStringList() << false;
    // The lowest price tag (5499.50) alone is enough to refuse, even though the lowest sale (6299)
    // is above the crossed-out 5999. The message names the price tag.
    QTest::newRow("shown below, sold above")
        << QString() << qint64(0) << true << evidence(629900, 549950) << false
        << QStringLiteral("划线价 5999 元高于 12月10日至16日 最低标价 5499.50 元") +
               lower.arg(QStringLiteral("5499.50"))
        << QStringList() << false;
    QTest::newRow("shown below, nothing sold")
        << QString() << qint64(0) << true << evidence({}, 549900) << false
        << QStringLiteral("划线价 5999 元高于 12月10日至16日 最低标价 5499 元") + lower.arg(5499)
        << QStringList() << false;
    // When the sale and the price tag are equal, the message names the sale.
    QTest::newRow("sold and shown alike: the sale is named")
        << QString() << qint64(0) << true << evidence(549900, 549900) << false
        << QStringLiteral("划线价 5999 元高于 12月10日至16日 最低成交价 5499 元") + lower.arg(5499)
        << QStringList() << false;
    // With nothing in the week, the last sale before the window (3 December, 5299) is the
    // yardstick, and the message adds that the week had no sale.
    QTest::newRow("the last sale before, below")
        << QString() << qint64(0) << true << evidence({}, {}, 529900) << false
        << QStringLiteral("划线价 5999 元高于 12月3日 最近一次成交价 5299 元（12月10日至16日 没有成交）") +
               lower.arg(5299)
        << QStringList() << false;
    QTest::newRow("the last sale before, above") << QString() << qint64(0) << true << evidence({}, {}, 699900)
                                                 << false << QString() << QStringList() << false;
    // A sale inside the week is used even though the earlier last sale (4999) is lower, so 5999
    // against 5999 passes.
    QTest::newRow("a sale in the week stands before the last one")
        << QString() << qint64(0) << true << evidence(599900, {}, 499900) << false << QString()
        << QStringList() << false;
    // An empty history and no history at all give the same result: a note rather than a problem,
    // with the unchecked flag set.
    QTest::newRow("nothing known") << QString() << qint64(0) << true << evidence({}) << false << QString()
                                   << QStringList{kUnchecked} << true;
    QTest::newRow("no history") << QString() << qint64(0) << false << PriceEvidence() << false << QString()
                                << QStringList{kUnchecked} << true;
    // Under strict checking, the same unchecked note becomes the problem itself, with the refusal
    // sentence appended, and the notes list is empty.
    QTest::newRow("nothing known, strict")
        << QString() << qint64(0) << true << evidence({}) << true
        << kUnchecked +
               QStringLiteral("；严格核对时不画无法核对的划线价，请写明划线价说明（如 厂商建议零售价）"
                              "或导入成交记录")
        << QStringList() << true;
    // Strict checking changes nothing when the evidence is enough to decide.
    QTest::newRow("strict, known") << QString() << qint64(0) << true << evidence(599900) << true << QString()
                                   << QStringList() << false;

    const QString maker = QStringLiteral("厂商建议零售价");
    // With the maker's suggested price as the stated basis, an exact match with the catalog (5999)
    // passes even though a lower sale (4999) lies in the week. The seven-day comparison is not
    // applied to this basis.
    QTest::newRow("the maker's price, equal, a lower sale aside")
        << maker << qint64(599900) << true << evidence(499900) << false << QString() << QStringList()
        << false;
    // A mismatch is refused by naming the catalog's 6299. The higher week sale (6999) plays no
    // part.
    QTest::newRow("the maker's price, unequal")
        << maker << qint64(629900) << true << evidence(699900) << false
        << QStringLiteral("划线价 5999 元标为厂商建议零售价，但型号库里这个型号的建议零售价是 6299 元；"
                          "请改为 6299 元或改写划线价说明")
        << QStringList() << false;
    const QString noSuggested =
        QStringLiteral("划线价 5999 元标为厂商建议零售价，但型号库里没有这个型号的建议零售价，无法核对");
    // With no catalog price, the basis cannot be confirmed: a note and unchecked without strict, a
    // problem with strict.
    QTest::newRow("the maker's price, none in the catalog")
        << maker << qint64(0) << false << PriceEvidence() << false << QString() << QStringList{noSuggested}
        << true;
    QTest::newRow("the maker's price, none in the catalog, strict")
        << maker << qint64(0) << false << PriceEvidence() << true
        << noSuggested + QStringLiteral(
                             "；严格核对时不画无法核对的划线价，请在型号库的“建议零售价”列填上这个型号的价格")
        << QStringList() << true;

    // Expected when the regular price rose from 4999 to 5999 on 5 December, less than 30 days
    // before the 17 December start. The promotion price shown, 4599, comes from the StruckPrice's
    // paid price of 459900.
    const QString raised = QStringLiteral(
        "划线价 5999 元：正常售价 12月5日 才从 4999 元提到 5999 元，离 12月17日 促销开始不到 30 天；"
        "临时提价后再打折（促销价 4599 元），可能被认定为价格欺诈");
    const QList<PricePoint> raise{{noon(2026, 12, 1), 499900}, {noon(2026, 12, 5), 599900}};
    // The raise produces a note only; the problem stays empty.
    QTest::newRow("raised to it within 30 days")
        << QString() << qint64(0) << true << evidence({}, 599900, {}, raise) << false << QString()
        << QStringList{raised} << false;
    // The raise note and the week-sale refusal are independent, so both appear. The note quotes
    // the price the regular price rose to (6499), not the crossed-out price.
    QTest::newRow("raised past it, and refused besides")
        << QString() << qint64(0) << true
        << evidence(499900, {}, {}, {{noon(2026, 12, 1), 499900}, {noon(2026, 12, 5), 649900}}) << false
        << QStringLiteral("划线价 5999 元高于 12月10日至16日 最低成交价 4999 元") + lower.arg(4999)
        << QStringList{QString(raised).replace(QStringLiteral("提到 5999 元"),
                                               QStringLiteral("提到 6499 元"))}
        << false;
    // A regular price that was lowered to the crossed-out price draws no note.
    QTest::newRow("lowered to it") << QString() << qint64(0) << true
                                   << evidence({}, 599900, {},
                                               {{noon(2026, 12, 1), 699900}, {noon(2026, 12, 5), 599900}})
                                   << false << QString() << QStringList() << false;
    // A raise from 4599 to 4999 stays below the crossed-out 5999 and draws no note. In these rows,
    // only raises that reach 5999 or more are noted.
    QTest::newRow("raised, still below it")
        << QString() << qint64(0) << true
        << evidence({}, 599900, {}, {{noon(2026, 12, 1), 459900}, {noon(2026, 12, 5), 499900}}) << false
        << QString() << QStringList() << false;

    // A basis in the shop's own words that names other days.
    const QString own = QStringLiteral("12月1日至7日售价");
    // With this basis, the seven-day comparison is skipped, even under strict checking and with a
    // lower sale in the week.
    QTest::newRow("the shop's words: no seven days")
        << own << qint64(0) << true << evidence(499900) << true << QString() << QStringList() << false;
    // The raise check still applies with this basis.
    QTest::newRow("the shop's words, raised") << own << qint64(0) << true << evidence({}, {}, {}, raise)
                                              << false << QString() << QStringList{raised} << false;
}

void TestPriceChecks::aCrossedOutPriceIsHeldToWhatIsKnown()
{
    QFETCH(QString, basis);
    QFETCH(qint64, suggestedFen);
    QFETCH(bool, history);
    QFETCH(PriceEvidence, known);
    QFETCH(bool, strict);
    QFETCH(QString, problem);
    QFETCH(QStringList, notes);
    QFETCH(bool, unchecked);

    // The fields are, in order: crossed-out 5999, the row's basis, paid 4599, the promotion start,
    // and no end.
    const StruckPrice struck{599900, basis, 459900, kStart, std::nullopt};
    // A suggestedFen of 0 becomes "no catalog price", and history false passes no evidence at all
    // rather than empty evidence.
    const PriceCheck check =
        checkStruckPrice(struck, suggestedFen > 0 ? std::optional(suggestedFen) : std::nullopt,
                         history ? std::optional(known) : std::nullopt, strict, kNow);
    QCOMPARE(check.problem, problem);
    QCOMPARE(check.notes, notes);
    QCOMPARE(check.unchecked, unchecked);
}

// Rows cover a window inside one month, a window crossing a month boundary, and a window crossing
// a year boundary, which adds the year to both ends.
void TestPriceChecks::theSevenDaysAreSaidAsTheCalendarHasThem_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QString>("days");
    QTest::newRow("within a month") << kStart << QStringLiteral("12月10日至16日");
    // A start on 3 December gives the seven days 26 November to 2 December.
    QTest::newRow("across a month") << QDateTime(QDate(2026, 12, 3), QTime(0, 0))
                                    << QStringLiteral("11月26日至12月2日");
    QTest::newRow("across a year") << QDateTime(QDate(2027, 1, 3), QTime(0, 0))
                                   << QStringLiteral("2026年12月27日至2027年1月2日");
    // A comparison begun in the afternoon takes in the morning of its own day.
    QTest::newRow("begun in the day")
        << QDateTime(QDate(2026, 12, 17), QTime(15, 0)) << QStringLiteral("12月10日至17日");
}

void TestPriceChecks::theSevenDaysAreSaidAsTheCalendarHasThem()
{
    QFETCH(QDateTime, start);
    QFETCH(QString, days);
    // Evidence that holds only the comparison start always yields the unchecked note, so the only
    // varying part is the wording of the day span. The same start goes to both the StruckPrice and
    // the evidence.
    const PriceCheck check = checkStruckPrice({599900, {}, 459900, start, std::nullopt}, std::nullopt,
                                              evidence({}, {}, {}, {}, start), false, kNow);
    QCOMPARE(
        check.notes,
        QStringList{
            QStringLiteral("划线价 5999 元无法核对：%1 没有成交或标价记录，之前也没有成交记录").arg(days)});
}

// The page price is fixed at 599900 in the test body. It becomes the crossed-out price when no
// original price is given, and the paid price when no promotion price is given.
void TestPriceChecks::theCardsFieldsGiveTheCrossedOutPrice_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("promotion");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<qint64>("struckFen"); // 0: nothing crossed out
    QTest::addColumn<qint64>("paidFen");
    QTest::newRow("the original price over the promotion's")
        << QStringLiteral("6499") << QStringLiteral("4599") << QStringLiteral("2026-12-17")
        << QStringLiteral("2026-12-31") << qint64(649900) << qint64(459900);
    QTest::newRow("the page's price over the promotion's")
        << QString() << QStringLiteral("4599") << QString() << QString() << qint64(599900) << qint64(459900);
    // The original price is written with a thousands comma and a currency unit and is still read
    // as 6499.
    QTest::newRow("the original price over the page's") << QStringLiteral("6,499元") << QString() << QString()
                                                        << QString() << qint64(649900) << qint64(599900);
    // A start after kNow means no crossed-out price yet.
    QTest::newRow("a promotion to come")
        << QStringLiteral("6499") << QStringLiteral("4599") << QStringLiteral("2026-12-25") << QString()
        << qint64(0) << qint64(0);
    // An end before kNow means the promotion is over.
    QTest::newRow("a promotion ended") << QStringLiteral("6499") << QStringLiteral("4599") << QString()
                                       << QStringLiteral("2026-12-19") << qint64(0) << qint64(0);
    QTest::newRow("no promotion") << QString() << QString() << QString() << QString() << qint64(0)
                                  << qint64(0);
    // An original price equal to the promotion price gives nothing to cross out.
    QTest::newRow("a crossed-out price refused already") << QStringLiteral("4599") << QStringLiteral("4599")
                                                         << QString() << QString() << qint64(0) << qint64(0);
}

void TestPriceChecks::theCardsFieldsGiveTheCrossedOutPrice()
{
    QFETCH(QString, original);
    QFETCH(QString, promotion);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(qint64, struckFen);
    QFETCH(qint64, paidFen);
    PriceCardFields fields;
    fields.originalPrice = original;
    fields.promotionPrice = promotion;
    fields.start = start;
    fields.end = end;
    // Returns nullopt whenever nothing is to be crossed out, so the remaining comparisons run only
    // for rows that draw one.
    const std::optional<StruckPrice> struck = struckPriceOf(fields, Page::Desktop, 599900, kNow);
    QCOMPARE(struck.has_value(), struckFen > 0);
    if (!struck) {
        return;
    }
    QCOMPARE(struck->struckFen, struckFen);
    QCOMPARE(struck->paidFen, paidFen);
    QCOMPARE(struck->basis, QString());
    // A start is present only when the field is given. A bare date is read as local midnight of
    // that day.
    QCOMPARE(struck->start.has_value(), !start.isEmpty());
    if (!start.isEmpty()) {
        QCOMPARE(*struck->start, QDateTime(QDate::fromString(start, Qt::ISODate), QTime(0, 0)));
    }
    if (!end.isEmpty()) {
        // A day given alone lasts to its end.
        QCOMPARE(*struck->end, QDateTime(QDate::fromString(end, Qt::ISODate).addDays(1), QTime(0, 0)));
    }
}

void TestPriceChecks::aBatchRowRefusedFailsAlone()
{
    // The history's evidence of each model, as the shop's sales and price tags left it.
    struct Asked {
        QString model;
        std::optional<QDateTime> start;
        qint64 struckFen;
    };
    QList<Asked> asked;
    // The evidence callback records every request in asked, which is captured by reference, and
    // stands in for a history.
    PriceChecking checking;
    checking.evidence = [&](const history::Goods& goods, std::optional<QDateTime> start, qint64 struckFen,
                            const QDateTime&) {
        asked << Asked{goods.model, start, struckFen};
        // M500 is given a lowest sale of 4999, so its 6499 is refused. Every other model gets
        // 4299, which equals M300's crossed-out price, so M300 passes.
        return evidence(goods.model.contains(QStringLiteral("M500")) ? 499900 : 429900, {}, {}, {},
                        start.value_or(kNow));
    };
    // The refused row 2 appears only in problems. Rows 3 and 4 become jobs, and M100's job draws
    // no crossed-out price.
    const batch::Plan plan =
        batch::planBatch(platform::sheetFromRows(shopRows()), imaging::FileType::Png, {}, kNow, checking);
    QCOMPARE(plan.problems,
             QStringList{QStringLiteral("第 2 行：划线价 6499 元高于 12月10日至16日 最低成交价 4999 元；"
                                        "请写明划线价说明（如 厂商建议零售价）或改为不高于 4999 元")});
    QCOMPARE(plan.jobs.size(), qsizetype(2));
    QCOMPARE(plan.jobs[0].rowNumber, 3);
    QCOMPARE(plan.jobs[1].rowNumber, 4);
    QVERIFY(plan.jobs[1].card.struckPrice.isEmpty());
    // Asked once for each crossed-out price drawn, with its goods and the promotion's start.
    QCOMPARE(asked.size(), qsizetype(2));
    QVERIFY2(asked[0].model.contains(QStringLiteral("M500")), qPrintable(asked[0].model));
    QCOMPARE(asked[0].struckFen, qint64(649900));
    // The start "2026-12-17" reaches the callback as local midnight, which is kStart.
    QCOMPARE(asked[0].start, std::optional(kStart));
    QVERIFY2(asked[1].model.contains(QStringLiteral("M300")), qPrintable(asked[1].model));
    QCOMPARE(asked[1].struckFen, qint64(429900));

    // The window's check of the same form says what the batch says of its row.
    DesktopForm form;
    form.series = QStringLiteral("家悦");
    form.model = QStringLiteral("M500");
    form.price = QStringLiteral("5999");
    PriceCardFields fields;
    fields.originalPrice = QStringLiteral("6499");
    fields.promotionPrice = QStringLiteral("4599");
    fields.start = QStringLiteral("2026-12-17");
    // The form check returns the same problem text without the row prefix. It makes a third
    // callback request, for M500, which is why the last request must match the first.
    QCOMPARE(QStringLiteral("第 2 行：") + batch::checkFormPrices(form, fields, kNow, checking).problem,
             plan.problems.front());
    QCOMPARE(asked.last().model, asked.first().model);

    // The others are made; the run counts the refused row as failed.
    QTemporaryDir folder;
    batch::RunOptions options;
    options.folder = folder.path();
    // The atomic flag set to false means the run is not cancelled. Only the two planned jobs are
    // made.
    const batch::RunSummary run = batch::runBatch(plan.jobs, options, std::atomic<bool>(false));
    QCOMPARE(run.made, 2);
    // The totals count the row refused at planning as failed, so the batch is not complete
    // although the run itself failed nothing.
    const batch::Totals totals = batch::totalsOf(plan, run);
    QCOMPARE(totals.failed, 1);
    QVERIFY(!totals.complete());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), qsizetype(2));
}

void TestPriceChecks::theCommandLineSaysUncheckedAndRefusesUnderStrict()
{
    // This test needs to start the built program as a child process.
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir dir;
    const QString sheet = dir.filePath(QStringLiteral("价目表.csv"));
    {
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QString text;
        for (const QStringList& row : shopRows()) {
            // Fields are joined with plain commas, with no quoting. None of the rows contains a
            // comma.
            text += row.join(QLatin1Char(',')) + QLatin1Char('\n');
        }
        file.write(text.toUtf8());
    }
    const QString unchecked = QStringLiteral(
        "第 %1 行：划线价 %2 元无法核对：12月10日至16日 没有成交或标价记录，之前也没有成交记录");

    // No history: drawn, and said once a row.
    const QString out = dir.filePath(QStringLiteral("壁纸"));
    // The child process is given no history, so both promoted rows are unchecked yet still drawn.
    // Each is reported exactly once, the exit status is 0, and all three files are made.
    const Run drawn = batchCommand(
        {sheet, QStringLiteral("--out"), out, QStringLiteral("--at"), QStringLiteral("2026-12-20 10:00")});
    QCOMPARE(drawn.status, 0);
    QVERIFY2(drawn.err.contains(unchecked.arg(2).arg(6499) + QLatin1Char('\n')), qPrintable(drawn.err));
    QVERIFY2(drawn.err.contains(unchecked.arg(3).arg(4299) + QLatin1Char('\n')), qPrintable(drawn.err));
    QCOMPARE(drawn.err.count(QStringLiteral("无法核对")), 2);
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), qsizetype(3));

    // Strict: those rows fail alone, the run says so in its status.
    const QString strictOut = dir.filePath(QStringLiteral("严格"));
    // With --strict, the two unchecked rows are refused. Only M100's file is made, and the exit
    // status of 1 reports the failures.
    const Run strict = batchCommand({sheet, QStringLiteral("--out"), strictOut, QStringLiteral("--at"),
                                     QStringLiteral("2026-12-20 10:00"), QStringLiteral("--strict")});
    QCOMPARE(strict.status, 1);
    const QString refused =
        QStringLiteral("；严格核对时不画无法核对的划线价，请写明划线价说明（如 厂商建议零售价）"
                       "或导入成交记录");
    QVERIFY2(strict.err.contains(unchecked.arg(2).arg(6499) + refused), qPrintable(strict.err));
    QVERIFY2(strict.err.contains(unchecked.arg(3).arg(4299) + refused), qPrintable(strict.err));
    QCOMPARE(QDir(strictOut).entryList(QDir::Files).size(), qsizetype(1));
}

QTEST_MAIN(TestPriceChecks)
#include "tst_pricechecks.moc"
