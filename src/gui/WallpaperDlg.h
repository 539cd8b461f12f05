#pragma once

#include "core/page/Pages.h"
#include "core/wallpaper/LivePreview.h"
#include "gui/BatchWindow.h"
#include "gui/PreviewPane.h"
#include "gui/dialog/TemplateDialog.h"
#include "gui/pages/DesktopDlg.h"
#include "gui/pages/NBDlg.h"

#include <QDir>
#include <QIcon>

#include <array>
#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class PriceCardPanel;
class SizeChooser;
class QPushButton;
class QResizeEvent;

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
    Page currentPage() const;
    platform::TabControl* tabControl() const { return m_tab; }
    DesktopDlg& desktopPage() { return m_desktopPage; }
    NBDlg& notebookPage() { return m_notebookPage; }
    QPushButton* readHardwareButton() const { return m_readHardware; }
    QPushButton* batchButton() const { return m_batch; }
    QPushButton* templateButton() const { return m_template; }
    QPushButton* catalogButton() const { return m_catalog; }

    PreviewPane* previewPane() const { return m_pane; }
    QCheckBox* previewToggle() const { return m_previewToggle; }
    SizeChooser* sizeChooser() const { return m_sizeChooser; }
    PriceCardPanel* priceCardPanel() const { return m_cardPanel; }
    QCheckBox* priceCardToggle() const { return m_cardToggle; }

    // Shows or hides the live preview, the window growing or shrinking with it; remembered. With
    // the pane the window can be made larger, the pane taking what it grows by; without, its size
    // is fixed.
    void setPreviewShown(bool shown);
    // Asks for a new picture of the current page's form; typing and choosing call it.
    void requestPreview();
    // The serial of the latest request; the pane shows it once it is composed.
    quint64 previewSerial() const { return m_previewSerial; }
    // Where the live preview reads its backgrounds: the pages' own but in benchmarks.
    void setPreviewLoader(const BackgroundLoader& loader);

    // Where "读取本机配置" reads the machine: "/" but in tests.
    void setHardwareRoot(const QDir& root) { m_hardwareRoot = root; }

    // "读取本机配置": fills the current page's configuration fields from this machine. Fields that
    // hold text are replaced only when the user says so; the result is said in a message.
    void OnReadHardware();
    // "型号库…": the notebook models and their selling points, on the notebook page with its
    // preview showing each change.
    void OnEditCatalog();

protected:
    void DoDataExchange(platform::DataExchange& exchange) override;
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The pane's least width: a wallpaper at a fifth of its size, the window still fitting 1366 x 768.
    static constexpr int kPreviewWidth = 384;

    void OnSelChangeTab();
    void setUpPreview(int stripRight, int stripHeight);
    void setUpSizeChoice();
    void setUpPriceCard();
    // Whether the column at the right shows: the preview, the card's panel or both.
    bool columnShown() const;
    void placeColumn();
    void showSizeNote();
    void fitWindowToPane(bool shown);
    // The pane shows frame, with what the check of its crossed-out price says.
    void showFrame(PreviewFrame frame);
    // A page's form as the live preview composes it.
    PreviewRequest formRequest(Page page) const;
    // Generate's question, with the pane hidden, about texts that would not come out as typed.
    bool confirmGenerate(Page page);

    imaging::OutputServices& m_services;
    platform::TabControl* m_tab = nullptr;
    int m_curTab = 0;
    DesktopDlg m_desktopPage;
    NBDlg m_notebookPage;
    std::array<WallpaperPage*, 2> m_pages{};
    QIcon m_hIcon;
    QPushButton* m_readHardware = nullptr;
    QPushButton* m_batch = nullptr;
    QPushButton* m_template = nullptr;
    QPushButton* m_catalog = nullptr;
    BatchCommands m_batchCommands;
    PreviewPane* m_pane = nullptr;
    QCheckBox* m_previewToggle = nullptr;
    SizeChooser* m_sizeChooser = nullptr;
    QLabel* m_sizeNote = nullptr;
    PriceCardPanel* m_cardPanel = nullptr;
    QCheckBox* m_cardToggle = nullptr;
    QSize m_sizeWithoutPane;
    QSize m_sizeWithPane; // the smallest the window is with the pane
    QRect m_paneArea;     // the pane's place in a window of that size
    quint64 m_previewSerial = 0;
    // The crossed-out price's check of each request not shown yet, said with its frame.
    std::map<quint64, pricecard::PriceCheck> m_pendingChecks;
    BackgroundLoader m_previewLoader;
    // Last: it delivers to the pane, so it stops before anything it could reach goes.
    std::unique_ptr<LivePreview> m_livePreview;
    QDir m_hardwareRoot{QStringLiteral("/")};
};
