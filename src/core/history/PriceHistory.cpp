/*
 * Keeps the shop's price history in a SQLite file: one table of prices shown on wallpapers and one
 * of sales imported from sheets, both keyed by goodsKey's folded model and configuration. open()
 * checks the file, moves a damaged one aside, switches it to WAL and makes or widens the tables;
 * only then is a PriceHistory handed out. Each later call opens a short-lived Connection in the
 * calling thread inside retryingWhileBusy, and writes run in inTransaction, so a busy file is
 * retried for up to 30 s. The readers return Records, Settings or PriceEvidence carrying a
 * staff-worded problem, and recordRows turns Records into table rows for export.
 */
#include "core/history/PriceHistory.h"

#include "core/system/UnfinishedFiles.h"
#include "core/system/UserFolders.h"

#include <openssl/evp.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <utility>

namespace history {
namespace {

// The Qt SQL driver name, used both to add connections and to check in open() that the driver is
// installed.
constexpr auto kDriver = "QSQLITE";
// How long a writer waits for another to finish: writes are a few rows, so only a machine that has
// stopped holds one this long.
constexpr int kBusyTimeoutMs = 30000;
// 2: the wallpapers set on a machine say on which monitor, with a thumbnail.
constexpr int kSchemaVersion = 2;
// Milliseconds per day. kSoldDays and kRegularDays set the look-back windows readEvidence measures
// back from the comparison start.
constexpr qint64 kDayMs = qint64(24) * 60 * 60 * 1000;
constexpr int kSoldDays = 7;
constexpr int kRegularDays = 30;

// SQLite's primary result codes that say the file itself is no sound database.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// Numbers every Connection across all threads. Qt keeps connections in a process-wide table by
// name, so two live connections sharing a name would collide.
std::atomic<quint64> nextConnection{0};

// A connection of its own to the file, for one piece of work in the thread that makes it: Qt's SQL
// connections may not cross threads.
class Connection {
public:
    // Never throws; a file that will not open is reported through isOpen() and error(), which
    // every caller checks before querying. The busy timeout makes SQLite itself wait up to
    // kBusyTimeoutMs for another writer's lock.
    explicit Connection(const QString& path)
        : m_name(QStringLiteral("price-history-%1").arg(nextConnection++))
    {
        m_database = QSqlDatabase::addDatabase(QLatin1String(kDriver), m_name);
        m_database.setDatabaseName(path);
        m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        m_database.open();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // The handle is dropped before removeDatabase, because Qt warns about and keeps a connection
    // that a live QSqlDatabase still refers to.
    ~Connection()
    {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    bool isOpen() const { return m_database.isOpen(); }
    QSqlError error() const { return m_database.lastError(); }
    const QSqlDatabase& database() const { return m_database; }

private:
    QString m_name;
    QSqlDatabase m_database;
};

// A native code that is empty or not a number reads as 0, which falls through to the generic
// reason below.
int codeOf(const QSqlError& error)
{
    return error.nativeErrorCode().toInt();
}

// Only these two codes make open() move the file aside; every other failure is reported and the
// file is left as it is.
bool damaging(const QSqlError& error)
{
    const int code = codeOf(error);
    return code == kSqliteCorrupt || code == kSqliteNotADatabase;
}

// The reason in staff's words, with SQLite's own after it for whoever looks further.
QString reasonOf(const QSqlError& error)
{
    // Codes 5 and 6 share one wording because busy() treats both as another connection holding the
    // file.
    QString reason;
    switch (codeOf(error)) {
    case 3:
    case 23:
        reason = QStringLiteral("没有权限");
        break;
    case 5:
    case 6:
        reason = QStringLiteral("另一个程序一直占着它");
        break;
    case 8:
        reason = QStringLiteral("文件或文件夹是只读的");
        break;
    case 10:
        reason = QStringLiteral("读写出错");
        break;
    case kSqliteCorrupt:
        reason = QStringLiteral("文件已损坏");
        break;
    case 13:
        reason = QStringLiteral("磁盘满了");
        break;
    case 14:
        reason = QStringLiteral("没有权限，或者文件夹不在、磁盘是只读的");
        break;
    case kSqliteNotADatabase:
        reason = QStringLiteral("不是价格记录的数据库文件");
        break;
    default:
        reason = QStringLiteral("数据库出错");
        break;
    }
    const QString own = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    // The staff wording comes first, then a full-width colon and the driver's own text; the
    // wording stands alone when the driver gave no text.
    return own.trimmed().isEmpty() ? reason : QStringLiteral("%1：%2").arg(reason, own.trimmed());
}

// An unset page gives an empty word, which the sales table stores as '' and kSalesMatch then takes
// as any page.
QString pageWord(const std::optional<Page>& page)
{
    return page ? pageEntry(*page).word.toString() : QString();
}

// A text as a value that is never NULL: Qt binds a null QString as one.
QVariant textValue(const QString& text)
{
    // The columns are NOT NULL, so a null QString is replaced by an empty string, which SQLite
    // keeps apart from NULL.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// A typed null qint64 binds as SQL NULL in the nullable price columns, which fenFrom reads back as
// nothing.
QVariant fenValue(const std::optional<qint64>& fen)
{
    return fen ? QVariant(*fen) : QVariant(QMetaType::fromType<qint64>());
}

// An invalid moment is also stored as NULL rather than some millisecond value.
QVariant momentValue(const std::optional<QDateTime>& at)
{
    return at && at->isValid() ? QVariant(at->toMSecsSinceEpoch()) : QVariant(QMetaType::fromType<qint64>());
}

std::optional<qint64> fenFrom(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}

std::optional<QDateTime> momentFrom(const QVariant& value)
{
    return value.isNull()
               ? std::nullopt
               : std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC));
}

// Every stored moment is milliseconds since 1970 in UTC, so reading one back always gives a UTC
// QDateTime.
QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The tables, made where they are missing; run inside a transaction.
bool makeTables(QSqlQuery& query)
{
    // Sales carry an occurrence number so that identical sales in one import can coexist under the
    // UNIQUE key, while a re-imported sheet collides with what is already stored.
    const char* const statements[] = {
        "CREATE TABLE IF NOT EXISTS shown ("
        " id INTEGER PRIMARY KEY,"
        " at INTEGER NOT NULL," // milliseconds since 1970, UTC
        " host TEXT NOT NULL,"
        " page TEXT NOT NULL,"
        " model TEXT NOT NULL,"
        " configuration TEXT NOT NULL,"
        " model_key TEXT NOT NULL,"
        " configuration_key TEXT NOT NULL,"
        " paid_fen INTEGER NOT NULL,"
        " regular_fen INTEGER NOT NULL,"
        " struck_fen INTEGER,"
        " struck_basis TEXT NOT NULL DEFAULT '',"
        " promotion_wording TEXT NOT NULL DEFAULT '',"
        " promotion_start INTEGER,"
        " promotion_end INTEGER,"
        " initial_fen INTEGER,"
        " merchant_discount_fen INTEGER,"
        " subsidy_fen INTEGER,"
        " final_fen INTEGER,"
        " instalments TEXT NOT NULL DEFAULT '',"
        " source TEXT NOT NULL,"
        " source_row INTEGER NOT NULL DEFAULT 0,"
        " sha256 TEXT NOT NULL,"
        " monitor TEXT," // NULL: a file only made, never set as a wallpaper
        " thumbnail BLOB)",
        "CREATE INDEX IF NOT EXISTS shown_goods ON shown (model_key, page, at)",
        // page and configuration are '' where the sale leaves them open, so that the key below
        // holds for them too (NULLs are never equal in a key).
        "CREATE TABLE IF NOT EXISTS sales ("
        " id INTEGER PRIMARY KEY,"
        " page TEXT NOT NULL,"
        " model TEXT NOT NULL,"
        " configuration TEXT NOT NULL,"
        " model_key TEXT NOT NULL,"
        " configuration_key TEXT NOT NULL,"
        " fen INTEGER NOT NULL,"
        " at INTEGER NOT NULL,"
        " occurrence INTEGER NOT NULL,"
        " source TEXT NOT NULL,"
        " source_row INTEGER NOT NULL DEFAULT 0,"
        " UNIQUE (page, model_key, configuration_key, fen, at, occurrence))",
        "CREATE INDEX IF NOT EXISTS sales_goods ON sales (model_key, at)",
    };
    // Each statement uses IF NOT EXISTS, so running them again on every open changes nothing in a
    // file that is already current.
    for (const char* statement : statements) {
        if (!query.exec(QLatin1String(statement))) {
            return false;
        }
    }
    // A file of an earlier version gets the columns it lacks, in place: its records stay as they
    // were, and an earlier program still reads and writes it by the columns it names.
    if (!query.exec(QStringLiteral("PRAGMA table_info(shown)"))) {
        return false;
    }
    QStringList columns;
    while (query.next()) {
        columns << query.value(1).toString();
    }
    // The query's result set is released before the same query object runs ALTER statements.
    query.finish();
    // Columns added this way are NULL in older rows. A NULL monitor reads as "never set as a
    // wallpaper", so those rows stay out of shownAt and setOn.
    for (const auto& [column, type] : {std::pair{"monitor", "TEXT"}, std::pair{"thumbnail", "BLOB"}}) {
        if (!columns.contains(QLatin1String(column)) &&
            !query.exec(QStringLiteral("ALTER TABLE shown ADD COLUMN %1 %2")
                            .arg(QLatin1String(column), QLatin1String(type)))) {
            return false;
        }
    }
    // This partial index covers only rows that were set as wallpapers, which is the filter
    // readSettings always applies, by host and moment.
    if (!query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS shown_set ON shown (host, at)"
                                   " WHERE monitor IS NOT NULL"))) {
        return false;
    }
    // The schema version is recorded inside the file, in SQLite's user_version, each time the
    // tables are made.
    return query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

// Runs work between BEGIN IMMEDIATE and COMMIT: the write lock is taken first, waiting for another
// writer, so the transaction never fails half way for one. The error of the step that failed.
template <typename Work> std::optional<QSqlError> inTransaction(const QSqlDatabase& database, Work&& work)
{
    // Work gets the query that began the transaction and returns the error of its own failing
    // step. ROLLBACK runs on a fresh query, so the work's query, possibly mid-statement, does not
    // block it.
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return query.lastError();
    }
    if (std::optional<QSqlError> failed = work(query)) {
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        return failed;
    }
    // A COMMIT that fails is also rolled back, leaving nothing half written.
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = query.lastError();
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        return error;
    }
    return std::nullopt;
}

bool busy(const QSqlError& error)
{
    const int code = codeOf(error);
    return code == 5 || code == 6;
}

// Runs work again while another connection holds the file where SQLite does not wait for it
// itself: it answers busy at once where waiting could deadlock (a journal mode changed, a lock
// raised from reading to writing, a file being checkpointed by its last connection), for as long
// as the busy timeout. The error of the last try.
template <typename Work> std::optional<QSqlError> retryingWhileBusy(Work&& work)
{
    // The deadline covers all tries together, not each one. Every try reruns the whole work, so
    // the work must reset whatever it fills (addSales resets adding, shownAt resets settings,
    // readSettings clears its list).
    const QDeadlineTimer deadline(kBusyTimeoutMs);
    for (;;) {
        std::optional<QSqlError> failed = work();
        // Only busy errors are retried; success or any other error returns at once.
        if (!failed || !busy(*failed) || deadline.hasExpired()) {
            return failed;
        }
        // The pause is drawn at random from 2–39 ms, so two connections retrying together do not
        // keep meeting in step.
        QThread::msleep(QRandomGenerator::global()->bounded(2, 40));
    }
}

// "price-history.sqlite.损坏-20261218-0312", or with "-2" after it where that is taken.
QString asideName(const QString& path)
{
    // The stamp is local time to the minute.
    const QString base = path + QStringLiteral(".损坏-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
    QString name = base;
    // Each try checks both the name and its -wal sibling, so a second set-aside within the same
    // minute gets "-2", then "-3" and so on.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal")); ++n) {
        name = base + QStringLiteral("-%1").arg(n);
    }
    return name;
}

// What a check of the file found wrong with it; empty when it is sound. unusable is set when it
// could not be looked at at all, for a reason that is not the file's own.
struct Check {
    QString damage;
    std::optional<QSqlError> unusable;
};

// quick_check returns a single row "ok" for a sound file. Anything else lists problems, of which
// at most the first three go into the damage text.
Check checkFile(const Connection& connection)
{
    QSqlQuery query(connection.database());
    // A check that cannot run on a damaged file counts as damage. Any other failure, a lock for
    // example, is returned as unusable so open() reports it and does not move the file.
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        if (damaging(query.lastError())) {
            return {reasonOf(query.lastError()), std::nullopt};
        }
        return {{}, query.lastError()};
    }
    QStringList found;
    while (query.next()) {
        found << query.value(0).toString();
    }
    if (found == QStringList{QStringLiteral("ok")}) {
        return {};
    }
    return {QStringLiteral("文件已损坏：%1").arg(found.mid(0, 3).join(QStringLiteral("；"))), std::nullopt};
}

// The goods with their keys worked out once, so each query in readEvidence binds the same keys.
struct Prepared {
    Goods goods;
    QString modelKey;
    QString configurationKey;
};

Prepared prepared(const Goods& goods)
{
    return {goods, goodsKey(goods.model), goodsKey(goods.configuration)};
}

// Shown records must match the configuration key exactly.
constexpr auto kShownMatch =
    " WHERE model_key = :model AND page = :page AND configuration_key = :configuration";
// Sales match on model and page in SQL, with a page of '' taken as any page. The configuration is
// filtered afterwards by configurationFits, since it is a subset test that SQL cannot express
// here.
constexpr auto kSalesMatch = " WHERE model_key = :model AND (page = '' OR page = :page)";

// A sale names its configuration by the parts its sheet had columns for ("i5-12400 / 16GB"): it
// is of the goods when each of them is one of the goods' parts.
bool configurationFits(const QString& saleKey, const QString& goodsKeyText)
{
    // Keys hold no blanks, so "i5-12400 / 16GB" arrives as "i5-12400/16gb". It fits goods
    // "i5-12400/16gb/512gb" because both of its parts are among the goods' parts. A sale with
    // "32gb" does not fit, and a sale with no configuration fits any goods.
    if (saleKey.isEmpty()) {
        return true;
    }
    const QStringList goodsParts = goodsKeyText.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList saleParts = saleKey.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::all_of(saleParts.begin(), saleParts.end(),
                       [&](const QString& part) { return goodsParts.contains(part); });
}

// Chooses which sale salePoint keeps.
enum class SalePick { Lowest, Latest };

// The lowest (the earliest of equal prices) or the latest (the lowest of one moment) sale of goods
// in [from, to); nothing without one.
std::optional<PricePoint> salePoint(const QSqlDatabase& database, const Prepared& goods, qint64 from,
                                    qint64 to, SalePick pick, std::optional<QSqlError>& error)
{
    // Every sale of the model in [from, to) is fetched and the fit and choice are made here.
    QSqlQuery query(database);
    query.prepare(QLatin1String("SELECT fen, at, configuration_key FROM sales") + QLatin1String(kSalesMatch) +
                  QLatin1String(" AND at >= :from AND at < :to"));
    query.bindValue(QStringLiteral(":model"), goods.modelKey);
    query.bindValue(QStringLiteral(":page"), pageEntry(goods.goods.page).word.toString());
    query.bindValue(QStringLiteral(":from"), from);
    query.bindValue(QStringLiteral(":to"), to);
    if (!query.exec()) {
        error = query.lastError();
        return std::nullopt;
    }
    std::optional<std::pair<qint64, qint64>> best; // fen, at
    while (query.next()) {
        if (!configurationFits(query.value(2).toString(), goods.configurationKey)) {
            continue;
        }
        const std::pair<qint64, qint64> sale{query.value(0).toLongLong(), query.value(1).toLongLong()};
        // Lowest compares (fen, at), so a lower price wins and an earlier one breaks ties. Latest
        // compares (-at, fen), so a later sale wins and a lower price breaks ties. With 4800 sold
        // at t1 and 5000 at a later t2, Lowest keeps 4800@t1 and Latest keeps 5000@t2.
        const bool better = !best || (pick == SalePick::Lowest ? sale < *best
                                                               : std::pair(-sale.second, sale.first) <
                                                                     std::pair(-best->second, best->first));
        if (better) {
            best = sale;
        }
    }
    // An error is reported through the error argument, which stays untouched when the query runs
    // but finds no fitting sale.
    if (!best) {
        return std::nullopt;
    }
    return PricePoint{utc(best->second), best->first};
}

// The statement must name :model, :page and :configuration, which kShownMatch does.
void bindGoods(QSqlQuery& query, const Prepared& goods)
{
    query.bindValue(QStringLiteral(":model"), goods.modelKey);
    query.bindValue(QStringLiteral(":page"), pageEntry(goods.goods.page).word.toString());
    query.bindValue(QStringLiteral(":configuration"), goods.configurationKey);
}

// The first row's price and moment of a query on goods between from and to; nothing without one.
std::optional<PricePoint> firstPoint(const QSqlDatabase& database, const QString& sql, const Prepared& goods,
                                     qint64 from, qint64 to, std::optional<QSqlError>& error)
{
    // The SQL must select the price first and the moment second, and bind :from and :to as well as
    // the goods. Its ORDER BY decides which row counts as first.
    QSqlQuery query(database);
    query.prepare(sql);
    bindGoods(query, goods);
    query.bindValue(QStringLiteral(":from"), from);
    query.bindValue(QStringLiteral(":to"), to);
    if (!query.exec()) {
        error = query.lastError();
        return std::nullopt;
    }
    if (!query.next()) {
        return std::nullopt;
    }
    return PricePoint{utc(query.value(1).toLongLong()), query.value(0).toLongLong()};
}

} // namespace

// Every whitespace character is dropped, not just the outer ones, and the result is case-folded,
// so "ThinkPad X1" and "thinkpad x1 " share the key "thinkpadx1". Shown records and sales are
// matched only through these keys.
QString goodsKey(QStringView text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace()) {
            key += c;
        }
    }
    return key.toCaseFolded();
}

// Returns the lowercase hex digest, 64 characters long, or an empty text if the file cannot be
// opened, read or hashed. Callers treat that empty text as an unreadable file.
QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // OpenSSL's SHA-256 runs on the processor's own instructions, ten times as fast as Qt's: every
    // wallpaper a batch makes is hashed.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The context is freed by the unique_ptr on every return path.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return {};
    }
    // The file is hashed in 256 KiB chunks, so a large picture is never held in memory whole.
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    // The read returns 0 at end of file; a negative count means a read error and aborts the hash.
    for (qint64 got = file.read(chunk.data(), chunk.size()); got != 0;
         got = file.read(chunk.data(), chunk.size())) {
        if (got < 0 || EVP_DigestUpdate(context.get(), chunk.constData(), std::size_t(got)) != 1) {
            return {};
        }
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        return {};
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest.data()), int(length)).toHex());
}

// Empty when the system gives no data folder; open() then reports the reason from userFolder.
QString PriceHistory::defaultPath()
{
    const QString data = platform::dataFolder();
    return data.isEmpty() ? QString() : data + QStringLiteral("/price-history.sqlite");
}

// The steps run in order: resolve the path, check the driver, file and folder, run quick_check,
// move a damaged file aside, switch to WAL, then make the tables. Any failing step returns an
// Opening with a problem and no history. A file moved aside leaves a notice, and work then
// continues with a new file at the same path.
PriceHistory::Opening PriceHistory::open(const QString& given)
{
    Opening opening;
    const QString path = given.isEmpty() ? defaultPath() : given;
    if (path.isEmpty()) {
        opening.problem = QStringLiteral("价格记录没有地方放：%1")
                              .arg(platform::userFolder(platform::UserFolderKind::Data).problem);
        return opening;
    }
    // The program's own folder is made on first use; a file named on the command line goes only
    // into a folder that is there.
    if (given.isEmpty()) {
        // Only the default location gets its folder created; for a given path, a missing folder is
        // reported a few lines below.
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kDriver))) {
        opening.problem =
            QStringLiteral("价格记录“%1”打不开：缺少 Qt 的 SQLite 驱动（请安装 libqt6sql6-sqlite）")
                .arg(path);
        return opening;
    }
    const QFileInfo file(path);
    // An existing directory at the path is refused before SQLite is asked to open it.
    if (file.exists() && !file.isFile()) {
        opening.problem = QStringLiteral("价格记录“%1”打不开：这不是一个文件").arg(path);
        return opening;
    }
    if (!file.dir().exists()) {
        opening.problem = QStringLiteral("价格记录“%1”打不开：文件夹“%2”不在").arg(path, file.dir().path());
        return opening;
    }
    Check check;
    // The Connection lives only inside this lambda, so it is closed before the file may be renamed
    // below. A path with no file yet is created empty by opening it and passes the check.
    if (const std::optional<QSqlError> failed = retryingWhileBusy([&]() -> std::optional<QSqlError> {
            const Connection connection(path);
            if (!connection.isOpen()) {
                return connection.error();
            }
            check = checkFile(connection);
            return check.unusable;
        })) {
        opening.problem = QStringLiteral("价格记录“%1”打不开：%2").arg(path, reasonOf(*failed));
        return opening;
    }
    if (!check.damage.isEmpty()) {
        // Kept whole beside it, with the files SQLite keeps beside a database, which belong to it.
        const QString aside = asideName(path);
        // If the damaged file cannot be renamed, no history is given; writing into it would fail
        // again.
        if (!QFile::rename(path, aside)) {
            opening.problem = QStringLiteral("价格记录“%1”不能用（%2），也没能改名放到一边，这次没有记录")
                                  .arg(path, check.damage);
            return opening;
        }
        // The -wal and -shm files move with it. A fresh file at the old path would otherwise find
        // and replay the damaged file's journal.
        for (const QLatin1String suffix : {QLatin1String("-wal"), QLatin1String("-shm")}) {
            if (QFileInfo::exists(path + suffix)) {
                QFile::rename(path + suffix, aside + suffix);
            }
        }
        opening.notice = QStringLiteral("价格记录“%1”不能用（%2），已改名为“%3”放在一边，重新开始记录")
                             .arg(path, check.damage, QFileInfo(aside).fileName());
    }
    // Set once any try has opened the file. It switches the problem's wording from "cannot open"
    // to "cannot write".
    bool opened = false;
    if (const std::optional<QSqlError> failed = retryingWhileBusy([&]() -> std::optional<QSqlError> {
            const Connection connection(path);
            if (!connection.isOpen()) {
                return connection.error();
            }
            opened = true;
            QSqlQuery query(connection.database());
            // Readers never wait for a writer, and a writer killed half way leaves the last commit
            // whole. Asked first: changing it takes the whole file, which another may hold.
            if (!query.exec(QStringLiteral("PRAGMA journal_mode"))) {
                // Asking first means the mode is only changed on a file not yet in WAL. The change
                // needs the whole file, so it can answer busy, which retryingWhileBusy absorbs.
                return query.lastError();
            }
            const bool wal = query.next() && query.value(0).toString().compare(QLatin1String("wal"),
                                                                               Qt::CaseInsensitive) == 0;
            query.finish();
            if (!wal && !query.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
                return query.lastError();
            }
            query.finish();
            // The tables are made in a transaction of their own, so a failed upgrade leaves the
            // file as it was.
            return inTransaction(connection.database(), [](QSqlQuery& making) {
                return makeTables(making) ? std::nullopt : std::optional(making.lastError());
            });
        })) {
        opening.problem =
            (opened ? QStringLiteral("价格记录“%1”写不进去：%2") : QStringLiteral("价格记录“%1”打不开：%2"))
                .arg(path, reasonOf(*failed));
        return opening;
    }
    // A history only ever exists for a file that has passed every step above.
    opening.history = std::shared_ptr<const PriceHistory>(new PriceHistory(path));
    return opening;
}

namespace {

// Adds one wallpaper's record in a transaction of its own.
std::optional<QSqlError> insertShown(const QSqlDatabase& database, const Shown& shown)
{
    // Each record is written in its own short transaction; a failure rolls back only this one
    // record.
    return inTransaction(database, [&](QSqlQuery& query) {
        query.prepare(QStringLiteral(
            "INSERT INTO shown (at, host, page, model, configuration, model_key, configuration_key,"
            " paid_fen, regular_fen, struck_fen, struck_basis, promotion_wording, promotion_start,"
            " promotion_end, initial_fen, merchant_discount_fen, subsidy_fen, final_fen, instalments,"
            " source, source_row, sha256, monitor, thumbnail)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        query.addBindValue(shown.at.toMSecsSinceEpoch());
        query.addBindValue(textValue(shown.host));
        query.addBindValue(textValue(pageWord(shown.goods.page)));
        query.addBindValue(textValue(shown.goods.model));
        query.addBindValue(textValue(shown.goods.configuration));
        query.addBindValue(textValue(goodsKey(shown.goods.model)));
        query.addBindValue(textValue(goodsKey(shown.goods.configuration)));
        query.addBindValue(shown.paidFen);
        query.addBindValue(shown.regularFen);
        query.addBindValue(fenValue(shown.struckFen));
        query.addBindValue(textValue(shown.struckBasis));
        query.addBindValue(textValue(shown.promotionWording));
        query.addBindValue(momentValue(shown.promotionStart));
        query.addBindValue(momentValue(shown.promotionEnd));
        query.addBindValue(fenValue(shown.initialFen));
        query.addBindValue(fenValue(shown.merchantDiscountFen));
        query.addBindValue(fenValue(shown.subsidyFen));
        query.addBindValue(fenValue(shown.finalFen));
        query.addBindValue(textValue(shown.instalments));
        query.addBindValue(textValue(shown.source));
        query.addBindValue(shown.row);
        query.addBindValue(textValue(shown.sha256));
        // The three monitor states are kept apart: nothing binds NULL (never set as wallpaper), an
        // empty text means every monitor, and a name means one monitor. setText depends on this.
        query.addBindValue(shown.monitor ? textValue(*shown.monitor)
                                         : QVariant(QMetaType::fromType<QString>()));
        // An empty thumbnail is stored as NULL rather than an empty blob.
        query.addBindValue(shown.thumbnail.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>())
                                                     : QVariant(shown.thumbnail));
        return query.exec() ? std::nullopt : std::optional(query.lastError());
    });
}

// What recordPicture adds to a record: the moment, this machine and the file's SHA-256; empty, or
// why the file cannot be recorded.
QString stampPicture(Shown& shown, const QString& path, const QString& picturePath)
{
    // Only a missing moment or host is filled in. shown is the callers' own copy, taken by value,
    // so their record is untouched.
    if (!shown.at.isValid()) {
        shown.at = QDateTime::currentDateTimeUtc();
    }
    if (shown.host.isEmpty()) {
        shown.host = QSysInfo::machineHostName();
    }
    // The digest is taken before any database work, so an unreadable picture writes nothing.
    shown.sha256 = fileSha256(picturePath);
    return shown.sha256.isEmpty()
               ? QStringLiteral("价格记录“%1”没有记下“%2”：读不出这个文件").arg(path, picturePath)
               : QString();
}

// Gives an empty text on success, which is what the record methods return to mean written.
QString writeProblem(const QString& path, const std::optional<QSqlError>& failed)
{
    return failed ? QStringLiteral("价格记录“%1”写不进去：%2").arg(path, reasonOf(*failed)) : QString();
}

} // namespace

// Opens a new connection for each try and writes the record as given, with no hash or stamp added.
QString PriceHistory::record(const Shown& shown) const
{
    return writeProblem(m_path, retryingWhileBusy([&]() -> std::optional<QSqlError> {
                            const Connection connection(m_path);
                            if (!connection.isOpen()) {
                                return connection.error();
                            }
                            return insertShown(connection.database(), shown);
                        }));
}

// Stamps the moment, host and hash first, then writes through record().
QString PriceHistory::recordPicture(Shown shown, const QString& picturePath) const
{
    if (const QString problem = stampPicture(shown, m_path, picturePath); !problem.isEmpty()) {
        return problem;
    }
    return record(shown);
}

// The connection a Recorder keeps between pictures, so a batch need not reopen the file for each
// one. Like any Connection, it is used only in the thread that made it.
struct PriceHistory::Recorder::Kept {
    std::unique_ptr<Connection> connection;
};

// Keeps a reference, so the history must outlive the Recorder.
PriceHistory::Recorder::Recorder(const PriceHistory& history)
    : m_history(history)
    , m_kept(std::make_unique<Kept>())
{}

PriceHistory::Recorder::~Recorder() = default;

QString PriceHistory::Recorder::recordPicture(Shown shown, const QString& picturePath)
{
    const QString& path = m_history.m_path;
    if (const QString problem = stampPicture(shown, path, picturePath); !problem.isEmpty()) {
        return problem;
    }
    return writeProblem(path, retryingWhileBusy([&]() -> std::optional<QSqlError> {
                            // The connection is made on first use, and made again after a failure
                            // reset it.
                            if (!m_kept->connection) {
                                m_kept->connection = std::make_unique<Connection>(path);
                            }
                            if (!m_kept->connection->isOpen()) {
                                const QSqlError error = m_kept->connection->error();
                                // Dropping the connection that would not open makes the next try,
                                // or the next record, open a new one.
                                m_kept->connection.reset(); // tried again for the next record
                                return error;
                            }
                            return insertShown(m_kept->connection->database(), shown);
                        }));
}

// Adds all the sales in one transaction, so a failure keeps none of them, and counts each as
// either added or already stored.
SalesAdding PriceHistory::addSales(const QList<Sale>& sales) const
{
    SalesAdding adding;
    const std::optional<QSqlError> failed = retryingWhileBusy([&]() -> std::optional<QSqlError> {
        // The counts restart on each try, because a busy retry repeats every insert.
        adding = {};
        const Connection connection(m_path);
        if (!connection.isOpen()) {
            return connection.error();
        }
        return inTransaction(connection.database(), [&](QSqlQuery& query) {
            query.prepare(QStringLiteral(
                "INSERT OR IGNORE INTO sales (page, model, configuration, model_key, configuration_key, fen,"
                " at, occurrence, source, source_row) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            // Counts identical sales within this call. The unit-separator character joins the
            // parts, so "a"+"bc" and "ab"+"c" cannot give the same key.
            QHash<QString, int> seen;
            for (const Sale& sale : sales) {
                const QString page = pageWord(sale.page);
                const QString model = goodsKey(sale.model);
                const QString configuration = goodsKey(sale.configuration);
                const qint64 at = sale.at.toMSecsSinceEpoch();
                const QString key =
                    QStringList{page, model, configuration, QString::number(sale.fen), QString::number(at)}
                        .join(QChar(0x1f));
                // The first of several identical sales gets 0, the next 1 and so on. Importing a
                // sheet with two identical rows stores both; importing it again matches the UNIQUE
                // key twice and counts both as already there.
                const int occurrence = seen[key]++;
                query.addBindValue(textValue(page));
                query.addBindValue(textValue(sale.model));
                query.addBindValue(textValue(sale.configuration));
                query.addBindValue(textValue(model));
                query.addBindValue(textValue(configuration));
                query.addBindValue(sale.fen);
                query.addBindValue(at);
                query.addBindValue(occurrence);
                query.addBindValue(textValue(sale.source));
                query.addBindValue(sale.row);
                if (!query.exec()) {
                    return std::optional(query.lastError());
                }
                // INSERT OR IGNORE reports no affected row when the key already exists.
                if (query.numRowsAffected() > 0) {
                    ++adding.added;
                } else {
                    ++adding.already;
                }
            }
            return std::optional<QSqlError>();
        });
    });
    // Because the transaction was rolled back, both counts are reported as 0 alongside the
    // problem.
    if (failed) {
        adding = {0, 0, QStringLiteral("价格记录“%1”写不进去：%2").arg(m_path, reasonOf(*failed))};
    }
    return adding;
}

namespace {

// Every column of a record, in the order shownOf reads them.
constexpr auto kShownColumns =
    "SELECT at, host, page, model, configuration, paid_fen, regular_fen, struck_fen, struck_basis,"
    " promotion_wording, promotion_start, promotion_end, initial_fen, merchant_discount_fen,"
    " subsidy_fen, final_fen, instalments, source, source_row, sha256, monitor, thumbnail FROM shown";

// A page word not known to pageNamed falls back to Desktop. A NULL monitor stays unset, and a NULL
// thumbnail reads as an empty array.
Shown shownOf(const QSqlQuery& query)
{
    Shown shown;
    shown.at = utc(query.value(0).toLongLong());
    shown.host = query.value(1).toString();
    shown.goods = {pageNamed(query.value(2).toString()).value_or(Page::Desktop), query.value(3).toString(),
                   query.value(4).toString()};
    shown.paidFen = query.value(5).toLongLong();
    shown.regularFen = query.value(6).toLongLong();
    shown.struckFen = fenFrom(query.value(7));
    shown.struckBasis = query.value(8).toString();
    shown.promotionWording = query.value(9).toString();
    shown.promotionStart = momentFrom(query.value(10));
    shown.promotionEnd = momentFrom(query.value(11));
    shown.initialFen = fenFrom(query.value(12));
    shown.merchantDiscountFen = fenFrom(query.value(13));
    shown.subsidyFen = fenFrom(query.value(14));
    shown.finalFen = fenFrom(query.value(15));
    shown.instalments = query.value(16).toString();
    shown.source = query.value(17).toString();
    shown.row = query.value(18).toInt();
    shown.sha256 = query.value(19).toString();
    if (!query.value(20).isNull()) {
        shown.monitor = query.value(20).toString();
    }
    shown.thumbnail = query.value(21).toByteArray();
    return shown;
}

// Reads shown records, then sales, in [from, to). An invalid bound leaves that side open. Both
// lists come out in order of moment and then insertion. failed carries the error for retrying;
// problem carries it in staff wording.
Records readRecords(const QString& path, const QDateTime& from, const QDateTime& to,
                    std::optional<QSqlError>& failed)
{
    Records records;
    const Connection connection(path);
    if (!connection.isOpen()) {
        failed = connection.error();
        records.problem = QStringLiteral("价格记录“%1”读不出来：%2").arg(path, reasonOf(*failed));
        return records;
    }
    const qint64 fromMs = from.isValid() ? from.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const qint64 toMs = to.isValid() ? to.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    QSqlQuery query(connection.database());
    // ORDER BY at, id keeps both lists oldest first, which recordRows' merge relies on.
    query.prepare(QLatin1String(kShownColumns) + QLatin1String(" WHERE at >= ? AND at < ? ORDER BY at, id"));
    query.addBindValue(fromMs);
    query.addBindValue(toMs);
    if (!query.exec()) {
        failed = query.lastError();
        records.problem = QStringLiteral("价格记录“%1”读不出来：%2").arg(path, reasonOf(*failed));
        return records;
    }
    while (query.next()) {
        records.shown << shownOf(query);
    }
    // The same query object is prepared again for the sales after the shown rows have all been
    // read.
    query.prepare(QStringLiteral("SELECT page, model, configuration, fen, at, source, source_row FROM sales"
                                 " WHERE at >= ? AND at < ? ORDER BY at, id"));
    query.addBindValue(fromMs);
    query.addBindValue(toMs);
    if (!query.exec()) {
        failed = query.lastError();
        records.problem = QStringLiteral("价格记录“%1”读不出来：%2").arg(path, reasonOf(*failed));
        return records;
    }
    while (query.next()) {
        Sale sale;
        sale.page = pageNamed(query.value(0).toString());
        sale.model = query.value(1).toString();
        sale.configuration = query.value(2).toString();
        sale.fen = query.value(3).toLongLong();
        sale.at = utc(query.value(4).toLongLong());
        sale.source = query.value(5).toString();
        sale.row = query.value(6).toInt();
        records.sales << sale;
    }
    return records;
}

// Works out the comparison start, then the sale and shown evidence in the 7 days before it, then
// the regular prices in the 30 days before it. Any failing query returns evidence holding only a
// start, taken from the promotion start or else now.
PriceEvidence readEvidence(const QString& path, const Goods& goods, std::optional<QDateTime> promotionStart,
                           qint64 struckFen, const QDateTime& now, QString* problem,
                           std::optional<QSqlError>& failedWith)
{
    PriceEvidence evidence;
    const Connection connection(path);
    std::optional<QSqlError> error;
    const Prepared wanted = prepared(goods);
    // Reports the error both to the retry loop and, when asked, as the caller's problem text.
    const auto fail = [&](const QSqlError& failed) {
        failedWith = failed;
        if (problem != nullptr) {
            *problem = QStringLiteral("价格记录“%1”读不出来：%2").arg(path, reasonOf(failed));
        }
        return PriceEvidence{promotionStart ? promotionStart->toUTC() : now.toUTC(), {}, {}, {}, {}};
    };
    if (!connection.isOpen()) {
        return fail(connection.error());
    }
    const QSqlDatabase& database = connection.database();

    if (promotionStart && promotionStart->isValid()) {
        evidence.comparisonStart = promotionStart->toUTC();
    } else {
        // Without a promotion start, the comparison starts at the earliest record of these goods
        // showing this crossed-out price. MIN returns one NULL row when there is none, which falls
        // back to now.
        QSqlQuery query(database);
        query.prepare(QLatin1String("SELECT MIN(at) FROM shown") + QLatin1String(kShownMatch) +
                      QLatin1String(" AND struck_fen = :struck"));
        bindGoods(query, wanted);
        query.bindValue(QStringLiteral(":struck"), struckFen);
        if (!query.exec()) {
            return fail(query.lastError());
        }
        evidence.comparisonStart =
            query.next() && !query.value(0).isNull() ? utc(query.value(0).toLongLong()) : now.toUTC();
    }
    const qint64 start = evidence.comparisonStart.toMSecsSinceEpoch();
    // With the start at day D, the sale and shown windows are [D−7 days, D). Sales at or after the
    // start never count.
    const qint64 weekBefore = start - kSoldDays * kDayMs;

    // Lowest first, the earliest of equal prices; from the comparison's start on, nothing counts.
    evidence.lowestSold = salePoint(database, wanted, weekBefore, start, SalePick::Lowest, error);
    // The older sale is only looked for when the week had none and no query has failed.
    if (!evidence.lowestSold && !error) {
        // This covers everything before the week, keeping the latest sale.
        evidence.lastSoldBefore = salePoint(database, wanted, std::numeric_limits<qint64>::min(), weekBefore,
                                            SalePick::Latest, error);
    }
    if (!error) {
        // Gives the lowest paid price shown in the same week, the earliest of equal prices.
        evidence.lowestShown =
            firstPoint(database,
                       QLatin1String("SELECT paid_fen, at FROM shown") + QLatin1String(kShownMatch) +
                           QLatin1String(" AND at >= :from AND at < :to ORDER BY paid_fen, at LIMIT 1"),
                       wanted, weekBefore, start, error);
    }
    if (error) {
        return fail(*error);
    }

    // Gives the regular prices over the 30 days before the start, oldest first.
    QSqlQuery query(database);
    query.prepare(QLatin1String("SELECT regular_fen, at FROM shown") + QLatin1String(kShownMatch) +
                  QLatin1String(" AND at >= :from AND at < :to ORDER BY at, id"));
    bindGoods(query, wanted);
    query.bindValue(QStringLiteral(":from"), start - kRegularDays * kDayMs);
    query.bindValue(QStringLiteral(":to"), start);
    if (!query.exec()) {
        return fail(query.lastError());
    }
    while (query.next()) {
        const qint64 fen = query.value(0).toLongLong();
        // A point is kept only where the price differs from the last one kept. Shown prices 6999,
        // 6999, 6499, 6999 give three points: the first 6999, 6499, and the later 6999.
        if (evidence.regularBefore.isEmpty() || evidence.regularBefore.constLast().fen != fen) {
            evidence.regularBefore << PricePoint{utc(query.value(1).toLongLong()), fen};
        }
    }
    return evidence;
}

} // namespace

Records PriceHistory::records(const QDateTime& from, const QDateTime& to) const
{
    Records records;
    // The loop's error is not needed here: readRecords already wrote the last try's failure into
    // records.problem.
    retryingWhileBusy([&] {
        std::optional<QSqlError> failed;
        records = readRecords(m_path, from, to, failed);
        return failed;
    });
    return records;
}

namespace {

// The settings a query on the set wallpapers finds, with its values bound in order.
std::optional<QSqlError> readSettings(const QString& path, const QString& where, const QVariantList& values,
                                      QList<Shown>& shown)
{
    // Cleared first so a retry does not add to an earlier try's rows. where is spliced in as SQL
    // text, and values are bound to its "?" in order.
    shown.clear();
    const Connection connection(path);
    if (!connection.isOpen()) {
        return connection.error();
    }
    QSqlQuery query(connection.database());
    query.prepare(QLatin1String(kShownColumns) + QLatin1String(" WHERE monitor IS NOT NULL AND ") + where +
                  QLatin1String(" ORDER BY at, id"));
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        return query.lastError();
    }
    while (query.next()) {
        shown << shownOf(query);
    }
    return std::nullopt;
}

} // namespace

PriceHistory::Settings PriceHistory::shownAt(const QDateTime& at, const QString& host) const
{
    Settings settings;
    // Each try restarts from empty settings, because a busy try may have filled part of them.
    const std::optional<QSqlError> failed = retryingWhileBusy([&]() -> std::optional<QSqlError> {
        settings = {};
        // Each machine's last setting at or before the moment: every picture of it carries the
        // same moment.
        if (std::optional<QSqlError> error = readSettings(
                m_path,
                QStringLiteral("at = (SELECT MAX(last.at) FROM shown AS last WHERE last.monitor IS NOT NULL"
                               " AND last.host = shown.host AND last.at <= ?)"),
                {at.toMSecsSinceEpoch()}, settings.shown)) {
            return error;
        }
        // The list of hosts comes from a second connection: every host that ever set a wallpaper,
        // not just those found at this moment.
        const Connection connection(m_path);
        QSqlQuery query(connection.database());
        if (!connection.isOpen() ||
            !query.exec(
                QStringLiteral("SELECT DISTINCT host FROM shown WHERE monitor IS NOT NULL ORDER BY host"))) {
            // Reports the connection's error if it never opened, and otherwise the query's.
            return connection.isOpen() ? query.lastError() : connection.error();
        }
        while (query.next()) {
            settings.hosts << query.value(0).toString();
        }
        return std::nullopt;
    });
    // On failure the lists are emptied and only the problem text is kept.
    if (failed) {
        settings = {{}, {}, QStringLiteral("价格记录“%1”读不出来：%2").arg(m_path, reasonOf(*failed))};
    }
    // The host filter runs after the query and ignores case; the hosts list stays whole.
    if (!host.isEmpty()) {
        const QString wanted = host.toCaseFolded();
        settings.shown.removeIf([&](const Shown& shown) { return shown.host.toCaseFolded() != wanted; });
    }
    // A stable sort by host, ignoring case, keeps each host's pictures in their stored order of
    // moment and insertion.
    std::stable_sort(settings.shown.begin(), settings.shown.end(), [](const Shown& a, const Shown& b) {
        return a.host.compare(b.host, Qt::CaseInsensitive) < 0;
    });
    return settings;
}

// Unlike records(), both ends are inclusive, and the host is compared in SQL as SQLite compares
// text by default, with case. shownAt's filter ignores case.
PriceHistory::Settings PriceHistory::setOn(const QString& host, const QDateTime& from,
                                           const QDateTime& to) const
{
    Settings settings;
    const std::optional<QSqlError> failed = retryingWhileBusy([&] {
        return readSettings(m_path, QStringLiteral("host = ? AND at >= ? AND at <= ?"),
                            {textValue(host), from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch()},
                            settings.shown);
    });
    if (failed) {
        settings = {{}, {}, QStringLiteral("价格记录“%1”读不出来：%2").arg(m_path, reasonOf(*failed))};
    }
    return settings;
}

PriceEvidence PriceHistory::evidence(const Goods& goods, std::optional<QDateTime> promotionStart,
                                     qint64 struckFen, const QDateTime& now, QString* problem) const
{
    PriceEvidence evidence;
    // The evidence and the problem are set anew on each try, so a try that succeeds after a busy
    // one leaves no stale problem.
    retryingWhileBusy([&] {
        std::optional<QSqlError> failed;
        if (problem != nullptr) {
            problem->clear();
        }
        evidence = readEvidence(m_path, goods, promotionStart, struckFen, now, problem, failed);
        return failed;
    });
    return evidence;
}

namespace {

// Writes fen as yuan with two decimals: 123456 gives "1234.56", and -5 gives "-0.05", its sign
// written apart from the digits.
QString yuan(qint64 fen)
{
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(fen) / 100)
        .arg(qAbs(fen) % 100, 2, 10, QLatin1Char('0'));
}

QString yuan(const std::optional<qint64>& fen)
{
    return fen ? yuan(*fen) : QString();
}

// Stored moments are UTC but are shown in this machine's local time; an invalid or missing moment
// gives an empty cell.
QString localTime(const QDateTime& at)
{
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString localTime(const std::optional<QDateTime>& at)
{
    return at ? localTime(*at) : QString();
}

// Where a wallpaper was set as the machine's own: "是" on every monitor, "是（HDMI-1）" on one.
QString setText(const Shown& shown)
{
    // A record never set as a wallpaper leaves the cell empty.
    if (!shown.monitor) {
        return {};
    }
    return shown.monitor->isEmpty() ? QStringLiteral("是") : QStringLiteral("是（%1）").arg(*shown.monitor);
}

} // namespace

// Every row has the header's 22 cells. Sale rows leave the wallpaper-only cells empty, and a row
// number of 0 shows as blank.
QList<QStringList> recordRows(const Records& records)
{
    QList<QStringList> rows{
        {QStringLiteral("记录"),       QStringLiteral("时间"),         QStringLiteral("主机"),
         QStringLiteral("类别"),       QStringLiteral("型号"),         QStringLiteral("配置"),
         QStringLiteral("价格"),       QStringLiteral("标价"),         QStringLiteral("划线价"),
         QStringLiteral("划线价说明"), QStringLiteral("促销语"),       QStringLiteral("促销开始"),
         QStringLiteral("促销结束"),   QStringLiteral("初始销售价格"), QStringLiteral("商家优惠"),
         QStringLiteral("国家补贴"),   QStringLiteral("最终销售价格"), QStringLiteral("分期"),
         QStringLiteral("来源"),       QStringLiteral("行号"),         QStringLiteral("SHA-256"),
         QStringLiteral("设为壁纸")}};
    // Both lists are oldest first: merged, a sale before a wallpaper of the same moment.
    qsizetype shown = 0;
    qsizetype sold = 0;
    // This merge assumes both lists are oldest first, as readRecords returns them.
    while (shown < records.shown.size() || sold < records.sales.size()) {
        // A sale goes first when it is no later than the next wallpaper, so on equal moments the
        // sale comes first; once the wallpapers run out, the remaining sales follow.
        const bool sale = sold < records.sales.size() && (shown == records.shown.size() ||
                                                          records.sales[sold].at <= records.shown[shown].at);
        if (sale) {
            const Sale& s = records.sales[sold++];
            rows << QStringList{QStringLiteral("成交"),
                                localTime(s.at),
                                QString(),
                                s.page ? pageEntry(*s.page).word.toString() : QString(),
                                s.model,
                                s.configuration,
                                yuan(s.fen),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                s.source,
                                s.row > 0 ? QString::number(s.row) : QString(),
                                QString(),
                                QString()};
            continue;
        }
        const Shown& w = records.shown[shown++];
        rows << QStringList{QStringLiteral("展示"),
                            localTime(w.at),
                            w.host,
                            pageEntry(w.goods.page).word.toString(),
                            w.goods.model,
                            w.goods.configuration,
                            yuan(w.paidFen),
                            yuan(w.regularFen),
                            yuan(w.struckFen),
                            w.struckBasis,
                            w.promotionWording,
                            localTime(w.promotionStart),
                            localTime(w.promotionEnd),
                            yuan(w.initialFen),
                            yuan(w.merchantDiscountFen),
                            yuan(w.subsidyFen),
                            yuan(w.finalFen),
                            w.instalments,
                            w.source,
                            w.row > 0 ? QString::number(w.row) : QString(),
                            w.sha256,
                            setText(w)};
    }
    return rows;
}

} // namespace history
