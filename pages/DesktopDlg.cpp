/*
 * Sets up the desktop page on the desktop template and pairs its form controls with members. The
 * base page's exchange and initialisation run before the page's own steps.
 */
#include "pages/DesktopDlg.h"

#include "resources/ResourceIds.h"
#include "resources/Templates.h"

#include <QComboBox>
#include <QLineEdit>

DesktopDlg::DesktopDlg()
    : WallpaperPage(resources::desktopPageTemplate())
{}

DesktopDlg::~DesktopDlg() = default;

void DesktopDlg::DoDataExchange(platform::DataExchange& exchange)
{
    // The base binds its own controls first; each desktop id then goes with the member pointer for
    // that control.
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
    // Only the base's set-up runs; unlike the notebook page, no header is painted here.
    WallpaperPage::OnInitDialog();
    return true;
}
