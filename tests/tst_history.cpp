// The price history in a real SQLite file: what the evidence for a crossed-out price holds, writers
// in two processes at once and one killed half way, damaged and unusable files, the shop's sales
// imported from CSV and from a workbook another program wrote, the export read back, and the
// wallpapers batch and follow record.
#include "TestSupport.h"
#include "core/backends/WallpaperBackend.h"
#include "core/batch/Plan.h"
#include "core/batch/Run.h"
#include "core/follow/Follow.h"
#include "core/history/PriceHistory.h"
#include "core/history/SalesSheet.h"
#include "core/sheet/Sheet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/mount.h>
#include <unistd.h>

using history::Goods;
using history::PriceHistory;
using history::PricePoint;
using history::Sale;
using history::Shown;

namespace {

// Milliseconds in one day, 86,400,000; the first factor is 64-bit, so every product is computed in
// qint64 before dayAt scales it by a fraction.
constexpr qint64 kDayMs = qint64(24) * 60 * 60 * 1000;

// The moment every case of the evidence counts its days from.
const QDateTime kBase(QDate(2026, 12, 10), QTime(0, 0), Qt::UTC);

// Turns a day count relative to kBase into a UTC moment; fractions and negatives are allowed, so
// -0.5 is 43,200,000 ms before kBase, noon of the day before. The cast to qint64 truncates toward
// zero.
QDateTime dayAt(double day)
{
    return kBase.addMSecs(qint64(day * double(kDayMs)));
}

// The goods every evidence case asks about and plainShown records; Event takes its default model
// and configuration from here, so a case names other goods only through soldAs.
const Goods kGoods{Page::Desktop, QStringLiteral("Murello 家悦 M500"), QStringLiteral("i5-12400 / 16GB")};

// One price of a case: shown on a wallpaper, or a sale.
struct Event {
    // Picks which record evidence() builds from the event: a Sale when true, a Shown when false.
    bool sold = false;
    // Offset from kBase in days, passed through dayAt, so fractional values test the edges of the
    // windows.
    double day = 0;
    qint64 yuan = 0;        // paid
    qint64 regularYuan = 0; // shown: the page's own price; 0: the one paid
    qint64 struckYuan = 0;  // shown: crossed out; 0: none
    QString model = kGoods.model;
    QString configuration = kGoods.configuration;
    // std::nullopt stands for a sale whose category was not given; the matching case uses it to
    // show that such a sale still counts for desktop goods.
    std::optional<Page> page = Page::Desktop;
};

// Regular and struck prices default to 0, which evidence() reads as "keep plainShown's regular
// price equal to the paid one" and "no crossed-out price". The model, configuration and page fall
// to Event's defaults through aggregate initialisation.
Event shownAt(double day, qint64 yuan, qint64 regularYuan = 0, qint64 struckYuan = 0)
{
    return {false, day, yuan, regularYuan, struckYuan};
}

// A sale of kGoods on the desktop page; only the day and price vary.
Event soldAt(double day, qint64 yuan)
{
    return {true, day, yuan};
}

// A sale whose model, configuration or page differ from kGoods, so a case can test which spellings
// and parts are taken as the same goods.
Event soldAs(double day, qint64 yuan, const QString& model, const QString& configuration,
             std::optional<Page> page = Page::Desktop)
{
    return {true, day, yuan, 0, 0, model, configuration, page};
}

// A point expected: at a day, in yuan; 0 yuan: none.
struct Point {
    // Offset from kBase in days, turned into a moment by pricePoint through dayAt.
    double day = 0;
    qint64 yuan = 0;
};

// Renders a point as its fen and its ISO time with milliseconds, so a failed QCOMPARE prints both
// sides readably and two empty points compare equal as "none".
QString text(const std::optional<PricePoint>& point)
{
    return point ? QStringLiteral("%1 at %2").arg(point->fen).arg(point->at.toString(Qt::ISODateWithMs))
                 : QStringLiteral("none");
}

// Builds the expected point: yuan times 100 gives fen, and 0 yuan gives nullopt. For example {-3,
// 4999} becomes 499900 fen at three days before kBase.
std::optional<PricePoint> pricePoint(const Point& point)
{
    return point.yuan == 0 ? std::nullopt : std::optional(PricePoint{dayAt(point.day), point.yuan * 100});
}

// Joins the points with ", "; an empty list gives an empty string, so an expected empty
// regularBefore matches a result with none.
QString text(const QList<PricePoint>& points)
{
    QStringList texts;
    for (const PricePoint& point : points) {
        texts << text(point);
    }
    return texts.join(QStringLiteral(", "));
}

// On a failed open it returns a fixed marker rather than empty bytes, so an unreadable file does
// not compare equal to an empty one. Two unreadable reads do compare equal, which the
// unusable-file case relies on.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// True only when the file opened and every byte was written. WriteOnly truncates a file that is
// already there.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Opens the history and prints any problem or notice as a warning without failing the test. The
// pointer it returns is null when opening failed, so callers either QVERIFY it or use it directly
// where opening cannot fail.
std::shared_ptr<const PriceHistory> opened(const QString& path)
{
    const PriceHistory::Opening opening = PriceHistory::open(path);
    if (!opening.problem.isEmpty() || !opening.notice.isEmpty()) {
        qWarning("%s%s", qPrintable(opening.problem), qPrintable(opening.notice));
    }
    return opening.history;
}

// A showing at one price: regular equals paid, and the crossed-out price, monitor and thumbnail
// keep Shown's defaults. The host and sha256 are fixed values that the tests only compare, never
// check against a file.
Shown plainShown(const QDateTime& at, qint64 fen, const QString& source, int row)
{
    Shown shown;
    shown.at = at;
    shown.host = QStringLiteral("展示机-01");
    shown.goods = kGoods;
    shown.paidFen = fen;
    shown.regularFen = fen;
    shown.source = source;
    shown.row = row;
    shown.sha256 = QStringLiteral("00");
    return shown;
}

using Run = testing::ProgramRun;

// Runs the wallpaper program as a child with these arguments through TestSupport; the result gives
// status, stdout and stderr.
Run runProgram(const QStringList& arguments)
{
    return testing::runWallpaperProgram(arguments);
}

// Hex SHA-256 of a file's bytes, compared with the digest the history stored for the picture it
// wrote. A file that cannot be read hashes contentOf's marker.
QString sha256Of(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(contentOf(path), QCryptographicHash::Sha256).toHex());
}

// Reads a wall-clock time in the test machine's local zone and turns it into UTC, the way moments
// typed in a sheet or on the command line are read. For example, local(12, 10, 15, 30) is 15:30
// local time on 10 December.
QDateTime local(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute)).toUTC();
}

// Sets every picture it is given, as a desktop that takes one.
class AcceptingBackend : public platform::WallpaperBackend {
public:
    // Every path it was asked to set, in order; the follow test counts them to see that the
    // wallpaper was set even when the history failed.
    QStringList paths;
    // Always reports an X11 desktop.
    platform::Desktop desktop() const override { return platform::Desktop::X11; }
    // Records the path and reports success without touching any real desktop.
    bool setWallpaper(const QString& path) override
    {
        paths << path;
        return true;
    }
};

// A price list of a plain row and a row with a promotion running now.
const QByteArray kPriceList = "类别,系列,型号,处理器,内存,价格,原价,促销价,促销语\n"
                              "台式机,Murello 家悦,M500,i5-12400,16GB,4999,,,\n"
                              "台式机,Murello 家悦,M600,i7-13700,32GB,6499,6999,5999,限时特惠\n";

// Puts a folder where the history's file was, so that every write from now on fails.
bool breakHistory(const QString& path)
{
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        QFile::remove(file);
    }
    return QDir().mkpath(path);
}

} // namespace

// These declarations let QTest::addColumn and QFETCH carry the types as test data.
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(history::Sale)
Q_DECLARE_METATYPE(Point)

class TestHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each *_data function fills the rows for the test of the same name, and QtTest runs that test
    // once per row.
    void evidence_data();
    void evidence();
    void processesWriteAtOnce_data();
    void processesWriteAtOnce();
    void aWriterKilledHalfWayLosesNoCommittedRecord();
    void aDamagedFileIsSetAsideAndSaid_data();
    void aDamagedFileIsSetAsideAndSaid();
    void aFileThatCannotBeOpenedIsLeftAlone_data();
    void aFileThatCannotBeOpenedIsLeftAlone();
    void salesAreImportedOnce_data();
    void salesAreImportedOnce();
    void aSheetOfNoSalesIsRefusedWhole();
    void exportReadsBackAsRecorded_data();
    void exportReadsBackAsRecorded();
    void batchRecordsEveryWallpaperItWrites();
    void aRunWhoseHistoryFailsStillMakesItsWallpapers();
    void followRecordsTheWallpaperItSets();
    void aCrossedOutPriceAboveTheWeeksSalesIsRefused();
    void whatEachMachineShowedThen_data();
    void whatEachMachineShowedThen();
    void aFileOfTheFirstVersionIsMigratedInPlace();

private:
    // One temporary folder for the whole test object, removed with it. Each case takes its own
    // file name or its own XXXXXX subfolder, so no case sees the files of another.
    QTemporaryDir m_dir;
};

// Columns: the recorded events, whether a promotion start is given and its day, the crossed-out
// price, the moment of asking, and the expected comparison start, lowest sale, last earlier sale,
// lowest showing and regular prices. A Point of 0 yuan means none expected.
void TestHistory::evidence_data()
{
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<bool>("promotionStarts");
    QTest::addColumn<double>("startDay");
    QTest::addColumn<qint64>("struckYuan");
    QTest::addColumn<double>("nowDay");
    QTest::addColumn<double>("comparisonDay");
    QTest::addColumn<Point>("lowestSold");
    QTest::addColumn<Point>("lastSoldBefore");
    QTest::addColumn<Point>("lowestShown");
    QTest::addColumn<QList<Point>>("regularBefore");

    // The window runs over the seven days before day 0: the sales on days -3 and -5 fall inside it
    // and the one on day -8 does not, so the lowest is 4999 on day -3 and the lower 3999 is
    // ignored. With a sale in the window, there is no last earlier sale.
    QTest::newRow("the lowest sale of the seven days before the promotion")
        << QList<Event>{soldAt(-3, 4999), soldAt(-5, 5299), soldAt(-8, 3999)} << true << 0.0 << qint64(5999)
        << 2.0 << 0.0 << Point{-3, 4999} << Point{} << Point{} << QList<Point>{};
    // Day -7 is inside the window and day 0 is outside it, so the 3000 sale at the start does not
    // count. Of 4100 on day -7 and 4500 on day -0.5, the lowest is 4100.
    QTest::newRow("the seventh day before counts, the start does not")
        << QList<Event>{soldAt(-7, 4100), soldAt(0, 3000), soldAt(-0.5, 4500)} << true << 0.0 << qint64(5999)
        << 1.0 << 0.0 << Point{-7, 4100} << Point{} << Point{} << QList<Point>{};
    // No sale falls in days -7 to 0, so the latest earlier sale is given: the one on day -10, not
    // the lower one on day -20.
    QTest::newRow("no sale in the seven days: the last one before them")
        << QList<Event>{soldAt(-10, 4899), soldAt(-20, 4599)} << true << 0.0 << qint64(5999) << 1.0 << 0.0
        << Point{} << Point{-10, 4899} << Point{} << QList<Point>{};
    // The sale and both showings on days 1 and 2 fall after the start, so none of them is counted.
    // What is left is the sale of 4999 on day -2 and the showing of 5299 on day -1, which is also
    // the one regular price listed.
    QTest::newRow("prices of the promotion's own days never count against it")
        << QList<Event>{soldAt(1, 3999), shownAt(1, 3999, 5499, 5999), shownAt(2, 3999, 5499, 5999),
                        soldAt(-2, 4999), shownAt(-1, 5299)}
        << true << 0.0 << qint64(5999) << 3.0 << 0.0 << Point{-2, 4999} << Point{} << Point{-1, 5299}
        << QList<Point>{{-1, 5299}};
    // With no start given, the comparison begins at day -2, the first showing crossed out at 5999;
    // the showing on day -3 is crossed out at 6999, so it does not begin it. The window -9 to -2
    // gives a lowest showing of 4899 on day -3. The regular price there stays at 5599, so only day
    // -4 is listed. The sale on day -1 is after the start.
    QTest::newRow("without a start, the first showing of the crossed-out price begins it")
        << QList<Event>{shownAt(-4, 5599), shownAt(-2, 4999, 5599, 5999), shownAt(1, 4999, 5599, 5999),
                        shownAt(-3, 4899, 5599, 6999), soldAt(-1, 4500)}
        << false << 0.0 << qint64(5999) << 3.0 << -2.0 << Point{} << Point{} << Point{-3, 4899}
        << QList<Point>{{-4, 5599}};
    // With no events, the comparison starts at the moment of asking, day 0, and every point is
    // empty.
    QTest::newRow("nothing known: the comparison begins now")
        << QList<Event>{} << false << 0.0 << qint64(5999) << 0.0 << 0.0 << Point{} << Point{} << Point{}
        << QList<Point>{};
    // The 30 days are -30 to 0, so the showing on day -40 is left out. 4999 first appears on day
    // -25, and day -20 repeats it; 5999 appears on day -10 and is repeated on day -5; 5499 appears
    // on day -2. Only the changes are listed. The lowest showing of the seven days is 5499 on day
    // -2.
    QTest::newRow("the regular prices of the 30 days before, where they changed")
        << QList<Event>{shownAt(-40, 4999), shownAt(-25, 4999), shownAt(-20, 4999),
                        shownAt(-10, 5999), shownAt(-5, 5999),  shownAt(-2, 5499)}
        << true << 0.0 << qint64(5999) << 1.0 << 0.0 << Point{} << Point{} << Point{-2, 5499}
        << QList<Point>{{-25, 4999}, {-10, 5999}, {-2, 5499}};
    // The expected 4700 shows which sales counted. The sales of 3000 (another model), 3500
    // (another configuration) and 3600 (the notebook page) did not. The sale whose configuration
    // is written in other case and spacing and that has no page did count.
    QTest::newRow("the same goods however their blanks and letters are written")
        << QList<Event>{soldAs(-1, 3000, QStringLiteral("Murello 家悦 M600"), {}),
                        soldAs(-2, 4800, QStringLiteral("murello家悦  m500"), {}),
                        soldAs(-1.5, 3500, kGoods.model, QStringLiteral("i7-13700 / 32GB")),
                        soldAs(-1, 3600, kGoods.model, {}, Page::Notebook),
                        soldAs(-3, 4700, kGoods.model, QStringLiteral("I5-12400/16gb"), std::nullopt)}
        << true << 0.0 << qint64(5999) << 1.0 << 0.0 << Point{-3, 4700} << Point{} << Point{}
        << QList<Point>{};
    // A sale naming only one part that the configuration has (4600) counts. A sale naming another
    // processor (4000) does not, and neither does one adding a part the configuration lacks
    // (3900); otherwise the lowest would be below 4600.
    QTest::newRow("a sale naming some of the configuration's parts")
        << QList<Event>{soldAs(-1, 4600, kGoods.model, QStringLiteral("i5-12400")),
                        soldAs(-2, 4000, kGoods.model, QStringLiteral("i7-13700")),
                        soldAs(-3, 3900, kGoods.model, QStringLiteral("i5-12400 / 16GB / 1TB"))}
        << true << 0.0 << qint64(5999) << 1.0 << 0.0 << Point{-1, 4600} << Point{} << Point{}
        << QList<Point>{};
}

// Records each case's events, then asks for the evidence about kGoods and compares every part of
// it as text, so a mismatch prints readable prices and times.
void TestHistory::evidence()
{
    QFETCH(QList<Event>, events);
    QFETCH(bool, promotionStarts);
    QFETCH(double, startDay);
    QFETCH(qint64, struckYuan);
    QFETCH(double, nowDay);
    QFETCH(double, comparisonDay);
    QFETCH(Point, lowestSold);
    QFETCH(Point, lastSoldBefore);
    QFETCH(Point, lowestShown);
    QFETCH(QList<Point>, regularBefore);

    // The file is named after the data tag, so each row starts on an empty history.
    const QString path =
        m_dir.filePath(QStringLiteral("evidence-%1.sqlite").arg(QString::fromUtf8(QTest::currentDataTag())));
    const std::shared_ptr<const PriceHistory> kept = opened(path);
    QVERIFY(kept);
    QList<Sale> sales;
    // Showings are recorded one at a time as they come. Sales are collected and added in one
    // addSales call after the loop, so the order of events within a case does not matter.
    for (const Event& event : events) {
        if (event.sold) {
            sales << Sale{event.page,
                          event.model,
                          event.configuration,
                          event.yuan * 100,
                          dayAt(event.day),
                          QStringLiteral("成交.csv"),
                          2};
            continue;
        }
        Shown shown = plainShown(dayAt(event.day), event.yuan * 100, QStringLiteral("价目表.csv"), 2);
        // 0 keeps plainShown's regular price equal to the paid one.
        if (event.regularYuan > 0) {
            shown.regularFen = event.regularYuan * 100;
        }
        // 0 leaves struckFen unset, a showing without a crossed-out price.
        if (event.struckYuan > 0) {
            shown.struckFen = event.struckYuan * 100;
        }
        QCOMPARE(kept->record(shown), QString());
    }
    QCOMPARE(kept->addSales(sales).problem, QString());

    QString problem;
    // The start is passed only when the row says a promotion starts, so the rows without one test
    // the comparison starting from the first showing of the crossed-out price.
    const history::PriceEvidence found =
        kept->evidence(kGoods, promotionStarts ? std::optional(dayAt(startDay)) : std::nullopt,
                       struckYuan * 100, dayAt(nowDay), &problem);
    QCOMPARE(problem, QString());
    QCOMPARE(found.comparisonStart, dayAt(comparisonDay));
    QCOMPARE(text(found.lowestSold), text(pricePoint(lowestSold)));
    QCOMPARE(text(found.lastSoldBefore), text(pricePoint(lastSoldBefore)));
    QCOMPARE(text(found.lowestShown), text(pricePoint(lowestShown)));
    QList<PricePoint> regular;
    for (const Point& point : regularBefore) {
        regular << *pricePoint(point);
    }
    QCOMPARE(text(found.regularBefore), text(regular));
    // The evidence must say it knows something exactly when the case recorded at least one event.
    QCOMPARE(found.knowsAnything(), !events.isEmpty());
}

// Columns: how many child writers start at once, how many records each writes, and how many times
// the race is run, each round on a new file.
void TestHistory::processesWriteAtOnce_data()
{
    QTest::addColumn<int>("writers");
    QTest::addColumn<int>("each");
    QTest::addColumn<int>("rounds");
    QTest::newRow("two writing many records") << 2 << 150 << 1;
    // Where SQLite answers busy at once: a journal mode set while another holds the file.
    QTest::newRow("four beginning a new file together") << 4 << 3 << 10;
}

// Starts this same binary several times with --write-records (see main). Each child writes rows 1
// to `each` under the source w<n>. Once all have exited with 0, the file must hold writers × each
// records and every source-row pair; for example, 2 × 150 gives 300, from w0-1 to w1-150.
void TestHistory::processesWriteAtOnce()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(int, writers);
    QFETCH(int, each);
    QFETCH(int, rounds);
    for (int round = 1; round <= rounds; ++round) {
        // All begin on a file none has made yet, as a follow and a batch started together do.
        const QString path = m_dir.filePath(QStringLiteral("together-%1-%2.sqlite").arg(writers).arg(round));
        std::vector<std::unique_ptr<QProcess>> children;
        for (int writer = 0; writer < writers; ++writer) {
            children.push_back(std::make_unique<QProcess>());
            children.back()->start(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--write-records"), path,
                                    QStringLiteral("w%1").arg(writer), QString::number(each)});
        }
        for (const std::unique_ptr<QProcess>& child : children) {
            // Each child has up to 120 seconds; a timeout fails the round.
            QVERIFY(child->waitForFinished(120000));
            // A failed child's stderr holds its open or record problem, and it is printed as the
            // failure message.
            QVERIFY2(child->exitCode() == 0, child->readAllStandardError().constData());
        }
        const history::Records records = opened(path)->records();
        QCOMPARE(records.problem, QString());
        // The count catches records that were lost or doubled; the set below catches ones written
        // under the wrong source or row.
        QCOMPARE(records.shown.size(), qsizetype(writers * each));
        QSet<QString> written;
        for (const Shown& shown : records.shown) {
            written << QStringLiteral("%1-%2").arg(shown.source).arg(shown.row);
        }
        for (int writer = 0; writer < writers; ++writer) {
            for (int row = 1; row <= each; ++row) {
                QVERIFY(written.contains(QStringLiteral("w%1-%2").arg(writer).arg(row)));
            }
        }
    }
}

// Writes records without end in a child, kills it with SIGKILL once it has reported at least 40
// committed rows, then reopens the file. Every row it reported must be there, and the file must
// open without a problem or notice.
void TestHistory::aWriterKilledHalfWayLosesNoCommittedRecord()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString path = m_dir.filePath(QStringLiteral("killed.sqlite"));
    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--write-records"), path, QStringLiteral("killed"), QStringLiteral("0")});
    QVERIFY(writer.waitForStarted());
    // It says each record once its transaction is committed; killed while it writes the next ones.
    QByteArray said;
    // readAllStandardOutput drains what it returns, so the output is accumulated across the
    // retries until it holds 40 lines, for up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((said += writer.readAllStandardOutput()).count('\n') >= 40, 60000);
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished(30000));
    said += writer.readAllStandardOutput();
    const QList<QByteArray> lines = said.trimmed().split('\n');
    // The last number printed is the last row whose record had returned before the kill.
    const int committed = lines.constLast().toInt();
    QVERIFY(committed >= 40);

    const PriceHistory::Opening opening = PriceHistory::open(path);
    QCOMPARE(opening.problem, QString());
    QCOMPARE(opening.notice, QString());
    const history::Records records = opening.history->records();
    QCOMPARE(records.problem, QString());
    // There may be more records than reported: rows committed after their number was last read, or
    // never printed.
    QVERIFY(records.shown.size() >= committed);
    // The check expects records() to list the rows in the order they were written, 1 to committed.
    for (int row = 1; row <= committed; ++row) {
        QCOMPARE(records.shown.at(row - 1).row, row);
    }
}

void TestHistory::aDamagedFileIsSetAsideAndSaid_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("garbage bytes") << QStringLiteral("garbage");
    QTest::newRow("a database cut short") << QStringLiteral("truncated");
}

// Damages a file in one of two ways, then opens it. The file must be renamed aside, bytes
// unchanged, with a notice naming both files, and a new empty history must take its place.
void TestHistory::aDamagedFileIsSetAsideAndSaid()
{
    QFETCH(QString, damage);
    // The XXXXXX template gives each row its own folder, so the listing for the set-aside name
    // finds only this row's file.
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("damaged-XXXXXX")));
    const QString path = folder.filePath(QStringLiteral("price-history.sqlite"));
    if (damage == QLatin1String("garbage")) {
        QByteArray bytes;
        // Repeats the text until there are at least 8192 bytes, none of them a database header.
        for (int n = 0; bytes.size() < 8192; ++n) {
            bytes += "not a database at all " + QByteArray::number(n);
        }
        QVERIFY(writeBytes(path, bytes));
    } else {
        QList<Sale> sales;
        for (int n = 0; n < 3000; ++n) {
            // Every sale has its own model, price, day and row, so all 3000 are added, and the
            // file grows past 100,000 bytes.
            sales << Sale{Page::Desktop, QStringLiteral("M%1").arg(n), {}, 100000 + n, dayAt(-n), {}, n + 2};
        }
        QCOMPARE(opened(path)->addSales(sales).added, 3000);
        QFile file(path);
        QVERIFY(file.size() > 100000);
        // Keeps two fifths of the file; from 200,000 bytes, for example, 80,000 are left, so the
        // database ends partway through.
        QVERIFY(file.resize(file.size() * 2 / 5));
    }
    // Kept to prove the set-aside copy is the damaged file itself, not a changed one.
    const QByteArray before = contentOf(path);

    const PriceHistory::Opening opening = PriceHistory::open(path);
    QCOMPARE(opening.problem, QString());
    QVERIFY(opening.history);
    // Exactly one file matching the set-aside name pattern must exist after the open.
    const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("price-history.sqlite.损坏-*")});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(contentOf(folder.filePath(aside.constFirst())), before);
    // The notice must open by naming the damaged file and close by naming the set-aside file; the
    // message is printed on failure.
    QVERIFY2(opening.notice.startsWith(QStringLiteral("价格记录“%1”不能用（").arg(path)),
             qPrintable(opening.notice));
    QVERIFY2(
        opening.notice.endsWith(QStringLiteral("已改名为“%1”放在一边，重新开始记录").arg(aside.constFirst())),
        qPrintable(opening.notice));
    // A new one is begun in its place, and takes records.
    QCOMPARE(opening.history->records().shown.size(), qsizetype(0));
    // The new file is empty and takes a record straight away.
    QCOMPARE(opening.history->record(plainShown(dayAt(0), 499900, QStringLiteral("窗口"), 0)), QString());
    QCOMPARE(opening.history->records().shown.size(), qsizetype(1));
}

void TestHistory::aFileThatCannotBeOpenedIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder in its place") << QStringLiteral("folder") << QStringLiteral("这不是一个文件");
    QTest::newRow("its folder missing") << QStringLiteral("no folder") << QStringLiteral("文件夹");
    QTest::newRow("a sound one on a read-only disk") << QStringLiteral("read-only") << QString();
}

// For a folder in the file's place, a missing parent folder, or a sound file on a read-only disk,
// opening must give no history and no notice. It must give a problem naming the file, and it must
// leave the folder's entries and the file's bytes as they were.
void TestHistory::aFileThatCannotBeOpenedIsLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("unusable-XXXXXX")));
    QString path = folder.filePath(QStringLiteral("price-history.sqlite"));
    // Set only for the read-only row; it is destroyed at the end of the test.
    std::optional<testing::SmallFilesystem> disk;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("no folder")) {
        path = folder.filePath(QStringLiteral("missing/price-history.sqlite"));
    } else {
        // A file system of 4 << 20 bytes, 4,194,304, made in the case's folder.
        disk.emplace(folder.filePath(QStringLiteral("disk")), 4 << 20);
        if (!disk->isMounted()) {
            QSKIP("mounting a file system takes root");
        }
        path = disk->path() + QStringLiteral("/price-history.sqlite");
        // A record is written first, so that a sound database is on the disk before it becomes
        // read-only.
        QCOMPARE(opened(path)->record(plainShown(dayAt(0), 499900, QStringLiteral("窗口"), 0)), QString());
        // Remounts the same mount point read-only through mount(2); this needs the same privilege
        // as the mount itself.
        QCOMPARE(::mount(nullptr, QFile::encodeName(disk->path()).constData(), nullptr,
                         MS_REMOUNT | MS_RDONLY, nullptr),
                 0);
    }
    // For the missing-folder row this lists a folder that does not exist, so it is empty both
    // times. contentOf gives its marker both times for that row and for the folder row.
    const QStringList before =
        QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QByteArray bytes = contentOf(path);

    const PriceHistory::Opening opening = PriceHistory::open(path);
    QVERIFY(!opening.history);
    QCOMPARE(opening.notice, QString());
    QVERIFY2(opening.problem.startsWith(QStringLiteral("价格记录“%1”打不开：").arg(path)),
             qPrintable(opening.problem));
    // The read-only row's reason is empty, which every problem contains, so only the opening of
    // the message is checked there.
    QVERIFY2(opening.problem.contains(reason), qPrintable(opening.problem));
    // No set-aside file or new database may have been made, unlike with a damaged file.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(contentOf(path), bytes);
}

// Rows: the CSV fixture and a workbook written by openpyxl, each with the sales expected in file
// order and one problem per refused row. The whole function is skipped where children cannot
// start, because it runs Python.
void TestHistory::salesAreImportedOnce_data()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Sale>>("sales");
    QTest::addColumn<QStringList>("problems");

    const QString csv = QFINDTESTDATA("fixtures/history/sales.csv");
    const QString desktop = QStringLiteral("Murello 家悦 M500");
    QTest::newRow("CSV with a title row")
        << csv
        << QList<Sale>{{Page::Desktop, desktop, QStringLiteral("i5-12400 / 16GB"), 499900,
                        local(12, 10, 15, 30), csv, 3},
                       {Page::Desktop, desktop, QStringLiteral("i5-12400 / 16GB"), 499900,
                        local(12, 10, 15, 30), csv, 4},
                       {Page::Notebook,
                        QStringLiteral("Murello 轻风 14 Pro"),
                        {},
                        529950,
                        local(12, 11),
                        csv,
                        5},
                       {std::nullopt, QStringLiteral("M700"), {}, 459900, local(12, 12, 9, 5), csv, 10}}
        << QStringList{
               QStringLiteral("第 6 行：成交价：“面议”不是价格"),
               QStringLiteral(
                   "第 7 行：成交时间：“昨天”不是日期：请写成 2026-12-31、2026/12/31 20:00 或 12月31日"),
               QStringLiteral("第 8 行：没有填写型号"),
               QStringLiteral("第 9 行：类别：不认识“手机”，请填写“台式机”或“笔记本”")};

    // Written by openpyxl: a real date cell, a number with a fraction, a date as text.
    const QString xlsx = m_dir.filePath(QStringLiteral("sales.xlsx"));
    // The workbook is made by /usr/bin/python3 with openpyxl, so it holds a real date cell, a
    // fractional number and a date written as text. Its first row is the header, so the sales
    // begin on row 2.
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, datetime, openpyxl\n"
                        "book = openpyxl.Workbook()\n"
                        "sheet = book.active\n"
                        "sheet.append(['类别', '产品名称', 'CPU', '内存', '成交价（元）', '成交时间'])\n"
                        "sheet.append(['笔记本', 'Murello 轻风 14 Pro', 'Ultra 5 125H', '32GB', 5299.5,"
                        " datetime.datetime(2026, 12, 10, 15, 30)])\n"
                        "sheet.append(['台式机', 'M500', None, None, 4999, '2026/12/11'])\n"
                        "sheet.append(['台式机', 'M500', None, None, '面议', '2026/12/11'])\n"
                        "sheet.append(['台式机', 'M500', None, None, 0, '2026/12/11'])\n"
                        "book.save(sys.argv[1])\n"),
         xlsx});
    // Without Python or openpyxl, the exit code is non-zero and the test fails with Python's
    // stderr.
    QVERIFY(python.waitForFinished(30000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    // The fractional price 5299.5 becomes 529950 fen. The CPU and memory cells are joined into one
    // configuration. The date given as text becomes local midnight. The empty cells of row 3 give
    // an empty configuration. Rows 4 and 5, a word for a price and 0, are refused.
    QTest::newRow("a workbook openpyxl wrote")
        << xlsx
        << QList<Sale>{{Page::Notebook, QStringLiteral("Murello 轻风 14 Pro"),
                        QStringLiteral("Ultra 5 125H / 32GB"), 529950, local(12, 10, 15, 30), xlsx, 2},
                       {Page::Desktop, QStringLiteral("M500"), {}, 499900, local(12, 11), xlsx, 3}}
        << QStringList{QStringLiteral("第 4 行：成交价：“面议”不是价格"),
                       QStringLiteral("第 5 行：成交价是 0 元")};
}

// Imports the same file twice through the program. Both runs must print every refused row on
// stderr and leave exactly the expected sales, in order; the second run must add none and count
// them all as imported before.
void TestHistory::salesAreImportedOnce()
{
    QFETCH(QString, file);
    QFETCH(QList<Sale>, sales);
    QFETCH(QStringList, problems);
    const QString path =
        m_dir.filePath(QStringLiteral("import-%1.sqlite").arg(QString::fromUtf8(QTest::currentDataTag())));
    // Each problem is a line of its own on stderr, the last one ending in a newline too.
    const QString expectedProblems = problems.join(QLatin1Char('\n')) + QLatin1Char('\n');

    const Run first = runProgram(
        {QStringLiteral("history"), QStringLiteral("--import"), file, QStringLiteral("--history"), path});
    QCOMPARE(first.err, expectedProblems);
    QCOMPARE(first.out, QStringLiteral("已导入 %1 条成交记录；%2 行有问题，没有导入（%3）。\n")
                            .arg(sales.size())
                            .arg(problems.size())
                            .arg(path));
    // Any refused row makes the status 1, even though the other rows were imported.
    QCOMPARE(first.status, 1);
    QCOMPARE(opened(path)->records().sales, sales);

    // The same file again: every sale is there already.
    const Run again = runProgram(
        {QStringLiteral("history"), QStringLiteral("--import"), file, QStringLiteral("--history"), path});
    QCOMPARE(again.err, expectedProblems);
    QCOMPARE(again.out,
             QStringLiteral(
                 "已导入 0 条成交记录，%1 条以前已经导入过，没有重复记录；%2 行有问题，没有导入（%3）。\n")
                 .arg(sales.size())
                 .arg(problems.size())
                 .arg(path));
    QCOMPARE(opened(path)->records().sales, sales);
}

// A sheet without the sales columns gets one error for the whole sheet, with no sales and no
// per-row problems. The moment reader given returns an empty MomentRead.
void TestHistory::aSheetOfNoSalesIsRefusedWhole()
{
    // A price list, not a record of sales: nothing of it is taken for one.
    const platform::Sheet prices = platform::sheetFromRows(
        {{QStringLiteral("型号"), QStringLiteral("价格")}, {QStringLiteral("M500"), QStringLiteral("4999")}});
    const history::SalesReading reading = history::readSales(
        prices, QStringLiteral("价目表.csv"), [](QStringView) { return history::MomentRead{}; });
    QCOMPARE(reading.error,
             QStringLiteral("“价目表.csv”前 10 行里没有成交记录的标题行：缺少“成交价”、“成交时间”一栏"));
    QVERIFY(reading.sales.isEmpty());
    QVERIFY(reading.problems.isEmpty());
}

void TestHistory::exportReadsBackAsRecorded_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << QStringLiteral("价格记录.csv");
    QTest::newRow("workbook") << QStringLiteral("价格记录.xlsx");
}

// Records showings either side of 1 to 10 December and a sale inside that range, exports the range
// through the program, and reads the file back. Its rows must equal recordRows for the same
// records, once trailing empty cells are dropped. A second export to the same path without
// --overwrite must be refused.
void TestHistory::exportReadsBackAsRecorded()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, name);
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("export-XXXXXX")));
    const QString path = folder.filePath(QStringLiteral("price-history.sqlite"));
    const std::shared_ptr<const PriceHistory> kept = opened(path);
    // This showing, at 23:00 on the tenth, is inside the range. It has a promotion with a comma
    // and quotes in its wording, instalments and a monitor, so quoting and the extra columns must
    // survive the round trip.
    Shown promotion = plainShown(local(12, 10, 23, 0), 499900, QStringLiteral("/门店/价目表.xlsx"), 7);
    promotion.regularFen = 549900;
    promotion.struckFen = 599900;
    promotion.promotionWording = QStringLiteral("限时特惠, \"年终\"");
    promotion.instalments = QStringLiteral("12 期免息 每期 416.59 元");
    promotion.sha256 = QString(64, QLatin1Char('a'));
    promotion.monitor = QStringLiteral("HDMI-1");
    // 23:59 on 30 November, just before the range.
    QCOMPARE(kept->record(plainShown(local(11, 30, 23, 59), 459900, QStringLiteral("窗口"), 0)), QString());
    // Midnight of 1 December, the first moment inside the range.
    QCOMPARE(kept->record(plainShown(local(12, 1), 469900, QStringLiteral("窗口"), 0)), QString());
    QCOMPARE(kept->record(promotion), QString());
    // Midnight of the eleventh, just past the last day, so it is left out.
    QCOMPARE(kept->record(plainShown(local(12, 11), 479900, QStringLiteral("窗口"), 0)), QString());
    QCOMPARE(kept->addSales({Sale{std::nullopt,
                                  QStringLiteral("M500"),
                                  {},
                                  489950,
                                  local(12, 5, 10, 0),
                                  QStringLiteral("成交.csv"),
                                  3}})
                 .added,
             1);

    const QString file = folder.filePath(name);
    const Run run =
        runProgram({QStringLiteral("history"), QStringLiteral("--export"), file, QStringLiteral("--from"),
                    QStringLiteral("2026-12-01"), QStringLiteral("--to"), QStringLiteral("2026-12-10"),
                    QStringLiteral("--history"), path});
    QCOMPARE(run.err, QString());
    // The message counts two wallpapers and one sale: the showings of the first and the tenth and
    // the sale of the fifth.
    QCOMPARE(run.out, QStringLiteral("已写出 2 张壁纸的价格和 1 条成交记录到“%1”。\n").arg(file));
    QCOMPARE(run.status, 0);

    const platform::SheetReading reading = platform::readSheet(file);
    QVERIFY2(reading.sheet, qPrintable(reading.error));
    // A workbook holds no cell after a row's last filled one.
    const auto filled = [](QStringList cells) {
        while (!cells.isEmpty() && cells.constLast().isEmpty()) {
            cells.removeLast();
        }
        return cells;
    };
    QList<QStringList> read{reading.sheet->header};
    for (const platform::Sheet::Row& row : reading.sheet->rows) {
        read << filled(row.cells);
    }
    // The first of December whole, the tenth to its last minute; the eleventh not.
    QList<QStringList> expected = history::recordRows(kept->records(local(12, 1), local(12, 11)));
    for (QStringList& row : expected) {
        row = filled(row);
    }
    QCOMPARE(expected.size(), qsizetype(4));
    QCOMPARE(read, expected);
    QCOMPARE(read[2].mid(0, 2), (QStringList{QStringLiteral("成交"), QStringLiteral("2026-12-05 10:00:00")}));
    // Columns 6 to 10 of the promotion row hold the paid, regular and crossed-out prices in yuan
    // with two decimals, an empty cell, and the wording exactly as recorded, comma and quotes
    // included.
    QCOMPARE(read[3].mid(6, 5),
             (QStringList{QStringLiteral("4999.00"), QStringLiteral("5499.00"), QStringLiteral("5999.00"),
                          QString(), promotion.promotionWording}));
    // What was set as a machine's wallpaper says so, and on which monitor.
    QCOMPARE(read[0].constLast(), QStringLiteral("设为壁纸"));
    // Only the promotion was recorded with a monitor; its cell names HDMI-1.
    QCOMPARE(read[3].constLast(), QStringLiteral("是（HDMI-1）"));

    // Never over a file already there without --overwrite.
    const Run again = runProgram(
        {QStringLiteral("history"), QStringLiteral("--export"), file, QStringLiteral("--history"), path});
    // The second export gives no range and no --overwrite; the file from the first run is there,
    // so the status is 1.
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(QStringLiteral("要替换请加 --overwrite")), qPrintable(again.err));
}

// Runs a batch of kPriceList with two jobs and checks the two records it leaves. Then it runs
// again with the history path on a folder and checks that the wallpapers are still made and that
// the failure is reported once.
void TestHistory::batchRecordsEveryWallpaperItWrites()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("batch-XXXXXX")));
    const QString sheet = folder.filePath(QStringLiteral("价目表.csv"));
    QVERIFY(writeBytes(sheet, kPriceList));
    const QString path = folder.filePath(QStringLiteral("price-history.sqlite"));
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Run run = runProgram({QStringLiteral("batch"), sheet, QStringLiteral("--out"),
                                folder.filePath(QStringLiteral("out")), QStringLiteral("--history"), path,
                                QStringLiteral("--jobs"), QStringLiteral("2")});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const QList<Shown> shown = opened(path)->records().shown;
    QCOMPARE(shown.size(), qsizetype(2));
    for (const Shown& one : shown) {
        // Each record's time must fall within the run, allowing one second either side.
        QVERIFY(one.at >= before.addMSecs(-1000) && one.at <= after.addMSecs(1000));
        QCOMPARE(one.host, QSysInfo::machineHostName());
        QCOMPARE(one.source, sheet);
        // Row 2 of the sheet is the M500 and row 3 the M600; the digest must match the picture
        // actually written for that row.
        const QString file = folder.filePath(one.row == 2 ? QStringLiteral("out/Murello 家悦 M500.png")
                                                          : QStringLiteral("out/Murello 家悦 M600.png"));
        QCOMPARE(one.sha256, sha256Of(file));
    }
    // The two jobs may finish in either order, so the records are told apart by row, not by
    // position.
    const Shown& plain = shown[0].row == 2 ? shown[0] : shown[1];
    const Shown& promotion = shown[0].row == 2 ? shown[1] : shown[0];
    QCOMPARE(plain.goods,
             (Goods{Page::Desktop, QStringLiteral("Murello 家悦 M500"), QStringLiteral("i5-12400 / 16GB")}));
    QCOMPARE(plain.paidFen, qint64(499900));
    QCOMPARE(plain.regularFen, qint64(499900));
    QVERIFY(!plain.struckFen);
    // From the promotion row, the promotion price 5999 becomes the paid price, the price 6499 the
    // regular one, and the original price 6999 the crossed-out one.
    QCOMPARE(promotion.paidFen, qint64(599900));
    QCOMPARE(promotion.regularFen, qint64(649900));
    QCOMPARE(promotion.struckFen, std::optional<qint64>(699900));
    QCOMPARE(promotion.promotionWording, QStringLiteral("限时特惠"));

    // Where the history cannot be written, the wallpapers are made all the same and it is said once.
    const QString unusable = folder.filePath(QStringLiteral("a folder"));
    QVERIFY(QDir().mkpath(unusable));
    const Run refused =
        runProgram({QStringLiteral("batch"), sheet, QStringLiteral("--out"),
                    folder.filePath(QStringLiteral("again")), QStringLiteral("--history"), unusable});
    QVERIFY2(refused.status == 0, qPrintable(refused.err));
    // The message is expected once for the whole run, not once per wallpaper.
    QCOMPARE(refused.err.count(QStringLiteral("不记入价格记录")), qsizetype(1));
    QVERIFY2(refused.err.contains(
                 QStringLiteral("价格记录“%1”打不开：这不是一个文件；这次生成的壁纸不记入价格记录。\n")
                     .arg(unusable)),
             qPrintable(refused.err));
    // The pictures are made byte for byte the same whether or not the history could be written.
    QCOMPARE(contentOf(folder.filePath(QStringLiteral("again/Murello 家悦 M500.png"))),
             contentOf(folder.filePath(QStringLiteral("out/Murello 家悦 M500.png"))));
}

// Runs a batch in this process with a history that opened and was then replaced by a folder. Both
// wallpapers must be made, none counted as failed, and the run summary must carry the history's
// failure.
void TestHistory::aRunWhoseHistoryFailsStillMakesItsWallpapers()
{
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("failing-XXXXXX")));
    const QString path = folder.filePath(QStringLiteral("price-history.sqlite"));
    const platform::SheetReading sheet = platform::readSheetData(kPriceList, QStringLiteral("价目表.csv"));
    QVERIFY(sheet.sheet);
    // Two jobs, one for each data row of kPriceList.
    const batch::Plan plan = batch::planBatch(*sheet.sheet, imaging::FileType::Png);
    QCOMPARE(plan.jobs.size(), qsizetype(2));
    batch::RunOptions options;
    options.folder = folder.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(options.folder));
    // The history is opened before the break, so the open succeeds and every later write fails.
    options.history = opened(path);
    options.source = QStringLiteral("价目表.csv");
    QVERIFY(options.history);
    QVERIFY(breakHistory(path));

    // Stays false, so the run is never asked to stop.
    const std::atomic<bool> stop = false;
    const batch::RunSummary summary = batch::runBatch(plan.jobs, options, stop);
    QCOMPARE(summary.made, 2);
    QCOMPARE(summary.failed, 0);
    // The problem begins with the first data row of the sheet, row 2, and names the file.
    QVERIFY2(summary.historyProblem.startsWith(QStringLiteral("第 2 行：价格记录“%1”写不进去：").arg(path)),
             qPrintable(summary.historyProblem));
}

// Shows row 3 through follow with a backend that accepts every picture, then checks the single
// record it leaves. It breaks the history and shows the row again: the wallpaper must still be
// set, and the message must say the history could not take it.
void TestHistory::followRecordsTheWallpaperItSets()
{
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("follow-XXXXXX")));
    const QString sheet = folder.filePath(QStringLiteral("价目表.csv"));
    QVERIFY(writeBytes(sheet, kPriceList));
    const QString path = folder.filePath(QStringLiteral("price-history.sqlite"));
    follow::FollowRequest request;
    request.source = sheet;
    // Row 3 is the M600 with a running promotion, so its paid price is the promotion's 5999.
    request.row = 3;
    request.screen = QSize(1366, 768);
    request.at = QDateTime::currentDateTime();
    request.folder = folder.filePath(QStringLiteral("follow"));
    request.history = opened(path);
    AcceptingBackend backend;
    const platform::SheetReading read = platform::readSheet(sheet);
    QVERIFY(read.sheet);
    const follow::RowReading row = follow::readRow(*read.sheet, request);
    QVERIFY2(row.job, qPrintable(row.problem));

    const follow::FollowOutcome outcome = follow::showRow(*row.job, request, &backend, {});
    QVERIFY2(outcome.shown, qPrintable(outcome.message));
    // While the history works, the message says nothing about it.
    QVERIFY2(!outcome.message.contains(QStringLiteral("价格记录")), qPrintable(outcome.message));
    const QList<Shown> shown = request.history->records().shown;
    QCOMPARE(shown.size(), qsizetype(1));
    QCOMPARE(shown[0].row, 3);
    QCOMPARE(shown[0].source, sheet);
    QCOMPARE(shown[0].paidFen, qint64(599900));
    QCOMPARE(shown[0].sha256, sha256Of(outcome.status.picture));
    // Set as the wallpaper on every monitor, with its thumbnail.
    QCOMPARE(shown[0].monitor, std::optional<QString>(QString()));
    // The thumbnail is stored as a JPEG 320 pixels wide.
    QCOMPARE(QImage::fromData(shown[0].thumbnail, "JPEG").width(), 320);

    // A history that cannot take it: the wallpaper is set all the same, and the message says why.
    QVERIFY(breakHistory(path));
    const follow::FollowOutcome unrecorded = follow::showRow(*row.job, request, &backend, {});
    QVERIFY2(unrecorded.shown, qPrintable(unrecorded.message));
    QVERIFY2(unrecorded.message.contains(QStringLiteral("；价格记录“%1”写不进去：").arg(path)),
             qPrintable(unrecorded.message));
    // Both showings reached the backend, the second one after the history broke.
    QCOMPARE(backend.paths.size(), qsizetype(2));
}

// Each row runs the history command with --shown and the options given. It expects the exit
// status, the texts that must appear in order, the texts that must not appear, and the thumbnail
// files written. The records they read are made in whatEachMachineShowedThen.
void TestHistory::whatEachMachineShowedThen_data()
{
    QTest::addColumn<QStringList>("arguments"); // "{dir}": the thumbnails' folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("said"); // in this order, on stdout when 0, else on stderr
    QTest::addColumn<QStringList>("notSaid");
    QTest::addColumn<QStringList>("thumbnails"); // files written into {dir}
    const QString at = QStringLiteral("--at");
    const QString name = QStringLiteral("--name");
    // At 15:00 the latest setting of that machine is the 14:00 one, which has a crossed-out price
    // and the digest of all b's; the other machine and the earlier price must not appear.
    QTest::newRow("the one named, after its second setting")
        << QStringList{QStringLiteral("--shown"), at, QStringLiteral("2026-12-03 15:00"), name,
                       QStringLiteral("展示机12")}
        << 0
        << QStringList{QStringLiteral("2026-12-03 15:00 时显示的壁纸"),
                       QStringLiteral(
                           "展示机12：第 5 行，Murello 家悦 M500，价格 4399.00元，划线价 4999.00元\n"
                           "  2026-12-03 14:00:00 设上；表格：/门店/价目表.csv\n  SHA-256：") +
                           QString(64, QLatin1Char('b'))}
        << QStringList{QStringLiteral("展示机-02"), QStringLiteral("4599.00")} << QStringList();
    // At 13:59 the 14:00 setting has not happened, so the 10:00 one at 4599 is given, and 4399
    // must not appear.
    QTest::newRow("the one named, between its two settings")
        << QStringList{QStringLiteral("--shown"), at, QStringLiteral("2026-12-03 13:59"), name,
                       QStringLiteral("展示机12")}
        << 0 << QStringList{QStringLiteral("展示机12：第 5 行，Murello 家悦 M500，价格 4599.00元\n")}
        << QStringList{QStringLiteral("4399.00")} << QStringList();
    // Every machine that set a wallpaper, with each monitor of the two-monitor setting listed
    // separately; HDMI-1, recorded first, is expected before DP-1. The batch-only record gets no
    // line and no thumbnail, and files are listed by name.
    QTest::newRow("every machine, with thumbnails")
        << QStringList{QStringLiteral("--shown"), at, QStringLiteral("2026-12-03 15:00"),
                       QStringLiteral("--thumbnail"), QStringLiteral("{dir}")}
        << 0
        << QStringList{QStringLiteral("展示机-02（HDMI-1）：第 7 行"),
                       QStringLiteral("展示机-02（DP-1）：第 7 行"), QStringLiteral("展示机12：第 5 行")}
        << QStringList{QStringLiteral("4599.00")}
        << QStringList{QStringLiteral("展示机-02-DP-1.jpg"), QStringLiteral("展示机-02-HDMI-1.jpg"),
                       QStringLiteral("展示机12.jpg")};
    // Nothing was set before 10:00, so the status is 1 and the message is on stderr.
    QTest::newRow("before any setting")
        << QStringList{QStringLiteral("--shown"), at, QStringLiteral("2026-12-03 09:00")} << 1
        << QStringList{QStringLiteral("2026-12-03 09:00 以前没有设过壁纸的记录。\n")} << QStringList()
        << QStringList();
    // That machine was first set at 12:00, so at 11:00 there is nothing for it.
    QTest::newRow("before the one named was first set")
        << QStringList{QStringLiteral("--shown"), at, QStringLiteral("2026-12-03 11:00"), name,
                       QStringLiteral("展示机-02")}
        << 1 << QStringList{QStringLiteral("展示机“展示机-02”在 2026-12-03 11:00 以前没有设过壁纸。\n")}
        << QStringList() << QStringList();
    // The batch-only name is never listed among the machines, since it never set a wallpaper.
    QTest::newRow("a name never set, which is only in a batch's records")
        << QStringList{QStringLiteral("--shown"), name, QStringLiteral("批量机")} << 1
        << QStringList{QStringLiteral(
               "价格记录里没有展示机“批量机”设过壁纸。记录里的展示机：展示机-02、展示机12。\n")}
        << QStringList() << QStringList();
    // Month 13 is not a date, so the option is refused with status 2.
    QTest::newRow("a moment that is none")
        << QStringList{QStringLiteral("--shown"), at, QStringLiteral("2026-13-03 15:00")} << 2
        << QStringList{QStringLiteral("--at：")} << QStringList() << QStringList();
    // --name without --shown is refused with status 2.
    QTest::newRow("a name without --shown")
        << QStringList{name, QStringLiteral("展示机12")} << 2
        << QStringList{QStringLiteral("--name 只和 --shown 一起用。")} << QStringList() << QStringList();
}

// Records four settings and one batch-made file, runs the history command with the row's
// arguments, and checks the output and the thumbnails written.
void TestHistory::whatEachMachineShowedThen()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);
    QFETCH(QStringList, thumbnails);
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("shown-XXXXXX")));
    const QString path = folder.filePath(QStringLiteral("price-history.sqlite"));
    const std::shared_ptr<const PriceHistory> kept = opened(path);
    QVERIFY(kept);
    // A setting on host's monitor (every monitor for an empty name; a file only made for none).
    const auto set = [&](const QString& host, const QDateTime& at, int row, qint64 fen,
                         const QString& monitor, bool onMachine = true) {
        Shown shown = plainShown(at, fen, QStringLiteral("/门店/价目表.csv"), row);
        shown.host = host;
        if (onMachine) {
            shown.monitor = monitor;
        }
        shown.thumbnail =
            (QStringLiteral("jpeg of ") + host + (monitor.isEmpty() ? QString() : QLatin1Char('-') + monitor))
                .toUtf8();
        return kept->record(shown);
    };
    // First setting of that machine, at 10:00, on every monitor.
    QCOMPARE(set(QStringLiteral("展示机12"), local(12, 3, 10, 0), 5, 459900, QString()), QString());
    // Built by hand so it can carry a crossed-out price and a digest the expected output spells
    // out.
    Shown second = plainShown(local(12, 3, 14, 0), 439900, QStringLiteral("/门店/价目表.csv"), 5);
    second.host = QStringLiteral("展示机12");
    second.struckFen = 499900;
    second.monitor = QString();
    second.sha256 = QString(64, QLatin1Char('b'));
    second.thumbnail = "jpeg of 展示机12";
    QCOMPARE(kept->record(second), QString());
    // One setting of two monitors; and a file a batch made, never set on any machine.
    QCOMPARE(set(QStringLiteral("展示机-02"), local(12, 3, 12, 0), 7, 599900, QStringLiteral("HDMI-1")),
             QString());
    QCOMPARE(set(QStringLiteral("展示机-02"), local(12, 3, 12, 0), 7, 599900, QStringLiteral("DP-1")),
             QString());
    // A 1-yuan file at 14:30 that was never set, so it must never count as shown.
    QCOMPARE(set(QStringLiteral("批量机"), local(12, 3, 14, 30), 9, 100, QString(), false), QString());

    const QString dir = folder.filePath(QStringLiteral("缩略图"));
    arguments.replaceInStrings(QStringLiteral("{dir}"), dir);
    const Run run = runProgram(QStringList{QStringLiteral("history")} + arguments +
                               QStringList{QStringLiteral("--history"), path});
    QVERIFY2(run.status == status,
             qPrintable(QStringLiteral("%1: %2%3").arg(run.status).arg(run.out, run.err)));
    // A successful run answers on stdout and a refused one on stderr.
    const QString output = status == 0 ? run.out : run.err;
    // Each expected text is searched for from the end of the previous match, so they must appear
    // in the order given.
    qsizetype from = 0;
    for (const QString& text : said) {
        const qsizetype found = output.indexOf(text, from);
        QVERIFY2(found >= 0,
                 qPrintable(QStringLiteral("“%1” not after %2 in: %3").arg(text).arg(from).arg(output)));
        from = found + text.size();
    }
    for (const QString& text : notSaid) {
        QVERIFY2(!output.contains(text), qPrintable(output));
    }
    QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name), thumbnails);
    // Each the thumbnail of its machine's monitor, as recorded.
    for (const QString& file : thumbnails) {
        // For example, "展示机-02-DP-1.jpg" has the base name "展示机-02-DP-1" and must hold "jpeg of
        // 展示机-02-DP-1", the bytes that set() stored for that monitor.
        QCOMPARE(contentOf(QDir(dir).filePath(file)),
                 (QStringLiteral("jpeg of ") + QFileInfo(file).completeBaseName()).toUtf8());
    }
}

// Makes a file with the first version's table and user_version 1, opens it through PriceHistory,
// and checks the migration. The old record gains no monitor and an empty thumbnail, a new setting
// round-trips, only the setting counts as shown, and reopening changes nothing.
void TestHistory::aFileOfTheFirstVersionIsMigratedInPlace()
{
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("v1-XXXXXX")));
    const QString path = folder.filePath(QStringLiteral("price-history.sqlite"));
    {
        // The first version's table, as its program made it, with a record in it.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery query(database);
        // This table has no monitor or thumbnail column.
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE shown (id INTEGER PRIMARY KEY, at INTEGER NOT NULL, host TEXT NOT NULL,"
            " page TEXT NOT NULL, model TEXT NOT NULL, configuration TEXT NOT NULL, model_key TEXT NOT NULL,"
            " configuration_key TEXT NOT NULL, paid_fen INTEGER NOT NULL, regular_fen INTEGER NOT NULL,"
            " struck_fen INTEGER, struck_basis TEXT NOT NULL DEFAULT '', promotion_wording TEXT NOT NULL"
            " DEFAULT '', promotion_start INTEGER, promotion_end INTEGER, initial_fen INTEGER,"
            " merchant_discount_fen INTEGER, subsidy_fen INTEGER, final_fen INTEGER, instalments TEXT NOT"
            " NULL DEFAULT '', source TEXT NOT NULL, source_row INTEGER NOT NULL DEFAULT 0, sha256 TEXT NOT"
            " NULL)")));
        QVERIFY(query.exec(
            QStringLiteral(
                "INSERT INTO shown (at, host, page, model, configuration, model_key, configuration_key, "
                "paid_fen,"
                " regular_fen, source, source_row, sha256) VALUES (%1, '展示机12', '台式机', 'Murello 家悦 "
                "M500',"
                " 'i5-12400 / 16GB', 'murello家悦m500', 'i5-12400/16gb', 499900, 499900, '窗口', 0, '00')")
                .arg(local(12, 1).toMSecsSinceEpoch())));
        // The version number that tells PriceHistory which table it is opening.
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = 1")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    const std::shared_ptr<const PriceHistory> kept = opened(path);
    QVERIFY(kept);
    Shown set = plainShown(local(12, 2), 459900, QStringLiteral("/门店/价目表.csv"), 5);
    set.host = QStringLiteral("展示机12");
    set.monitor = QString();
    set.thumbnail = "jpeg";
    QCOMPARE(kept->record(set), QString());
    const QList<Shown> shown = kept->records().shown;
    QCOMPARE(shown.size(), qsizetype(2));
    QCOMPARE(shown[0].paidFen, qint64(499900));
    // The record from before the migration has no monitor, so it counts as a file made, not a
    // wallpaper set.
    QCOMPARE(shown[0].monitor, std::nullopt);
    QCOMPARE(shown[0].thumbnail, QByteArray());
    // The new setting reads back equal in every field, monitor and thumbnail included.
    QCOMPARE(shown[1], set);
    // The record of before was only made: the setting after it is what the machine showed.
    const PriceHistory::Settings then = kept->shownAt(local(12, 3));
    QCOMPARE(then.shown, QList<Shown>{set});
    // Opened again, nothing is added twice.
    QVERIFY(opened(path));
    QCOMPARE(kept->records().shown.size(), qsizetype(2));
}

// Run as a child with "--write-records FILE SOURCE COUNT": records COUNT wallpapers (without end
// for 0), saying each row's number once it is committed.
int writeRecords(const QString& path, const QString& source, int count)
{
    // The child opens its own history. If it cannot, it prints the problem and exits with 1, which
    // the parent shows.
    const PriceHistory::Opening opening = PriceHistory::open(path);
    if (!opening.history) {
        std::fprintf(stderr, "%s\n", qPrintable(opening.problem));
        return 1;
    }
    // A count of 0 never ends the loop; the child runs until it is killed.
    for (int row = 1; count == 0 || row <= count; ++row) {
        const QString problem =
            opening.history->record(plainShown(QDateTime::currentDateTimeUtc(), 499900, source, row));
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        // The row is printed only after record returned no problem. It is flushed at once so the
        // parent can read it through the pipe before the child is killed.
        std::printf("%d\n", row);
        std::fflush(stdout);
    }
    return 0;
}

// Imports two sales of the M600, then runs a batch at 20 December of a sheet whose M600 promotion
// starts on 18 December. The row is refused and not recorded, while the M500 and the subsidised
// M700 are made and recorded.
void TestHistory::aCrossedOutPriceAboveTheWeeksSalesIsRefused()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // The shop's sales imported, then a price list whose crossed-out price is above what the same
    // goods sold for in the week before the promotion: that row is refused, the others are made.
    const QTemporaryDir folder(m_dir.filePath(QStringLiteral("checked-XXXXXX")));
    const QString path = folder.filePath(QStringLiteral("price-history.sqlite"));
    const QString sales = folder.filePath(QStringLiteral("成交记录.csv"));
    // The sale of 5799 on 15 December falls in the seven days before the 18th; the 6999 sale of 1
    // December does not. The sales name only the processor, which the evidence cases show still
    // matches the configuration with its memory.
    QVERIFY(writeBytes(sales, "类别,系列,型号,处理器,成交价,成交时间\n"
                              "台式机,Murello 家悦,M600,i7-13700,5799,2026-12-15 15:30\n"
                              "台式机,Murello 家悦,M600,i7-13700,6999,2026-12-01 11:00\n"));
    const Run imported = runProgram(
        {QStringLiteral("history"), QStringLiteral("--import"), sales, QStringLiteral("--history"), path});
    QVERIFY2(imported.status == 0, qPrintable(imported.err + imported.out));
    const QString sheet = folder.filePath(QStringLiteral("价目表.csv"));
    QVERIFY(writeBytes(sheet,
                       "类别,系列,型号,处理器,内存,价格,原价,促销价,促销语,促销开始,国补,商家优惠,能效等级\n"
                       "台式机,Murello 家悦,M500,i5-12400,16GB,4999,,,,,,,\n"
                       "台式机,Murello 家悦,M600,i7-13700,32GB,6499,6999,5999,限时特惠,2026-12-18,,,\n"
                       "台式机,Murello 家悦,M700,i7-14700,32GB,5999,,,,2026-12-18,是,300,一级能效\n"));
    // --at fixes the run's moment, so the result does not depend on today's date.
    const Run run = runProgram({QStringLiteral("batch"), sheet, QStringLiteral("--out"),
                                folder.filePath(QStringLiteral("out")), QStringLiteral("--history"), path,
                                QStringLiteral("--at"), QStringLiteral("2026-12-20 10:00")});
    // One refused row makes the status 1, while the other rows are still made.
    QCOMPARE(run.status, 1);
    // The crossed-out 6999 is above 5799, the lowest sale from 11 to 17 December, the seven days
    // before the start on the 18th.
    QVERIFY2(run.err.contains(QStringLiteral("第 3 行：划线价 6999 元高于 12月11日至17日 最低成交价 5799 元；"
                                             "请写明划线价说明（如 厂商建议零售价）或改为不高于 5799 元")),
             qPrintable(run.err));
    QVERIFY(QFile::exists(folder.filePath(QStringLiteral("out/Murello 家悦 M500.png"))));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("out/Murello 家悦 M600.png"))));

    // The subsidy card is recorded with its amounts and the promotion's start.
    const QList<Shown> shown = opened(path)->records().shown;
    // Two records, for rows 2 and 4; the refused row 3 is not recorded.
    QCOMPARE(shown.size(), qsizetype(2));
    const Shown& subsidised = shown[0].row == 4 ? shown[0] : shown[1];
    QCOMPARE(subsidised.row, 4);
    // The amounts agree: 599900 − 30000 − 85485 = 484415, and the final amount is also the paid
    // price.
    QCOMPARE(subsidised.initialFen, std::optional<qint64>(599900));
    QCOMPARE(subsidised.merchantDiscountFen, std::optional<qint64>(30000));
    QCOMPARE(subsidised.subsidyFen, std::optional<qint64>(85485));
    QCOMPARE(subsidised.finalFen, std::optional<qint64>(484415));
    QCOMPARE(subsidised.paidFen, qint64(484415));
    // The start, written as a local date in the sheet, is stored as local midnight in UTC.
    QCOMPARE(subsidised.promotionStart, std::optional(QDateTime(QDate(2026, 12, 18), QTime(0, 0)).toUTC()));
}

int main(int argc, char* argv[])
{
    // Exactly four arguments, the first being --write-records, make this process a child writer.
    // It runs under QCoreApplication and never starts the tests.
    if (argc == 5 && qstrcmp(argv[1], "--write-records") == 0) {
        const QCoreApplication application(argc, argv);
        return writeRecords(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            std::atoi(argv[4]));
    }
    // The tests themselves run under QGuiApplication.
    QGuiApplication application(argc, argv);
    TestHistory test;
    // Lets QFINDTESTDATA find the fixtures next to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history.moc"
