/*
 * Builds the notebook page on the shared wallpaper frame and turns its form into the record the
 * renderer draws. One static table of ten controls, keyed by form field, drives the data binding,
 * the length limits and the reading of the edits, so a new field needs one table row plus its
 * member. Preview and Generate go to the frame's handlers, which call back into RenderForm.
 * RenderForm reads the form, applies the price card, then renders, and only Generate attaches the
 * price-history recorder. The header is painted into the back buffer after the base class has
 * created that buffer.
 */
#include "gui/pages/NBDlg.h"

#include "core/batch/Plan.h"
#include "core/batch/Run.h"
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

#include <array>

NBDlg::NBDlg(imaging::OutputServices& services)
    : WallpaperPage(resources::notebookPageTemplate(), services)
{
    // The ids are the ones the notebook template gives these buttons, so a button renumbered there
    // has to be renumbered here as well.
    OnClicked(rid::kNotebookPreview, &NBDlg::OnBnClickedPreview);
    OnClicked(rid::kNotebookGenerate, &NBDlg::OnBnClickedGenerate);
}

NBDlg::~NBDlg() = default;

std::span<const FormControl<NBDlg>> NBDlg::controls()
{
    // A row with a null edit member names a combo box instead; the two combos come first and every
    // other row is an edit.
    static constexpr std::array<FormControl<NBDlg>, 10> kControls{{
        {FieldKey::Theme, nullptr, &NBDlg::m_themeCombo},
        {FieldKey::Model, nullptr, &NBDlg::m_modelCombo},
        {FieldKey::ProductName, &NBDlg::m_productNameEdit},
        {FieldKey::Price, &NBDlg::m_priceEdit},
        {FieldKey::Cpu, &NBDlg::m_cpuEdit},
        {FieldKey::Graphics, &NBDlg::m_graphicsEdit},
        {FieldKey::Disk, &NBDlg::m_diskEdit},
        {FieldKey::Memory, &NBDlg::m_memoryEdit},
        {FieldKey::Os, &NBDlg::m_osEdit},
        {FieldKey::Monitor, &NBDlg::m_displayEdit},
    }};
    return kControls;
}

void NBDlg::DoDataExchange(platform::DataExchange& exchange)
{
    WallpaperPage::DoDataExchange(exchange);
    for (const FormControl<NBDlg>& control : controls()) {
        // This is the same id the template gave the control, which is how the binding finds the
        // widget built from that template.
        const int id = fieldResourceId(Page::Notebook, control.key);
        if (control.edit != nullptr) {
            exchange.bind(id, this->*control.edit);
        } else {
            exchange.bind(id, this->*control.list);
        }
    }
}

bool NBDlg::OnInitDialog()
{
    WallpaperPage::OnInitDialog();

    // The lists are filled only after the base step has created and bound the widgets, since the
    // combo members are null until then.
    fillList(m_themeCombo, themeNames(Page::Notebook));
    fillList(m_modelCombo, notebookModelNames());
    // The price edit keeps the edit's own limit; only its first 259 characters are read.
    for (const FormControl<NBDlg>& control : controls()) {
        if (control.edit != nullptr && control.key != FieldKey::Price) {
            (this->*control.edit)->setMaxLength(static_cast<int>(kRecordTextLimit));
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
    // Signals are blocked while the list is emptied and refilled, so listeners see neither the
    // empty list nor an interim selection; a row of 5 on a three-entry list, or a row of -1,
    // selects row 0.
    m_modelCombo->setCurrentIndex(row >= 0 && row < m_modelCombo->count() ? row : 0);
}

int NBDlg::selectedModel() const
{
    return selectedRow(m_modelCombo);
}

NotebookForm NBDlg::formValues() const
{
    NotebookForm form;
    form.themeRow = selectedRow(m_themeCombo);
    form.modelRow = selectedRow(m_modelCombo);
    for (const FormControl<NBDlg>& control : controls()) {
        if (control.edit != nullptr) {
            *formText(form, control.key) = (this->*control.edit)->text();
        }
    }
    return form;
}

void NBDlg::ReadForm(NotebookWallpaperInfo& info) const
{
    info = notebookRecord(formValues());
    info.shrinkToFit = shrinkToFit();
}

pricecard::PriceCheck NBDlg::checkPrices(const QDateTime& now, const pricecard::PriceChecking& checking) const
{
    return batch::checkFormPrices(formValues(), priceCardFields(), now, checking);
}

imaging::OutputResult NBDlg::RenderForm(const QString& destination)
{
    NotebookWallpaperInfo info;
    ReadForm(info);
    // A false return has already shown the warning, so nothing is rendered and no file is written.
    if (!applyPriceCard(info, Page::Notebook, drawnPriceFen(info))) {
        return imaging::OutputResult::NotWritten;
    }
    // A destination means Preview, so the preview file is never entered in the price history.
    if (!destination.isEmpty()) {
        return RenderNotebookWallpaper(m_services, &info, destination, {}, wallpaperSize());
    }
    // Generate: what it shows is kept in the price history once the file stands.
    return RenderNotebookWallpaper(
        m_services, &info, destination, {}, wallpaperSize(),
        historyRecorder(batch::shownOf(Page::Notebook, info, drawnPriceFen(info))));
}

void NBDlg::PaintPageHeader()
{
    // Measured again when painting; the page still has the size it was created with.
    const int w = width();
    // The logo starts 300 pixels from the right edge; on a 900-pixel page it spans x 600 to 873,
    // which leaves a 27-pixel margin.
    const HeaderLogo logos[] = {{u"COMPANYLOGO", QRect(w - 300, 15, 273, 87)}};
    // No painting mode is passed, so the default HeaderPainting::Now draws the header at once,
    // inside OnInitDialog.
    paintHeader(0xFF921AFF, QPoint(12, 20), &imaging::LoadNotebookImage, logos);
}
