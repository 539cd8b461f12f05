// The live preview in the main window: it shows what Preview writes, keeps up with typing, says
// which texts do not fit, and its choices are remembered.
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "core/page/Pages.h"
#include "core/page/Stage.h"
#include "core/page/TextBoxes.h"
#include "core/pricecard/SubsidyRules.h"
#include "core/system/ProgramSettings.h"
#include "core/wallpaper/FormReading.h"
#include "core/wallpaper/WallpaperSize.h"
#include "gui/PriceCardPanel.h"
#include "gui/SizeChooser.h"
#include "gui/WallpaperApp.h"
#include "gui/WallpaperDlg.h"
#include "gui/dialog/TabControl.h"
#include "gui/templates/ResourceIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>

namespace {

// The largest difference of any colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    // Both pictures are turned into RGB32 so each pixel reads as one QRgb, whatever format they
    // came in. The loops walk the left picture's rows and columns, so b must be at least as large
    // as a.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            // Each pixel gives the largest of its three channel gaps, and that is folded into the
            // running maximum; alpha plays no part. For example, pixels (10,20,30) and (12,15,30)
            // differ by 2, 5 and 0, so this pixel can raise the result to 5.
            largest = std::max({largest, std::abs(qRed(l[x]) - qRed(r[x])),
                                std::abs(qGreen(l[x]) - qGreen(r[x])), std::abs(qBlue(l[x]) - qBlue(r[x]))});
        }
    }
    // Zero means the two agree in every colour channel, and it is also what two empty pictures
    // give.
    return largest;
}

// The share of the pixels of two pictures of one size where a colour channel differs by more than
// tolerance.
double shareDiffering(const QImage& a, const QImage& b, int tolerance)
{
    // As in largestDifference, the pictures are read as RGB32 and walked over the first picture's
    // size.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            // The comparison yields 1 or 0, so a pixel counts once however many of its channels
            // pass tolerance.
            differing += std::max({std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                                   std::abs(qBlue(l[x]) - qBlue(r[x]))}) > tolerance;
        }
    }
    // The pixel count is widened to 64 bits before multiplying. For example, 1000 differing pixels
    // in a 100×100 picture give 0.1.
    return double(differing) / (qint64(left.width()) * left.height());
}

// Chooses size in the window's size list as a user does.
void chooseSize(SizeChooser* chooser, QSize size)
{
    // Walks the list until an item's data under Qt::UserRole + 1 equals size. An empty QSize finds
    // the design-size entry, which the size test relies on to go back to it.
    int index = 0;
    while (index < chooser->count() && chooser->itemData(index, Qt::UserRole + 1).toSize() != size) {
        ++index;
    }
    // QVERIFY2 returns from this helper only; the message names the size that the list did not
    // offer.
    QVERIFY2(index < chooser->count(), qPrintable(wallpaperSizeText(size)));
    // Setting the index alone does not emit activated, the signal a user's pick emits, so it is
    // emitted by hand for the window to act on the choice.
    chooser->setCurrentIndex(index);
    Q_EMIT chooser->activated(index);
}

// A control of the price card's panel: the tab it is on, how a user fills it and the field it fills.
struct CardControl {
    // Index of the panel's tab that holds the control, from 0 to 2.
    int tab;
    // Puts a text into the control the way a user would fill it.
    std::function<void(PriceCardPanel*, const QString&)> fill;
    // Pointer to member, so the same field can be read from the panel's card and from either
    // page's card.
    QString pricecard::PriceCardFields::*field;
};

// Typed into the line edit.
std::function<void(PriceCardPanel*, const QString&)> typeInto(QLineEdit* (PriceCardPanel::*edit)() const)
{
    // The getter is called on each use, so the same function fills the panel of whichever window
    // the case has made.
    return [edit](PriceCardPanel* panel, const QString& text) {
        (panel->*edit)()->setText(text);
    };
}

// Picked from the list where it offers the text, typed into it where it does not.
std::function<void(PriceCardPanel*, const QString&)> pickIn(QComboBox* (PriceCardPanel::*list)() const)
{
    // Tries an exact match in the list first; otherwise the text goes into the box's editable
    // line, as typing it would.
    return [list](PriceCardPanel* panel, const QString& text) {
        QComboBox* const box = (panel->*list)();
        const int offered = box->findText(text);
        if (offered >= 0) {
            box->setCurrentIndex(offered);
        } else {
            box->setEditText(text);
        }
    };
}

// Keyed by the control's label as the _data rows name it. The map is built once, on first use, and
// shared by every row.
const std::map<QString, CardControl>& newCardControls()
{
    using F = pricecard::PriceCardFields;
    // The tab numbers put the struck-price basis on the first tab, the subsidy and its amounts on
    // the second, and the gift and instalment fee on the third.
    static const std::map<QString, CardControl> controls{
        {QStringLiteral("划线价说明"), {0, pickIn(&PriceCardPanel::struckBasisList), &F::struckBasis}},
        {QStringLiteral("国补"), {1, pickIn(&PriceCardPanel::subsidyList), &F::subsidy}},
        {QStringLiteral("商家优惠"),
         {1, typeInto(&PriceCardPanel::merchantDiscountEdit), &F::merchantDiscount}},
        {QStringLiteral("能效等级"), {1, pickIn(&PriceCardPanel::energyClassList), &F::energyClass}},
        {QStringLiteral("补贴比例"), {1, typeInto(&PriceCardPanel::subsidyRateEdit), &F::subsidyRate}},
        {QStringLiteral("补贴上限"), {1, typeInto(&PriceCardPanel::subsidyCapEdit), &F::subsidyCap}},
        {QStringLiteral("到手价"), {1, typeInto(&PriceCardPanel::finalPriceEdit), &F::finalPrice}},
        {QStringLiteral("赠品"), {2, typeInto(&PriceCardPanel::giftEdit), &F::gift}},
        {QStringLiteral("分期手续费"), {2, typeInto(&PriceCardPanel::instalmentFeeEdit), &F::instalmentFee}},
    };
    return controls;
}

} // namespace

// Drives the real main window. init builds a fresh window before each case, and cleanup drops it
// and its remembered settings after.
class TestPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void paneShowsWhatPreviewWrites_data();
    void paneShowsWhatPreviewWrites();
    void aBurstOfTypingEndsOnTheLastState();
    void overflowsAreSaidAndShrinkIsHonoured();
    void aPriceReadOtherwiseIsSaid();
    void windowFitsASmallScreenAndRemembersThePane();
    void paneGrowsWithTheWindow();
    void generateAsksOnlyWhereThePaneIsHidden_data();
    void generateAsksOnlyWhereThePaneIsHidden();
    void paneTakesNoFocusItDoesNotNeed();
    void everyOutputIsMadeAtTheChosenSize_data();
    void everyOutputIsMadeAtTheChosenSize();
    void aTypedSizeIsCheckedAndTheChoiceRemembered();
    void eachPageKeepsItsPriceCard();
    void theCardsNewFieldsReachThePage_data();
    void theCardsNewFieldsReachThePage();
    void theSubsidysAmountsOpenWithTheSubsidy();
    void instalmentsSayInterestFreeOnlyWithoutAFee_data();
    void instalmentsSayInterestFreeOnlyWithoutAFee();
    void theChecksSettingsAreKept();
    void aCrossedOutPriceIsCheckedAsTheBatchChecksIt_data();
    void aCrossedOutPriceIsCheckedAsTheBatchChecksIt();
    void textsThatCannotBeSeenAreSaid();

private:
    // The line edit with that control id on whichever page is current. It is null if that control
    // is not a QLineEdit.
    QLineEdit* edit(int id) const;
    // Blocks until the pane shows the frame of the newest request.
    void waitForLatestFrame();

    // Lives for the whole run and holds the runtime folder and the config folder.
    QTemporaryDir m_home;
    // Made again for each case, so each case starts with empty data.
    std::unique_ptr<QTemporaryDir> m_data;
    // Records what the window asks of the outside world (opened files, save dialogs, questions,
    // warnings, wallpapers applied) and gives the answers set on it.
    testing::FakeOutputServices m_services;
    // Destroyed and rebuilt by cases that check what the next start remembers.
    std::unique_ptr<CWallpaperDlg> m_window;
};

void TestPreview::initTestCase()
{
    // The runtime folder is made owner-only, the permissions Qt expects of XDG_RUNTIME_DIR.
    QVERIFY(QFile::setPermissions(m_home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Both variables are set before the toolkit is set up, so every setting the window stores
    // stays under m_home and never reaches the user's own config.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    CWallpaperApp::setUpToolkit();
}

// Runs before each case, and cases call it again to stand for the program's next start; cleanup
// does not run in between those calls.
void TestPreview::init()
{
    // Each case its own price history: what one case generates is no evidence in the next.
    m_data = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid());
    // Set before the window is built, so the window looks for its data only in this case's folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data->path()));
    // Clears the record and the answers the previous case left.
    m_services = testing::FakeOutputServices();
    m_window = std::make_unique<CWallpaperDlg>(m_services);
    QVERIFY(m_window->Create(nullptr));
    // Every case starts with the pane on, whatever the last case left remembered.
    m_window->setPreviewShown(true);
    m_window->show();
    // Focus and key clicks reach the widgets only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestPreview::cleanup()
{
    // The window goes first, then the config folder, so no case inherits what an earlier one
    // stored.
    m_window.reset();
    QDir(m_home.filePath(QStringLiteral("config"))).removeRecursively();
}

QLineEdit* TestPreview::edit(int id) const
{
    // Tab 0 is the notebook page; any other tab is the desktop page.
    WallpaperPage& page = m_window->currentTab() == 0 ? static_cast<WallpaperPage&>(m_window->notebookPage())
                                                      : static_cast<WallpaperPage&>(m_window->desktopPage());
    return qobject_cast<QLineEdit*>(page.controlById(id));
}

void TestPreview::waitForLatestFrame()
{
    // previewSerial counts the requests the window has made and shownSerial is the one the pane
    // last drew. Equal means the latest state is shown, not an older frame still arriving. The 20
    // s timeout allows for slow drawing.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->previewPane()->shownSerial(), m_window->previewSerial(), 20000);
}

void TestPreview::paneShowsWhatPreviewWrites_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("priceId");
    QTest::addColumn<int>("previewId");
    // Each row gives the page's tab, its price edit and its Preview button.
    QTest::newRow("notebook") << 0 << rid::kNotebookPrice << rid::kNotebookPreview;
    QTest::newRow("desktop") << 1 << rid::kDesktopPrice << rid::kDesktopPreview;
}

void TestPreview::paneShowsWhatPreviewWrites()
{
    QFETCH(int, tab);
    QFETCH(int, priceId);
    QFETCH(int, previewId);
    // Switches pages through the tab bar, as a click on a tab would.
    m_window->tabControl()->tabBar()->setCurrentIndex(tab);
    // Any change to the form starts a new live preview request.
    edit(priceId)->setText(QStringLiteral("6999"));
    waitForLatestFrame();
    const PreviewFrame frame = m_window->previewPane()->picture()->frame();
    QVERIFY(!frame.picture.isNull());
    // The pane's picture is the full wallpaper size fitted into the pane's target size, keeping
    // its shape.
    QCOMPARE(frame.picture.size(),
             frame.fullSize.scaled(m_window->previewPane()->picture()->targetSize(), Qt::KeepAspectRatio));

    WallpaperPage& page = tab == 0 ? static_cast<WallpaperPage&>(m_window->notebookPage())
                                   : static_cast<WallpaperPage&>(m_window->desktopPage());
    // Preview writes the wallpaper to a file and asks m_services to open it; the path is recorded
    // in opened.
    qobject_cast<QPushButton*>(page.controlById(previewId))->click();
    QCOMPARE(m_services.opened.size(), 1);
    const QImage written(m_services.opened.front());
    // The file is written at full size and the pane holds a scaled copy.
    QCOMPARE(written.size(), frame.fullSize);
    const QImage scaled = written.scaled(frame.picture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Scaling the written file down smoothly allows a gap of up to 2 per channel against the
    // pane's picture.
    QVERIFY(largestDifference(scaled, frame.picture) <= 2);
    // The written file is removed so it does not outlive the case.
    QFile::remove(m_services.opened.front());
}

void TestPreview::aBurstOfTypingEndsOnTheLastState()
{
    QLineEdit* const cpu = edit(rid::kNotebookCpu);
    cpu->setFocus();
    // Each typed character starts its own request, so many are in flight when the last one is
    // made.
    QTest::keyClicks(cpu, QStringLiteral("Intel Core i7-13700H 14 cores and a long tail of words"));
    // The backspace makes the final state differ from the last typed one, so a frame of any
    // earlier state would fail the comparisons.
    QTest::keyClick(cpu, Qt::Key_Backspace);
    waitForLatestFrame();
    // The frame shown is the one of the form as it stands now.
    NotebookWallpaperInfo info;
    m_window->notebookPage().ReadForm(info);
    // The form holds the text without its last character.
    QCOMPARE(info.cpu, QStringLiteral("Intel Core i7-13700H 14 cores and a long tail of word"));
    PreviewRequest last;
    last.info = info;
    last.target = m_window->previewPane()->picture()->targetSize();
    // The expected frame is composed straight from the form as it stands, at the pane's target
    // size, with no window in between.
    const PreviewFrame expected = LivePreview::compose(last, {});
    const PreviewFrame& shown = m_window->previewPane()->picture()->frame();
    QCOMPARE(shown.picture, expected.picture);
    QCOMPARE(shown.overflows, expected.overflows);
    // This long CPU text gives exactly one overflow.
    QCOMPARE(shown.overflows.size(), 1);
}

void TestPreview::overflowsAreSaidAndShrinkIsHonoured()
{
    PreviewPane* const pane = m_window->previewPane();
    // This text is too long for the CPU row at the design size.
    edit(rid::kNotebookCpu)->setText(QStringLiteral("英特尔 酷睿 i9-14900K 二十四核 三十二线程 最高 6.0GHz"));
    waitForLatestFrame();
    // The problems line names the field and then says it goes beyond its frame.
    QVERIFY2(pane->problems()->text().startsWith(QStringLiteral("CPU：超出边框 ")),
             qPrintable(pane->problems()->text()));
    // Screen readers get the same words as the label.
    QCOMPARE(pane->accessibleDescription(), pane->problems()->text());
    // The overflow's outline is the first value row of the design, rounded out to whole pixels.
    QCOMPARE(pane->picture()->frame().overflows.front().outline, design::valueRow(0).toAlignedRect());

    // Shrunk, the CPU fits at 23 pixels of 30; the pane, Preview and Generate all draw it so.
    edit(rid::kNotebookCpu)->setText(QStringLiteral("英特尔 酷睿 i9-14900K 二十四核 三十二线程"));
    waitForLatestFrame();
    // The shorter text still overflows until shrink is turned on.
    QCOMPARE(pane->picture()->frame().overflows.size(), 1);
    const QImage designed = pane->picture()->frame().picture;
    // Ticking the pane's shrink box changes the picture and clears the overflow.
    pane->shrinkBox()->click();
    waitForLatestFrame();
    QVERIFY(pane->picture()->frame().overflows.isEmpty());
    QCOMPARE(pane->problems()->text(), QString());
    QVERIFY(pane->picture()->frame().picture != designed);
    // The one choice in the pane is set on both pages.
    QVERIFY(m_window->notebookPage().shrinkToFit());
    QVERIFY(m_window->desktopPage().shrinkToFit());

    QTemporaryDir saves;
    // The save answer gives a path without an extension, and the file is found as shrunk.png.
    m_services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("shrunk")), 1};
    qobject_cast<QPushButton*>(m_window->notebookPage().controlById(rid::kNotebookGenerate))->click();
    NotebookWallpaperInfo info;
    m_window->notebookPage().ReadForm(info);
    QVERIFY(info.shrinkToFit);
    // Generate's file must equal the wallpaper composed straight from the form, which carries the
    // shrink flag.
    QImage expected = composeNotebookWallpaper(info);
    // The saved file is converted to the format of the composed picture, so only pixels are
    // compared.
    QCOMPARE(QImage(saves.filePath(QStringLiteral("shrunk.png"))).convertToFormat(expected.format()),
             expected);

    // Remembered for the next run.
    m_window.reset();
    // A fresh window must start with shrink on in the pane and on the page.
    init();
    QVERIFY(m_window->previewPane()->shrinkBox()->isChecked());
    QVERIFY(m_window->notebookPage().shrinkToFit());
}

void TestPreview::windowFitsASmallScreenAndRemembersThePane()
{
    // With its frame and title bar, above a taskbar, on a 1366 x 768 screen.
    QVERIFY2(m_window->width() + 16 <= 1366, qPrintable(QString::number(m_window->width())));
    QVERIFY(m_window->height() + 40 + 48 <= 768);
    // The pane lies wholly inside the window.
    QVERIFY(m_window->previewPane()->geometry().right() < m_window->width());

    // The price card's panel under the pane takes no more of the screen: every tab's controls
    // whole inside it, every tab's title in view, and the picture above it still there to see.
    const QSize alone = m_window->size();
    PriceCardPanel* const panel = m_window->priceCardPanel();
    if (panel->isHidden()) {
        // The panel may already be open, since its place is remembered; clicking only when hidden
        // leaves it open either way.
        m_window->priceCardToggle()->click();
    }
    QCOMPARE(m_window->size(), alone);
    QVERIFY(panel->geometry().bottom() < m_window->height());
    QVERIFY(panel->geometry().top() > m_window->previewPane()->geometry().bottom());
    // The pane keeps a height of at least half its width with the panel open.
    QVERIFY2(m_window->previewPane()->height() * 2 >= m_window->previewPane()->width(),
             qPrintable(QString::number(m_window->previewPane()->height())));
    QTabWidget* const tabs = panel->tabs();
    const QTabBar* const bar = tabs->tabBar();
    // The last tab's title ends inside the bar, so no title is hidden behind scroll buttons.
    QVERIFY(bar->tabRect(bar->count() - 1).right() < bar->width());
    // Every tab's title marked as holding something.
    pricecard::PriceCardFields everywhere;
    everywhere.originalPrice = QStringLiteral("6499");
    everywhere.subsidy = QStringLiteral("是");
    everywhere.gift = QStringLiteral("无线鼠标 ×1");
    everywhere.qrText = QStringLiteral("https://shop.example.cn");
    panel->setFields(everywhere);
    // A tab holding something gets " •" at the end of its title.
    QVERIFY(tabs->tabText(3).endsWith(QStringLiteral(" •")));
    QVERIFY2(
        bar->tabRect(bar->count() - 1).right() < bar->width(),
        qPrintable(QStringLiteral("%1 of %2").arg(bar->tabRect(bar->count() - 1).right()).arg(bar->width())));
    // Emptying the card drops the marks again before the pages are measured.
    panel->setFields({});
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QWidget* const page = tabs->currentWidget();
        // The bottom of each tab's page lies inside the panel.
        QVERIFY(page->mapTo(panel, page->rect().bottomRight()).y() < panel->height());
        // Only direct children that are visible are checked, since hidden ones take no room.
        for (const QWidget* const control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->isVisible()) {
                QVERIFY2(page->rect().contains(control->geometry()),
                         qPrintable(tabs->tabText(tab) + QLatin1Char(' ') +
                                    QLatin1StringView(control->metaObject()->className())));
            }
        }
    }
    tabs->setCurrentIndex(0);
    // Closes the panel again so it is not left open for the next start.
    m_window->priceCardToggle()->click();

    const int withPane = m_window->width();
    m_window->previewToggle()->click();
    QVERIFY(m_window->previewPane()->isHidden());
    // Hiding the pane narrows the window by more than 300 pixels.
    QVERIFY(m_window->width() < withPane - 300);
    // Hidden stays hidden, whatever the screen.
    m_window.reset();
    // Built without init, so setPreviewShown(true) is not called and the pane's state comes only
    // from what was remembered.
    m_window = std::make_unique<CWallpaperDlg>(m_services);
    QVERIFY(m_window->Create(nullptr));
    QVERIFY(m_window->previewPane()->isHidden());
    QVERIFY(!m_window->previewToggle()->isChecked());
    m_window->previewToggle()->click();
    QVERIFY(!m_window->previewPane()->isHidden());
    // Showing the pane brings back the same width it had before it was hidden.
    QCOMPARE(m_window->width(), withPane);
}

void TestPreview::paneGrowsWithTheWindow()
{
    PreviewPane* const pane = m_window->previewPane();
    const QSize smallest = m_window->size();
    // With the pane shown, the window starts at its minimum size.
    QCOMPARE(m_window->minimumSize(), smallest);
    const QRect pages = m_window->tabControl()->geometry();
    // The margins right of and below the pane are recorded so the resized window can be checked to
    // keep them.
    const int margin = m_window->width() - 1 - pane->geometry().right();
    const int below = m_window->height() - 1 - pane->geometry().bottom();
    waitForLatestFrame();
    const QSize before = pane->picture()->targetSize();
    // The target size is in device pixels, so it scales with the screen's pixel ratio.
    QCOMPARE(before.width(), pane->width() * pane->devicePixelRatioF());

    // Maximised on a large screen: the pages stay, the pane takes the rest.
    m_window->resize(1900, 1150);
    // Only a window with the pane may grow.
    QCOMPARE(m_window->size(), QSize(1900, 1150));
    // The form's pages keep their place and size; only the pane grows.
    QCOMPARE(m_window->tabControl()->geometry(), pages);
    QCOMPARE(pane->geometry().right(), 1900 - 1 - margin);
    QCOMPARE(pane->geometry().bottom(), 1150 - 1 - below);
    // The pane's new size reaches its target asynchronously, hence QTRY.
    QTRY_VERIFY(pane->picture()->targetSize().height() > 2 * before.height());
    const QSize target = pane->picture()->targetSize();
    QVERIFY(target.width() > 2 * before.width());
    waitForLatestFrame();
    const PreviewFrame frame = pane->picture()->frame();
    QCOMPARE(frame.picture.size(), frame.fullSize.scaled(target, Qt::KeepAspectRatio));
    QVERIFY(frame.picture.width() > 2 * before.width());

    // Wide and low: the picture keeps its shape in the height there is, the choice below it in view.
    m_window->resize(2400, smallest.height());
    QTRY_VERIFY(pane->picture()->targetSize().width() > target.width());
    waitForLatestFrame();
    // In a wide, low window the picture is limited by height, and the shrink box below it must
    // still be in view.
    QVERIFY(pane->shrinkBox()->geometry().bottom() < pane->height());
    const PreviewFrame low = pane->picture()->frame();
    QCOMPARE(low.picture.size(), low.fullSize.scaled(pane->picture()->targetSize(), Qt::KeepAspectRatio));

    // Without the pane the window is fixed, as it always was; with it again, as small as it can be.
    m_window->previewToggle()->click();
    // Without the pane the minimum and maximum size are equal, so the window cannot be resized.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(m_window->width() < smallest.width());
    m_window->previewToggle()->click();
    // Showing the pane again gives the smallest size rather than the large one set earlier.
    QCOMPARE(m_window->size(), smallest);
    QCOMPARE(m_window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // The target goes back to its first size once the pane has laid itself out again.
    QTRY_COMPARE(pane->picture()->targetSize(), before);
}

void TestPreview::generateAsksOnlyWhereThePaneIsHidden_data()
{
    QTest::addColumn<bool>("paneShown");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    // True means the user answers that the wallpaper should be generated anyway.
    QTest::addColumn<bool>("answer"); // 仍然生成
    // Whether Generate asked at all; written says whether a file was saved.
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    const QString longCpu = QStringLiteral("英特尔 酷睿 i9-14900K 二十四核 三十二线程 最高 6.0GHz");
    // With the pane shown the overflow is already in view, so Generate saves without asking.
    QTest::newRow("pane shown: the lines are in view")
        << true << rid::kNotebookCpu << longCpu << false << false << true;
    QTest::newRow("pane hidden, back to the form")
        << false << rid::kNotebookCpu << longCpu << false << true << false;
    QTest::newRow("pane hidden, generated anyway")
        << false << rid::kNotebookCpu << longCpu << true << true << true;
    // A price read in another way than written also counts as a problem when the pane is hidden.
    QTest::newRow("pane hidden, a price read otherwise")
        << false << rid::kNotebookPrice << QStringLiteral("5,299") << false << true << false;
    // Nothing to say, so nothing is asked even with the pane hidden.
    QTest::newRow("pane hidden, everything fits")
        << false << rid::kNotebookCpu << QStringLiteral("酷睿 i5") << false << false << true;
}

void TestPreview::generateAsksOnlyWhereThePaneIsHidden()
{
    QFETCH(bool, paneShown);
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    edit(id)->setText(text);
    waitForLatestFrame();
    // Read while the pane is still shown, so the question can be checked against these very lines.
    const QString paneLines = m_window->previewPane()->problems()->text();
    // Hiding the pane only after the frame is drawn leaves the window's knowledge of the problems
    // unchanged.
    m_window->setPreviewShown(paneShown);

    QTemporaryDir saves;
    m_services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("wall")), 1};
    m_services.generateAnywayAnswer = answer;
    qobject_cast<QPushButton*>(m_window->notebookPage().controlById(rid::kNotebookGenerate))->click();

    // The very lines the pane would have shown.
    const QStringList questions =
        asked ? QStringList{imaging::overflowQuestion(paneLines.split(QLatin1Char('\n')))} : QStringList();
    QCOMPARE(m_services.generateQuestions, questions);
    // The save dialog appears only when the wallpaper is to be written.
    QCOMPARE(m_services.saveDialogs, written ? 1 : 0);
    QCOMPARE(QFileInfo::exists(saves.filePath(QStringLiteral("wall.png"))), written);
}

void TestPreview::paneTakesNoFocusItDoesNotNeed()
{
    // The picture and the problems label take no focus by click or by Tab.
    QCOMPARE(m_window->previewPane()->picture()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_window->previewPane()->problems()->focusPolicy(), Qt::NoFocus);
    // Tabbing round the window reaches the shrink choice but never the picture or the lines.
    QSet<QWidget*> reached;
    QWidget* widget = m_window->notebookPage().controlById(rid::kNotebookCpu);
    widget->setFocus();
    // 60 presses of Tab are enough to go round the window's focus chain.
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    QVERIFY(reached.contains(m_window->previewPane()->shrinkBox()));
    QVERIFY(!reached.contains(m_window->previewPane()->picture()));
    QVERIFY(!reached.contains(m_window->previewPane()->problems()));
}

void TestPreview::aPriceReadOtherwiseIsSaid()
{
    PreviewPane* const pane = m_window->previewPane();
    // A price with a thousands comma is read only up to the comma, giving 5.
    edit(rid::kNotebookPrice)->setText(QStringLiteral("5,299"));
    waitForLatestFrame();
    QCOMPARE(pane->problems()->text(), QStringLiteral("推荐价格：“5,299”读作 5 元"));
    // The price band's outline is framed even though nothing overflows.
    QVERIFY(!pane->picture()->frame().overflows.front().outline.isEmpty()); // the price band is framed
    // Written as the page reads it: nothing to say, and the form keeps its own rule.
    edit(rid::kNotebookPrice)->setText(QStringLiteral("5299.5"));
    waitForLatestFrame();
    QCOMPARE(pane->problems()->text(), QString());
}

void TestPreview::everyOutputIsMadeAtTheChosenSize_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QSize>("size");
    // Each row gives the page's tab and a size with a different shape: wide, 3:2 and portrait.
    QTest::newRow("notebook, 4K: the cards stay at the bottom") << 0 << QSize(3840, 2160);
    QTest::newRow("desktop, 3:2: the column stays at the right") << 1 << QSize(3000, 2000);
    QTest::newRow("notebook, a portrait screen: the column under the picture") << 0 << QSize(1080, 1920);
}

void TestPreview::everyOutputIsMadeAtTheChosenSize()
{
    QFETCH(int, tab);
    QFETCH(QSize, size);
    m_window->tabControl()->tabBar()->setCurrentIndex(tab);
    const bool desktop = tab == 1;
    const int cpuId = desktop ? rid::kDesktopCpu : rid::kNotebookCpu;
    // A text that overflows at the design size, so the words can be compared after resizing.
    edit(cpuId)->setText(QStringLiteral("英特尔 酷睿 i9-14900K 二十四核 三十二线程 最高 6.0GHz"));
    waitForLatestFrame();
    const QString designLines = m_window->previewPane()->problems()->text();
    QVERIFY(!designLines.isEmpty());

    // Picked the way a user picks it, so the window gets activated.
    chooseSize(m_window->sizeChooser(), size);
    waitForLatestFrame();
    PreviewPane* const pane = m_window->previewPane();
    const PreviewFrame frame = pane->picture()->frame();
    // The frame is composed at the chosen size, not the design size.
    QCOMPARE(frame.fullSize, size);
    QCOMPARE(frame.picture.size(), size.scaled(pane->picture()->targetSize(), Qt::KeepAspectRatio));
    // The same words as at the design size, the frame where the CPU's row now stands.
    QCOMPARE(pane->problems()->text(), designLines);
    // Stage maps the page's design size onto the chosen size. The CPU row is placed by the
    // column's anchor, so its outline is expected where that placing puts the design row.
    const Stage stage(pageEntry(desktop ? Page::Desktop : Page::Notebook).designSize, size);
    QCOMPARE(frame.overflows.front().outline,
             stage.placing(design::kColumnAnchor).mapRect(design::valueRow(0)).toAlignedRect());

    // Preview writes the wallpaper at that size, which the pane shows drawn small.
    WallpaperPage& page = desktop ? static_cast<WallpaperPage&>(m_window->desktopPage())
                                  : static_cast<WallpaperPage&>(m_window->notebookPage());
    qobject_cast<QPushButton*>(page.controlById(desktop ? rid::kDesktopPreview : rid::kNotebookPreview))
        ->click();
    QCOMPARE(m_services.opened.size(), 1);
    const QImage previewed(m_services.opened.front());
    QCOMPARE(previewed.size(), size);
    // Compared coarse enough to leave out the grain, drawn at each picture's own pixels; only the
    // small texts, hinted otherwise at the pane's size, may differ a little. A quarter of the pane's
    // picture at most, so that a portrait one, small in the pane, is no finer compared.
    const QSize coarse = size.scaled(QSize(96, 96).boundedTo(frame.picture.size() / 4), Qt::KeepAspectRatio);
    const double differing =
        shareDiffering(previewed.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                       frame.picture.scaled(coarse, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 24);
    // Fewer than 1% of the coarse pixels may differ.
    QVERIFY2(differing < 0.01, qPrintable(QString::number(differing)));
    QFile::remove(m_services.opened.front());

    // Generate saves it at that size, and the desktop is given the very file.
    QTemporaryDir saves;
    m_services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("wall")), 1};
    // m_services agrees to set the wallpaper and records the path in applied.
    m_services.wallpaperAnswer = true;
    qobject_cast<QPushButton*>(page.controlById(desktop ? rid::kDesktopGenerate : rid::kNotebookGenerate))
        ->click();
    const QString saved = saves.filePath(QStringLiteral("wall.png"));
    QCOMPARE(QImage(saved).size(), size);
    // Generate's file is the same picture Preview wrote.
    QCOMPARE(QImage(saved), previewed);
    // The desktop gets exactly the saved file, once.
    QCOMPARE(m_services.applied, QStringList{saved});
}

void TestPreview::aTypedSizeIsCheckedAndTheChoiceRemembered()
{
    SizeChooser* chooser = m_window->sizeChooser();
    // An empty size is the design size, which is chosen at the start.
    QCOMPARE(chooser->chosenSize(), QSize());
    QCOMPARE(chooser->currentText(), QStringLiteral("设计尺寸"));
    // The last entry asks for a typed size.
    const int ask = chooser->count() - 1;
    QCOMPARE(chooser->itemText(ask), QStringLiteral("自定义尺寸…"));
    // The signage screen offered last of the listed sizes.
    QCOMPARE(chooser->itemText(ask - 1), QStringLiteral("1080×1920 (9:16 竖屏)"));

    // A square screen: refused with what is allowed, the choice as it was.
    QString refusal;
    // Each handler answers the next modal dialog in turn. The returned object is kept in answers,
    // so the handlers stay armed until it is replaced or reset.
    auto answers = testing::answerModalsInTurn({[](QWidget* modal) {
                                                    auto* const input = qobject_cast<QInputDialog*>(modal);
                                                    QVERIFY(input != nullptr);
                                                    // A square size, 1:1, lies outside both the
                                                    // landscape and the portrait ratio ranges, so it is
                                                    // refused.
                                                    input->setTextValue(QStringLiteral("1200x1200"));
                                                    input->accept();
                                                },
                                                [&refusal](QWidget* modal) {
                                                    auto* const box = qobject_cast<QMessageBox*>(modal);
                                                    QVERIFY(box != nullptr);
                                                    refusal =
                                                        box->windowTitle() + QLatin1Char('|') + box->text();
                                                    box->accept();
                                                }});
    chooser->setCurrentIndex(ask);
    Q_EMIT chooser->activated(ask);
    QCOMPARE(refusal,
             QStringLiteral("Murello|尺寸 1200×1200 的宽高比不在横屏 4:3 到 32:9、竖屏 3:4 到 9:32 之间。"));
    // After the refusal the choice is as it was, still the design size.
    QCOMPARE(chooser->chosenSize(), QSize());
    QCOMPARE(chooser->currentText(), QStringLiteral("设计尺寸"));

    // A portrait screen is taken, and named as it is sold.
    answers = testing::answerModalsInTurn({[](QWidget* modal) {
        auto* const input = qobject_cast<QInputDialog*>(modal);
        QVERIFY(input != nullptr);
        // 1200×1920 is 10:16, within the portrait range, so it is taken and named by its ratio.
        input->setTextValue(QStringLiteral("1200x1920"));
        input->accept();
    }});
    chooser->setCurrentIndex(ask);
    Q_EMIT chooser->activated(ask);
    QCOMPARE(chooser->chosenSize(), QSize(1200, 1920));
    QCOMPARE(chooser->currentText(), QStringLiteral("1200×1920 (10:16 竖屏)"));
    // The chosen size reaches the pages as well as the chooser.
    QCOMPARE(m_window->desktopPage().wallpaperSize(), QSize(1200, 1920));

    answers = testing::answerModalsInTurn({[](QWidget* modal) {
        auto* const input = qobject_cast<QInputDialog*>(modal);
        QVERIFY(input != nullptr);
        // Spaces around the numbers and a × instead of x are accepted.
        input->setTextValue(QStringLiteral(" 2160 × 1440 "));
        input->accept();
    }});
    // The typed size stands above the choice that asks, which is one further down now.
    QCOMPARE(chooser->itemText(ask + 1), QStringLiteral("自定义尺寸…"));
    chooser->setCurrentIndex(ask + 1);
    Q_EMIT chooser->activated(ask + 1);
    QCOMPARE(chooser->chosenSize(), QSize(2160, 1440));
    QCOMPARE(chooser->currentText(), QStringLiteral("2160×1440 (3:2)"));
    QCOMPARE(m_window->notebookPage().wallpaperSize(), QSize(2160, 1440));
    QCOMPARE(m_window->desktopPage().wallpaperSize(), QSize(2160, 1440));
    waitForLatestFrame();
    QCOMPARE(m_window->previewPane()->picture()->frame().fullSize, QSize(2160, 1440));
    // Disarms the handlers before the window is rebuilt.
    answers.reset();

    // The next window starts where this one was left, the typed size still offered.
    m_window.reset();
    init();
    chooser = m_window->sizeChooser();
    // The next start comes back with the typed size chosen.
    QCOMPARE(chooser->chosenSize(), QSize(2160, 1440));
    QCOMPARE(m_window->desktopPage().wallpaperSize(), QSize(2160, 1440));
    // Going back to the design size is stored too, as the next start shows.
    chooseSize(chooser, QSize());
    m_window.reset();
    init();
    QCOMPARE(m_window->sizeChooser()->chosenSize(), QSize());
    // The typed size stays in the list, just above the asking entry.
    QCOMPARE(m_window->sizeChooser()->findText(QStringLiteral("2160×1440 (3:2)")),
             m_window->sizeChooser()->count() - 2);
}

void TestPreview::eachPageKeepsItsPriceCard()
{
    PriceCardPanel* const panel = m_window->priceCardPanel();
    // In a fresh config the panel starts hidden.
    QVERIFY(panel->isHidden());
    m_window->priceCardToggle()->click();
    QVERIFY(!panel->isHidden());
    QVERIFY(panel->geometry().top() > m_window->previewPane()->geometry().bottom());
    // Opening the panel puts focus in its first field, the original price.
    QCOMPARE(QApplication::focusWidget(), panel->originalPriceEdit());

    // The notebook page's card: drawn in the pane, the code and all.
    edit(rid::kNotebookPrice)->setText(QStringLiteral("5299"));
    waitForLatestFrame();
    const QImage plain = m_window->previewPane()->picture()->frame().picture;
    panel->promotionPriceEdit()->setText(QStringLiteral("4599"));
    panel->wordingEdit()->setText(QStringLiteral("限时特惠"));
    panel->endEdit()->setText(QStringLiteral("2099-12-31"));
    // The list's items carry the number of instalments as data; "12" picks twelve.
    panel->instalmentsList()->setCurrentIndex(panel->instalmentsList()->findData(QStringLiteral("12")));
    panel->qrTextEdit()->setText(QStringLiteral("https://shop.example.cn/p/5299"));
    waitForLatestFrame();
    QCOMPARE(m_window->previewPane()->problems()->text(), QString());
    QVERIFY(m_window->previewPane()->picture()->frame().picture != plain);
    // The page holds the panel's values as its own card.
    const pricecard::PriceCardFields notebookCard = m_window->notebookPage().priceCardFields();
    QCOMPARE(notebookCard.instalments, QStringLiteral("12"));

    // The desktop page has its own, empty until typed; one that breaks the price-marking rule is
    // said in the pane and refused by Generate with the reason, nothing saved.
    m_window->tabControl()->tabBar()->setCurrentIndex(1);
    // Switching pages shows the other page's card, which is empty here.
    QCOMPARE(panel->fields(), pricecard::PriceCardFields());
    edit(rid::kDesktopPrice)->setText(QStringLiteral("5999"));
    // An original price of 4999 under a current price of 5999 may not be drawn struck through, so
    // this card is refused.
    panel->originalPriceEdit()->setText(QStringLiteral("4999"));
    waitForLatestFrame();
    const QString refusal = QStringLiteral("原价：原价 4999 元不高于现价 5999 元，不能标为划线价");
    QCOMPARE(m_window->previewPane()->problems()->text(), refusal);
    QTemporaryDir saves;
    m_services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("wall")), 1};
    qobject_cast<QPushButton*>(m_window->desktopPage().controlById(rid::kDesktopGenerate))->click();
    // Generate warns with a prefix naming the panel, then the pane's line, and opens no save
    // dialog.
    QCOMPARE(m_services.warnings,
             QStringList{QStringLiteral("“促销与二维码”里有内容不能这样画，请先修改：\n") + refusal});
    QCOMPARE(m_services.saveDialogs, 0);

    // Back on the notebook page its card is there as typed, and Generate draws it.
    m_window->tabControl()->tabBar()->setCurrentIndex(0);
    // Back on the notebook page, the panel shows that page's card unchanged.
    QCOMPARE(panel->fields(), notebookCard);
    qobject_cast<QPushButton*>(m_window->notebookPage().controlById(rid::kNotebookGenerate))->click();
    NotebookWallpaperInfo info;
    m_window->notebookPage().ReadForm(info);
    // The card is read as Generate reads it: the page kind, the price drawn in fen and the current
    // time, keeping only the resulting card.
    info.card = pricecard::readPriceCard(notebookCard, Page::Notebook, drawnPriceFen(info),
                                         QDateTime::currentDateTime())
                    .card;
    // The promotion runs, since its end date lies ahead of the current time.
    QVERIFY(info.card.promotionRuns);
    const QImage expected = composeNotebookWallpaper(info);
    QCOMPARE(QImage(saves.filePath(QStringLiteral("wall.png"))).convertToFormat(expected.format()), expected);

    // The panel's place is remembered; its values are not.
    m_window.reset();
    init();
    // The panel's open state is remembered across starts, while the card comes back empty.
    QVERIFY(!m_window->priceCardPanel()->isHidden());
    QCOMPARE(m_window->priceCardPanel()->fields(), pricecard::PriceCardFields());
}

void TestPreview::theCardsNewFieldsReachThePage_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    // Rows give the control's label, used as a key in newCardControls, and the text to fill it
    // with; some rows type a text the list may not offer.
    QTest::newRow("basis chosen") << QStringLiteral("划线价说明") << QStringLiteral("厂商建议零售价");
    QTest::newRow("basis in the shop's words")
        << QStringLiteral("划线价说明") << QStringLiteral("12月1日至7日售价");
    QTest::newRow("subsidy chosen") << QStringLiteral("国补") << QStringLiteral("是");
    QTest::newRow("subsidy category typed") << QStringLiteral("国补") << QStringLiteral("数码产品");
    QTest::newRow("merchant discount") << QStringLiteral("商家优惠") << QStringLiteral("300");
    QTest::newRow("energy class chosen") << QStringLiteral("能效等级") << QStringLiteral("一级能效");
    QTest::newRow("energy class typed") << QStringLiteral("能效等级") << QStringLiteral("1级");
    QTest::newRow("rate") << QStringLiteral("补贴比例") << QStringLiteral("15%");
    QTest::newRow("cap") << QStringLiteral("补贴上限") << QStringLiteral("1500");
    QTest::newRow("final price") << QStringLiteral("到手价") << QStringLiteral("4165");
    QTest::newRow("gift") << QStringLiteral("赠品") << QStringLiteral("无线鼠标 ×1");
    QTest::newRow("instalment fee") << QStringLiteral("分期手续费") << QStringLiteral("12.5");
}

// Each new field, filled as a user fills it, is the page's card, marks its tab, and comes back
// when the page is shown again; the other page's card stays empty.
void TestPreview::theCardsNewFieldsReachThePage()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    // at throws if a row names a control the map lacks, so every label in the rows must be in the
    // map.
    const CardControl& filled = newCardControls().at(control);
    PriceCardPanel* const panel = m_window->priceCardPanel();
    if (panel->isHidden()) {
        m_window->priceCardToggle()->click();
    }
    QTabWidget* const tabs = panel->tabs();
    const QString title = tabs->tabText(filled.tab);
    // No mark at first, since each case starts with an empty card.
    QVERIFY2(!title.contains(QStringLiteral("•")), qPrintable(title));
    tabs->setCurrentIndex(filled.tab);
    // The amounts on the subsidy tab open only once the subsidy is filled, so it is filled first;
    // the subsidy's own row fills itself.
    if (filled.tab == 1 && control != QStringLiteral("国补")) {
        newCardControls().at(QStringLiteral("国补")).fill(panel, QStringLiteral("是"));
    }
    QSignalSpy changed(panel, &PriceCardPanel::fieldsChanged);
    // Read before filling, so a larger serial afterwards shows that the fill started a new
    // preview.
    const quint64 requested = m_window->previewSerial();
    filled.fill(panel, text);
    QVERIFY(!changed.isEmpty());
    QVERIFY(m_window->previewSerial() > requested); // the live preview draws it
    QCOMPARE(panel->fields().*filled.field, text);
    // The value goes through to the notebook page's card, the page shown.
    QCOMPARE(m_window->notebookPage().priceCardFields().*filled.field, text);
    QCOMPARE(tabs->tabText(filled.tab), title + QStringLiteral(" •"));

    m_window->tabControl()->tabBar()->setCurrentIndex(1);
    // The desktop page shows its own empty card and drops the tab's mark.
    QCOMPARE(panel->fields(), pricecard::PriceCardFields());
    QCOMPARE(tabs->tabText(filled.tab), title);
    m_window->tabControl()->tabBar()->setCurrentIndex(0);
    QCOMPARE(panel->fields().*filled.field, text);
    QCOMPARE(tabs->tabText(filled.tab), title + QStringLiteral(" •"));
    // The other page's card stays empty after the switch back.
    QCOMPARE(m_window->desktopPage().priceCardFields(), pricecard::PriceCardFields());
}

void TestPreview::theSubsidysAmountsOpenWithTheSubsidy()
{
    PriceCardPanel* const panel = m_window->priceCardPanel();
    // These controls stay disabled while the subsidy is empty.
    const QList<QWidget*> amounts{panel->merchantDiscountEdit(), panel->energyClassList(),
                                  panel->subsidyRateEdit(), panel->subsidyCapEdit(), panel->finalPriceEdit()};
    for (QWidget* const amount : amounts) {
        QVERIFY(!amount->isEnabled());
    }
    // Any text in the subsidy opens them all.
    panel->subsidyList()->setEditText(QStringLiteral("是"));
    for (QWidget* const amount : amounts) {
        QVERIFY(amount->isEnabled());
    }
    panel->merchantDiscountEdit()->setText(QStringLiteral("300"));
    // Emptying the subsidy again closes the empty ones; the discount, which holds 300, stays open.
    panel->subsidyList()->setEditText(QString());
    // What holds a value stays within reach; the rest closes again.
    QVERIFY(panel->merchantDiscountEdit()->isEnabled());
    QVERIFY(!panel->finalPriceEdit()->isEnabled());

    // A card shown from elsewhere opens what it holds.
    pricecard::PriceCardFields card;
    card.finalPrice = QStringLiteral("4165");
    // setFields opens only the controls whose fields hold a value, so the final price opens while
    // the empty cap stays closed.
    panel->setFields(card);
    QVERIFY(panel->finalPriceEdit()->isEnabled());
    QVERIFY(!panel->subsidyCapEdit()->isEnabled());
}

void TestPreview::instalmentsSayInterestFreeOnlyWithoutAFee_data()
{
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("offered"); // the list's text for 12 instalments
    QTest::newRow("no fee") << QString() << QStringLiteral("12 期免息");
    QTest::newRow("a fee of 0") << QStringLiteral("0") << QStringLiteral("12 期免息");
    QTest::newRow("a fee") << QStringLiteral("12.5") << QStringLiteral("12 期");
    QTest::newRow("a fee not read yet") << QStringLiteral("十元") << QStringLiteral("12 期");
}

void TestPreview::instalmentsSayInterestFreeOnlyWithoutAFee()
{
    QFETCH(QString, fee);
    QFETCH(QString, offered);
    PriceCardPanel* const panel = m_window->priceCardPanel();
    QComboBox* const list = panel->instalmentsList();
    // The fee goes to 9 first, so every row, the empty one too, is a change the list must follow.
    panel->instalmentFeeEdit()->setText(QStringLiteral("9"));
    panel->instalmentFeeEdit()->setText(fee);
    // Only no fee or a fee of 0 reads as interest-free; a fee that cannot be read as a number does
    // not.
    QCOMPARE(list->itemText(list->findData(QStringLiteral("12"))), offered);
    // The first entry, for no instalments, is the same whatever the fee.
    QCOMPARE(list->itemText(0), QStringLiteral("不分期"));
}

// The strict check and the rules file hold for every card: stored as they change, checked anew in
// the pane, there again in the next run. The rules chosen are in force, their categories offered; a
// file that is not rules is said, and the built-in ones hold.
void TestPreview::theChecksSettingsAreKept()
{
    // Settings are written before the window is rebuilt, since the window reads them when it is
    // made.
    platform::ProgramSettings().setValue(platform::Setting::StrictCheck, false);
    platform::ProgramSettings().setValue(platform::Setting::SubsidyRules, QString());
    m_window.reset();
    init();
    PriceCardPanel* const panel = m_window->priceCardPanel();
    QVERIFY(!panel->strictBox()->isChecked());
    QCOMPARE(panel->subsidyRulesEdit()->text(), QString());
    QCOMPARE(panel->subsidyRulesNote()->text(), QStringLiteral("用程序内置的国补规则（2026年 全国）。"));
    // The rules in force are held outside the window, so the test sets and checks them directly.
    QCOMPARE(*pricecard::subsidyRulesInForce(), pricecard::builtInSubsidyRules());
    // The built-in rules offer their categories in the subsidy list.
    QVERIFY(panel->subsidyList()->findText(QStringLiteral("数码产品")) > 0);

    QSignalSpy checks(panel, &PriceCardPanel::checksChanged);
    quint64 requested = m_window->previewSerial();
    // One click emits checksChanged once, starts a new preview and stores the flag.
    panel->strictBox()->click();
    QCOMPARE(checks.size(), 1);
    QVERIFY(m_window->previewSerial() > requested);
    QVERIFY(platform::ProgramSettings().flag(platform::Setting::StrictCheck));

    // The shop's own: a region's rules with a category of its own.
    QTemporaryDir folder;
    // A file name with spaces and non-ASCII characters.
    const QString rules = folder.filePath(QStringLiteral("2026 国补规则.json"));
    panel->subsidyRulesEdit()->setText(rules);
    // A path to no file is noted, and the built-in rules are used.
    QCOMPARE(panel->subsidyRulesNote()->text(), QStringLiteral("找不到这个补贴规则文件，按内置的规则计算。"));
    QFile file(rules);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"year": 2026, "region": "广东", "basis": "粤商务函", "pageCategory": "电脑",
                   "categories": [{"name": "电脑", "rate": "20%", "cap": 2000, "energyClass": 1},
                                  {"name": "智能家居", "rate": "10%", "cap": 300}]})");
    file.close();
    // The trailing space makes the text change so the note is read again; the stored path is the
    // one without it.
    panel->subsidyRulesEdit()->setText(rules + QLatin1Char(' '));
    QCOMPARE(panel->subsidyRulesNote()->text(), QStringLiteral("用“2026 国补规则.json”（2026年 广东）。"));
    // Typing only updates the note; the rules come into force when editing finishes.
    QCOMPARE(pricecard::subsidyRulesInForce()->region, QStringLiteral("全国")); // not before it is taken
    requested = m_window->previewSerial();
    Q_EMIT panel->subsidyRulesEdit()->editingFinished();
    QCOMPARE(checks.size(), 2);
    QVERIFY(m_window->previewSerial() > requested);
    // Finishing the edit puts the file's region in force and lists its categories in place of the
    // built-in ones.
    QCOMPARE(pricecard::subsidyRulesInForce()->region, QStringLiteral("广东"));
    QVERIFY(panel->subsidyList()->findText(QStringLiteral("智能家居")) > 0);
    QCOMPARE(panel->subsidyList()->findText(QStringLiteral("数码产品")), -1);
    // Finishing again with the same path changes nothing, so no further signal is sent.
    Q_EMIT panel->subsidyRulesEdit()->editingFinished(); // nothing new
    QCOMPARE(checks.size(), 2);
    QCOMPARE(platform::ProgramSettings().text(platform::Setting::SubsidyRules), rules);

    // Taken again in the next run.
    pricecard::setSubsidyRulesInForce(pricecard::builtInSubsidyRules());
    m_window.reset();
    init();
    QVERIFY(m_window->priceCardPanel()->strictBox()->isChecked());
    QCOMPARE(m_window->priceCardPanel()->subsidyRulesEdit()->text(), rules);
    QCOMPARE(pricecard::subsidyRulesInForce()->region, QStringLiteral("广东"));

    // Spoilt: said, with why in its tip, and the built-in rules hold.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An empty JSON object is no set of rules.
    file.write("{}");
    file.close();
    QLineEdit* const path = m_window->priceCardPanel()->subsidyRulesEdit();
    path->setText(rules + QLatin1Char(' '));
    QLabel* const note = m_window->priceCardPanel()->subsidyRulesNote();
    QCOMPARE(note->text(), QStringLiteral("这个文件用不了，按内置的规则计算。"));
    // The tooltip gives the reason loadSubsidyRules reports for the file.
    QCOMPARE(note->toolTip(), pricecard::loadSubsidyRules(rules).problem);
    QVERIFY(!note->toolTip().isEmpty());
    Q_EMIT path->editingFinished();
    // Taking the spoilt file puts the built-in rules in force.
    QCOMPARE(*pricecard::subsidyRulesInForce(), pricecard::builtInSubsidyRules());

    // Puts the settings and the rules in force back as they were, so later cases start from the
    // built-in state.
    platform::ProgramSettings().setValue(platform::Setting::StrictCheck, false);
    platform::ProgramSettings().setValue(platform::Setting::SubsidyRules, QString());
    pricecard::setSubsidyRulesInForce(pricecard::builtInSubsidyRules());
}

void TestPreview::aCrossedOutPriceIsCheckedAsTheBatchChecksIt_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("basis");
    // Empty means the wallpaper is saved.
    QTest::addColumn<QString>("refusal"); // in the pane and Generate's warning; empty: saved
    QTest::addColumn<QString>("note");    // in the pane
    const QString unchecked = QStringLiteral("划线价 6499 元无法核对：");
    // Without strict checking, an original price that cannot be checked is drawn, with a note in
    // the pane.
    QTest::newRow("nothing known, drawn and said") << false << QString() << QString() << unchecked;
    QTest::newRow("nothing known, strict")
        << true << QString() << QStringLiteral("严格核对时不画无法核对的划线价") << QString();
    QTest::newRow("the shop's own basis, strict")
        << true << QStringLiteral("12月1日至7日售价") << QString() << QString();
}

// With no price history to go by, a crossed-out price without its basis is drawn and said to be
// unchecked; the strict setting refuses it in the pane and in Generate, as --strict refuses the row.
void TestPreview::aCrossedOutPriceIsCheckedAsTheBatchChecksIt()
{
    QFETCH(bool, strict);
    QFETCH(QString, basis);
    QFETCH(QString, refusal);
    QFETCH(QString, note);
    PriceCardPanel* const panel = m_window->priceCardPanel();
    // Set before the fields are filled, so the frame is checked under this setting.
    panel->strictBox()->setChecked(strict);
    edit(rid::kNotebookPrice)->setText(QStringLiteral("5299"));
    panel->originalPriceEdit()->setText(QStringLiteral("6499"));
    panel->struckBasisList()->setEditText(basis);
    panel->promotionPriceEdit()->setText(QStringLiteral("4599"));
    waitForLatestFrame();
    const QString problems = m_window->previewPane()->problems()->text();
    const QString notes = m_window->previewPane()->notes()->text();
    QVERIFY2(refusal.isEmpty() ? problems.isEmpty() : problems.contains(refusal), qPrintable(problems));
    // An empty note means the notes must not mention the crossed-out price at all.
    QVERIFY2(note.isEmpty() ? !notes.contains(QStringLiteral("划线价")) : notes.contains(note),
             qPrintable(notes));

    QTemporaryDir saves;
    m_services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("wall")), 1};
    qobject_cast<QPushButton*>(m_window->notebookPage().controlById(rid::kNotebookGenerate))->click();
    // Turned off once Generate has run, so the case ends with strict checking off.
    panel->strictBox()->setChecked(false);
    if (refusal.isEmpty()) {
        QCOMPARE(m_services.warnings, QStringList());
        QVERIFY(QFileInfo::exists(saves.filePath(QStringLiteral("wall.png"))));
        return;
    }
    QCOMPARE(m_services.saveDialogs, 0);
    QCOMPARE(m_services.warnings,
             QStringList{QStringLiteral("“促销与二维码”里有内容不能这样画，请先修改：\n") + problems});
}

void TestPreview::textsThatCannotBeSeenAreSaid()
{
    m_window->tabControl()->tabBar()->setCurrentIndex(1);
    // A CPU turned round is said in the pane and refused by Generate with the field, nothing saved;
    // an invisible space is taken out with a note.
    edit(rid::kDesktopCpu)->setText(QStringLiteral("i5\u202E-12400"));
    edit(rid::kDesktopMemory)->setText(QStringLiteral("16\u200BGB"));
    waitForLatestFrame();
    const QString refusal = QStringLiteral("处理器：含有看不见的控制字符 U+202E，请删除后重新输入");
    QCOMPARE(m_window->previewPane()->problems()->text(), refusal);
    QCOMPARE(m_window->previewPane()->notes()->text(), QStringLiteral("内存：去掉了看不见的字符 U+200B"));
    QTemporaryDir saves;
    m_services.saveAnswer = imaging::SaveDialogAnswer{saves.filePath(QStringLiteral("wall")), 1};
    qobject_cast<QPushButton*>(m_window->desktopPage().controlById(rid::kDesktopGenerate))->click();
    // A page field's warning has no panel prefix, unlike the price card's.
    QCOMPARE(m_services.warnings, QStringList{QStringLiteral("有内容不能这样画，请先修改：\n") + refusal});
    QCOMPARE(m_services.saveDialogs, 0);

    // The panel says the dates it takes where no year is written, as of its clock.
    PriceCardPanel* const panel = m_window->priceCardPanel();
    // A fixed clock makes the years the panel assumes for dates without one predictable.
    panel->setClock([] { return QDateTime(QDate(2027, 1, 2), QTime(10, 0)); });
    panel->startEdit()->setText(QStringLiteral("12月25日"));
    // An end date earlier in the year than the start is read as falling in the next year.
    panel->endEdit()->setText(QStringLiteral("1月3日"));
    QCOMPARE(panel->windowLabel()->text(),
             QStringLiteral("没写年份，读作：促销 2026年12月25日 至 2027年1月3日"));
    // The pane says them too, as of the moment it draws.
    edit(rid::kDesktopCpu)->setText(QStringLiteral("i5-12400"));
    edit(rid::kDesktopPrice)->setText(QStringLiteral("5999"));
    panel->promotionPriceEdit()->setText(QStringLiteral("4599"));
    waitForLatestFrame();
    // In the window's own colour, under the lines of what is wrong: nothing is.
    QCOMPARE(m_window->previewPane()->problems()->text(), QString());
    // The pane uses the real time when it draws, not the panel's clock, so only the parts without
    // a year are checked.
    const QString pane = m_window->previewPane()->notes()->text();
    QVERIFY2(pane.contains(QStringLiteral("促销日期没写年份，读作：促销 ")) &&
                 pane.contains(QStringLiteral("年12月25日 至 ")),
             qPrintable(pane));
    panel->startEdit()->setText(QStringLiteral("2026-12-25"));
    panel->endEdit()->setText(QStringLiteral("2027-01-03"));
    // With years written, the label has nothing to say.
    QCOMPARE(panel->windowLabel()->text(), QString());
}

// Creates the application and runs each slot in declaration order, calling init before and cleanup
// after every case.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
