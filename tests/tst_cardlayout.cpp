// The price card on the screens shops show it on: every text of it drawn clear of every other text
// and of what the background prints, whole, inside the wallpaper, and the price paid the largest.
#include "core/page/Pages.h"
#include "core/page/Stage.h"
#include "core/page/TextBoxes.h"
#include "core/pricecard/PriceCard.h"
#include "core/text/TextDrawing.h"
#include "core/text/TextFont.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace pricecard;

namespace {

const QDateTime kNow(QDate(2026, 12, 20), QTime(10, 0));

// Every item a card can carry at once: the subsidy's amounts and terms, a crossed-out price with
// its basis, instalments with a fee, a gift, the end and the code.
PriceCardFields fullCard()
{
    PriceCardFields fields;
    fields.originalPrice = QStringLiteral("6999");
    fields.struckBasis = QStringLiteral("厂商建议零售价");
    fields.subsidy = QStringLiteral("是");
    fields.merchantDiscount = QStringLiteral("300");
    fields.energyClass = QStringLiteral("一级能效");
    fields.gift = QStringLiteral("无线鼠标 ×1");
    fields.instalments = QStringLiteral("12");
    fields.instalmentFee = QStringLiteral("20");
    fields.start = QStringLiteral("2026-12-01");
    fields.end = QStringLiteral("2026-12-31 20:00");
    fields.qrText = QStringLiteral("https://example.com/m500");
    fields.qrCaption = QStringLiteral("扫码了解详情");
    return fields;
}

// A promotion as most shops write one: wording, a price, the price before, interest-free instalments.
PriceCardFields plainCard()
{
    PriceCardFields fields;
    fields.originalPrice = QStringLiteral("6999");
    fields.promotionPrice = QStringLiteral("5799");
    fields.promotionWording = QStringLiteral("限时特惠");
    fields.start = QStringLiteral("2026-12-01");
    fields.end = QStringLiteral("2026-12-31 20:00");
    fields.instalments = QStringLiteral("12");
    fields.qrText = QStringLiteral("https://example.com/m900");
    fields.qrCaption = QStringLiteral("扫码了解");
    return fields;
}

template <typename Info> void fillConfiguration(Info& info)
{
    info.cpu = QStringLiteral("英特尔 酷睿 i5-12400");
    info.memory = QStringLiteral("16GB DDR4");
    info.disk = QStringLiteral("512GB 固态硬盘");
    info.graphics = QStringLiteral("RTX 4060 8GB 独立显卡");
    info.os = QStringLiteral("Windows 11 家庭版");
    info.display = QStringLiteral("23.8 英寸 IPS");
}

// A part of the picture, where it stands on the wallpaper.
struct Part {
    QString name;
    QRect rect;
};

// Where text puts ink on the wallpaper, drawn as the page draws it under placing, found in the
// pixels themselves; drawn on a patch round its place, so that a large wallpaper costs no more.
QRect drawnInk(const PlacedText& text, const QTransform& placing, QSize design)
{
    const QFont font = imaging::CreateTextFont(text.size, text.style);
    const QRectF designInk = imaging::lineInk(font, text.text, text.layout.topLeft());
    const QRect patch =
        placing.mapRect(text.box.united(designInk).adjusted(-40, -40, 40, 40)).toAlignedRect();
    QImage image(patch.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.setTransform(placing * QTransform::fromTranslate(-patch.left(), -patch.top()));
        drawPlacedTexts(painter, {text}, false, design);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto* const line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink.isNull() ? ink : ink.translated(patch.topLeft());
}

QString described(const Part& part)
{
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(part.name)
        .arg(part.rect.x())
        .arg(part.rect.y())
        .arg(part.rect.width())
        .arg(part.rect.height());
}

} // namespace

class TestCardLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCardIsWholeAndClearOnEveryScreen_data();
    void theCardIsWholeAndClearOnEveryScreen();
};

void TestCardLayout::theCardIsWholeAndClearOnEveryScreen_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("full");
    // The screens shops show wallpapers on, and 4:3, the tallest landscape shape the program takes:
    // there the brand's stamp stands lowest beside the column. Portrait screens stack the picture
    // over the column: a signage screen, a rotated 16:10 monitor and a rotated small notebook's.
    const QList<QSize> screens{QSize(1024, 600),  QSize(1366, 768),  QSize(1920, 1080), QSize(2560, 1600),
                               QSize(3840, 2160), QSize(5120, 1440), QSize(1024, 768),  QSize(1080, 1920),
                               QSize(1200, 1920), QSize(768, 1366)};
    for (const Page page : {Page::Desktop, Page::Notebook}) {
        QList<QSize> sizes = screens;
        if (!sizes.contains(pageEntry(page).designSize)) {
            sizes << pageEntry(page).designSize;
        }
        for (const QSize size : sizes) {
            for (const bool full : {true, false}) {
                const QString name =
                    QStringLiteral("%1 %2x%3, %4")
                        .arg(page == Page::Desktop ? QStringLiteral("desktop") : QStringLiteral("notebook"))
                        .arg(size.width())
                        .arg(size.height())
                        .arg(full ? QStringLiteral("every item") : QStringLiteral("a plain promotion"));
                QTest::newRow(qPrintable(name)) << int(page) << size << full;
            }
        }
    }
}

void TestCardLayout::theCardIsWholeAndClearOnEveryScreen()
{
    QFETCH(int, page);
    QFETCH(QSize, size);
    QFETCH(bool, full);
    const PriceCardReading reading = readPriceCard(full ? fullCard() : plainCard(), Page(page), 599900, kNow);
    QVERIFY2(reading.problems.isEmpty(), qPrintable(reading.problems.value(0).line()));
    const PriceCard& card = reading.card;
    QVERIFY(card.promotionRuns);

    QList<AnchoredTexts> groups;
    QRectF qrTile;
    if (Page(page) == Page::Desktop) {
        DesktopWallpaperInfo info;
        info.price = 5999;
        info.productName = QStringLiteral("Murello 家悦 M500");
        fillConfiguration(info);
        info.card = card;
        groups = desktopTextGroups(info);
        qrTile = design::kDesktopQrTile;
    } else {
        NotebookWallpaperInfo info;
        info.price = 5999;
        info.productName = QStringLiteral("Murello 轻风 14 Pro");
        fillConfiguration(info);
        info.card = card;
        QVERIFY(lookUpNotebookModel(info));
        groups = notebookTextGroups(info);
        qrTile = design::kNotebookQrTile;
    }
    const Stage stage(pageEntry(Page(page)).designSize, size);

    // What the program itself says of the fit, as the window and the batch say it.
    const QList<TextOverflow> overflows = anchoredOverflows(groups, false, stage);
    QVERIFY2(overflows.isEmpty(), qPrintable(overflows.value(0).line()));

    // Each text as drawn, and whether it is the card's.
    const QStringList cardTexts{
        card.wording,      card.price,           card.struckPrice,  card.struckBasis,      card.endNote,
        card.instalments,  card.instalmentTotal, card.initialPrice, card.merchantDiscount, card.subsidy,
        card.subsidyTerms, card.energyClass,     card.gift,         card.qrCaption};
    struct Drawn {
        Part part;
        bool ofCard = false;
        bool inBand = false; // the band's own texts: the caption, the price and the crossed-out price
        float size = 0;
    };
    QList<Drawn> drawn;
    const QRect band = stage.placing(design::kColumnAnchor).mapRect(design::kPriceBand).toAlignedRect();
    for (const AnchoredTexts& group : groups) {
        const QTransform placing = stage.placing(group.anchor);
        for (const PlacedText& text : group.texts) {
            if (text.text.isEmpty()) {
                continue;
            }
            const QRect ink = drawnInk(text, placing, stage.design());
            QVERIFY2(!ink.isEmpty(), qPrintable(text.text));
            // Stacked, each part keeps to its own band: the column's texts never run into the
            // picture's, nor the selling points into the column.
            QVERIFY2(stage.area(group.anchor).contains(ink),
                     qPrintable(described({text.text, ink}) + QStringLiteral(" leaves its band")));
            const bool ofCard = cardTexts.contains(text.text);
            drawn << Drawn{{text.text, ink}, ofCard, band.contains(ink.center()), text.size};
        }
    }
    const auto placed = [&](const QString& text) {
        const auto found =
            std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& one) { return one.part.name == text; });
        return found == drawn.end() ? Drawn() : *found;
    };
    for (const QString& text : cardTexts) {
        QVERIFY2(text.isEmpty() || !placed(text).part.rect.isEmpty(),
                 qPrintable(text + QStringLiteral(" not drawn")));
    }

    // What the background prints where a card might run: the configuration's frames, the band, the
    // brand's stamp, the selling-point cards; and the card's own code.
    const QTransform column = stage.placing(design::kColumnAnchor);
    const QTransform stamp = stage.placing(design::kStampAnchor);
    QList<Part> printed;
    for (std::size_t row = 0; row < design::kValueRowTops.size(); ++row) {
        printed << Part{QStringLiteral("配置框 %1").arg(row + 1),
                        column.mapRect(design::valueRow(row)).toAlignedRect()};
    }
    const qreal stampTop = Page(page) == Page::Desktop ? design::kDesktopStampTop : design::kNotebookStampTop;
    printed << Part{QStringLiteral("标志"), stamp.mapRect(design::stampLogo(stampTop)).toAlignedRect()}
            << Part{QStringLiteral("服务承诺"), stamp.mapRect(design::stampPromise(stampTop)).toAlignedRect()}
            << Part{QStringLiteral("二维码"),
                    stage.placing(design::kQrAnchor).mapRect(qrTile).toAlignedRect()};
    if (Page(page) == Page::Notebook) {
        for (std::size_t one = 0; one < design::kFeatureTextLefts.size(); ++one) {
            printed << Part{
                QStringLiteral("卖点卡 %1").arg(one + 1),
                stage.placing(design::kCardsAnchor).mapRect(design::featureCard(one)).toAlignedRect()};
        }
    } else {
        printed << Part{QStringLiteral("RMB"), column.mapRect(design::kCurrencyMark).toAlignedRect()};
    }

    // Five of the design's pixels clear of everything else, and at least one of the wallpaper's, so
    // that no line seems to touch another.
    const int clear = std::max(1, int(std::floor(5 * stage.scale())));
    const QRect wallpaper(QPoint(0, 0), size);
    // The code whole, and clear of the frames, the stamp and the cards it stands among.
    const QRect code = printed.at(design::kValueRowTops.size() + 2).rect;
    QVERIFY2(wallpaper.contains(code), "the code is cut");
    for (const Part& part : printed) {
        QVERIFY2(part.rect == code || !code.adjusted(-clear, -clear, clear, clear).intersects(part.rect),
                 qPrintable(QStringLiteral("the code / ") + described(part)));
    }
    QVERIFY2(!code.intersects(band), "the code / the band");
    for (qsizetype a = 0; a < drawn.size(); ++a) {
        const Drawn& one = drawn[a];
        QVERIFY2(wallpaper.contains(one.part.rect),
                 qPrintable(described(one.part) + QStringLiteral(" is cut")));
        if (!one.ofCard) {
            continue;
        }
        const QRect around = one.part.rect.adjusted(-clear, -clear, clear, clear);
        for (qsizetype b = 0; b < drawn.size(); ++b) {
            QVERIFY2(b == a || !around.intersects(drawn[b].part.rect),
                     qPrintable(described(one.part) + QStringLiteral(" / ") + described(drawn[b].part)));
        }
        for (const Part& part : printed) {
            QVERIFY2(!around.intersects(part.rect),
                     qPrintable(described(one.part) + QStringLiteral(" / ") + described(part)));
        }
        if (one.inBand) {
            QVERIFY2(band.adjusted(clear, clear, -clear, -clear).contains(one.part.rect),
                     qPrintable(described(one.part) + QStringLiteral(" runs over the band's edge")));
        } else {
            QVERIFY2(!around.intersects(band),
                     qPrintable(described(one.part) + QStringLiteral(" / the band")));
        }
    }

    // The price paid is the largest figure of the card: set larger, and drawn taller, than any.
    const Drawn price = placed(card.price);
    QVERIFY(price.inBand);
    for (const Drawn& one : drawn) {
        if (one.ofCard && one.part.name != card.price) {
            QVERIFY2(one.size < price.size, qPrintable(one.part.name));
            QVERIFY2(one.part.rect.height() < price.part.rect.height(),
                     qPrintable(described(one.part) + QStringLiteral(" / ") + described(price.part)));
        }
    }
    // The crossed-out price is read at a glance beside it, not a footnote.
    const Drawn struck = placed(card.struckPrice);
    QVERIFY2(struck.part.rect.height() * 4 >= price.part.rect.height() * 3,
             qPrintable(described(struck.part) + QStringLiteral(" / ") + described(price.part)));
}

QTEST_MAIN(TestCardLayout)
#include "tst_cardlayout.moc"
