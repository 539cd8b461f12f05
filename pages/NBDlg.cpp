/*
 * Sets up the notebook page on the notebook template and pairs its controls with members. Once the
 * base page is initialised, it paints the page header with a logo at the top right.
 */
#include "pages/NBDlg.h"

#include "imaging/EmbeddedImages.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"

#include <QComboBox>
#include <QLineEdit>

NBDlg::NBDlg(imaging::OutputServices& services)
    : WallpaperPage(resources::notebookPageTemplate())
    , m_services(services)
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
    PaintPageHeader();
    return true;
}

void NBDlg::PaintPageHeader()
{
    // Measured again when painting; the page still has the size it was created with.
    const int w = width();
    // The logo keeps a 27-pixel right margin: on a page 1000 pixels wide it spans x 700 to 973.
    const HeaderLogo logos[] = {{u"COMPANYLOGO", QRect(w - 300, 15, 273, 87)}};
    // The header's images are looked up among the notebook's embedded images.
    paintHeader(0xFF921AFF, QPoint(12, 20), &imaging::LoadNotebookImage, logos);
}
