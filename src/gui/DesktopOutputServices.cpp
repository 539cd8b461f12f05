/*
 * Carries out the output steps against the real desktop: Qt file and message dialogs, the default
 * viewer, and the session's wallpaper tool. The folder of the last save is kept in program
 * settings and offered the next time. applyWallpaper runs the backend on a worker thread from
 * std::async while a local event loop keeps the window painting. The worker ends the loop with a
 * queued quit. When no thread can be started, the same work runs directly on the calling thread.
 */
#include "gui/DesktopOutputServices.h"

#include "core/backends/BackendLoader.h"
#include "core/backends/SystemCommands.h"
#include "core/backends/Wallpaper.h"
#include "core/system/ProgramSettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include <cstdio>
#include <future>
#include <system_error>

namespace imaging {

namespace {

// Where the last file was saved, as the desktop's own save dialogs remember it; the first time, the
// user's Pictures folder.
QString saveFolder()
{
    // The remembered folder is used only while it still exists; otherwise Pictures, or home when
    // Pictures is missing.
    const QString remembered = platform::ProgramSettings().text(platform::Setting::SaveFolder);
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) {
        return remembered;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

} // namespace

// The folder is remembered as soon as a file is chosen, before anything is written. The filter
// number is 1-based: the first filter gives 1, and a filter not found in the list gives 0.
std::optional<SaveDialogAnswer> DesktopOutputServices::runSaveDialog()
{
    // No owner window and no default suffix: the chosen type's extension is appended afterwards.
    QFileDialog dialog(nullptr, kSaveDialogTitle.toString(), saveFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = saveDialogFilters();
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    platform::ProgramSettings().setValue(platform::Setting::SaveFolder,
                                         QFileInfo(dialog.selectedFiles().front()).absolutePath());
    return SaveDialogAnswer{dialog.selectedFiles().front(),
                            static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

bool DesktopOutputServices::confirmReplace(const QString& path)
{
    // No is the default, so Enter alone never replaces a file.
    QMessageBox box(QMessageBox::Question, kMessageCaption.toString(), replaceQuestion(path),
                    QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void DesktopOutputServices::showWarning(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, kMessageCaption.toString(), text, QMessageBox::Ok);
    box.exec();
}

bool DesktopOutputServices::askOkCancel(const QString& text)
{
    QMessageBox box(QMessageBox::Question, kMessageCaption.toString(), text,
                    QMessageBox::Ok | QMessageBox::Cancel);
    // Ok is the default, so Enter answers yes here.
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

bool DesktopOutputServices::askGenerateAnyway(const QString& text)
{
    QMessageBox box(QMessageBox::Question, kMessageCaption.toString(), text);
    QPushButton* const generate = box.addButton(kGenerateAnywayButton.toString(), QMessageBox::AcceptRole);
    QPushButton* const back = box.addButton(kBackToFormButton.toString(), QMessageBox::RejectRole);
    // Enter and Esc both go back: a price card with cut-off text is not made by accident.
    box.setDefaultButton(back);
    box.setEscapeButton(back);
    box.exec();
    return box.clickedButton() == generate;
}

void DesktopOutputServices::openInViewer(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

WallpaperOutcome DesktopOutputServices::applyWallpaper(const QString& path)
{
    // The environment, the limits and the path are captured by value, so the worker reads no
    // members of this object.
    const QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
    const WallpaperLimits limits = m_limits;
    const auto apply = [path, session, limits] {
        platform::ProcessCommands commands(limits.perCall, limits.whole);
        QString error;
        const auto backend = platform::sessionWallpaperBackend(session, commands, &error);
        if (!backend) {
            // The reason no backend was found is both printed and returned as the failed outcome.
            std::fprintf(stderr, "murello-wallpaper: %s\n", error.toLocal8Bit().constData());
            return WallpaperOutcome{false, error};
        }
        const bool set = ApplyWallpaper(path, backend.get());
        return WallpaperOutcome{set, set ? QString() : backend->failureReason()};
    };
    QEventLoop loop;
    std::future<WallpaperOutcome> applied;
    try {
        // The worker refers to loop and apply by reference. Both stay alive because applied.get()
        // below waits for the worker before this function returns.
        applied = std::async(std::launch::async, [&loop, &apply] {
            WallpaperOutcome result = apply();
            // Queued, so that it reaches the loop even when the work ends before the loop starts.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            return result;
        });
    } catch (const std::system_error&) {
        // In this case the GUI thread runs the work itself, so the window does not repaint until
        // it ends.
        return apply(); // no thread to be had: the deadline still bounds the wait
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The busy cursor is pushed and popped exactly once around the loop, which returns when the
    // worker's quit arrives.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    return applied.get();
}

} // namespace imaging
