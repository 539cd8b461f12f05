// Where the design stands on the wallpaper sizes that screens have: the same pixels on every
// processor, the design whole inside the picture; on a portrait screen its parts stacked.
#include "core/page/Pages.h"
#include "core/page/Stage.h"
#include "core/page/TextBoxes.h"

#include <QRectF>
#include <QtTest>

class TestStage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDesignIsPlacedOnWholePixels_data();
    void theDesignIsPlacedOnWholePixels();
    void portraitWallpapersStackTheParts_data();
    void portraitWallpapersStackTheParts();
};

void TestStage::theDesignIsPlacedOnWholePixels_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QSize>("wallpaper");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QPoint>("middle"); // a part centred on both axes moves by this
    QTest::addColumn<QPoint>("end");    // one against the right and the bottom by this
    const auto row = [](Page page, int width, int height, qreal scale, QPoint middle, QPoint end) {
        QTest::addRow("%s %dx%d", page == Page::Notebook ? "notebook" : "desktop", width, height)
            << page << QSize(width, height) << scale << middle << end;
    };
    // The notebook's design is 1920x1200, the desktop's 1920x1080; the scale is the wallpaper's
    // side over the design's on the axis that sets it, and that axis has no room at all.
    const Page notebook = Page::Notebook;
    row(notebook, 1366, 768, 768.0 / 1200, {68, 0}, {137, 0});
    row(notebook, 1600, 1200, 1600.0 / 1920, {0, 100}, {0, 200});
    row(notebook, 1920, 1080, 1080.0 / 1200, {96, 0}, {192, 0});
    row(notebook, 1920, 1200, 1.0, {0, 0}, {0, 0});
    row(notebook, 2560, 1440, 1440.0 / 1200, {128, 0}, {256, 0});
    row(notebook, 3840, 2160, 2160.0 / 1200, {192, 0}, {384, 0});
    row(notebook, 1280, 800, 1280.0 / 1920, {0, 0}, {0, 0});
    row(notebook, 1440, 900, 1440.0 / 1920, {0, 0}, {0, 0});
    row(notebook, 3440, 1440, 1440.0 / 1200, {568, 0}, {1136, 0});
    row(notebook, 2560, 1600, 2560.0 / 1920, {0, 0}, {0, 0});
    row(notebook, 1024, 768, 1024.0 / 1920, {0, 64}, {0, 128});
    row(notebook, 1680, 1050, 1680.0 / 1920, {0, 0}, {0, 0});
    row(notebook, 1536, 864, 864.0 / 1200, {76, 0}, {153, 0});
    row(notebook, 2880, 1800, 2880.0 / 1920, {0, 0}, {0, 0});
    row(notebook, 5120, 1440, 1440.0 / 1200, {1408, 0}, {2816, 0});
    row(notebook, 2000, 1125, 1125.0 / 1200, {100, 0}, {200, 0});
    const Page desktop = Page::Desktop;
    row(desktop, 1366, 768, 768.0 / 1080, {0, 0}, {0, 0});
    row(desktop, 1600, 1200, 1600.0 / 1920, {0, 150}, {0, 300});
    row(desktop, 1920, 1080, 1.0, {0, 0}, {0, 0});
    row(desktop, 1920, 1200, 1.0, {0, 60}, {0, 120});
    row(desktop, 2560, 1440, 2560.0 / 1920, {0, 0}, {0, 0});
    row(desktop, 3840, 2160, 2.0, {0, 0}, {0, 0});
    row(desktop, 1280, 800, 1280.0 / 1920, {0, 40}, {0, 80});
    row(desktop, 1440, 900, 1440.0 / 1920, {0, 45}, {0, 90});
    row(desktop, 3440, 1440, 1440.0 / 1080, {440, 0}, {880, 0});
    row(desktop, 2560, 1600, 2560.0 / 1920, {0, 80}, {0, 160});
    row(desktop, 1024, 768, 1024.0 / 1920, {0, 96}, {0, 192});
    row(desktop, 1680, 1050, 1680.0 / 1920, {0, 52}, {0, 105});
    row(desktop, 1536, 864, 1536.0 / 1920, {0, 0}, {0, 0});
    row(desktop, 2880, 1800, 2880.0 / 1920, {0, 90}, {0, 180});
    row(desktop, 5120, 1440, 1440.0 / 1080, {1280, 0}, {2560, 0});
    // Sizes where the scaled design's width, rounded, came out a hair past the wallpaper's even
    // without a fused multiply-add, and the design went a pixel to the left.
    row(notebook, 2000, 1250, 2000.0 / 1920, {0, 0}, {0, 0});
    row(desktop, 2000, 1250, 2000.0 / 1920, {0, 62}, {0, 125});
    row(desktop, 2000, 1125, 2000.0 / 1920, {0, 0}, {0, 0});
}

void TestStage::theDesignIsPlacedOnWholePixels()
{
    QFETCH(Page, page);
    QFETCH(QSize, wallpaper);
    QFETCH(qreal, scale);
    QFETCH(QPoint, middle);
    QFETCH(QPoint, end);
    const QSize design = pageEntry(page).designSize;
    const Stage stage(design, wallpaper);
    QCOMPARE(stage.scale(), scale);
    QVERIFY(!stage.isStacked());
    const QList<std::pair<Anchor, QPoint>> places{
        {{Side::Start, Side::Start}, {0, 0}},
        {{Side::Middle, Side::Middle}, middle},
        {{Side::End, Side::End}, end},
        {{Side::Start, Side::End}, {0, end.y()}},
        {{Side::End, Side::Start}, {end.x(), 0}},
    };
    for (const auto& [anchor, offset] : places) {
        const QTransform placing = stage.placing(anchor);
        QCOMPARE(stage.area(anchor), QRect(QPoint(0, 0), wallpaper));
        QCOMPARE(placing.m11(), scale);
        QCOMPARE(placing.m22(), scale);
        QCOMPARE(QPointF(placing.dx(), placing.dy()), QPointF(offset));
        // The design whole on the picture: not a row or a column of it cut.
        const QRectF placed = placing.mapRect(QRectF(QPointF(0, 0), QSizeF(design)));
        QVERIFY2(placed.left() >= 0 && placed.top() >= 0 && placed.right() <= wallpaper.width() + 1e-9 &&
                     placed.bottom() <= wallpaper.height() + 1e-9,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(placed.left())
                                .arg(placed.top())
                                .arg(placed.width())
                                .arg(placed.height())));
    }
}

void TestStage::portraitWallpapersStackTheParts_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QSize>("wallpaper");
    QTest::addColumn<qreal>("columnScale"); // at least: the configuration's text is 30 px at 1
    const auto row = [](Page page, int width, int height, qreal columnScale) {
        QTest::addRow("%s %dx%d", page == Page::Notebook ? "notebook" : "desktop", width, height)
            << page << QSize(width, height) << columnScale;
    };
    for (const Page page : {Page::Desktop, Page::Notebook}) {
        // A signage screen and rotated monitors: as tall as the parts need, or taller.
        row(page, 1080, 1920, 1.06);
        row(page, 1200, 1920, 1.06);
        row(page, 768, 1366, 0.75);
        row(page, 2160, 3840, 2.1);
        // The smallest and the squarest, where the height sets both scales, and the tallest,
        // where the width does and each part stands in the middle of its band.
        row(page, 600, 1024, 0.56);
        row(page, 1200, 1600, 0.88);
        row(page, 1080, 3840, 1.3);
    }
}

void TestStage::portraitWallpapersStackTheParts()
{
    QFETCH(Page, page);
    QFETCH(QSize, wallpaper);
    QFETCH(qreal, columnScale);
    const Stage stage(pageEntry(page).designSize, wallpaper);
    QVERIFY(stage.isStacked());
    const StackedParts parts = page == Page::Desktop ? design::kDesktopStacked : design::kNotebookStacked;
    const Anchor picture{Side::Start, Side::Start};
    const Anchor column = design::kColumnAnchor;
    QVERIFY2(stage.scale(column) >= columnScale, qPrintable(QString::number(stage.scale(column))));
    QCOMPARE(stage.scale(), std::min(stage.scale(picture), stage.scale(column)));

    // Two bands, one over the other, the whole wallpaper between them.
    const QRect above = stage.area(picture);
    const QRect below = stage.area(column);
    QCOMPARE(above.topLeft(), QPoint(0, 0));
    QCOMPARE(above.width(), wallpaper.width());
    QCOMPARE(below.top(), above.bottom() + 1);
    QCOMPARE(below.width(), wallpaper.width());
    QCOMPARE(below.bottom(), wallpaper.height() - 1);

    // As large as the width allows while both fit the height, both smaller alike.
    const QSizeF pictureSize = QSizeF(parts.picture.size()) * stage.scale(picture);
    const QSizeF columnSize = QSizeF(parts.column.size()) * stage.scale(column);
    const bool fillWidth = std::abs(wallpaper.width() - pictureSize.width()) < 1e-9 &&
                           std::abs(wallpaper.width() - columnSize.width()) < 1e-9;
    const bool fillHeight = std::abs(wallpaper.height() - pictureSize.height() - columnSize.height()) < 1e-9;
    QVERIFY(fillWidth || fillHeight);
    QVERIFY(pictureSize.width() <= wallpaper.width() + 1e-9);
    QVERIFY(pictureSize.height() + columnSize.height() <= wallpaper.height() + 1e-9);
    QCOMPARE(pictureSize.width(), columnSize.width());

    // Every part inside its band, on whole pixels, in the middle of it: only its air may stand
    // less than a pixel past the band's edge.
    const QList<std::pair<Anchor, bool>> anchors{
        {{Side::Start, Side::Start}, true}, {{Side::Start, Side::Middle}, true},
        {design::kCardsAnchor, true},       {design::kQrAnchor, true},
        {design::kColumnAnchor, false},     {design::kStampAnchor, false},
        {{Side::End, Side::Start}, false},  {{Side::Middle, Side::End}, true}};
    for (const auto& [anchor, withPicture] : anchors) {
        const QTransform placing = stage.placing(anchor);
        const QRect band = withPicture ? above : below;
        QCOMPARE(stage.area(anchor), band);
        QCOMPARE(placing.m11(), placing.m22());
        QCOMPARE(placing.m11(), withPicture ? stage.scale(picture) : stage.scale(column));
        QCOMPARE(placing.dx(), std::round(placing.dx()));
        QCOMPARE(placing.dy(), std::round(placing.dy()));
        const QRectF placed = placing.mapRect(QRectF(withPicture ? parts.picture : parts.column));
        const QRectF inside(band);
        QVERIFY2(placed.left() > inside.left() - 1 && placed.top() > inside.top() - 1 &&
                     placed.right() < inside.right() + 1 && placed.bottom() < inside.bottom() + 1,
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                                .arg(placed.left())
                                .arg(placed.top())
                                .arg(placed.width())
                                .arg(placed.height())
                                .arg(band.left())
                                .arg(band.top())
                                .arg(band.width())
                                .arg(band.height())));
        // The move to a whole pixel takes up to one from one side and gives it to the other.
        QVERIFY(std::abs((placed.left() - inside.left()) - (inside.right() - placed.right())) < 2);
        QVERIFY(std::abs((placed.top() - inside.top()) - (inside.bottom() - placed.bottom())) < 2);
    }
}

QTEST_MAIN(TestStage)
#include "tst_stage.moc"
