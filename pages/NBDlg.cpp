#include "pages/NBDlg.h"

#include "resources/ResourceIds.h"
#include "resources/Templates.h"

#include <QComboBox>
#include <QLineEdit>

NBDlg::NBDlg()
    : WallpaperPage(resources::notebookPageTemplate())
{}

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
    return true;
}
