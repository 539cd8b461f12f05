#include "gui/pages/NBDlg.h"

#include "core/catalog/Themes.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/page/PageFields.h"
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

QLineEdit* NBDlg::*NBDlg::editOf(FieldKey key)
{
    switch (key) {
    case FieldKey::ProductName:
        return &NBDlg::m_productNameEdit;
    case FieldKey::Price:
        return &NBDlg::m_priceEdit;
    case FieldKey::Cpu:
        return &NBDlg::m_cpuEdit;
    case FieldKey::Graphics:
        return &NBDlg::m_graphicsEdit;
    case FieldKey::Disk:
        return &NBDlg::m_diskEdit;
    case FieldKey::Memory:
        return &NBDlg::m_memoryEdit;
    case FieldKey::Os:
        return &NBDlg::m_osEdit;
    case FieldKey::Monitor:
        return &NBDlg::m_displayEdit;
    default:
        return nullptr;
    }
}

void NBDlg::DoDataExchange(platform::DataExchange& exchange)
{
    WallpaperPage::DoDataExchange(exchange);
    exchange.bind(rid::kNotebookTheme, m_themeCombo);
    exchange.bind(rid::kNotebookModel, m_modelCombo);
    for (const PageField& field : kPageFields) {
        if (QLineEdit* NBDlg::*const edit = editOf(field.key)) {
            exchange.bind(field.notebook.resourceId, this->*edit);
        }
    }
}

bool NBDlg::OnInitDialog()
{
    WallpaperPage::OnInitDialog();

    fillList(m_themeCombo, themeNames(Page::Notebook));
    fillList(m_modelCombo, notebookModelNames());
    // The price edit keeps the edit's own limit; only its first 259 characters are read.
    for (const PageField& field : kPageFields) {
        if (QLineEdit* NBDlg::*const edit = editOf(field.key);
            edit != nullptr && field.key != FieldKey::Price) {
            (this->*edit)->setMaxLength(static_cast<int>(kRecordTextLimit));
        }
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
    for (const PageField& field : kPageFields) {
        QLineEdit* NBDlg::*const edit = editOf(field.key);
        if (QString* const text = formText(form, field.key); edit != nullptr && text != nullptr) {
            *text = (this->*edit)->text();
        }
    }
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
