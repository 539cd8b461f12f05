#include "app/WallpaperDlg.h"

#include "platform/TabControl.h"
#include "resources/ResourceIds.h"
#include "resources/Templates.h"

CWallpaperDlg::CWallpaperDlg(imaging::OutputServices& services)
    : TemplateDialog(resources::mainDialogTemplate())
    , m_desktopPage(services)
    , m_notebookPage(services)
    , m_hIcon(resources::appIcon())
{}

// The pages are children of the tab control but members of this object: they are destroyed
// first, which takes them out of the tab control before the base class deletes its children.
CWallpaperDlg::~CWallpaperDlg() = default;

void CWallpaperDlg::DoDataExchange(platform::DataExchange& exchange)
{
    TemplateDialog::DoDataExchange(exchange);
    exchange.bind(rid::kTab, m_tab);
}

bool CWallpaperDlg::OnInitDialog()
{
    TemplateDialog::OnInitDialog();
    setWindowIcon(m_hIcon);

    m_tab->setStripHeight(kPageTopOffset);
    m_tab->insertItem(0, QStringLiteral("消费类笔记本/商用笔记本/商用台式机"));
    m_tab->insertItem(1, QStringLiteral("家用台式机/一体机"));

    // Each page builds its buffer at its template size while it is created, before it is moved.
    m_desktopPage.Create(m_tab);
    m_notebookPage.Create(m_tab);

    // The tab control holds a page below its strip. Its template size rounds the strip and the
    // page together, which with some fonts leaves the page area a few pixels larger than the
    // page: size it from the page as this font made it, and the window with it.
    const QSize pageArea(m_notebookPage.width(), m_notebookPage.height() + kPageTopOffset);
    const QSize growth = pageArea - m_tab->size();
    m_tab->resize(pageArea);
    setFixedSize(size() + growth);

    QRect area = m_tab->rect();
    area.setTop(area.top() + kPageTopOffset);
    m_desktopPage.setGeometry(area);
    m_notebookPage.setGeometry(area);

    m_pages = {&m_notebookPage, &m_desktopPage};
    m_notebookPage.show();
    m_desktopPage.hide();
    m_curTab = 0;

    connect(m_tab, &platform::TabControl::selectionChanged, this, &CWallpaperDlg::OnSelChangeTab);
    return true;
}

void CWallpaperDlg::OnSelChangeTab()
{
    const int selected = m_tab->currentSelection();
    if (selected < 0 || selected >= static_cast<int>(m_pages.size())) {
        return;
    }
    m_pages[static_cast<std::size_t>(m_curTab)]->hide();
    m_curTab = selected;
    m_pages[static_cast<std::size_t>(m_curTab)]->show();
}
