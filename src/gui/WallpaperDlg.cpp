#include "gui/WallpaperDlg.h"

#include "gui/CatalogDialog.h"
#include "gui/PriceCardPanel.h"
#include "gui/SizeChooser.h"
#include "gui/dialog/TabControl.h"
#include "gui/templates/ResourceIds.h"
#include "gui/templates/Templates.h"

#include "core/hardware/HardwareReader.h"
#include "core/page/HardwareFill.h"
#include "core/page/PageFields.h"
#include "core/system/ProgramSettings.h"
#include "core/wallpaper/WallpaperSize.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

CWallpaperDlg::CWallpaperDlg(imaging::OutputServices& services)
    : TemplateDialog(resources::mainDialogTemplate())
    , m_services(services)
    , m_desktopPage(services)
    , m_notebookPage(services)
    , m_hIcon(resources::appIcon())
    , m_batchCommands(services)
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
    for (std::size_t tab = 0; tab < kPages.size(); ++tab) {
        m_tab->insertItem(static_cast<int>(tab), kPages[tab].caption.toString());
    }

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

    for (std::size_t tab = 0; tab < kPages.size(); ++tab) {
        m_pages[tab] = kPages[tab].page == Page::Desktop ? static_cast<WallpaperPage*>(&m_desktopPage)
                                                         : static_cast<WallpaperPage*>(&m_notebookPage);
    }
    m_notebookPage.show();
    m_desktopPage.hide();
    m_curTab = 0;

    connect(m_tab, &platform::TabControl::selectionChanged, this, &CWallpaperDlg::OnSelChangeTab);

    // The window's own command, at the right of the tab strip where the tabs leave room.
    m_readHardware = new QPushButton(QStringLiteral("读取本机配置(&R)"), this);
    m_readHardware->setToolTip(QStringLiteral("从这台电脑的硬件读取处理器、内存、硬盘、显卡、显示器和操作系统"
                                              "（台式机页面还有网卡），按门店价签的写法填入当前页面。"));
    m_readHardware->setAutoDefault(false);
    const QSize button = m_readHardware->sizeHint();
    const int height = std::min(button.height(), kPageTopOffset - 2);
    m_readHardware->setGeometry(m_tab->geometry().right() - button.width() + 1, m_tab->y(), button.width(),
                                height);
    connect(m_readHardware, &QPushButton::clicked, this, &CWallpaperDlg::OnReadHardware);

    // The spreadsheet commands beside it, right to left.
    m_template = new QPushButton(QStringLiteral("导出表格模板(&T)…"), this);
    m_template->setToolTip(
        QStringLiteral("保存一份 CSV 表格：标题行和示例行，用 Excel 或 WPS 填写后用于批量生成。"));
    m_batch = new QPushButton(QStringLiteral("批量生成(&B)…"), this);
    m_batch->setToolTip(QStringLiteral("按表格（Excel 或 CSV）的每一行生成一张壁纸，保存到一个文件夹。"));
    m_catalog = new QPushButton(QStringLiteral("型号库(&K)…"), this);
    m_catalog->setToolTip(QStringLiteral("笔记本页的型号和每个型号的三条卖点：添加、修改、排序，"
                                         "从表格导入或导出到表格。"));
    int right = m_readHardware->x() - 6;
    for (QPushButton* const command : {m_template, m_batch, m_catalog}) {
        command->setAutoDefault(false);
        const int width = command->sizeHint().width();
        command->setGeometry(right - width, m_tab->y(), width, height);
        right -= width + 6;
    }
    connect(m_batch, &QPushButton::clicked, this, [this] { m_batchCommands.run(this); });
    connect(m_template, &QPushButton::clicked, this, [this] { m_batchCommands.exportTemplate(this); });
    connect(m_catalog, &QPushButton::clicked, this, &CWallpaperDlg::OnEditCatalog);

    setUpSizeChoice();
    setUpPreview(right, height);
    return true;
}

void CWallpaperDlg::setUpSizeChoice()
{
    m_sizeChooser = new SizeChooser(largestScreen(), this);
    auto* const label = new QLabel(QStringLiteral("壁纸尺寸(&Z)："), this);
    label->setBuddy(m_sizeChooser);

    // On a row of its own under the pages, at the left: it holds for both pages and for the pane.
    const int margin = m_tab->x();
    const QSize chooser = m_sizeChooser->sizeHint();
    const QSize caption = label->sizeHint();
    const int row = std::max(chooser.height(), caption.height());
    const int top = m_tab->geometry().bottom() + 1 + margin;
    label->setGeometry(margin, top + (row - caption.height()) / 2, caption.width(), caption.height());
    m_sizeChooser->setGeometry(margin + caption.width() + 4, top + (row - chooser.height()) / 2,
                               chooser.width(), chooser.height());
    // What the choice makes of the page shown, "设计尺寸" naming no size of its own.
    m_sizeNote = new QLabel(this);
    m_sizeNote->setForegroundRole(QPalette::PlaceholderText);
    const int noteLeft = m_sizeChooser->geometry().right() + 1 + 12;
    m_sizeNote->setGeometry(noteLeft, top, m_tab->geometry().right() + 1 - noteLeft, row);
    setFixedSize(width(), top + row + margin);

    const auto apply = [this](QSize size) {
        for (WallpaperPage* const page : m_pages) {
            page->setWallpaperSize(size);
        }
        showSizeNote();
    };
    apply(m_sizeChooser->chosenSize());
    connect(m_sizeChooser, &SizeChooser::sizeChosen, this, [this, apply](QSize size) {
        apply(size);
        requestPreview();
    });
}

void CWallpaperDlg::showSizeNote()
{
    const Page page = currentPage();
    const QSize chosen = m_pages[static_cast<std::size_t>(m_curTab)]->wallpaperSize();
    const QSize made = chosen.isEmpty() ? pageEntry(page).designSize : chosen;
    m_sizeNote->setText(QStringLiteral("%1壁纸 %2 像素")
                            .arg(page == Page::Desktop ? QStringLiteral("台式机") : QStringLiteral("笔记本"),
                                 wallpaperSizeText(made)));
}

namespace {} // namespace

void CWallpaperDlg::OnReadHardware()
{
    const Page page = currentPage();
    WallpaperPage* const form = m_pages[static_cast<std::size_t>(m_curTab)];
    const auto editFor = [&](platform::HardwareKind kind) -> QLineEdit* {
        // The edit each kind of reading goes into: the page's control of the field it fills.
        const PageField* const field = hardwareField(kind);
        const int id = field == nullptr ? 0 : field->on(page).resourceId;
        return id == 0 ? nullptr : qobject_cast<QLineEdit*>(form->controlById(id));
    };
    // The window system knows the screens even where no monitor's EDID can be read.
    QList<platform::ScreenSize> screens;
    for (const QScreen* const screen : QGuiApplication::screens()) {
        const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
        const QSizeF millimetres = screen->physicalSize();
        screens << platform::ScreenSize{pixels.width(), pixels.height(), millimetres.width(),
                                        millimetres.height()};
    }
    const HardwareFill fill = planHardwareFill(
        page, platform::readThisMachine(m_hardwareRoot, screens), [&](platform::HardwareKind kind) {
            QLineEdit* const edit = editFor(kind);
            return edit != nullptr ? std::optional<QString>(edit->text()) : std::nullopt;
        });
    bool replace = true;
    if (const QStringList occupied = fill.occupied(); !occupied.isEmpty()) {
        QMessageBox question(QMessageBox::Question, QStringLiteral("Murello"),
                             QStringLiteral("这些栏目已经填写了内容：%1。\n要用本机读到的配置替换它们吗？")
                                 .arg(occupied.join(QStringLiteral("、"))));
        QPushButton* const replaceButton =
            question.addButton(QStringLiteral("替换"), QMessageBox::AcceptRole);
        QPushButton* const keepButton =
            question.addButton(QStringLiteral("保留原有内容"), QMessageBox::RejectRole);
        question.setDefaultButton(keepButton);
        question.setEscapeButton(keepButton);
        question.exec();
        replace = question.clickedButton() == replaceButton;
    }
    const QList<HardwareFill::Field> written = fill.toWrite(replace);
    for (const HardwareFill::Field& field : written) {
        editFor(field.kind)->setText(field.value);
    }
    QMessageBox(fill.problems.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                QStringLiteral("Murello"), fill.report(written), QMessageBox::Ok)
        .exec();
}

void CWallpaperDlg::setUpPreview(int stripRight, int stripHeight)
{
    // The pane stands right of the tab control, as tall as the pages, the window's margin around it.
    m_pane = new PreviewPane(this);
    const int margin = m_tab->x();
    const QRect pages(m_tab->x(), m_tab->y() + kPageTopOffset, m_tab->width(),
                      m_tab->height() - kPageTopOffset);
    m_paneArea = QRect(pages.right() + 1 + 2 * margin, pages.top(), kPreviewWidth, pages.height());
    m_pane->setGeometry(m_paneArea);
    m_sizeWithoutPane = size();
    m_sizeWithPane = QSize(m_paneArea.right() + 1 + margin, height());
    // Offered where the window manager allows it: with the pane shown, a larger window shows a
    // larger preview. A window of fixed size is not maximised.
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_previewToggle = new QCheckBox(QStringLiteral("实时预览(&P)"), this);
    m_previewToggle->setToolTip(QStringLiteral("在窗口右侧随输入显示壁纸，并标出放不下的文字。"));
    const QSize toggle = m_previewToggle->sizeHint();
    m_previewToggle->setGeometry(stripRight - toggle.width(), m_tab->y(), toggle.width(), stripHeight);

    for (std::size_t tab = 0; tab < kPages.size(); ++tab) {
        WallpaperPage* const page = m_pages[tab];
        page->setShrinkToFit(m_pane->shrinkToFit());
        for (QLineEdit* const edit : page->findChildren<QLineEdit*>()) {
            connect(edit, &QLineEdit::textChanged, this, &CWallpaperDlg::requestPreview);
        }
        for (QComboBox* const list : page->findChildren<QComboBox*>()) {
            connect(list, &QComboBox::currentIndexChanged, this, &CWallpaperDlg::requestPreview);
        }
        page->setGenerateCheck([this, kind = kPages[tab].page] { return confirmGenerate(kind); });
    }
    connect(m_pane, &PreviewPane::shrinkToFitChanged, this, [this](bool shrink) {
        for (WallpaperPage* const page : m_pages) {
            page->setShrinkToFit(shrink);
        }
        requestPreview();
    });
    connect(m_pane, &PreviewPane::pictureResized, this, &CWallpaperDlg::requestPreview);

    // Shown where the window with it fits the screen, unless the user said otherwise before.
    const QVariant remembered = platform::ProgramSettings().value(platform::Setting::PreviewShown);
    const QRect available = screen() != nullptr ? screen()->availableGeometry() : QRect();
    const bool fits = available.width() >= m_sizeWithPane.width() + 16 && available.height() >= height() + 40;
    const bool shown = remembered.isValid() ? remembered.toBool() : fits;
    m_previewToggle->setChecked(shown);
    m_pane->setVisible(shown);
    setUpPriceCard();
    fitWindowToPane(columnShown());
    connect(m_previewToggle, &QCheckBox::toggled, this, [this](bool show) {
        platform::ProgramSettings().setValue(platform::Setting::PreviewShown, show);
        setPreviewShown(show);
    });
    requestPreview();
}

void CWallpaperDlg::setPreviewShown(bool shown)
{
    if (m_previewToggle->isChecked() != shown) {
        m_previewToggle->setChecked(shown); // comes back here through its signal
        return;
    }
    m_pane->setVisible(shown);
    fitWindowToPane(columnShown());
    requestPreview();
}

bool CWallpaperDlg::columnShown() const
{
    return !m_pane->isHidden() || (m_cardPanel != nullptr && !m_cardPanel->isHidden());
}

void CWallpaperDlg::setUpPriceCard()
{
    m_cardPanel = new PriceCardPanel(this);
    m_cardToggle = new QCheckBox(QStringLiteral("促销与二维码(&M)"), this);
    m_cardToggle->setToolTip(QStringLiteral("在窗口右侧填写原价和划线价说明、促销价、促销语和时间、国补、"
                                            "赠品、分期和二维码，两个页面各填各的。"));
    const QSize toggle = m_cardToggle->sizeHint();
    const QRect note = m_sizeNote->geometry();
    m_cardToggle->setGeometry(m_tab->geometry().right() + 1 - toggle.width(),
                              note.top() + (note.height() - toggle.height()) / 2, toggle.width(),
                              toggle.height());
    m_sizeNote->setFixedWidth(std::max(0, m_cardToggle->x() - 12 - note.left()));
    const bool shown = platform::ProgramSettings().flag(platform::Setting::PriceCardShown);
    m_cardToggle->setChecked(shown);
    m_cardPanel->setVisible(shown);
    connect(m_cardToggle, &QCheckBox::toggled, this, [this](bool show) {
        platform::ProgramSettings().setValue(platform::Setting::PriceCardShown, show);
        m_cardPanel->setVisible(show);
        fitWindowToPane(columnShown());
        placeColumn();
        if (show) {
            m_cardPanel->originalPriceEdit()->setFocus();
        }
    });
    // Each page keeps its own card while the window is open; the panel shows the current page's.
    connect(m_cardPanel, &PriceCardPanel::fieldsChanged, this, [this] {
        m_pages[static_cast<std::size_t>(m_curTab)]->setPriceCardFields(m_cardPanel->fields());
        requestPreview();
    });
    connect(m_cardPanel, &PriceCardPanel::checksChanged, this, &CWallpaperDlg::requestPreview);
}

void CWallpaperDlg::placeColumn()
{
    // The pages keep their place and size; the column at the right takes whatever the window has
    // grown by: the card's panel at its foot, the preview above it.
    const QSize growth = (size() - m_sizeWithPane).expandedTo(QSize(0, 0));
    QRect area = m_paneArea.adjusted(0, 0, growth.width(), growth.height());
    if (m_cardPanel != nullptr && !m_cardPanel->isHidden()) {
        const int height = std::min(area.height(), m_cardPanel->sizeHint().height());
        m_cardPanel->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
        area.setBottom(m_cardPanel->y() - 8);
    }
    m_pane->setGeometry(area);
}

void CWallpaperDlg::fitWindowToPane(bool shown)
{
    if (!shown) {
        // Without the pane nothing would use the room: the window is as it always was.
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        setFixedSize(m_sizeWithoutPane);
        return;
    }
    setMinimumSize(m_sizeWithPane);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(m_sizeWithPane);
}

void CWallpaperDlg::resizeEvent(QResizeEvent* event)
{
    TemplateDialog::resizeEvent(event);
    if (m_pane == nullptr) {
        return;
    }
    placeColumn();
}

void CWallpaperDlg::setPreviewLoader(const BackgroundLoader& loader)
{
    m_livePreview.reset();
    m_previewLoader = loader;
    requestPreview();
}

void CWallpaperDlg::requestPreview()
{
    if (m_pane == nullptr || m_pane->isHidden()) {
        return;
    }
    if (!m_livePreview) {
        // Frames come from the worker's thread and are shown on this one, the latest only. The
        // window goes after the pane, which goes after the worker.
        QPointer<PreviewPane> pane = m_pane;
        m_livePreview = std::make_unique<LivePreview>(
            [this, pane](PreviewFrame frame) {
                QMetaObject::invokeMethod(
                    pane, [this, frame = std::move(frame)]() mutable { showFrame(std::move(frame)); },
                    Qt::QueuedConnection);
            },
            m_previewLoader);
    }
    PreviewRequest request = formRequest(currentPage());
    request.serial = ++m_previewSerial;
    // Checked here, as Generate checks it, with the settings as they are now.
    const QDateTime now = request.at.isValid() ? request.at : QDateTime::currentDateTime();
    m_pendingChecks[request.serial] =
        m_pages[static_cast<std::size_t>(m_curTab)]->checkPrices(now, windowPriceChecking());
    request.target = m_pane->picture()->targetSize();
    m_livePreview->request(std::move(request));
}

void CWallpaperDlg::showFrame(PreviewFrame frame)
{
    const auto checked = m_pendingChecks.find(frame.serial);
    if (checked != m_pendingChecks.end()) {
        const pricecard::PriceCheck& check = checked->second;
        if (check.refused()) {
            frame.refusals << check.problem;
        }
        frame.notes << check.notes;
    }
    // Frames come in order; the ones skipped will not come.
    m_pendingChecks.erase(m_pendingChecks.begin(), m_pendingChecks.upper_bound(frame.serial));
    m_pane->showFrame(frame);
}

PreviewRequest CWallpaperDlg::formRequest(Page page) const
{
    PreviewRequest request;
    const bool desktop = page == Page::Desktop;
    if (desktop) {
        DesktopWallpaperInfo info;
        m_desktopPage.ReadForm(info);
        request.info = info;
    } else {
        NotebookWallpaperInfo info;
        m_notebookPage.ReadForm(info);
        request.info = info;
    }
    const WallpaperPage& form = desktop ? static_cast<const WallpaperPage&>(m_desktopPage) : m_notebookPage;
    request.wallpaperSize = form.wallpaperSize();
    request.card = form.priceCardFields();
    if (const auto* const price =
            qobject_cast<QLineEdit*>(form.controlById(desktop ? rid::kDesktopPrice : rid::kNotebookPrice))) {
        request.priceField = price->text();
    }
    return request;
}

bool CWallpaperDlg::confirmGenerate(Page page)
{
    // The pane, when shown, already points at every such text.
    if (m_pane == nullptr || !m_pane->isHidden()) {
        return true;
    }
    // Composed as the pane would have it: the same lines, in the same words.
    const PreviewFrame frame = LivePreview::compose(formRequest(page), m_previewLoader);
    QStringList lines;
    for (const TextOverflow& overflow : frame.overflows) {
        lines << overflow.line();
    }
    return lines.isEmpty() || m_services.askGenerateAnyway(imaging::overflowQuestion(lines));
}

void CWallpaperDlg::OnEditCatalog()
{
    // The notebook page shows what the catalog draws.
    for (std::size_t tab = 0; tab < kPages.size(); ++tab) {
        if (kPages[tab].page == Page::Notebook && m_curTab != int(tab)) {
            m_tab->setCurrentSelection(int(tab));
            OnSelChangeTab();
        }
    }
    const int before = m_notebookPage.selectedModel();
    CatalogDialog dialog(before, this);
    // Over the page, beside the preview, which shows each change.
    dialog.adjustSize();
    dialog.move(mapToGlobal(QPoint(m_tab->x(), m_tab->y() + kPageTopOffset)));
    connect(&dialog, &CatalogDialog::catalogChanged, this, [this, before](int model) {
        m_notebookPage.reloadModels(model >= 0 ? model : before);
        requestPreview();
    });
    dialog.exec();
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
    showSizeNote();
    if (m_cardPanel != nullptr) {
        m_cardPanel->setFields(m_pages[static_cast<std::size_t>(m_curTab)]->priceCardFields());
    }
    requestPreview();
}

Page CWallpaperDlg::currentPage() const
{
    return kPages[static_cast<std::size_t>(m_curTab)].page;
}
