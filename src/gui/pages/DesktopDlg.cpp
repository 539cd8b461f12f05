#include "gui/pages/DesktopDlg.h"

#include "core/catalog/Themes.h"
#include "core/imaging/EmbeddedImages.h"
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

void DesktopDlg::DoDataExchange(platform::DataExchange& exchange)
{
    WallpaperPage::DoDataExchange(exchange);
    exchange.bind(rid::kDesktopSeries, m_seriesEdit);
    exchange.bind(rid::kDesktopModel, m_modelEdit);
    exchange.bind(rid::kDesktopCpu, m_cpuEdit);
    exchange.bind(rid::kDesktopMemory, m_memoryEdit);
    exchange.bind(rid::kDesktopDisk, m_diskEdit);
    exchange.bind(rid::kDesktopGraphics, m_graphicsEdit);
    exchange.bind(rid::kDesktopPrice, m_priceEdit);
    exchange.bind(rid::kDesktopOs, m_osEdit);
    exchange.bind(rid::kDesktopNetworkCard, m_networkCardEdit);
    exchange.bind(rid::kDesktopTheme, m_themeCombo);
    exchange.bind(rid::kDesktopDisplay, m_displayEdit);
}

bool DesktopDlg::OnInitDialog()
{
    WallpaperPage::OnInitDialog();

    fillList(m_themeCombo, themeNames(Page::Desktop));
    // Series and model keep the edit's own limit; their joined text is cut when it is read.
    for (QLineEdit* const edit : {m_cpuEdit, m_memoryEdit, m_diskEdit, m_graphicsEdit, m_priceEdit, m_osEdit,
                                  m_networkCardEdit, m_displayEdit}) {
        edit->setMaxLength(kDesktopEditLimit);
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
    form.series = m_seriesEdit->text();
    form.model = m_modelEdit->text();
    form.cpu = m_cpuEdit->text();
    form.memory = m_memoryEdit->text();
    form.disk = m_diskEdit->text();
    form.graphics = m_graphicsEdit->text();
    form.os = m_osEdit->text();
    form.networkCard = m_networkCardEdit->text();
    form.display = m_displayEdit->text();
    form.price = m_priceEdit->text();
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
