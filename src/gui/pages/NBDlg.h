#pragma once

#include "core/wallpaper/FormReading.h"
#include "core/wallpaper/NotebookWallpaper.h"
#include "gui/pages/FormFields.h"
#include "gui/pages/WallpaperPage.h"

#include <span>

class QComboBox;
class QLineEdit;

namespace imaging {
class OutputServices;
}

// The notebook page: consumer notebooks, commercial notebooks and commercial desktops.
class NBDlg : public WallpaperPage {
    Q_OBJECT
public:
    explicit NBDlg(imaging::OutputServices& services);
    ~NBDlg() override;

    // The whole form as one record; the feature lines are left to the composition.
    void ReadForm(NotebookWallpaperInfo& info) const;
    pricecard::PriceCheck checkPrices(const QDateTime& now,
                                      const pricecard::PriceChecking& checking) const override;
    // The model list filled again from the catalog in force, with row selected (the first when it
    // is past the list).
    void reloadModels(int row);
    int selectedModel() const;
    QComboBox* modelList() const { return m_modelCombo; }

protected:
    void DoDataExchange(platform::DataExchange& exchange) override;
    bool OnInitDialog() override;

    imaging::OutputResult RenderForm(const QString& destination) override;

private:
    // The form's values as typed, as a sheet's row gives them.
    NotebookForm formValues() const;
    void PaintPageHeader();
    // The form's controls, in the order they are bound; the edits are read through it too.
    static std::span<const FormControl<NBDlg>> controls();

    QComboBox* m_themeCombo = nullptr;
    QComboBox* m_modelCombo = nullptr;
    QLineEdit* m_productNameEdit = nullptr;
    QLineEdit* m_priceEdit = nullptr;
    QLineEdit* m_cpuEdit = nullptr;
    QLineEdit* m_graphicsEdit = nullptr;
    QLineEdit* m_diskEdit = nullptr;
    QLineEdit* m_memoryEdit = nullptr;
    QLineEdit* m_osEdit = nullptr;
    QLineEdit* m_displayEdit = nullptr;
};
