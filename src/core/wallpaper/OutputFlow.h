#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

namespace imaging {

inline constexpr QStringView kMessageCaption = u"Murello";
inline constexpr QStringView kSaveDialogTitle = u"Murello";
inline constexpr QStringView kSaveErrorText = u"保存文件时出错，错误代码：";
inline constexpr QStringView kSetWallpaperQuestion = u"是否要将此图设为桌面背景？";
inline constexpr QStringView kGenerateAnywayButton = u"仍然生成(&G)";
inline constexpr QStringView kBackToFormButton = u"返回修改(&E)";

// The file types of the save dialog, in filter-index order 1 to 3.
QStringList saveDialogFilters();

// The save failure message for a SaveBitmapAs result of saving to path: the code, then, where the
// code has one, what happened to which folder or file.
QString saveErrorMessage(int result, const QString& path);

// The question before Generate makes a wallpaper whose texts do not all come out as typed: one
// line per text, as the preview pane says it.
QString overflowQuestion(const QStringList& lines);

// The question asked before replacing a file under a name the save dialog did not ask about.
QString replaceQuestion(const QString& path);

struct SaveDialogAnswer {
    QString path;
    int filterIndex = 0; // one-based position of the chosen file type
};

// Whether the desktop took a wallpaper, and if not, why, in a few Chinese words.
struct WallpaperOutcome {
    bool set = false;
    QString reason;
};

// The warning after a wallpaper that could not be set: the reason, and where the file is.
QString wallpaperNotSetMessage(const QString& reason, const QString& path);

// What the output flow asks of the user and of the system. Production shows real dialogs and
// talks to the desktop; tests answer in their place.
class OutputServices {
public:
    virtual ~OutputServices() = default;

    // The save dialog (title, file types and overwrite prompt as saveDialogFilters() and
    // kSaveDialogTitle give them); nothing when cancelled.
    virtual std::optional<SaveDialogAnswer> runSaveDialog() = 0;
    // Yes or No to replacing the existing file at path.
    virtual bool confirmReplace(const QString& path) = 0;
    // A warning box with an OK button, caption kMessageCaption, no owner.
    virtual void showWarning(const QString& text) = 0;
    // A question with OK and Cancel, caption kMessageCaption, no owner; true for OK.
    virtual bool askOkCancel(const QString& text) = 0;
    // Opens the file in the desktop's default viewer.
    virtual void openInViewer(const QString& path) = 0;
    // Makes the file the desktop wallpaper.
    virtual WallpaperOutcome applyWallpaper(const QString& path) = 0;
    // A question with 仍然生成 and 返回修改 (the default), caption kMessageCaption, no owner; true
    // for 仍然生成.
    virtual bool askGenerateAnyway(const QString& text) = 0;
};

// Whether a command wrote the file it was meant to write.
enum class OutputResult { Written, NotWritten };

// Exports a composed picture: saved as PNG to destination when one is given (a preview, renamed
// into place without waiting for the disk),
// else through the save dialog as the file type chosen there, with the offer to make it the
// wallpaper. Takes the picture over and releases it. Shows every outcome it has to show.
// saved, when given, is told the path of a file written through the save dialog, before the offer
// to make it the wallpaper.
using SavedAction = std::function<void(const QString& path)>;
OutputResult OutputWallpaper(OutputServices& services, QImage memoryDc, int width, int height,
                             const QString& destination, const SavedAction& saved = {});

// Composes into the preview file through renderAction and opens it in the viewer, but only when
// this command wrote it.
using RenderAction = std::function<OutputResult(const QString& destination)>;
void PreviewWallpaper(OutputServices& services, const RenderAction& renderAction);

} // namespace imaging
