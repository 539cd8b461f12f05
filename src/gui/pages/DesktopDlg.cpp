/*
 * Desktop wallpaper page built on WallpaperPage, where one static table of field keys and member
 * pointers drives binding, edit limits and reading the form. OnInitDialog fills the theme list,
 * limits the edits and starts painting the header. formValues gathers the typed texts and theme
 * row, ReadForm turns them into a record, and RenderForm applies the price card before rendering,
 * recording price history only when no destination is given.
 */
#include "gui/pages/DesktopDlg.h"

#include "core/batch/Plan.h"
#include "core/batch/Run.h"
#include "core/catalog/Themes.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/page/PageFields.h"
#include "core/page/Pages.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/FormReading.h"
#include "core/wallpaper/OutputFlow.h"
#include "gui/pages/FormFields.h"
#include "gui/templates/ResourceIds.h"
#include "gui/templates/Templates.h"

#include <QComboBox>
#include <QLineEdit>

#include <array>

namespace {

// The desktop page lets one more character be typed than a record keeps.
constexpr int kDesktopEditLimit = 260;

} // namespace

DesktopDlg::DesktopDlg(imaging::OutputServices& services)
    : WallpaperPage(resources::desktopPageTemplate(), services)
{
    // Handlers are registered before Create builds the controls, so the first click already finds
    // them.
    OnClicked(rid::kDesktopPreview, &DesktopDlg::OnBnClickedPreview);
    OnClicked(rid::kDesktopGenerate, &DesktopDlg::OnBnClickedGenerate);
}

DesktopDlg::~DesktopDlg() = default;

std::span<const FormControl<DesktopDlg>> DesktopDlg::controls()
{
    // Each entry names an edit or, for the theme, a list; binding and reading test edit first, so
    // a list entry must leave edit null.
    static constexpr std::array<FormControl<DesktopDlg>, 11> kControls{{
        {FieldKey::Series, &DesktopDlg::m_seriesEdit},
        {FieldKey::Model, &DesktopDlg::m_modelEdit},
        {FieldKey::Cpu, &DesktopDlg::m_cpuEdit},
        {FieldKey::Memory, &DesktopDlg::m_memoryEdit},
        {FieldKey::Disk, &DesktopDlg::m_diskEdit},
        {FieldKey::Graphics, &DesktopDlg::m_graphicsEdit},
        {FieldKey::Price, &DesktopDlg::m_priceEdit},
        {FieldKey::Os, &DesktopDlg::m_osEdit},
        {FieldKey::NetworkCard, &DesktopDlg::m_networkCardEdit},
        {FieldKey::Theme, nullptr, &DesktopDlg::m_themeCombo},
        {FieldKey::Monitor, &DesktopDlg::m_displayEdit},
    }};
    return kControls;
}

void DesktopDlg::DoDataExchange(platform::DataExchange& exchange)
{
    // The base page binds its own controls before this page's fields.
    WallpaperPage::DoDataExchange(exchange);
    for (const FormControl<DesktopDlg>& control : controls()) {
        const int id = fieldResourceId(Page::Desktop, control.key);
        if (control.edit != nullptr) {
            exchange.bind(id, this->*control.edit);
        } else {
            exchange.bind(id, this->*control.list);
        }
    }
}

bool DesktopDlg::OnInitDialog()
{
    // The base result is ignored; this page always returns true, so the first tab stop takes
    // focus.
    WallpaperPage::OnInitDialog();

    fillList(m_themeCombo, themeNames(Page::Desktop));
    // Series and model keep the edit's own limit; their joined text is cut when it is read.
    for (const FormControl<DesktopDlg>& control : controls()) {
        // Every other edit accepts up to 260 characters.
        if (control.edit != nullptr && control.key != FieldKey::Series && control.key != FieldKey::Model) {
            (this->*control.edit)->setMaxLength(kDesktopEditLimit);
        }
    }

    PaintPageHeader();
    return true;
}

void DesktopDlg::PaintPageHeader()
{
    // Logos are placed from the buffer size: for 1920 by 1080, TOP lands at x 1457, the company
    // logo at x 1617 and the desktop logo at 970, 830.
    const int w = m_bufWidth;
    const int h = m_bufHeight;
    const HeaderLogo logos[] = {
        {u"TOP", QRect(w - 463, 10, 150, 150)},
        {u"COMPANYLOGO", QRect(w - 303, 14, 273, 87)},
        {u"DESKTOPLOGO", QRect(w - 950, h - 250, 1000, 250)},
    };
    // This page is the second tab, so its header is not seen before the user switches to it, and
    // its three logos take the longest to decode and scale: the window need not wait for them.
    paintHeader(0xFFDA4E00, QPoint(12, 12), &imaging::LoadDesktopImage, logos, HeaderPainting::InBackground);
}

DesktopForm DesktopDlg::formValues() const
{
    DesktopForm form;
    // -1 when no theme is selected.
    form.themeRow = selectedRow(m_themeCombo);
    for (const FormControl<DesktopDlg>& control : controls()) {
        // The theme list is read through its row above, so only edits are copied here.
        if (control.edit != nullptr) {
            *formText(form, control.key) = (this->*control.edit)->text();
        }
    }
    return form;
}

void DesktopDlg::ReadForm(DesktopWallpaperInfo& info) const
{
    info = desktopRecord(formValues());
    info.shrinkToFit = shrinkToFit();
}

pricecard::PriceCheck DesktopDlg::checkPrices(const QDateTime& now,
                                              const pricecard::PriceChecking& checking) const
{
    return batch::checkFormPrices(formValues(), priceCardFields(), now, checking);
}

imaging::OutputResult DesktopDlg::RenderForm(const QString& destination)
{
    DesktopWallpaperInfo info;
    ReadForm(info);
    // A failed price card ends the output with nothing written.
    if (!applyPriceCard(info, Page::Desktop, drawnPriceFen(info))) {
        return imaging::OutputResult::NotWritten;
    }
    // With a destination, the file is written without a history recorder; only the
    // empty-destination path below records prices.
    if (!destination.isEmpty()) {
        return RenderDesktopWallpaper(m_services, &info, destination, {}, wallpaperSize());
    }
    // Generate: what it shows is kept in the price history once the file stands.
    return RenderDesktopWallpaper(m_services, &info, destination, {}, wallpaperSize(),
                                  historyRecorder(batch::shownOf(Page::Desktop, info, drawnPriceFen(info))));
}
