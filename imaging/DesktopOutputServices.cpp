/*
 * Puts the output flow's questions and actions on the user's desktop: a modal save dialog, modal
 * message boxes that block in exec() until answered, the default viewer through QDesktopServices,
 * and the wallpaper set through a backend picked from the detected desktop. Nothing is kept
 * between calls.
 */
#include "imaging/DesktopOutputServices.h"

#include "imaging/Wallpaper.h"
#include "platform/SystemCommands.h"
#include "platform/WallpaperBackends.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace imaging {

std::optional<SaveDialogAnswer> DesktopOutputServices::runSaveDialog()
{
    // No owner window and no default suffix: the chosen type's extension is appended afterwards.
    QFileDialog dialog(nullptr, kSaveDialogTitle.toString());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = saveDialogFilters();
    dialog.setNameFilters(filters);
    // The first type is preselected, so an untouched dialog reports type 1.
    dialog.selectNameFilter(filters.front());
    // Cancelling, or accepting with no file, yields no answer at all.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    // The type number is 1-based: the second filter gives 1 + 1 = 2, and a filter not in the list
    // gives -1 + 1 = 0.
    return SaveDialogAnswer{dialog.selectedFiles().front(),
                            static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

bool DesktopOutputServices::confirmReplace(const QString& path)
{
    QMessageBox box(QMessageBox::Question, kMessageCaption.toString(), replaceQuestion(path),
                    QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter never overwrites a file.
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
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void DesktopOutputServices::openInViewer(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopOutputServices::applyWallpaper(const QString& path)
{
    // Declared before the backend, so it outlives the backend's use within this call.
    platform::ProcessCommands commands;
    const auto backend = platform::makeWallpaperBackend(
        platform::detectDesktop(QProcessEnvironment::systemEnvironment()), commands);
    return ApplyWallpaper(path, backend.get());
}

} // namespace imaging
