#pragma once

#include "app/BatchWindow.h"
#include "pages/DesktopDlg.h"
#include "pages/NBDlg.h"
#include "platform/TemplateDialog.h"

#include <QDir>
#include <QIcon>

#include <array>

class QPushButton;

namespace platform {
class TabControl;
}

// The main window: two category tabs, each showing one wallpaper page.
class CWallpaperDlg : public platform::TemplateDialog {
    Q_OBJECT
public:
    // Pages start this far below the top of the tab control, leaving the tab headers uncovered.
    static constexpr int kPageTopOffset = 27;

    explicit CWallpaperDlg(imaging::OutputServices& services);
    ~CWallpaperDlg() override;

    int currentTab() const { return m_curTab; }
    platform::TabControl* tabControl() const { return m_tab; }
    DesktopDlg& desktopPage() { return m_desktopPage; }
    NBDlg& notebookPage() { return m_notebookPage; }
    QPushButton* readHardwareButton() const { return m_readHardware; }
    QPushButton* batchButton() const { return m_batch; }
    QPushButton* templateButton() const { return m_template; }

    // Where "读取本机配置" reads the machine: "/" but in tests.
    void setHardwareRoot(const QDir& root) { m_hardwareRoot = root; }

    // "读取本机配置": fills the current page's configuration fields from this machine. Fields that
    // hold text are replaced only when the user says so; the result is said in a message.
    void OnReadHardware();

protected:
    void DoDataExchange(platform::DataExchange& exchange) override;
    bool OnInitDialog() override;

private:
    void OnSelChangeTab();

    platform::TabControl* m_tab = nullptr;
    int m_curTab = 0;
    DesktopDlg m_desktopPage;
    NBDlg m_notebookPage;
    std::array<WallpaperPage*, 2> m_pages{};
    QIcon m_hIcon;
    QPushButton* m_readHardware = nullptr;
    QPushButton* m_batch = nullptr;
    QPushButton* m_template = nullptr;
    BatchCommands m_batchCommands;
    QDir m_hardwareRoot{QStringLiteral("/")};
};
