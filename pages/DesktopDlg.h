/*
 * Declares the desktop page, a WallpaperPage with one theme combo and ten edits, reached through
 * member pointers that DoDataExchange binds.
 */
#pragma once

#include "pages/WallpaperPage.h"

// Forward declarations are enough, because the page keeps only pointers to these controls.
class QComboBox;
class QLineEdit;

// The desktop page: home desktops and all-in-ones.
class DesktopDlg : public WallpaperPage {
    Q_OBJECT
public:
    DesktopDlg();
    ~DesktopDlg() override;

protected:
    void DoDataExchange(platform::DataExchange& exchange) override;
    bool OnInitDialog() override;

private:
    // Null until DoDataExchange binds it, so any use before the exchange finds nullptr.
    QComboBox* m_themeCombo = nullptr;
    QLineEdit* m_seriesEdit = nullptr;
    QLineEdit* m_modelEdit = nullptr;
    QLineEdit* m_cpuEdit = nullptr;
    QLineEdit* m_memoryEdit = nullptr;
    QLineEdit* m_diskEdit = nullptr;
    QLineEdit* m_graphicsEdit = nullptr;
    QLineEdit* m_priceEdit = nullptr;
    QLineEdit* m_osEdit = nullptr;
    QLineEdit* m_networkCardEdit = nullptr;
    QLineEdit* m_displayEdit = nullptr;
};
