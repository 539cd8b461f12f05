#pragma once

#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/FormReading.h"
#include "gui/pages/FormFields.h"
#include "gui/pages/WallpaperPage.h"

#include <span>

class QComboBox;
class QLineEdit;

namespace imaging {
class OutputServices;
}

// The desktop page: home desktops and all-in-ones.
class DesktopDlg : public WallpaperPage {
    Q_OBJECT
public:
    explicit DesktopDlg(imaging::OutputServices& services);
    ~DesktopDlg() override;

    // The whole form as one record; each text cut to what a record holds.
    void ReadForm(DesktopWallpaperInfo& info) const;
    pricecard::PriceCheck checkPrices(const QDateTime& now,
                                      const pricecard::PriceChecking& checking) const override;

protected:
    void DoDataExchange(platform::DataExchange& exchange) override;
    bool OnInitDialog() override;

    imaging::OutputResult RenderForm(const QString& destination) override;

private:
    // The form's values as typed, as a sheet's row gives them.
    DesktopForm formValues() const;
    void PaintPageHeader();
    // The form's controls, in the order they are bound; the edits are read through it too.
    static std::span<const FormControl<DesktopDlg>> controls();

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
