#include "gui/pages/NBDlg.h"

#include "core/catalog/NotebookCatalog.h"
#include "core/catalog/Themes.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/page/Pages.h"
#include "core/page/RecordText.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/FormReading.h"
#include "core/wallpaper/OutputFlow.h"
#include "gui/pages/FormFields.h"
#include "gui/templates/ResourceIds.h"
#include "gui/templates/Templates.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

NBDlg::NBDlg(imaging::OutputServices& services)
    : WallpaperPage(resources::notebookPageTemplate(), services)
{
    OnClicked(rid::kNotebookPreview, &NBDlg::OnBnClickedPreview);
    OnClicked(rid::kNotebookGenerate, &NBDlg::OnBnClickedGenerate);
}

NBDlg::~NBDlg() = default;

void NBDlg::DoDataExchange(platform::DataExchange& exchange)
{
    WallpaperPage::DoDataExchange(exchange);
    exchange.bind(rid::kNotebookTheme, m_themeCombo);
    exchange.bind(rid::kNotebookModel, m_modelCombo);
    exchange.bind(rid::kNotebookProductName, m_productNameEdit);
    exchange.bind(rid::kNotebookPrice, m_priceEdit);
    exchange.bind(rid::kNotebookCpu, m_cpuEdit);
    exchange.bind(rid::kNotebookGraphics, m_graphicsEdit);
    exchange.bind(rid::kNotebookDisk, m_diskEdit);
    exchange.bind(rid::kNotebookMemory, m_memoryEdit);
    exchange.bind(rid::kNotebookOs, m_osEdit);
    exchange.bind(rid::kNotebookDisplay, m_displayEdit);
}

bool NBDlg::OnInitDialog()
{
    WallpaperPage::OnInitDialog();

    fillList(m_themeCombo, themeNames(Page::Notebook));
    fillList(m_modelCombo, notebookModelNames());
    // The price edit keeps the edit's own limit; only its first 259 characters are read.
    for (QLineEdit* const edit :
         {m_productNameEdit, m_cpuEdit, m_graphicsEdit, m_memoryEdit, m_diskEdit, m_osEdit, m_displayEdit}) {
        edit->setMaxLength(static_cast<int>(kRecordTextLimit));
    }

    PaintPageHeader();
    return true;
}

void NBDlg::reloadModels(int row)
{
    const QSignalBlocker quiet(m_modelCombo);
    m_modelCombo->clear();
    fillList(m_modelCombo, notebookModelNames());
    m_modelCombo->setCurrentIndex(row >= 0 && row < m_modelCombo->count() ? row : 0);
}

int NBDlg::selectedModel() const
{
    return selectedRow(m_modelCombo);
}

void NBDlg::ReadForm(NotebookWallpaperInfo& info) const
{
    NotebookForm form;
    form.themeRow = selectedRow(m_themeCombo);
    form.modelRow = selectedRow(m_modelCombo);
    form.price = m_priceEdit->text();
    form.productName = m_productNameEdit->text();
    form.cpu = m_cpuEdit->text();
    form.graphics = m_graphicsEdit->text();
    form.memory = m_memoryEdit->text();
    form.disk = m_diskEdit->text();
    form.os = m_osEdit->text();
    form.display = m_displayEdit->text();
    info = notebookRecord(form);
    info.shrinkToFit = shrinkToFit();
}

imaging::OutputResult NBDlg::RenderForm(const QString& destination)
{
    NotebookWallpaperInfo info;
    ReadForm(info);
    if (!applyPriceCard(info, Page::Notebook, drawnPriceFen(info))) {
        return imaging::OutputResult::NotWritten;
    }
    return RenderNotebookWallpaper(m_services, &info, destination, {}, wallpaperSize());
}

void NBDlg::PaintPageHeader()
{
    // Measured again when painting; the page still has the size it was created with.
    const int w = width();
    const HeaderLogo logos[] = {{u"COMPANYLOGO", QRect(w - 300, 15, 273, 87)}};
    paintHeader(0xFF921AFF, QPoint(12, 20), &imaging::LoadNotebookImage, logos);
}
