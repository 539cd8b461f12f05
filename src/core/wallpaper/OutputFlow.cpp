#include "core/wallpaper/OutputFlow.h"

#include "core/imaging/ImageExport.h"
#include "core/system/NativePath.h"
#include "core/system/PrivateTempDir.h"
#include "core/wallpaper/PreviewFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace imaging {

QStringList saveDialogFilters()
{
    QStringList filters;
    for (const FileTypeEntry& type : kFileTypes) {
        filters << type.filter.toString();
    }
    return filters;
}

namespace {

// What stands at path in place of a file.
QString notAFile(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return QStringLiteral("打不开");
    }
    return QStringLiteral("是一个") + platform::kindOfFile(status.st_mode);
}

} // namespace

QString saveErrorMessage(int result, const QString& path)
{
    // Files are written beside their target and renamed over it, so it is the folder that has to
    // be there and writable.
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    QString reason;
    switch (result) {
    case SaveFolderMissing:
        reason = QStringLiteral("文件夹“%1”不存在").arg(folder);
        break;
    case SaveAccessDenied:
        reason = QStringLiteral("没有权限写入“%1”").arg(folder);
        break;
    case SaveDiskFull:
        reason = QStringLiteral("磁盘已满，“%1”没有保存").arg(file);
        break;
    case SaveOutOfMemory:
        reason = QStringLiteral("内存不足，“%1”没有保存").arg(file);
        break;
    case SaveFileExists:
        reason = QStringLiteral("“%1”已经存在，没有替换").arg(file);
        break;
    case SaveNotAFile: {
        const QString target = savedPath(path);
        const QString what = QStringLiteral("%1，不是普通文件，没有写入").arg(notAFile(target));
        reason = target == QFileInfo(path).absoluteFilePath()
                     ? QStringLiteral("“%1”%2").arg(file, what)
                     : QStringLiteral("“%1”指向的“%2”%3").arg(file, QDir::toNativeSeparators(target), what);
        break;
    }
    case SaveSystemError:
        reason = QStringLiteral("系统拒绝写入“%1”").arg(file);
        break;
    case SaveUnrepresentableName:
        // The code alone would leave the user looking for a fault in a folder that is there.
        reason = QStringLiteral(
            "文件夹的名称不是 UTF-8 "
            "编码，有几个文件夹看起来同名，无法确定保存到哪一个。请换一个文件夹，或把它改名。");
        break;
    default:
        break;
    }
    const QString code = kSaveErrorText.toString() + QString::number(result);
    return reason.isEmpty() ? code : code + QLatin1Char('\n') + reason;
}

QString overflowQuestion(const QStringList& lines)
{
    return QStringLiteral("壁纸上的这些文字有问题：\n%1\n\n仍然生成这张壁纸吗？")
        .arg(lines.join(QLatin1Char('\n')));
}

QString wallpaperNotSetMessage(const QString& reason, const QString& path)
{
    return QStringLiteral("未能设置桌面背景：%1。图片已保存在 %2")
        .arg(reason.isEmpty() ? QStringLiteral("原因不明") : reason, QDir::toNativeSeparators(path));
}

QString replaceQuestion(const QString& path)
{
    return QStringLiteral("“%1”已存在。\n要替换它吗？").arg(QFileInfo(path).fileName());
}

OutputResult OutputWallpaper(OutputServices& services, QImage memoryDc, int width, int height,
                             const QString& destination, const SavedAction& saved)
{
    QImage copy = CopyDcToBitmap(memoryDc, width, height);
    memoryDc = QImage(); // the copy is all that is needed from here on
    if (copy.isNull()) {
        return OutputResult::NotWritten;
    }

    QString path;
    QStringView mimeType;
    bool offerWallpaper = false;
    Durability durability = Durability::Flushed;
    if (!destination.isEmpty()) {
        path = destination;
        mimeType = kPngMime;
        durability = Durability::Unflushed; // a preview, written again at will
    } else {
        const std::optional<SaveDialogAnswer> answer = services.runSaveDialog();
        if (!answer || answer->filterIndex < 1 || answer->filterIndex > static_cast<int>(kFileTypes.size())) {
            return OutputResult::NotWritten;
        }
        const FileTypeEntry& type = kFileTypes[static_cast<std::size_t>(answer->filterIndex - 1)];
        // The extension is always appended, so the dialog's overwrite prompt was about another
        // name: ask again before replacing a file under the final one.
        path = answer->path + type.extension.toString();
        if (isPathTaken(path) && !services.confirmReplace(path)) {
            return OutputResult::NotWritten;
        }
        mimeType = type.mimeType;
        offerWallpaper = true;
    }

    const int result = SaveBitmapAs(std::move(copy), path, mimeType, durability);
    if (result != SaveOk) {
        services.showWarning(saveErrorMessage(result, path));
        return OutputResult::NotWritten;
    }
    if (offerWallpaper && saved) {
        saved(path);
    }
    if (offerWallpaper && services.askOkCancel(kSetWallpaperQuestion.toString())) {
        // Said when it failed: a silent failure leaves the user believing the wallpaper was set.
        const WallpaperOutcome outcome = services.applyWallpaper(path);
        if (!outcome.set) {
            services.showWarning(wallpaperNotSetMessage(outcome.reason, path));
        }
    }
    return OutputResult::Written;
}

void PreviewWallpaper(OutputServices& services, const RenderAction& renderAction)
{
    const QString path = previewFilePath(platform::DirectoryAccess::Create);
    if (path.isEmpty()) {
        // No directory of our own to put the preview in: say which and what is wrong with it.
        services.showWarning(platform::privateTempDirectoryProblem());
        return;
    }
    if (renderAction && renderAction(path) == OutputResult::Written) {
        services.openInViewer(path);
    }
}

} // namespace imaging
