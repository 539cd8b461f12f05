// The real dialogs of the output flow, answered as a person would, and the page headers.
#include "TestSupport.h"
#include "WidgetTestSupport.h"
#include "core/imaging/EmbeddedImages.h"
#include "gui/DesktopOutputServices.h"
#include "gui/WallpaperApp.h"
#include "gui/pages/DesktopDlg.h"
#include "gui/pages/NBDlg.h"
#include "gui/templates/Templates.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using testing::buttonNamed;
using testing::whenModalOpens;

// A page whose logos come from a loader that knows only some keys.
class PartialLogosPage : public WallpaperPage {
public:
    explicit PartialLogosPage(imaging::OutputServices& services)
        : WallpaperPage(resources::desktopPageTemplate(), services)
    {}

protected:
    // RenderForm writes nothing, so only the header painting inherited from WallpaperPage is
    // exercised; the test reads the back buffer alone.
    imaging::OutputResult RenderForm(const QString&) override { return imaging::OutputResult::NotWritten; }
    bool OnInitDialog() override
    {
        // The base setup runs first, then the header is painted with this page's own colour, a
        // slogan origin of (12, 12), a loader and two logo slots.
        WallpaperPage::OnInitDialog();
        const HeaderLogo logos[] = {{u"TOP", QRect(10, 120, 100, 100)},
                                    {u"COMPANYLOGO", QRect(450, 120, 100, 100)}};
        paintHeader(
            0xFF00AA00, QPoint(12, 12),
            [](QStringView key) { return key == u"TOP" ? imaging::LoadDesktopImage(key) : QImage(); }, logos);
        return true;
    }
};

// Compares only the RGB bits, so a pixel in the face colour counts as background whatever its
// alpha.
bool isFace(QRgb pixel)
{
    return (pixel & 0xFFFFFF) == (WallpaperPage::kFaceColor & 0xFFFFFF);
}

// Counts the pixels in area, both edges inclusive, that are not the face colour; a blank region
// gives 0. Coordinates outside the image are not clipped here.
int inkIn(const QImage& image, const QRect& area)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ink += isFace(image.pixel(x, y)) ? 0 : 1;
        }
    }
    return ink;
}

} // namespace

// Each slot either answers a real DesktopOutputServices dialog from whenModalOpens, as a user
// would, or checks a painted page header.
class TestDesktopServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void qtTextsAreChinese();
    void warningHasTheCaptionAndNoOwner();
    void questionIsOkOrCancel_data();
    void questionIsOkOrCancel();
    void generateAnywayDefaultsToGoingBack_data();
    void generateAnywayDefaultsToGoingBack();
    void replaceQuestionDefaultsToNo();
    void saveDialogOffersTheThreeTypes();
    void saveDialogOpensWhereTheLastFileWent();
    void saveDialogCancelled();
    void desktopHeaderHasSloganAndThreeLogos();
    void notebookHeaderHasSloganAndCompanyLogo();
    void missingLogoIsLeftOut();
    void applyingKeepsTheWindowAnswering();
};

void TestDesktopServices::initTestCase()
{
    // Runs once before all tests; the next test expects the standard buttons to read 确定 and 取消
    // after it.
    CWallpaperApp::setUpToolkit();
}

void TestDesktopServices::qtTextsAreChinese()
{
    QCOMPARE(QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok)
                 .button(QMessageBox::Ok)
                 ->text(),
             QStringLiteral("确定"));
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

void TestDesktopServices::warningHasTheCaptionAndNoOwner()
{
    imaging::DesktopOutputServices services;
    bool seen = false;
    // The handler is registered before the blocking call and must close the box, or showWarning
    // would not return.
    whenModalOpens([&](QWidget* modal) {
        auto* const box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        seen = true;
        QCOMPARE(box->windowTitle(), QStringLiteral("Murello"));
        // saveErrorMessage(112, path) gives the error-code line and a line naming the path, and
        // the box shows exactly that text.
        QCOMPARE(box->text(),
                 QStringLiteral("保存文件时出错，错误代码：112\n磁盘已满，“/media/U盘/壁纸.png”没有保存"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->parentWidget(), nullptr);
        QCOMPARE(box->buttons().size(), 1);
        box->button(QMessageBox::Ok)->click();
    });
    services.showWarning(imaging::saveErrorMessage(112, QStringLiteral("/media/U盘/壁纸.png")));
    QVERIFY(seen);
}

void TestDesktopServices::questionIsOkOrCancel_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("result");
    QTest::newRow("OK") << QStringLiteral("确定") << true;
    QTest::newRow("Cancel") << QStringLiteral("取消") << false;
}

void TestDesktopServices::questionIsOkOrCancel()
{
    QFETCH(QString, answer);
    QFETCH(bool, result);
    imaging::DesktopOutputServices services;
    whenModalOpens([&](QWidget* modal) {
        auto* const box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), QStringLiteral("Murello"));
        QCOMPARE(box->text(), QStringLiteral("是否要将此图设为桌面背景？"));
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->parentWidget(), nullptr);
        QAbstractButton* const button = buttonNamed(box, answer);
        QVERIFY(button != nullptr);
        button->click();
    });
    // askOkCancel returns true only when 确定 is clicked.
    QCOMPARE(services.askOkCancel(imaging::kSetWallpaperQuestion.toString()), result);
}

void TestDesktopServices::generateAnywayDefaultsToGoingBack_data()
{
    QTest::addColumn<QString>("answer"); // a button's text, or a key
    QTest::addColumn<bool>("result");
    QTest::newRow("仍然生成") << QStringLiteral("仍然生成") << true;
    QTest::newRow("返回修改") << QStringLiteral("返回修改") << false;
    // Return presses the default button, 返回修改, and Escape also gives false, so only an explicit
    // click on 仍然生成 leads to generating.
    QTest::newRow("Enter") << QStringLiteral("Enter") << false;
    QTest::newRow("Esc") << QStringLiteral("Esc") << false;
}

void TestDesktopServices::generateAnywayDefaultsToGoingBack()
{
    QFETCH(QString, answer);
    QFETCH(bool, result);
    imaging::DesktopOutputServices services;
    const QString question = imaging::overflowQuestion({QStringLiteral("CPU：超出边框 86 像素")});
    bool seen = false;
    whenModalOpens([&](QWidget* modal) {
        auto* const box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        seen = true;
        QCOMPARE(box->windowTitle(), QStringLiteral("Murello"));
        QCOMPARE(box->text(), question);
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->parentWidget(), nullptr);
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()),
                 buttonNamed(box, QStringLiteral("返回修改")));
        if (answer == QLatin1String("Enter")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (answer == QLatin1String("Esc")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            QAbstractButton* const button = buttonNamed(box, answer);
            QVERIFY(button != nullptr);
            button->click();
        }
    });
    QCOMPARE(services.askGenerateAnyway(question), result);
    QVERIFY(seen);
    // overflowQuestion puts each listed problem on a line of its own with text before and after
    // it, hence the newlines on both sides.
    QVERIFY2(question.contains(QStringLiteral("\nCPU：超出边框 86 像素\n")), qPrintable(question));
}

void TestDesktopServices::replaceQuestionDefaultsToNo()
{
    imaging::DesktopOutputServices services;
    whenModalOpens([&](QWidget* modal) {
        auto* const box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), QStringLiteral("“wall.png”已存在。\n要替换它吗？"));
        // The default is No, so Return declines the replacement; the question shows only the file
        // name taken from the full path.
        QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
        QTest::keyClick(box, Qt::Key_Return);
    });
    QVERIFY(!services.confirmReplace(QStringLiteral("/tmp/wall.png")));
}

void TestDesktopServices::saveDialogOffersTheThreeTypes()
{
    QTemporaryDir dir;
    imaging::DesktopOutputServices services;
    whenModalOpens([&](QWidget* modal) {
        auto* const dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Murello"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{QStringLiteral("PNG (*.png)"), QStringLiteral("JPEG (*.jpg)"),
                              QStringLiteral("Bitmap (*.bmp)")}));
        // No default suffix is set, so the path comes back as typed, without an extension; the
        // 1-based filter index (JPEG is 2) tells the caller the type.
        QVERIFY(dialog->defaultSuffix().isEmpty());
        // Overwrite confirmation stays on in the dialog itself.
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog->parentWidget(), nullptr);
        dialog->selectNameFilter(QStringLiteral("JPEG (*.jpg)"));
        dialog->selectFile(dir.filePath(QStringLiteral("展示机")));
        // accept is invoked directly, and the answer carries the selected file and filter.
        QMetaObject::invokeMethod(dialog, "accept"); // as the Save button does
    });
    const auto answer = services.runSaveDialog();
    QVERIFY(answer);
    QCOMPARE(answer->path, dir.filePath(QStringLiteral("展示机")));
    QCOMPARE(answer->filterIndex, 2);
}

void TestDesktopServices::saveDialogOpensWhereTheLastFileWent()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // HOME and XDG_CONFIG_HOME point at a temporary home, so Pictures resolves inside it and the
    // remembered folder goes to settings there; both are restored at the end.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("店里/展示机")));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QCOMPARE(pictures, home.filePath(QStringLiteral("Pictures")));
    const QString chosen = home.filePath(QStringLiteral("店里/展示机"));
    // Runs one save dialog with fresh services and records the folder it opened in. It then picks
    // a file in pick, or cancels when pick is empty, and reports whether the dialog started in
    // folder.
    const auto openIn = [](const QString& folder, const QString& pick) {
        // Each run of the program has services of its own; what they remember is in the settings.
        imaging::DesktopOutputServices services;
        QString openedIn;
        whenModalOpens([&](QWidget* modal) {
            auto* const dialog = qobject_cast<QFileDialog*>(modal);
            openedIn = dialog->directory().absolutePath();
            if (pick.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QDir(pick).filePath(QStringLiteral("wall")));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        static_cast<void>(services.runSaveDialog());
        return openedIn == folder;
    };
    QVERIFY(openIn(pictures, chosen)); // the first time
    // The second run opens where the first one saved, though its services object is new.
    QVERIFY(openIn(chosen, QString()));
    QVERIFY(openIn(chosen, QString())); // a cancelled dialog changes nothing
    QVERIFY(QDir(chosen).removeRecursively());
    QVERIFY(openIn(pictures, QString())); // the remembered folder is gone
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

void TestDesktopServices::saveDialogCancelled()
{
    imaging::DesktopOutputServices services;
    // Rejecting gives an empty answer rather than a path.
    whenModalOpens([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    QVERIFY(!services.runSaveDialog());
}

void TestDesktopServices::desktopHeaderHasSloganAndThreeLogos()
{
    testing::FakeOutputServices services;
    DesktopDlg page(services);
    QVERIFY(page.Create(nullptr));
    // The back buffer holds the painted header; its top-right corner and the middle of its left
    // edge stay in the face colour.
    const QImage header = page.backBuffer();
    const int w = header.width();
    const int h = header.height();
    QVERIFY(isFace(header.pixel(w - 1, 0)));
    QVERIFY(isFace(header.pixel(0, h / 2)));
    // The slogan in orange-red from (12, 12).
    QVERIFY(testing::countColour(header, QRect(12, 12, 420, 70), 0xDA4E00) > 500);
    // No pixel of the slogan colour lies left of x = 12 or above y = 12, so the slogan starts
    // exactly at its origin.
    QCOMPARE(testing::countColour(header, QRect(0, 0, 12, h), 0xDA4E00), 0);
    QCOMPARE(testing::countColour(header, QRect(0, 0, w, 12), 0xDA4E00), 0);
    // The badge, the company logo and the strip along the bottom.
    QVERIFY(inkIn(header, QRect(w - 463, 10, 150, 150)) > 150 * 150 / 2);
    QVERIFY(inkIn(header, QRect(w - 303, 14, 273, 87)) > 273 * 87 / 4);
    QVERIFY(inkIn(header, QRect(0, h - 250, w, 250)) > 1000);
    QCOMPARE(inkIn(header, QRect(w - 463, 165, 150, 30)), 0); // nothing below the badge
}

void TestDesktopServices::notebookHeaderHasSloganAndCompanyLogo()
{
    testing::FakeOutputServices services;
    NBDlg page(services);
    QVERIFY(page.Create(nullptr));
    const QImage header = page.backBuffer();
    const int w = header.width();
    const int h = header.height();
    // The notebook slogan starts at y = 20 in its own colour, with none of it in the top 20 rows.
    QVERIFY(testing::countColour(header, QRect(12, 20, 420, 70), 0x921AFF) > 500);
    QCOMPARE(testing::countColour(header, QRect(0, 0, w, 20), 0x921AFF), 0);
    // The company logo box sits 3 pixels further right and 1 lower than on the desktop header (w −
    // 300, 15 against w − 303, 14).
    QVERIFY(inkIn(header, QRect(w - 300, 15, 273, 87)) > 273 * 87 / 4);
    // Only the company logo: no badge, no strip.
    QCOMPARE(inkIn(header, QRect(w - 463, 10, 150, 150)), 0);
    QCOMPARE(inkIn(header, QRect(0, h - 250, w, 250)), 0);
}

void TestDesktopServices::missingLogoIsLeftOut()
{
    testing::FakeOutputServices services;
    PartialLogosPage page(services);
    QVERIFY(page.Create(nullptr));
    const QImage header = page.backBuffer();
    // The TOP logo fills more than half its slot, while the COMPANYLOGO slot stays blank because
    // the loader gave a null image.
    QVERIFY(inkIn(header, QRect(10, 120, 100, 100)) > 100 * 100 / 2);
    QCOMPARE(inkIn(header, QRect(450, 120, 100, 100)), 0);
    QVERIFY(testing::countColour(header, QRect(12, 12, 420, 70), 0x00AA00) > 100); // the slogan still there
}

void TestDesktopServices::applyingKeepsTheWindowAnswering()
{
    // A desktop tool that is slow on every call, each within its own limit: the window goes on
    // painting throughout, under a busy cursor, and the whole ends by its one deadline.
    testing::FakeTools tools;
    // The fake gsettings sleeps 0.3 s on every call and prints picture-uri for list-keys; with
    // GNOME as the desktop, the gsettings path is taken.
    tools.add(QStringLiteral("gsettings"), "sleep 0.3\n[ \"$1\" = list-keys ] && echo picture-uri\nexit 0");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    imaging::DesktopOutputServices services(
        {std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)});
    QWidget window;
    window.show();
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int busyTicks = 0;
    // A 10 ms ticker records the longest gap between ticks, counts ticks under a BusyCursor
    // override, and repaints the window, so a blocked event loop shows up as a long gap.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        const QCursor* const cursor = QGuiApplication::overrideCursor();
        busyTicks += cursor != nullptr && cursor->shape() == Qt::BusyCursor;
        window.repaint();
    });
    ticker.start(10);
    QElapsedTimer timer;
    timer.start();
    sinceTick.start();
    const imaging::WallpaperOutcome outcome = services.applyWallpaper(QStringLiteral("/tmp/wall.png"));
    QVERIFY(!outcome.set);
    // The outcome is not set, and its reason names gsettings as not finishing in time.
    QCOMPARE(outcome.reason, QStringLiteral("gsettings 没有在规定时间内完成"));
    ticker.stop();
    qunsetenv("XDG_CURRENT_DESKTOP");
    // The 1600 ms bound leaves room above the 1000 ms limit. A gap under 250 ms shows events were
    // handled during each 300 ms sleep. Over 20 busy ticks means the busy cursor was up for
    // roughly 200 ms or more, and no override cursor remains afterwards.
    QVERIFY2(timer.elapsed() < 1600, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(longestGap < 250, qPrintable(QString::number(longestGap)));
    QVERIFY(busyTicks > 20);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
