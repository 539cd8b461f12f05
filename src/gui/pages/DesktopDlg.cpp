#include "gui/pages/DesktopDlg.h"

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

namespace {

// The desktop page lets one more character be typed than a record keeps.
constexpr int kDesktopEditLimit = 260;

} // namespace

DesktopDlg::DesktopDlg(imaging::OutputServices& services)
    : WallpaperPage(resources::desktopPageTemplate(), services)
{
    OnClicked(rid::kDesktopPreview, &DesktopDlg::OnBnClickedPreview);
    OnClicked(rid::kDesktopGenerate, &DesktopDlg::OnBnClickedGenerate);
}

DesktopDlg::~DesktopDlg() = default;

QLineEdit* DesktopDlg::*DesktopDlg::editOf(FieldKey key)
{
    switch (key) {
    case FieldKey::Series:
        return &DesktopDlg::m_seriesEdit;
    case FieldKey::Model:
        return &DesktopDlg::m_modelEdit;
    case FieldKey::Cpu:
        return &DesktopDlg::m_cpuEdit;
    case FieldKey::Memory:
        return &DesktopDlg::m_memoryEdit;
    case FieldKey::Disk:
        return &DesktopDlg::m_diskEdit;
    case FieldKey::Graphics:
        return &DesktopDlg::m_graphicsEdit;
    case FieldKey::Price:
        return &DesktopDlg::m_priceEdit;
    case FieldKey::Os:
        return &DesktopDlg::m_osEdit;
    case FieldKey::NetworkCard:
        return &DesktopDlg::m_networkCardEdit;
    case FieldKey::Monitor:
        return &DesktopDlg::m_displayEdit;
    default:
        return nullptr;
    }
}

void DesktopDlg::DoDataExchange(platform::DataExchange& exchange)
{
    WallpaperPage::DoDataExchange(exchange);
    exchange.bind(rid::kDesktopTheme, m_themeCombo);
    for (const PageField& field : kPageFields) {
        if (QLineEdit* DesktopDlg::*const edit = editOf(field.key)) {
            exchange.bind(field.desktop.resourceId, this->*edit);
        }
    }
}

bool DesktopDlg::OnInitDialog()
{
    WallpaperPage::OnInitDialog();

    fillList(m_themeCombo, themeNames(Page::Desktop));
    // Series and model keep the edit's own limit; their joined text is cut when it is read.
    for (const PageField& field : kPageFields) {
        if (QLineEdit* DesktopDlg::*const edit = editOf(field.key);
            edit != nullptr && field.key != FieldKey::Series && field.key != FieldKey::Model) {
            (this->*edit)->setMaxLength(kDesktopEditLimit);
        }
    }

    PaintPageHeader();
    return true;
}

void DesktopDlg::PaintPageHeader()
{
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

void DesktopDlg::ReadForm(DesktopWallpaperInfo& info) const
{
    DesktopForm form;
    form.themeRow = selectedRow(m_themeCombo);
    for (const PageField& field : kPageFields) {
        QLineEdit* DesktopDlg::*const edit = editOf(field.key);
        if (QString* const text = formText(form, field.key); edit != nullptr && text != nullptr) {
            *text = (this->*edit)->text();
        }
    }
    info = desktopRecord(form);
    info.shrinkToFit = shrinkToFit();
}

imaging::OutputResult DesktopDlg::RenderForm(const QString& destination)
{
    DesktopWallpaperInfo info;
    ReadForm(info);
    if (!applyPriceCard(info, Page::Desktop, drawnPriceFen(info))) {
        return imaging::OutputResult::NotWritten;
    }
    return RenderDesktopWallpaper(m_services, &info, destination, {}, wallpaperSize());
}
