/*
 * Tests the page that fleet::fleetPage renders from a fleet::FleetView by building views in code
 * and checking the bytes it returns. Helpers make JPEG thumbnails that differ by seed, machines
 * that carry one-picture reports, and a mixed fleet with every state and hostile texts. The page's
 * escaping, its order, its size bound and how it drops pictures are checked on the text alone.
 * When chromium is on the PATH, loadInBrowser also writes the page to a folder, runs the browser
 * headless and returns its DOM or a screenshot, and checkedLine reads the count of decoded
 * pictures from that DOM.
 */
#include "TestSupport.h"

#include "core/fleet/FleetPage.h"
#include "core/fleet/FleetView.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A thumbnail as a follower makes it: a JPEG of a wallpaper's look, different for each seed.
QByteArray thumbnail(int seed, int quality = 75, QSize size = QSize(320, 180))
{
    // Sixteen bars along the bottom show the seed's low 16 bits, red for 1 and blue for 0, so seed
    // 5 lights bars 0 and 2. The last bar spans x 278 to 292, so a 180-wide picture clips the
    // higher bars.
    QImage picture = testing::bandedPicture(size.width(), size.height());
    QPainter painter(&picture);
    for (int bit = 0; bit < 16; ++bit) {
        const QColor colour = (seed >> bit) & 1 ? QColor(200, 30, 30) : QColor(20, 20, 160);
        painter.fillRect(8 + bit * 18, size.height() - 30, 14, 20, colour);
    }
    painter.end();
    // The picture is encoded to JPEG in memory, and a higher quality gives a larger result: at 88
    // and 320×180 the test below expects 12 to 20 KB.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(picture);
    return bytes;
}

// Builds a machine seen at 09:20 with a report that has the same host, product, price and time. A
// null thumb leaves the report with no pictures, while any other bytes become one 1920×1080
// "HDMI-1" picture, even when they are not a JPEG.
fleet::Machine machine(const QString& host, fleet::State state, const QString& group, const QByteArray& thumb)
{
    fleet::Machine m;
    m.host = host;
    m.group = group;
    m.state = state;
    m.reportFile = host + QStringLiteral(".json");
    m.seen = QDateTime(QDate(2026, 12, 18), QTime(9, 20));
    follow::MachineReport report;
    report.host = host;
    report.status.product = QStringLiteral("家悦 M500");
    report.status.price = QStringLiteral("4599元");
    report.reportedAt = m.seen;
    if (!thumb.isNull()) {
        report.pictures = {{QStringLiteral("HDMI-1"), QSize(1920, 1080), QStringLiteral("ab"), thumb}};
    }
    m.report = report;
    return m;
}

QDateTime nine30()
{
    return QDateTime(QDate(2026, 12, 18), QTime(9, 30));
}

// A fleet of every state, with texts that try to break out of the page.
fleet::FleetView mixedFleet()
{
    // Holds nine machines and needs five of them to be seen by a person (Stale, Mismatch, Failed,
    // Lost and Damaged), which the order test checks against "9 台，5 台需要有人处理".
    fleet::FleetView view;
    view.at = nine30();
    view.machines
        << machine(QStringLiteral("展示机12"), fleet::State::Shown, QStringLiteral("一楼"), thumbnail(1))
        << machine(QStringLiteral("展示机2"), fleet::State::Shown, QStringLiteral("一楼"), thumbnail(2))
        << machine(QStringLiteral("展示机3"), fleet::State::Stale, QStringLiteral("二楼"), thumbnail(3))
        << machine(QStringLiteral("展示机4"), fleet::State::Pending, QStringLiteral("二楼"), thumbnail(4))
        << machine(QStringLiteral("展示机5"), fleet::State::Mismatch, QStringLiteral("一楼"),
                   thumbnail(5, 75, QSize(180, 320)))
        << machine(QStringLiteral("<script>alert(1)</script>"), fleet::State::Failed, QString(),
                   QByteArray("\x89PNG\r\n\x1a\n not a jpeg"))
        << machine(QStringLiteral("展示机7"), fleet::State::Resting, QStringLiteral("二楼"), QByteArray());
    // Index 2 is the Stale 展示机3, whose sheet price of 4399 differs from the reported 4599, so the
    // page must print the sheet's current values.
    view.machines[2].detail = QStringLiteral("表格 09:00 改过，还没换上");
    view.machines[2].sheetProduct = QStringLiteral("家悦 M500");
    view.machines[2].sheetPrice = QStringLiteral("4399元");
    // Index 5 is the Failed machine with the script host, whose detail tries to leave an HTML
    // attribute and then adds a terminal clear-screen escape.
    view.machines[5].detail = QStringLiteral("\"><img src=x onerror=alert(2)>\n\x1b[2J");
    // Has no report and no report file, so it can only be described by its sheet fields and its
    // last-seen time, 25 minutes before 09:30.
    fleet::Machine lost;
    // The right-to-left override inside the host would show the end of the name reversed if it
    // reached the page unchanged.
    lost.host = QStringLiteral("展示机8\u202Egnp.exe");
    lost.state = fleet::State::Lost;
    lost.group = QStringLiteral("一楼");
    lost.detail = QStringLiteral("25 分钟没有报告");
    lost.seen = QDateTime(QDate(2026, 12, 18), QTime(9, 5));
    lost.sheetProduct = QStringLiteral("商用 T3");
    lost.sheetPrice = QStringLiteral("3299元");
    lost.sheetRow = 8;
    // Has a report file but no parsed report, with a last-seen time of 18:00 the previous day, 15
    // hours before the view's time.
    fleet::Machine damaged;
    damaged.host = QStringLiteral("shop-9");
    damaged.state = fleet::State::Damaged;
    damaged.reportFile = QStringLiteral("shop-9.json");
    damaged.detail = QStringLiteral("不是 JSON");
    damaged.seen = QDateTime(QDate(2026, 12, 17), QTime(18, 0));
    view.machines << lost << damaged;
    view.unshown << fleet::UnshownRow{14, QStringLiteral("展示机14"), QStringLiteral("<b>游戏本</b>"),
                                      QStringLiteral("二楼")};
    view.skipped << QStringLiteral("“link.json”不是普通文件，跳过");
    return view;
}

// The dom field is empty whenever error is set, and error is empty when the run succeeded.
struct BrowserRun {
    QString dom;
    QString error; // why it did not run
};

// Where chromium is, or empty.
QString chromium()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

// The do-while(false) lets the macro sit as one statement after an if. QSKIP returns from the test
// function, so checks placed before the macro still run without a browser.
#define SKIP_WITHOUT_CHROMIUM()                                                                              \
    do {                                                                                                     \
        if (chromium().isEmpty())                                                                            \
            QSKIP("chromium is not installed (apt-get install chromium): the page is not tried in a "        \
                  "browser");                                                                                \
    } while (false)

// The page as the browser left it once loaded, with a line the test's own script adds after
// looking at every picture: "decoded N of M, K out of shape" (shown in other proportions than its own). The
// script goes before the page's policy, which would refuse it anywhere after.
BrowserRun loadInBrowser(const QByteArray& page, const QString& folder, const QString& screenshot = {},
                         QSize window = QSize(1280, 900))
{
    QByteArray checked = page;
    const qsizetype head = checked.indexOf("<head>");
    if (head < 0) {
        return {{}, QStringLiteral("no <head> in the page")};
    }
    // Inserts at head + 6, just after the six characters of "<head>". On load, an image counts as
    // decoded when complete with a nonzero natural width, and it is out of shape when its shown
    // width-to-height ratio differs from its natural one by more than 0.06. A 320×180 thumbnail
    // shown at 160×90 differs by 0.
    checked.insert(head + 6,
                   "<script>addEventListener('load',function(){var i=document.images,n=0,d=0;"
                   "for(var k=0;k<i.length;k++){var m=i[k];if(m.complete&&m.naturalWidth>0){n++;"
                   "if(Math.abs(m.clientWidth/m.clientHeight-m.naturalWidth/m.naturalHeight)>0.06)d++;}}"
                   "var p=document.createElement('p');p.id='checked';"
                   "p.textContent='decoded '+n+' of '+i.length+', '+d+' out of shape';"
                   "document.body.appendChild(p);});</script>");
    const QString path = QDir(folder).filePath(QStringLiteral("fleet.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(checked) != checked.size()) {
        return {{}, QStringLiteral("cannot write %1").arg(path)};
    }
    file.close();
    // The profile goes inside the given folder, so each run starts with a fresh profile that is
    // removed along with the temporary folder.
    QStringList arguments{QStringLiteral("--headless"),
                          QStringLiteral("--no-sandbox"),
                          QStringLiteral("--disable-gpu"),
                          QStringLiteral("--no-first-run"),
                          QStringLiteral("--user-data-dir=") +
                              QDir(folder).filePath(QStringLiteral("profile")),
                          QStringLiteral("--window-size=%1,%2").arg(window.width()).arg(window.height())};
    // Without a screenshot path the DOM is printed to standard output, which becomes dom. With a
    // path the browser writes a PNG instead, and dom holds whatever else was printed.
    if (screenshot.isEmpty()) {
        arguments << QStringLiteral("--dump-dom");
    } else {
        arguments << QStringLiteral("--screenshot=") + screenshot << QStringLiteral("--hide-scrollbars");
    }
    arguments << QUrl::fromLocalFile(path).toString();
    QProcess browser;
    browser.start(chromium(), arguments);
    // 120'000 ms is the two minutes named in the message, and the process is killed and reaped
    // before the function returns.
    if (!browser.waitForFinished(120'000)) {
        browser.kill();
        browser.waitForFinished();
        return {{}, QStringLiteral("chromium did not finish within two minutes")};
    }
    if (browser.exitStatus() != QProcess::NormalExit || browser.exitCode() != 0) {
        return {{}, QStringLiteral("chromium failed: ") + QString::fromUtf8(browser.readAllStandardError())};
    }
    return {QString::fromUtf8(browser.readAllStandardOutput()), {}};
}

QString checkedLine(const QString& dom)
{
    // Captures only up to the next '<', which is enough because the inserted line is plain text.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("<p id=\"checked\">([^<]*)</p>")).match(dom);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// The fleet's page: one file a browser shows as it is, on a phone or a desktop.
class TestFleetPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Texts from reports and the sheet cannot become markup, leave the page's policy or turn the
    // text around them.
    void textsFromReportsStayText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::newRow("a host as a script") << QStringLiteral("<script>alert(1)</script>");
        QTest::newRow("a detail leaving its attribute") << QStringLiteral("\"><img src=x onerror=alert(2)>");
        QTest::newRow("a product as markup") << QStringLiteral("<b>游戏本</b>");
        QTest::newRow("a mark turning the text around") << QStringLiteral("\u202E");
        QTest::newRow("a terminal's escape") << QStringLiteral("\x1b[2J");
    }
    // Every row checks the same page, so each row adds only its own raw text, which must never
    // appear unescaped. The remaining checks cover the escaped forms, a policy that allows only
    // data: images, and no http or https references.
    void textsFromReportsStayText()
    {
        QFETCH(QString, raw);
        const QByteArray page = fleet::fleetPage(mixedFleet());
        QVERIFY(!page.contains(raw.toUtf8()));
        QVERIFY(!page.contains("<script"));
        QVERIFY(page.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
        QVERIFY(page.contains("&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"));
        QVERIFY(page.contains("default-src 'none'; img-src data:"));
        QVERIFY(!page.contains("http://") && !page.contains("https://"));
    }

    // Those needing a person come first, then the rest by group and host as people number them;
    // the rows no machine shows and what each state means close the page.
    void machinesInTheOrderAManagerReads()
    {
        const QString page = QString::fromUtf8(fleet::fleetPage(mixedFleet()));
        const QStringList order{QStringLiteral("id=\"attention\""),
                                QStringLiteral("展示机5"), // 一楼
                                QStringLiteral("展示机8"),
                                QStringLiteral("展示机3"),        // 二楼
                                QStringLiteral("&lt;script&gt;"), // no group: after the groups
                                QStringLiteral("shop-9"),           QStringLiteral("id=\"g1\""),
                                QStringLiteral("展示机2"),          QStringLiteral("展示机12"),
                                QStringLiteral("id=\"g2\""),        QStringLiteral("展示机4"),
                                QStringLiteral("展示机7"),          QStringLiteral("id=\"unshown\""),
                                QStringLiteral("展示机14"),         QStringLiteral("id=\"legend\"")};
        // Each text is searched for after the previous hit and must lie strictly past it. Within
        // the attention block the order is 一楼, 二楼, then no group, and within 一楼 展示机2 comes before
        // 展示机12 because the numbers compare as numbers.
        qsizetype last = page.indexOf(QStringLiteral("</header>"));
        for (const QString& text : order) {
            const qsizetype at = page.indexOf(text, last);
            QVERIFY2(at > last, qPrintable(text));
            last = at;
        }
        QVERIFY(page.contains(QStringLiteral("9 台，5 台需要有人处理")));
        QVERIFY(page.contains(QStringLiteral("表格现在：家悦 M500 4399元")));
        QVERIFY(page.contains(QStringLiteral("报告 09:05（25 分钟前）")));
        QVERIFY(page.contains(QStringLiteral("报告 12月17日 18:00（15 小时前）")));
        QVERIFY(page.contains(QStringLiteral("缩略图坏了")));
        QVERIFY(page.contains(QStringLiteral("没有缩略图")));
        // The legend must name all eight states, each as a span closing a dt.
        for (const fleet::State state :
             {fleet::State::Shown, fleet::State::Pending, fleet::State::Stale, fleet::State::Failed,
              fleet::State::Mismatch, fleet::State::Lost, fleet::State::Resting, fleet::State::Damaged}) {
            QVERIFY(page.contains(QStringLiteral("\">%1</span></dt>").arg(fleet::stateName(state))));
        }
    }

    // Pictures past the page's bound: those needing a person keep theirs whole, the others are
    // made smaller, and the last go without, each saying so.
    void picturesGiveWayToTheBound()
    {
        fleet::FleetView view;
        view.at = nine30();
        // The five Lost machines come first and need a person, and the other 25 are Shown. At
        // quality 88 the thumbnails are large enough that 60,000 bytes cannot hold all 30 whole.
        for (int i = 0; i < 30; ++i) {
            view.machines << machine(QStringLiteral("展示机%1").arg(i),
                                     i < 5 ? fleet::State::Lost : fleet::State::Shown, QStringLiteral("一楼"),
                                     thumbnail(i, 88));
        }
        const QString whole = QString::fromUtf8(fleet::fleetPage(view));
        QCOMPARE(whole.count(QStringLiteral("<img ")), 30);
        QCOMPARE(whole.count(QStringLiteral(" width=\"160\"")), 30);

        fleet::PageOptions options;
        options.largest = 60'000;
        const QByteArray bytes = fleet::fleetPage(view, options);
        QVERIFY(bytes.size() <= options.largest);
        const QString page = QString::fromUtf8(bytes);
        // Everything before the first Shown card belongs to the five Lost ones. After it, 160-wide
        // pictures give way to 96-wide ones and then to the omission note, and each of the 25 has
        // exactly one picture or one note.
        const qsizetype calm = page.indexOf(QStringLiteral("<article class=\"m shown\""));
        QCOMPARE(page.left(calm).count(QStringLiteral(" width=\"160\"")), 5);
        const QString rest = page.mid(calm);
        QVERIFY(!rest.contains(QStringLiteral(" width=\"160\"")));
        const qsizetype firstLeftOut = rest.indexOf(QStringLiteral("缩略图略去：网页已到大小上限"));
        QVERIFY(firstLeftOut > 0);
        QVERIFY(rest.left(firstLeftOut).count(QStringLiteral(" width=\"96\"")) > 0);
        QVERIFY(!rest.mid(firstLeftOut).contains(QStringLiteral("<img ")));
        QCOMPARE(rest.count(QStringLiteral("<img ")) + rest.count(QStringLiteral("缩略图略去")), 25);
    }

    // In a real browser the page renders and every picture in it decodes; a picture that was no
    // JPEG never reaches it. Screenshots on a phone's and a desktop's width are left in the
    // build's folder for a person to look at.
    void theBrowserShowsEveryPicture()
    {
        SKIP_WITHOUT_CHROMIUM();
        QTemporaryDir folder;
        const fleet::FleetView view = mixedFleet();
        const BrowserRun run = loadInBrowser(fleet::fleetPage(view), folder.path());
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(checkedLine(run.dom), QStringLiteral("decoded 5 of 5, 0 out of shape"));
        QVERIFY(run.dom.contains(QStringLiteral("<h1>展示机一览</h1>")));
        QVERIFY(!run.dom.contains(QStringLiteral("<script>alert")));
        QVERIFY(!run.dom.contains(QStringLiteral("onerror=\"alert")));

        for (const auto& [name, size] :
             {std::pair{QStringLiteral("fleet-page-phone.png"), QSize(412, 1800)},
              std::pair{QStringLiteral("fleet-page-desktop.png"), QSize(1366, 1000)}}) {
            // Any old screenshot is removed first, so one left by an earlier run cannot pass the
            // size check.
            const QString shot = QDir(QDir::currentPath()).filePath(name);
            QFile::remove(shot);
            const BrowserRun shown = loadInBrowser(fleet::fleetPage(view), folder.path(), shot, size);
            QVERIFY2(shown.error.isEmpty(), qPrintable(shown.error));
            const QImage image(shot);
            QVERIFY2(!image.isNull(), qPrintable(shot));
            QCOMPARE(image.size(), size);
            // Drawn: the page's background, its cards, its text and its pictures, not one colour.
            QSet<QRgb> colours;
            // Samples every third pixel both ways and needs more than 200 distinct colours, which
            // a blank or single-colour render cannot reach.
            for (int y = 0; y < image.height(); y += 3) {
                for (int x = 0; x < image.width(); x += 3) {
                    colours.insert(image.pixel(x, y));
                }
            }
            QVERIFY2(colours.size() > 200, QByteArray::number(colours.size()));
        }
    }

    // 2,000 machines with thumbnails of about 15 KB: the page stays under its bound, those needing
    // a person keep their pictures, and the browser loads it whole with every picture decoded.
    void twoThousandMachines()
    {
        fleet::FleetView view;
        view.at = nine30();
        const QByteArray sample = thumbnail(7, 88);
        QVERIFY2(sample.size() > 12'000 && sample.size() < 20'000, QByteArray::number(sample.size()));
        for (int i = 0; i < 2000; ++i) {
            // Every 50th machine is Lost, which gives 0, 50, …, 1950, so 40 in all, and i % 40
            // spreads them over 40 shop groups.
            const fleet::State state = i % 50 == 0 ? fleet::State::Lost : fleet::State::Shown;
            view.machines << machine(QStringLiteral("展示机%1").arg(i), state,
                                     QStringLiteral("%1号店").arg(i % 40), thumbnail(i, 88));
        }
        QElapsedTimer making;
        making.start();
        const QByteArray page = fleet::fleetPage(view);
        qInfo("page of 2000 machines: %lld bytes, %d pictures, made in %lld ms", qint64(page.size()),
              int(page.count("<img ")), qint64(making.elapsed()));
        QVERIFY(page.size() < fleet::kLargestPage);
        QCOMPARE(page.count("<article "), 2000);
        // The 40 lost ones come first and have their pictures.
        const qsizetype firstCalm = page.indexOf("<article class=\"m shown\"");
        QCOMPARE(page.left(firstCalm).count("<img "), 40);

        // Placed after the size and order checks, so those checks still run on machines without a
        // browser.
        SKIP_WITHOUT_CHROMIUM();
        QTemporaryDir folder;
        QElapsedTimer loading;
        loading.start();
        const BrowserRun run = loadInBrowser(page, folder.path());
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        qInfo("chromium loaded it in %lld ms", qint64(loading.elapsed()));
        const qsizetype pictures = page.count("<img ");
        // Every img in the page must decode, so the counts before and after "of" both equal the
        // page's img count.
        QCOMPARE(checkedLine(run.dom), QStringLiteral("decoded %1 of %1, 0 out of shape").arg(pictures));
        QCOMPARE(run.dom.count(QStringLiteral("<article ")), 2000);
    }
};

// Runs the slots without a GUI application object. The moc include is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFleetPage)
#include "tst_fleetpage.moc"
