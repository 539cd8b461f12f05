// Where the design stands on the wallpaper sizes that screens have: the same pixels on every
// processor, the design whole inside the picture.
#include "core/page/Pages.h"
#include "core/page/Stage.h"

#include <QRectF>
#include <QtTest>

class TestStage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theDesignIsPlacedOnWholePixels_data();
    void theDesignIsPlacedOnWholePixels();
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
    const QList<std::pair<Anchor, QPoint>> places{
        {{Side::Start, Side::Start}, {0, 0}},
        {{Side::Middle, Side::Middle}, middle},
        {{Side::End, Side::End}, end},
        {{Side::Start, Side::End}, {0, end.y()}},
        {{Side::End, Side::Start}, {end.x(), 0}},
    };
    for (const auto& [anchor, offset] : places) {
        const QTransform placing = stage.placing(anchor);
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

QTEST_MAIN(TestStage)
#include "tst_stage.moc"
