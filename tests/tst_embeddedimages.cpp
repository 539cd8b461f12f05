/*
 * Checks the images built into the program, looked up by type (desktop or notebook) and key,
 * together with the font used for drawing text. A key that does not resolve to a readable image of
 * the asked type gives a null QImage; one that does must have the expected size and alpha. Each
 * load is its own image, so changing one leaves another untouched. The text font must resolve, at
 * the asked pixel size and weight, to the family textFontFamily names, and that face must itself
 * have Simplified Chinese glyphs.
 */
#include "core/imaging/EmbeddedImages.h"
#include "core/text/TextFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>
#include <QtTest>

using namespace imaging;

class TestEmbeddedImages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsByTypeAndKey_data();
    void loadsByTypeAndKey();
    void eachLoadIsIndependent();
    void textFontIsAChineseFaceInPixels_data();
    void textFontIsAChineseFaceInPixels();
};

void TestEmbeddedImages::loadsByTypeAndKey_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::newRow("desktop image") << true << QStringLiteral("TEST_RGB") << QSize(64, 48) << false;
    QTest::newRow("16-bit image with alpha")
        << true << QStringLiteral("TEST_RGBA16") << QSize(20, 10) << true;
    QTest::newRow("notebook image") << false << QStringLiteral("TEST_NB_RGB") << QSize(64, 48) << false;
    // Every row with an invalid QSize expects a null image: an empty entry, bytes that are not an
    // image, an unknown or empty key, a key that exists only under the other type, and a key
    // written as a path.
    QTest::newRow("empty entry") << true << QStringLiteral("TEST_EMPTY") << QSize() << false;
    QTest::newRow("not an image") << true << QStringLiteral("TEST_BROKEN") << QSize() << false;
    QTest::newRow("no such key") << true << QStringLiteral("NO_SUCH_KEY") << QSize() << false;
    QTest::newRow("empty key") << true << QString() << QSize() << false;
    QTest::newRow("key of the other type") << false << QStringLiteral("TEST_RGB") << QSize() << false;
    QTest::newRow("key of the other type, reversed")
        << true << QStringLiteral("TEST_NB_RGB") << QSize() << false;
    QTest::newRow("a path, not a key") << true << QStringLiteral("../NBIMG/TEST_NB_RGB") << QSize() << false;
}

void TestEmbeddedImages::loadsByTypeAndKey()
{
    QFETCH(bool, desktop);
    QFETCH(QString, key);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    const QImage image = desktop ? LoadDesktopImage(key) : LoadNotebookImage(key);
    // The image is null exactly when the row's size is invalid; size and alpha are compared only
    // for an image that loaded.
    QCOMPARE(image.isNull(), !size.isValid());
    if (!image.isNull()) {
        QCOMPARE(image.size(), size);
        QCOMPARE(image.hasAlphaChannel(), alpha);
    }
}

// Two loads of one key compare equal, and filling then dropping the first leaves the second's
// pixel unchanged, so a change to one load never shows in another.
void TestEmbeddedImages::eachLoadIsIndependent()
{
    QImage first = LoadDesktopImage(u"TEST_RGB");
    const QImage second = LoadDesktopImage(u"TEST_RGB");
    QVERIFY(!first.isNull());
    QCOMPARE(first, second);
    const QRgb original = second.pixel(10, 10);
    first.fill(Qt::black);
    first = QImage();
    QCOMPARE(second.pixel(10, 10), original);
}

void TestEmbeddedImages::textFontIsAChineseFaceInPixels_data()
{
    QTest::addColumn<float>("size");
    QTest::addColumn<int>("style");
    // style is a flag set passed as an int, and bold is read back by masking it with
    // FontStyleBold.
    QTest::newRow("30 px regular") << 30.0f << int(FontStyleRegular);
    QTest::newRow("30 px bold") << 30.0f << int(FontStyleBold);
    QTest::newRow("40 px bold") << 40.0f << int(FontStyleBold);
    QTest::newRow("50 px bold") << 50.0f << int(FontStyleBold);
}

void TestEmbeddedImages::textFontIsAChineseFaceInPixels()
{
    QFETCH(float, size);
    QFETCH(int, style);
    const QFont font = CreateTextFont(size, style);
    // The float size is cut to whole pixels, so 30.0f must give pixelSize 30.
    QCOMPARE(font.pixelSize(), int(size));
    QCOMPARE(font.bold(), (style & FontStyleBold) != 0);
    // Whether or not the preferred face is installed, the face drawn has Chinese glyphs itself.
    const QFontInfo resolved(font);
    QCOMPARE(resolved.family(), textFontFamily());
    QVERIFY2(QFontDatabase::writingSystems(resolved.family()).contains(QFontDatabase::SimplifiedChinese),
             qPrintable(resolved.family()));
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    // A U"" literal ends with a zero character, which the loop skips; every other character must
    // have a glyph in the raw font itself, not through fallback.
    for (const char32_t character : U"价格元推荐桌面壁纸") {
        if (character != 0) {
            QVERIFY(raw.supportsCharacter(character));
        }
    }
    // The resolved font, not only the request, must keep the pixel size and weight asked for.
    QCOMPARE(resolved.pixelSize(), int(size));
    QCOMPARE(resolved.bold(), (style & FontStyleBold) != 0);
    QVERIFY(textFontHasChinese());
}

QTEST_MAIN(TestEmbeddedImages)
#include "tst_embeddedimages.moc"
