#include "app/WallpaperApp.h"

#include "app/WallpaperDlg.h"
#include "imaging/DesktopOutputServices.h"
#include "pages/WallpaperPage.h"
#include "resources/Templates.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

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
    QApplication::setWindowIcon(QIcon(resources::appIconPath()));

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

    {
        imaging::DesktopOutputServices services;
        CWallpaperDlg mainWindow(services);
        mainWindow.DoModal();
    }
    return false;
}
