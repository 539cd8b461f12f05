#include "core/follow/Follow.h"

#include "core/backends/Wallpaper.h"
#include "core/backends/WallpaperBackend.h"
#include "core/batch/Run.h"
#include "core/follow/FleetReport.h"
#include "core/follow/FollowedRow.h"
#include "core/sheet/Sheet.h"
#include "core/system/AtomicFile.h"
#include "core/wallpaper/FormReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

namespace follow {

namespace {

constexpr auto kStatusFile = "status.json";
constexpr auto kPictures = "pictures";

QString timeText(const QDateTime& at)
{
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("（没有）");
}

// The product and the price as the job's wallpaper draws them.
void describe(const batch::Job& job, FollowStatus& status)
{
    if (job.page == Page::Desktop) {
        const DesktopWallpaperInfo info = desktopRecord(job.desktop);
        status.product = info.productName;
        status.price = desktopPriceText(info.price);
    } else {
        const NotebookWallpaperInfo info = notebookRecord(job.notebook);
        status.product = info.productName;
        status.price = notebookPriceText(info.price);
    }
    if (job.card.promotionRuns && !job.card.price.isEmpty()) {
        status.price = job.card.price;
    }
    status.promotion = job.card.promotionRuns;
}

} // namespace

SourceRead readSource(const QString& source, Validators& validators)
{
    if (isWebSource(source)) {
        const FetchResult fetched = fetchSheet(QUrl(source), validators);
        if (fetched.kind == FetchResult::Kind::Failed) {
            return {SourceRead::Kind::Failed, {}, {}, fetched.error};
        }
        if (fetched.kind == FetchResult::Kind::Unchanged) {
            return {SourceRead::Kind::Unchanged, {}, {}, {}};
        }
        validators = fetched.validators;
        return {SourceRead::Kind::Read, fetched.bytes, fetched.fileName, {}};
    }
    QFile file(source);
    const QString name = QFileInfo(source).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        return {SourceRead::Kind::Failed,
                {},
                {},
                QStringLiteral("读不到表格“%1”：%2").arg(source, file.errorString())};
    }
    if (file.size() > platform::kMaxSheetFileBytes) {
        return {SourceRead::Kind::Failed,
                {},
                {},
                platform::tooManyBytes(name, file.size(), platform::kMaxSheetFileBytes)};
    }
    return {SourceRead::Kind::Read, file.readAll(), name, {}};
}

void keepStatus(const FollowRequest& request, const FollowStatus& status)
{
    saveStatus(request.folder, status);
    if (!request.reportFolder.isEmpty()) {
        writeReport(request.reportFolder, request.name, status, request.every, request.at);
    }
}

FollowOutcome failed(const FollowRequest& request, FollowStatus status, const QString& why)
{
    status.lastError = why;
    if (!status.errorSince.isValid()) {
        status.errorSince = request.at;
    }
    keepStatus(request, status);
    return {false, why, status};
}

QString followFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/murello-wallpaper/follow");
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
    const QJsonObject json = document.object();
    const auto moment = [&](const char* key) {
        return QDateTime::fromString(json.value(QLatin1String(key)).toString(), Qt::ISODate);
    };
    FollowStatus status;
    status.source = json.value(QLatin1String("source")).toString();
    status.row = json.value(QLatin1String("row")).toInt();
    status.product = json.value(QLatin1String("product")).toString();
    status.price = json.value(QLatin1String("price")).toString();
    status.promotion = json.value(QLatin1String("promotion")).toBool();
    status.picture = json.value(QLatin1String("picture")).toString();
    status.shownSince = moment("shownSince");
    status.lastRead = moment("lastRead");
    status.lastError = json.value(QLatin1String("lastError")).toString();
    status.errorSince = moment("errorSince");
    return status;
}

bool saveStatus(const QString& folder, const FollowStatus& status)
{
    const auto moment = [](const QDateTime& at) {
        return at.isValid() ? at.toString(Qt::ISODate) : QString();
    };
    const QJsonObject json{
        {QStringLiteral("source"), status.source},
        {QStringLiteral("row"), status.row},
        {QStringLiteral("product"), status.product},
        {QStringLiteral("price"), status.price},
        {QStringLiteral("promotion"), status.promotion},
        {QStringLiteral("picture"), status.picture},
        {QStringLiteral("shownSince"), moment(status.shownSince)},
        {QStringLiteral("lastRead"), moment(status.lastRead)},
        {QStringLiteral("lastError"), status.lastError},
        {QStringLiteral("errorSince"), moment(status.errorSince)},
    };
    return QDir().mkpath(folder) &&
           imaging::writeFileAtomically(QDir(folder).filePath(QLatin1String(kStatusFile)),
                                        QJsonDocument(json).toJson()) == imaging::SaveOk;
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
        lines << QStringLiteral("显示自：%1").arg(timeText(status.shownSince));
        lines << QStringLiteral("壁纸文件：%1").arg(status.picture);
    }
    lines << QStringLiteral("表格：%1").arg(status.source);
    if (status.source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        lines << QStringLiteral("注意：http 没有加密，表格在路上可能被人改动；能用 https 时请用 https。");
    }
    lines << QStringLiteral("上次读取成功：%1").arg(timeText(status.lastRead));
    lines << (status.lastError.isEmpty() ? QStringLiteral("上次错误：（没有）")
                                         : QStringLiteral("上次错误：%1（自 %2 起）")
                                               .arg(status.lastError, timeText(status.errorSince)));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

RowReading readRow(const platform::Sheet& sheet, const FollowRequest& request)
{
    const batch::Plan plan = batch::planBatch(sheet, imaging::FileType::Png, {}, request.at);
    if (!plan.error.isEmpty()) {
        return {std::nullopt, plan.error};
    }
    RowChoice choice = chooseRow(plan, request.name, request.row);
    return {std::move(choice.job), choice.problem};
}

FollowOutcome showRow(const batch::Job& row, const FollowRequest& request,
                      platform::WallpaperBackend* backend, FollowStatus status)
{
    if (backend == nullptr) {
        return failed(request, status, QStringLiteral("这个桌面不能由程序设置壁纸"));
    }
    // A new name for every picture: the one shown stays whole until the desktop has the next.
    batch::Job job = row;
    job.fileName =
        QStringLiteral("壁纸-%1.png").arg(request.at.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")));
    job.size = QSize(); // this machine's screen, whatever the sheet says for the row
    batch::RunOptions options;
    options.folder = QDir(request.folder).filePath(QLatin1String(kPictures));
    options.overwrite = true;
    options.size = request.screen;
    if (!QDir().mkpath(options.folder)) {
        return failed(request, status, QStringLiteral("不能建立文件夹“%1”").arg(options.folder));
    }
    const batch::JobOutcome made = batch::makeWallpaper(job, options);
    if (!made.made) {
        return failed(request, status, made.problem);
    }
    if (!imaging::ApplyWallpaper(made.path, backend)) {
        QFile::remove(made.path);
        return failed(request, status, QStringLiteral("桌面没有换上壁纸：") + backend->failureReason());
    }
    // The lock screen shows it too where the desktop lets it be set; where it fails, the wallpaper
    // still stands and the reason is said.
    QString lockScreen;
    if (backend->hasLockScreen() && !backend->setLockScreen(made.path)) {
        lockScreen = QStringLiteral("；锁屏图片没有换上：") + backend->failureReason();
    }
    // The pictures shown before are no longer needed.
    const QDir pictures(options.folder);
    for (const QString& name : pictures.entryList(QDir::Files)) {
        if (pictures.filePath(name) != made.path) {
            QFile::remove(pictures.filePath(name));
        }
    }
    status.row = job.rowNumber;
    describe(job, status);
    status.picture = made.path;
    status.shownSince = request.at;
    status.lastRead = request.at;
    status.lastError.clear();
    status.errorSince = QDateTime();
    keepStatus(request, status);
    const QSize size = QImageReader(made.path).size();
    return {true,
            QStringLiteral("已设为壁纸：第 %1 行，%2，%3（%4×%5）")
                    .arg(status.row)
                    .arg(status.product, status.price)
                    .arg(size.width())
                    .arg(size.height()) +
                lockScreen,
            status};
}

FollowOutcome followOnce(const FollowRequest& request, platform::WallpaperBackend* backend)
{
    FollowStatus status = loadStatus(request.folder).value_or(FollowStatus());
    status.source = request.source;
    Validators none;
    const SourceRead source = readSource(request.source, none);
    if (source.kind != SourceRead::Kind::Read) {
        return failed(request, status, source.error);
    }
    const platform::SheetReading reading = platform::readSheetData(source.bytes, source.fileName);
    if (!reading.sheet) {
        return failed(request, status, reading.error);
    }
    const RowReading row = readRow(*reading.sheet, request);
    if (!row.job) {
        return failed(request, status, row.problem);
    }
    return showRow(*row.job, request, backend, status);
}

} // namespace follow
