#include "core/follow/Follow.h"

#include "core/backends/Wallpaper.h"
#include "core/backends/WallpaperBackend.h"
#include "core/batch/Plan.h"
#include "core/batch/Run.h"
#include "core/follow/FileLock.h"
#include "core/follow/FleetReport.h"
#include "core/follow/FollowedRow.h"
#include "core/imaging/ImageExport.h"
#include "core/imaging/JpegEncoder.h"
#include "core/sheet/Sheet.h"
#include "core/system/AtomicFile.h"
#include "core/system/LargeBuffers.h"
#include "core/system/NativePath.h"
#include "core/system/UnfinishedFiles.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/FormReading.h"
#include "core/wallpaper/WallpaperSize.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace follow {

namespace {

constexpr auto kStatusFile = "status.json";
constexpr auto kPictures = "pictures";
// What was set over the last day, where there is no price history to tell it.
constexpr auto kShownLog = "shown-log.json";
constexpr int kMostLogged = 200;
constexpr int kThumbnailWidth = 320;
// A thumbnail file larger than this is no thumbnail of ours.
constexpr qint64 kLargestThumbnail = 64 * 1024;

QString timeText(const QDateTime& at)
{
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("（没有）");
}

// The product and the price as the job's wallpaper draws them, with every price it carries.
void describe(const batch::Job& job, FollowStatus& status)
{
    const ShownGoods goods = shownGoods(job);
    status.product = goods.product;
    status.price = goods.price;
    status.promotion = job.card.promotionRuns;
    status.promotionWindow = job.card.window;
    // Every price the picture carries, each with its caption: what a customer may hold the shop to.
    const pricecard::PriceCard& card = job.card;
    status.pricesDrawn = QStringList{QStringLiteral("现价 ") + status.price};
    if (!card.struckPrice.isEmpty()) {
        status.pricesDrawn << QStringLiteral("划线价 ") + card.struckPrice;
    }
    for (const QString& item :
         {card.initialPrice, card.merchantDiscount, card.subsidy, card.instalments, card.instalmentTotal}) {
        if (!item.isEmpty()) {
            status.pricesDrawn << item;
        }
    }
}

// The thumbnail beside picture as its file holds it; empty when there is none of ours.
QByteArray thumbnailOf(const QString& picture)
{
    QFile file(thumbnailPath(picture));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestThumbnail) {
        return {};
    }
    return file.readAll();
}

// The row's wallpaper at size saved as the PNG at path, whole or not at all: empty, or why not, in
// the words a batch row is refused with.
QString drawRow(const batch::Job& row, QSize size, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    CheckedWallpaper wallpaper = composeCheckedWallpaper(batch::recordOf(row, false), size);
    if (!wallpaper.undrawablePrice.isEmpty()) {
        return QStringLiteral("第 %1 行，%2，价格画不出来，这张壁纸没有生成（%3）")
            .arg(row.rowNumber)
            .arg(wallpaper.undrawablePrice, name);
    }
    if (wallpaper.picture.isNull()) {
        return QStringLiteral("第 %1 行：读不出这个壁纸的背景图片（%2）").arg(row.rowNumber).arg(name);
    }
    // Made once here, from the picture in hand, for every report and the history to take as it is.
    const QImage thumbnail = wallpaper.picture.scaledToWidth(kThumbnailWidth, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
    const int result = imaging::SaveBitmapAs(std::move(wallpaper.picture), path,
                                             imaging::fileTypeEntry(imaging::FileType::Png).mimeType,
                                             imaging::Durability::Flushed, imaging::Replacing::Allowed);
    if (result != imaging::SaveOk) {
        // One line a row: the reason follows the code on it.
        return QStringLiteral("第 %1 行：%2（%3）")
            .arg(row.rowNumber)
            .arg(imaging::saveErrorMessage(result, path).replace(QLatin1Char('\n'), QStringLiteral("；")),
                 name);
    }
    // A picture without its thumbnail is set all the same: the report then has none for it.
    if (const QByteArray jpeg = imaging::jpegBytes(thumbnail); !jpeg.isEmpty()) {
        imaging::writeFileAtomically(thumbnailPath(path), jpeg, imaging::Durability::Unflushed);
    }
    return {};
}

// Drawn on a thread of its own that ends with the drawing: the fonts, glyphs and buffers a drawing
// loads are kept per thread and go with it, so a watch that runs for weeks stays small between
// drawings; the freed memory is then handed back to the system.
QString drawApart(const batch::Job& row, QSize size, const QString& path)
{
    QString problem;
    const std::unique_ptr<QThread> drawing(QThread::create([&] { problem = drawRow(row, size, path); }));
    drawing->start();
    drawing->wait();
    platform::returnFreeMemory();
    return problem;
}

// A file's size and time as they stand, and what it is.
struct FileState {
    int error = 0; // errno of a file that cannot be looked at
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileState& other) const
    {
        return error == other.error && mode == other.mode && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileState fileState(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        return {errno};
    }
    return {0, info.st_mode, info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// How long ago the file was last changed, by this machine's clock; below zero for a time ahead.
std::chrono::milliseconds sinceChanged(const FileState& state)
{
    const auto modified =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(state.modified.tv_sec) + std::chrono::nanoseconds(state.modified.tv_nsec)));
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - modified);
}

// A file that keeps changing is given up after this many tries, to be read at the next check.
constexpr int kMostReadingTries = 10;

SourceRead readFile(const QString& source, std::chrono::milliseconds quiet)
{
    const QString name = QFileInfo(source).fileName();
    const QByteArray path = QFile::encodeName(source);
    const auto refused = [](const QString& why) {
        return SourceRead{SourceRead::Kind::Failed, {}, {}, why};
    };
    for (int attempt = 0; attempt < kMostReadingTries; ++attempt) {
        const FileState before = fileState(path);
        if (before.error != 0) {
            QFile file(source);
            file.open(QIODevice::ReadOnly);
            return refused(QStringLiteral("读不到表格“%1”：%2").arg(source, file.errorString()));
        }
        // Never opened: a pipe would wait for a writer for good, a device would never end.
        if (!S_ISREG(before.mode)) {
            return refused(QStringLiteral("表格“%1”是%2，不是文件：请给出表格文件（.xlsx 或 .csv）或网址")
                               .arg(source, platform::kindOfFile(before.mode)));
        }
        if (before.size > platform::kMaxSheetFileBytes) {
            return refused(platform::tooManyBytes(name, before.size, platform::kMaxSheetFileBytes));
        }
        // Changed a moment ago, or at a time ahead of this clock: read once it has stood still.
        const std::chrono::milliseconds since = sinceChanged(before);
        if (since < quiet) {
            QThread::msleep(static_cast<unsigned long>(
                (since < std::chrono::milliseconds(0) ? quiet : quiet - since).count()));
            if (!(fileState(path) == before)) {
                continue;
            }
        }
        const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QFile file;
        if (descriptor < 0 || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
            QFile named(source);
            named.open(QIODevice::ReadOnly);
            return refused(QStringLiteral("读不到表格“%1”：%2").arg(source, named.errorString()));
        }
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            continue; // put in its place since: looked at again
        }
        QByteArray bytes = file.read(platform::kMaxSheetFileBytes + 1);
        if (bytes.size() > platform::kMaxSheetFileBytes) {
            return refused(platform::tooManyBytes(name, bytes.size(), platform::kMaxSheetFileBytes));
        }
        // Written to while it was read: read again once it is still.
        if (!(fileState(path) == before)) {
            continue;
        }
        return {SourceRead::Kind::Read, std::move(bytes), name, {}};
    }
    return refused(QStringLiteral("表格“%1”一直在改动，没有读取：等它写完再读").arg(source));
}

// Whether a text sheet ends inside its last record: a file still being written, or a transfer
// cut. A workbook keeps its own count of its parts.
bool endsWithinARecord(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.startsWith("PK\x03\x04") ||
        bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return false;
    }
    const auto endsWith = [&](const char* lineEnd, qsizetype size) {
        return bytes.endsWith(QByteArrayView(lineEnd, size));
    };
    if (bytes.startsWith("\xFF\xFE")) {
        return !endsWith("\n\0", 2) && !endsWith("\r\0", 2);
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return !endsWith("\0\n", 2) && !endsWith("\0\r", 2);
    }
    return !bytes.endsWith('\n') && !bytes.endsWith('\r');
}

// Where the status goes when it cannot be kept beside the pictures (a full disk, a folder gone
// read-only): the session's runtime folder, kept in memory, under a name of its own for each
// folder; none without one.
QString fallbackStatusFolder(const QString& folder)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir()) {
        return {};
    }
    const QByteArray key =
        QCryptographicHash::hash(QFileInfo(folder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(runtime).filePath(QStringLiteral("murello-wallpaper/follow-") + QString::fromLatin1(key));
}

// This machine's row as the sources read now, or why there is none: the shop's catalog is put in
// force first.
RowReading readSources(const FollowRequest& request)
{
    Validators none;
    // The selling points come from the shop's catalog when one is given: never from another.
    if (!request.catalogSource.isEmpty()) {
        Validators catalogNone;
        const CatalogRead catalog = readCatalogSource(readSource(request.catalogSource, catalogNone),
                                                      displaySource(request.catalogSource));
        if (!catalog.catalog) {
            return {std::nullopt, catalog.problem};
        }
        catalog::setCatalogInForce(*catalog.catalog);
    }
    const SourceRead source = readSource(request.source, none);
    if (source.kind != SourceRead::Kind::Read) {
        return {std::nullopt, source.error};
    }
    const platform::SheetReading reading =
        platform::readSheetData(source.bytes, source.fileName, request.sheetName);
    if (!reading.sheet) {
        return {std::nullopt, reading.error};
    }
    RowReading row = readRow(*reading.sheet, request);
    row.sheetVersion = source.version;
    return row;
}

} // namespace

QString sheetVersion(const Validators& validators, const QByteArray& bytes)
{
    if (!validators.etag.isEmpty()) {
        return validators.etag;
    }
    if (!validators.lastModified.isEmpty()) {
        return validators.lastModified;
    }
    return QStringLiteral("sha256:") +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

SourceRead readSource(const QString& source, Validators& validators, std::chrono::milliseconds quiet)
{
    SourceRead read;
    if (isWebSource(source)) {
        const FetchResult fetched = fetchSheet(QUrl(source), validators);
        // What a refused body took is handed back at once: a watch runs for weeks.
        platform::returnFreeMemory();
        if (fetched.kind == FetchResult::Kind::Failed) {
            return {SourceRead::Kind::Failed, {}, {}, fetched.error};
        }
        if (fetched.kind == FetchResult::Kind::Unchanged) {
            return {SourceRead::Kind::Unchanged, {}, {}, {}};
        }
        read = {SourceRead::Kind::Read,
                fetched.bytes,
                fetched.fileName,
                {},
                sheetVersion(fetched.validators, fetched.bytes)};
        if (!endsWithinARecord(read.bytes)) {
            validators = fetched.validators;
        }
    } else {
        read = readFile(source, quiet);
        if (read.kind == SourceRead::Kind::Read) {
            read.version = sheetVersion({}, read.bytes);
        }
    }
    if (read.kind == SourceRead::Kind::Read && endsWithinARecord(read.bytes)) {
        return {SourceRead::Kind::Failed,
                {},
                {},
                QStringLiteral("表格“%1”的最后一行后面没有换行，可能还没有写完，没有采用")
                    .arg(displaySource(source))};
    }
    return read;
}

CatalogRead readCatalogSource(const SourceRead& source, const QString& name)
{
    const auto refused = [&](const QString& why) {
        return CatalogRead{std::nullopt, QStringLiteral("型号库“%1”不能用：%2").arg(name, why)};
    };
    if (source.kind == SourceRead::Kind::Failed) {
        return refused(source.error);
    }
    const platform::SheetReading reading = platform::readSheetData(source.bytes, source.fileName);
    if (!reading.sheet) {
        return refused(reading.error);
    }
    const catalog::CatalogReading catalog = catalog::readCatalog(*reading.sheet);
    if (!catalog.catalog) {
        return refused(catalog.problems.mid(0, 3).join(QStringLiteral("；")));
    }
    return {catalog.catalog, {}};
}

namespace {

QJsonObject entryJson(const ShownEntry& entry)
{
    return {
        {QStringLiteral("at"), entry.at.toString(Qt::ISODateWithMs)},
        {QStringLiteral("row"), entry.row},
        {QStringLiteral("product"), entry.product},
        {QStringLiteral("price"), entry.price},
        {QStringLiteral("sha256"), entry.sha256},
    };
}

// The local log of what was set, oldest first; nothing when there is none or it cannot be read.
QList<ShownEntry> loggedEntries(const QString& folder)
{
    QList<ShownEntry> entries;
    QFile file(QDir(folder).filePath(QLatin1String(kShownLog)));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
        return entries;
    }
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject entry = value.toObject();
        const QDateTime at =
            QDateTime::fromString(entry.value(QLatin1String("at")).toString(), Qt::ISODateWithMs);
        if (at.isValid()) {
            entries << ShownEntry{at, entry.value(QLatin1String("row")).toInt(),
                                  entry.value(QLatin1String("product")).toString(),
                                  entry.value(QLatin1String("price")).toString(),
                                  entry.value(QLatin1String("sha256")).toString()};
        }
    }
    return entries;
}

// Adds what was just set to the local log, which keeps the last day's and at most kMostLogged.
void logEntries(const QString& folder, const QList<ShownEntry>& added)
{
    if (added.isEmpty()) {
        return;
    }
    QList<ShownEntry> entries = loggedEntries(folder);
    const QDateTime dayBefore = added.constFirst().at.addDays(-1);
    entries.removeIf([&](const ShownEntry& entry) { return entry.at < dayBefore; });
    entries << added;
    QJsonArray json;
    for (const ShownEntry& entry : entries.mid(std::max<qsizetype>(0, entries.size() - kMostLogged))) {
        json.append(entryJson(entry));
    }
    imaging::writeFileAtomically(QDir(folder).filePath(QLatin1String(kShownLog)),
                                 QJsonDocument(json).toJson(QJsonDocument::Compact),
                                 imaging::Durability::Unflushed);
}

QString yuanText(qint64 fen)
{
    return fen % 100 == 0
               ? QStringLiteral("%1元").arg(fen / 100)
               : QStringLiteral("%1.%2元").arg(fen / 100).arg(qAbs(fen) % 100, 2, 10, QLatin1Char('0'));
}

// What was set over the day before the report: from the price history where it is kept, else
// from the local log.
QList<ShownEntry> lastDayOf(const FollowRequest& request)
{
    if (!request.history) {
        QList<ShownEntry> entries = loggedEntries(request.folder);
        const QDateTime dayBefore = request.at.addDays(-1);
        entries.removeIf(
            [&](const ShownEntry& entry) { return entry.at < dayBefore || entry.at > request.at; });
        return entries;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const history::PriceHistory::Settings set = request.history->setOn(request.name, now.addDays(-1), now);
    QList<ShownEntry> entries;
    for (const history::Shown& shown : set.shown) {
        entries << ShownEntry{shown.at, shown.row, shown.goods.model, yuanText(shown.paidFen), shown.sha256};
    }
    return entries;
}

// Whether the desktop still shows status's pictures, as it says; true where it cannot tell.
bool stillShown(const FollowStatus& status, const std::optional<QStringList>& shown)
{
    if (!shown || status.pictures.isEmpty()) {
        return true;
    }
    return !shown->isEmpty() && std::all_of(shown->begin(), shown->end(), [&](const QString& picture) {
        return status.pictures.contains(picture);
    });
}

MachineReport reportOf(const FollowRequest& request, const FollowStatus& status,
                       const std::optional<QStringList>& shown)
{
    MachineReport report;
    report.host = request.name;
    report.status = status;
    report.reportedAt = request.at;
    report.every = request.every;
    report.atGiven = request.atGiven;
    report.reportProblem = status.reportProblem;
    for (qsizetype i = 0; i < status.pictures.size(); ++i) {
        const QString& picture = status.pictures[i];
        report.pictures << ShownPicture{status.pictureMonitors.value(i), QImageReader(picture).size(),
                                        status.pictureDigests.value(i), thumbnailOf(picture)};
    }
    report.stillShown = stillShown(status, shown);
    report.lastDay = lastDayOf(request);
    return report;
}

} // namespace

FollowStatus keepStatus(const FollowRequest& request, FollowStatus status,
                        const std::optional<QStringList>& shown)
{
    // The report first: why it could not be written is kept with the status, for --status and for
    // the next report that can be written.
    status.reportProblem = request.reportFolder.isEmpty()
                               ? QString()
                               : writeReport(request.reportFolder, reportOf(request, status, shown));
    // A status that cannot be written beside the pictures is kept where --status still finds it,
    // until one can be again.
    const QString fallback = fallbackStatusFolder(request.folder);
    if (saveStatus(request.folder, status)) {
        if (!fallback.isEmpty()) {
            QFile::remove(QDir(fallback).filePath(QLatin1String(kStatusFile)));
        }
    } else if (!fallback.isEmpty()) {
        saveStatus(fallback, status);
    }
    return status;
}

FollowOutcome failed(const FollowRequest& request, FollowStatus status, const QString& why)
{
    status.lastError = why;
    if (!status.errorSince.isValid()) {
        status.errorSince = request.at;
    }
    return {false, why, keepStatus(request, status), {}};
}

QString followFolder()
{
    const QString data = platform::dataFolder();
    return data.isEmpty() ? QString() : data + QStringLiteral("/follow");
}

QJsonObject statusJson(const FollowStatus& status)
{
    const auto moment = [](const QDateTime& at) {
        return at.isValid() ? at.toString(Qt::ISODate) : QString();
    };
    return QJsonObject{
        {QStringLiteral("source"), status.source},
        {QStringLiteral("row"), status.row},
        {QStringLiteral("product"), status.product},
        {QStringLiteral("price"), status.price},
        {QStringLiteral("promotion"), status.promotion},
        {QStringLiteral("promotionWindow"), status.promotionWindow},
        {QStringLiteral("picture"), status.picture},
        {QStringLiteral("pictures"), QJsonArray::fromStringList(status.pictures)},
        {QStringLiteral("shownSince"), moment(status.shownSince)},
        {QStringLiteral("lastRead"), moment(status.lastRead)},
        {QStringLiteral("lastError"), status.lastError},
        {QStringLiteral("errorSince"), moment(status.errorSince)},
        {QStringLiteral("pictureMonitors"), QJsonArray::fromStringList(status.pictureMonitors)},
        {QStringLiteral("sheetVersion"), status.sheetVersion},
        {QStringLiteral("rowDigest"), status.rowDigest},
        {QStringLiteral("pricesDrawn"), QJsonArray::fromStringList(status.pricesDrawn)},
        {QStringLiteral("pictureDigests"), QJsonArray::fromStringList(status.pictureDigests)},
        {QStringLiteral("mismatch"), status.mismatch},
        {QStringLiteral("reportProblem"), status.reportProblem},
    };
}

FollowStatus statusFromJson(const QJsonObject& json)
{
    const auto moment = [&](const char* key) {
        return QDateTime::fromString(json.value(QLatin1String(key)).toString(), Qt::ISODate);
    };
    const auto texts = [&](const char* key) {
        QStringList list;
        for (const QJsonValue& text : json.value(QLatin1String(key)).toArray()) {
            list << text.toString();
        }
        return list;
    };
    FollowStatus status;
    status.source = json.value(QLatin1String("source")).toString();
    status.row = json.value(QLatin1String("row")).toInt();
    status.product = json.value(QLatin1String("product")).toString();
    status.price = json.value(QLatin1String("price")).toString();
    status.promotion = json.value(QLatin1String("promotion")).toBool();
    status.promotionWindow = json.value(QLatin1String("promotionWindow")).toString();
    status.picture = json.value(QLatin1String("picture")).toString();
    status.pictures = texts("pictures");
    status.shownSince = moment("shownSince");
    status.lastRead = moment("lastRead");
    status.lastError = json.value(QLatin1String("lastError")).toString();
    status.errorSince = moment("errorSince");
    status.pictureMonitors = texts("pictureMonitors");
    status.sheetVersion = json.value(QLatin1String("sheetVersion")).toString();
    status.rowDigest = json.value(QLatin1String("rowDigest")).toString();
    status.pricesDrawn = texts("pricesDrawn");
    status.pictureDigests = texts("pictureDigests");
    status.mismatch = json.value(QLatin1String("mismatch")).toString();
    status.reportProblem = json.value(QLatin1String("reportProblem")).toString();
    return status;
}

std::optional<FollowStatus> loadStatus(const QString& folder)
{
    QFile file(QDir(folder).filePath(QLatin1String(kStatusFile)));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        return std::nullopt;
    }
    return statusFromJson(document.object());
}

std::optional<FollowStatus> loadLatestStatus(const QString& folder, bool* keptAside)
{
    const QString fallback = fallbackStatusFolder(folder);
    std::optional<FollowStatus> status = fallback.isEmpty() ? std::nullopt : loadStatus(fallback);
    if (keptAside != nullptr) {
        *keptAside = status.has_value();
    }
    return status ? status : loadStatus(folder);
}

bool saveStatus(const QString& folder, const FollowStatus& status)
{
    return QDir().mkpath(folder) &&
           imaging::writeFileAtomically(QDir(folder).filePath(QLatin1String(kStatusFile)),
                                        QJsonDocument(statusJson(status)).toJson()) == imaging::SaveOk;
}

QString statusText(const FollowStatus& status)
{
    QStringList lines;
    if (status.picture.isEmpty()) {
        lines << QStringLiteral("还没有设置过壁纸。");
    } else {
        lines << QStringLiteral("显示：第 %1 行，%2，%3%4")
                     .arg(status.row)
                     .arg(status.product, status.price,
                          status.promotion ? QStringLiteral("（促销中）") : QString());
        if (!status.promotionWindow.isEmpty()) {
            lines << QStringLiteral("促销日期没写年份，读作：%1").arg(status.promotionWindow);
        }
        lines << QStringLiteral("显示自：%1").arg(timeText(status.shownSince));
        lines << QStringLiteral("壁纸文件：%1").arg(status.picture);
        if (status.pricesDrawn.size() > 1) {
            lines << QStringLiteral("画上的价格：%1").arg(status.pricesDrawn.join(QStringLiteral("、")));
        }
        if (!status.pictureDigests.isEmpty()) {
            lines
                << QStringLiteral("壁纸的 SHA-256：%1").arg(status.pictureDigests.join(QStringLiteral("、")));
        }
        if (!status.sheetVersion.isEmpty()) {
            lines << QStringLiteral("画的是表格的这一版：%1").arg(status.sheetVersion);
        }
    }
    if (!status.mismatch.isEmpty()) {
        lines << status.mismatch;
    }
    lines << QStringLiteral("表格：%1").arg(displaySource(status.source));
    if (status.source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        lines << QStringLiteral("注意：http 没有加密，表格在路上可能被人改动；能用 https 时请用 https。");
    }
    lines << QStringLiteral("上次读取成功：%1").arg(timeText(status.lastRead));
    lines << (status.lastError.isEmpty() ? QStringLiteral("上次错误：（没有）")
                                         : QStringLiteral("上次错误：%1（自 %2 起）")
                                               .arg(status.lastError, timeText(status.errorSince)));
    if (!status.reportProblem.isEmpty()) {
        lines << QStringLiteral("上次报告没有写成：%1").arg(status.reportProblem);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

RowReading chosenRow(const platform::Sheet& sheet, const FollowRequest& request)
{
    // The row is found before the crossed-out prices are checked, so that only the row drawn here
    // asks the price history, not every row of the shop's sheet at every read.
    const batch::Plan plan = batch::planBatch(sheet, imaging::FileType::Png, {}, request.at);
    if (!plan.error.isEmpty()) {
        return {std::nullopt, plan.error};
    }
    RowChoice choice = chooseRow(plan, request.name, request.row);
    if (!choice.job || choice.job->card.struckPrice.isEmpty()) {
        return {std::move(choice.job), choice.problem};
    }
    platform::Sheet own = sheet;
    const int number = choice.job->rowNumber;
    own.rows.removeIf([number](const platform::Sheet::Row& row) { return row.number != number; });
    const batch::Plan checked =
        batch::planBatch(own, imaging::FileType::Png, {}, request.at, request.checking);
    if (!checked.error.isEmpty()) {
        return {std::nullopt, checked.error};
    }
    choice = chooseRow(checked, {}, number);
    return {std::move(choice.job), choice.problem};
}

} // namespace

RowReading readRow(const platform::Sheet& sheet, const FollowRequest& request)
{
    RowReading row = chosenRow(sheet, request);
    if (row.job) {
        row.rowDigest = rowDigest(sheet, row.job->rowNumber);
    }
    return row;
}

QString thumbnailPath(const QString& picture)
{
    const QFileInfo file(picture);
    return file.dir().filePath(file.completeBaseName() + QStringLiteral("-缩略图.jpg"));
}

ShownGoods shownGoods(const batch::Job& job)
{
    ShownGoods goods;
    if (job.page == Page::Desktop) {
        const DesktopWallpaperInfo info = desktopRecord(job.desktop);
        goods.product = info.productName;
        goods.price = desktopPriceText(info.price);
    } else {
        const NotebookWallpaperInfo info = notebookRecord(job.notebook);
        goods.product = info.productName;
        goods.price = notebookPriceText(info.price);
    }
    // A promotion in its window is the price on the screen.
    if (job.card.promotionRuns && !job.card.price.isEmpty()) {
        goods.price = job.card.price;
    }
    return goods;
}

QSize wallpaperSizeFor(QSize screen)
{
    return wallpaperSizeProblem(screen).isEmpty() ? screen : QSize();
}

QSize largestMonitor(const std::vector<Monitor>& monitors)
{
    QSize largest;
    for (const Monitor& monitor : monitors) {
        if (qint64(monitor.size.width()) * monitor.size.height() >
            qint64(largest.width()) * largest.height()) {
            largest = monitor.size;
        }
    }
    return largest;
}

bool setPictures(const std::vector<platform::MonitorPicture>& pictures, platform::WallpaperBackend* backend)
{
    if (pictures.empty() || backend == nullptr) {
        return false;
    }
    return pictures.size() > 1 && backend->setsPerMonitor()
               ? backend->setMonitorWallpapers(pictures)
               : imaging::ApplyWallpaper(pictures.front().path, backend);
}

FollowOutcome showRow(const batch::Job& row, const FollowRequest& request,
                      platform::WallpaperBackend* backend, FollowStatus status, const RowReading& from)
{
    if (backend == nullptr) {
        return failed(request, status, QStringLiteral("这个桌面不能由程序设置壁纸"));
    }
    // The sizes to draw: the largest screen's first, then each other monitor's where the desktop
    // shows a picture on each; a size drawn once whatever the number of monitors it fits.
    std::vector<std::pair<QString, QSize>> sizes{{QString(), request.screen}};
    if (backend->setsPerMonitor() && request.monitors.size() > 1) {
        sizes.clear();
        std::vector<Monitor> monitors = request.monitors;
        std::stable_sort(monitors.begin(), monitors.end(), [](const Monitor& a, const Monitor& b) {
            return qint64(a.size.width()) * a.size.height() > qint64(b.size.width()) * b.size.height();
        });
        for (const Monitor& monitor : monitors) {
            sizes.emplace_back(monitor.name, wallpaperSizeFor(monitor.size));
        }
    }
    const QString folderPath = QDir(request.folder).filePath(QLatin1String(kPictures));
    if (!QDir().mkpath(folderPath)) {
        return failed(request, status, QStringLiteral("不能建立文件夹“%1”").arg(folderPath));
    }
    // A new name for every picture: the one shown stays whole until the desktop has the next.
    const QString stamp = request.at.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    std::vector<platform::MonitorPicture> pictures;
    QStringList made;
    QList<QSize> drawn;
    const auto removeMade = [&made] {
        for (const QString& path : std::as_const(made)) {
            QFile::remove(path);
        }
    };
    for (const auto& [monitor, size] : sizes) {
        const qsizetype already = drawn.indexOf(size);
        if (already >= 0) {
            pictures.push_back({monitor, made.at(already)});
            continue;
        }
        // This machine's screen, whatever the sheet says for the row.
        const QString path = QDir(folderPath)
                                 .filePath(made.isEmpty() ? QStringLiteral("壁纸-%1.png").arg(stamp)
                                                          : QStringLiteral("壁纸-%1-%2x%3.png")
                                                                .arg(stamp)
                                                                .arg(size.width())
                                                                .arg(size.height()));
        if (const QString problem = drawApart(row, size, path); !problem.isEmpty()) {
            removeMade();
            return failed(request, status, problem);
        }
        made << path;
        drawn << size;
        pictures.push_back({monitor, path});
    }
    if (!setPictures(pictures, backend)) {
        removeMade();
        return failed(request, status, QStringLiteral("桌面没有换上壁纸：") + backend->failureReason());
    }
    const QString& main = made.constFirst();
    // The lock screen shows it too where the desktop lets it be set; where it fails, the wallpaper
    // still stands and the reason is said.
    QString lockScreen;
    if (backend->hasLockScreen() && !backend->setLockScreen(main)) {
        lockScreen = QStringLiteral("；锁屏图片没有换上：") + backend->failureReason();
    }
    // The pictures shown before are no longer needed; whatever the desktop says it shows is kept
    // all the same.
    QStringList keep = made;
    const std::optional<QStringList> shown = backend->shownWallpapers();
    if (shown) {
        keep << *shown;
    }
    for (qsizetype i = 0, pictureCount = keep.size(); i < pictureCount; ++i) {
        keep << thumbnailPath(keep[i]);
    }
    const QDir folder(folderPath);
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (!keep.contains(folder.filePath(name))) {
            QFile::remove(folder.filePath(name));
        }
    }
    // The monitors each picture is on; empty for one picture on every monitor.
    QStringList monitorsOf;
    for (const QString& path : std::as_const(made)) {
        QStringList names;
        for (const platform::MonitorPicture& picture : pictures) {
            if (picture.path == path && !picture.monitor.isEmpty()) {
                names << picture.monitor;
            }
        }
        monitorsOf << names.join(QStringLiteral("、"));
    }
    status.row = row.rowNumber;
    describe(row, status);
    status.picture = main;
    status.pictures = made;
    status.pictureMonitors = monitorsOf;
    status.pictureDigests.clear();
    for (const QString& path : std::as_const(made)) {
        status.pictureDigests << history::fileSha256(path);
    }
    status.sheetVersion = from.sheetVersion;
    status.rowDigest = from.rowDigest;
    status.shownSince = request.at;
    status.lastRead = request.at;
    status.lastError.clear();
    status.errorSince = QDateTime();
    // Recorded once the desktop shows them: a wallpaper the history cannot take stands all the same.
    // Every picture of one setting under one moment, by the clock, and the name this machine
    // follows the sheet as.
    QString historyProblem;
    if (request.history) {
        const QDateTime setAt = QDateTime::currentDateTimeUtc();
        for (qsizetype i = 0; i < made.size(); ++i) {
            history::Shown record = batch::shownOf(row, displaySource(request.source));
            record.at = setAt;
            record.host = request.name;
            record.monitor = monitorsOf[i];
            record.thumbnail = thumbnailOf(made[i]);
            const QString problem = request.history->recordPicture(record, made[i]);
            if (historyProblem.isEmpty() && !problem.isEmpty()) {
                historyProblem = QStringLiteral("；") + problem;
            }
        }
    } else {
        QList<ShownEntry> entries;
        for (qsizetype i = 0; i < made.size(); ++i) {
            entries << ShownEntry{request.at, status.row, status.product, status.price,
                                  status.pictureDigests[i]};
        }
        logEntries(request.folder, entries);
    }
    status = keepStatus(request, status, shown);
    QStringList sizeTexts;
    for (const QString& path : std::as_const(made)) {
        const QSize size = QImageReader(path).size();
        sizeTexts << QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
    }
    return {true,
            QStringLiteral("已设为壁纸：第 %1 行，%2，%3（%4）")
                    .arg(status.row)
                    .arg(status.product, status.price, sizeTexts.join(QStringLiteral("、"))) +
                lockScreen + historyProblem,
            status, pictures};
}

namespace {

// What the check of the row's crossed-out price warns of, or that it could not check, each on a
// line after what was set.
QString withPriceNotes(const batch::Job& job)
{
    QString lines;
    for (const QString& note : job.priceNotes) {
        lines += QLatin1Char('\n') + note;
    }
    return lines;
}

} // namespace

QString configurationMismatch(const batch::Job& job, const FollowRequest& request)
{
    return request.matching == Matching::Off ? QString()
                                             : mismatchText(configDifferences(job, request.hardware));
}

QString strictMismatchProblem(const QString& mismatch)
{
    return mismatch + QStringLiteral("；--match strict 时不画与本机配置不符的行，桌面上的壁纸保持不变");
}

FollowOutcome followOnce(const FollowRequest& request, platform::WallpaperBackend* backend)
{
    // Read first, then drawn, set and cleared away under the lock every run holds for it, with the
    // status as the last run left it: no run deletes what another has just set.
    const RowReading row = readSources(request);
    FileLock lock(drawingLockPath(request.folder));
    const bool locked = lock.lock(kDrawingLockWait);
    FollowStatus status = loadStatus(request.folder).value_or(FollowStatus());
    status.source = displaySource(request.source);
    if (!locked) {
        return failed(request, status, drawingLockProblem(lock));
    }
    if (!row.job) {
        status.mismatch.clear();
        return failed(request, status, row.problem);
    }
    // What the row says of the configuration is held against this machine before anything is drawn.
    status.mismatch = configurationMismatch(*row.job, request);
    if (request.matching == Matching::Strict && !status.mismatch.isEmpty()) {
        return failed(request, status, strictMismatchProblem(status.mismatch));
    }
    FollowOutcome outcome = showRow(*row.job, request, backend, status, row);
    if (outcome.shown) {
        outcome.message += withPriceNotes(*row.job);
        if (!status.mismatch.isEmpty()) {
            outcome.message += QLatin1Char('\n') + status.mismatch;
        }
    }
    return outcome;
}

QString drawingLockProblem(const FileLock& lock)
{
    return lock.busy() ? QStringLiteral("另一个 follow（进程 %1）在换壁纸，等了 %2 秒还没有换完")
                             .arg(lock.holder())
                             .arg(kDrawingLockWait.count())
                       : lock.error();
}

CheckOutcome checkFollow(const FollowRequest& request)
{
    const RowReading row = readSources(request);
    if (!row.job) {
        return {false, row.problem};
    }
    const QString mismatch = configurationMismatch(*row.job, request);
    if (request.matching == Matching::Strict && !mismatch.isEmpty()) {
        return {false, strictMismatchProblem(mismatch)};
    }
    FollowStatus would;
    describe(*row.job, would);
    return {true, QStringLiteral("可以跟随：第 %1 行，%2，%3%4")
                          .arg(row.job->rowNumber)
                          .arg(would.product, would.price,
                               would.promotion ? QStringLiteral("（促销中）") : QString()) +
                      withPriceNotes(*row.job) +
                      (mismatch.isEmpty() ? QString() : QLatin1Char('\n') + mismatch)};
}

} // namespace follow
