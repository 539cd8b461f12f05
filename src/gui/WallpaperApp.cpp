#include "gui/WallpaperApp.h"

#include "core/catalog/ModelCatalog.h"

#include "core/system/UnfinishedFiles.h"
#include "core/text/TextFont.h"
#include "gui/DesktopOutputServices.h"
#include "gui/WallpaperDlg.h"
#include "gui/pages/WallpaperPage.h"
#include "gui/templates/Templates.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

CWallpaperApp::CWallpaperApp() = default;

void CWallpaperApp::setUpToolkit()
{
    // The pages paint a fixed light surface under their controls: use one light style everywhere
    // rather than a desktop theme that may be dark.
    if (QStyle* const fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor::fromRgb(WallpaperPage::kFaceColor));
    QApplication::setPalette(palette);
    QApplication::setWindowIcon(resources::appIcon());

    // The interface is Chinese whatever the machine's locale, Qt's own texts included.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto qtTranslations = std::make_unique<QTranslator>();
    if (qtTranslations->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                             QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(qtTranslations.get());
        qtTranslations.release()->setParent(qApp); // lives as long as the application
    }
}

bool CWallpaperApp::InitInstance()
{
    setUpToolkit();
    // What an earlier run that was killed while saving left beside the files it saved.
    platform::removeAbandonedFiles();
    if (!imaging::textFontHasChinese()) {
        // The program still works; what it cannot do is said where the shop's technician looks.
        std::fprintf(
            stderr, "murello-wallpaper: %s\n",
            QStringLiteral(
                "没有安装中文字体，壁纸上的中文会显示成方框。请安装中文字体（例如 fonts-noto-cjk）。\n"
                "No Chinese font is installed: Chinese text on the wallpapers would show as "
                "boxes. Install one, for example fonts-noto-cjk.")
                .toLocal8Bit()
                .constData());
    }

    // The shop's model catalog before the notebook page lists it; one that cannot be used is said
    // once the window shows, and the built-in one serves.
    const QString catalogProblem = catalog::useSavedCatalog();

    {
        imaging::DesktopOutputServices services;
        CWallpaperDlg mainWindow(services);
        if (!catalogProblem.isEmpty()) {
            QTimer::singleShot(0, &mainWindow, [&mainWindow, catalogProblem] {
                QMessageBox::warning(&mainWindow, QStringLiteral("Murello"), catalogProblem);
            });
        }
        mainWindow.DoModal();
    }
    return false;
}
