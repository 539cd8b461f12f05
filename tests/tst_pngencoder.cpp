/*
 * Checks the program's own PNG encoder and fast decoder against Qt's PNG reader and writer, which
 * use libpng. Encoded banded pictures must decode back pixel for pixel across sizes, alpha and
 * filter choices, and must stay within a quarter above Qt's own file size. decodePng and
 * decodePngReusing must match Qt's reading of files from either encoder and from embedded
 * resources. They must give a null image for PNG kinds and damaged data they do not handle.
 */
#include "TestSupport.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/imaging/PngDecoder.h"
#include "core/imaging/PngEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QResource>
#include <QtTest>

namespace {

// Reads through Qt with the format forced to PNG, so other bytes give a null image instead of
// being detected as another type; bytes is a local copy the buffer can point at.
QImage decode(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

} // namespace

class TestPngEncoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripsExactly_data();
    void roundTripsExactly();
    void nullImageGivesNothing();
    void staysNearZlibsDefaultSize();
    void fastDecoderAgreesWithLibpng_data();
    void fastDecoderAgreesWithLibpng();
    void fastDecoderLeavesOtherKindsAlone_data();
    void fastDecoderLeavesOtherKindsAlone();
};

void TestPngEncoder::roundTripsExactly_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<imaging::PngFilters>("filters");
    // Edge sizes with FastToDecode: a single pixel, one column, one row and odd dimensions
    // exercise the shortest rows and the picture's borders.
    QTest::newRow("wallpaper, opaque") << QSize(1920, 1080) << false << imaging::PngFilters::FastToDecode;
    QTest::newRow("with alpha") << QSize(333, 211) << true << imaging::PngFilters::FastToDecode;
    QTest::newRow("one pixel") << QSize(1, 1) << false << imaging::PngFilters::FastToDecode;
    QTest::newRow("one column") << QSize(1, 37) << true << imaging::PngFilters::FastToDecode;
    QTest::newRow("one row") << QSize(53, 1) << false << imaging::PngFilters::FastToDecode;
    QTest::newRow("odd size") << QSize(7, 5) << false << imaging::PngFilters::FastToDecode;
    // Adaptive may choose any of the five filters row by row; Sub and Up force a single filter for
    // every row.
    QTest::newRow("all five filters, opaque") << QSize(640, 360) << false << imaging::PngFilters::Adaptive;
    QTest::newRow("all five filters, alpha") << QSize(333, 211) << true << imaging::PngFilters::Adaptive;
    QTest::newRow("Sub only") << QSize(333, 211) << true << imaging::PngFilters::Sub;
    QTest::newRow("Up only") << QSize(640, 360) << false << imaging::PngFilters::Up;
}

void TestPngEncoder::roundTripsExactly()
{
    QFETCH(QSize, size);
    QFETCH(bool, alpha);
    QFETCH(imaging::PngFilters, filters);
    const QImage picture = testing::bandedPicture(size.width(), size.height(), alpha);
    const QByteArray png = imaging::encodePng(picture, imaging::kPngCompressionLevel, filters);
    // The output must begin with the PNG signature and end with the IEND chunk, followed by four
    // fixed bytes.
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    QVERIFY(png.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));
    // Read back by libpng, which checks every chunk's checksum and the filters.
    const QImage back = decode(png);
    QCOMPARE(back.size(), size);
    // An alpha picture must come back with an alpha channel, and an opaque one must not gain one.
    QCOMPARE(back.hasAlphaChannel(), alpha);
    QCOMPARE(back.convertToFormat(picture.format()), picture);
    // Handed over alone (moved in), an opaque picture is filtered in its own memory: the same file.
    QCOMPARE(imaging::encodePng(picture.copy(), imaging::kPngCompressionLevel, filters), png);
}

void TestPngEncoder::nullImageGivesNothing()
{
    // A null QImage encodes to an empty byte array, not to a header with no pixels.
    QVERIFY(imaging::encodePng(QImage()).isEmpty());
}

void TestPngEncoder::staysNearZlibsDefaultSize()
{
    // A composed wallpaper: the encoder trades a little size for speed, never much.
    QImage wallpaper = testing::makePicture(1920, 1080, qRgb(40, 30, 90));
    QPainter painter(&wallpaper);
    // Banded content scaled into the top-left quarter, so the picture has both flat and detailed
    // areas.
    painter.drawImage(QRect(0, 0, 960, 540), testing::bandedPicture(480, 270, false));
    painter.end();
    QByteArray reference;
    QBuffer buffer(&reference);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(wallpaper.save(&buffer, "png"));
    const QByteArray ours = imaging::encodePng(wallpaper);
    // Within 5/4 of Qt's size: for a 400000-byte reference, up to 500000 bytes pass; integer
    // division rounds the bound down.
    QVERIFY2(ours.size() <= reference.size() * 5 / 4,
             qPrintable(QStringLiteral("%1 bytes against %2").arg(ours.size()).arg(reference.size())));
}

void TestPngEncoder::fastDecoderAgreesWithLibpng_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::newRow("our encoder, opaque") << imaging::encodePng(testing::bandedPicture(640, 360, false));
    QTest::newRow("our encoder, alpha") << imaging::encodePng(testing::bandedPicture(301, 97, true));
    // Opaque pictures are inflated into the end of their own pixels: the narrowest cases.
    QTest::newRow("our encoder, one pixel") << imaging::encodePng(testing::bandedPicture(1, 1, false));
    QTest::newRow("our encoder, one column") << imaging::encodePng(testing::bandedPicture(1, 37, false));
    QTest::newRow("our encoder, two columns") << imaging::encodePng(testing::bandedPicture(2, 41, false));
    QByteArray libpng;
    QBuffer buffer(&libpng);
    buffer.open(QIODevice::WriteOnly);
    testing::bandedPicture(517, 130, false).save(&buffer, "png");
    QTest::newRow("libpng's encoder") << libpng;
    QByteArray wide;
    QBuffer wideBuffer(&wide);
    wideBuffer.open(QIODevice::WriteOnly);
    // Converting to RGBX64 makes Qt write 16 bits per channel, a kind the fast decoder must also
    // read.
    testing::bandedPicture(97, 61, false).convertToFormat(QImage::Format_RGBX64).save(&wideBuffer, "png");
    QTest::newRow("16-bit RGB") << wide;
    // Images from the program's resources, taken uncompressed as their raw file bytes.
    for (const char* key : {"DESKTOP_THEME1", "DESKTOP_THEME4", "DESKTOPLOGO", "TOP"}) {
        QTest::newRow(key) << QResource(QStringLiteral(":/DESIMG/") + QLatin1String(key)).uncompressedData();
    }
}

void TestPngEncoder::fastDecoderAgreesWithLibpng()
{
    QFETCH(QByteArray, png);
    const QImage fast = imaging::decodePng(png);
    QVERIFY(!fast.isNull());
    const QImage reference = decode(png);
    QCOMPARE(fast.size(), reference.size());
    // The reference is converted into whatever format the fast decoder chose, so only pixels are
    // compared.
    QCOMPARE(fast, reference.convertToFormat(fast.format()));
    // Decoding in the bytes' own memory (libpng writes many IDAT chunks, which are then joined in
    // place) gives the same picture.
    QByteArray own(png.constData(), png.size());
    QCOMPARE(imaging::decodePngReusing(own), fast);
}

void TestPngEncoder::fastDecoderLeavesOtherKindsAlone_data()
{
    QTest::addColumn<QByteArray>("png");
    const auto saved = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
        return bytes;
    };
    QTest::newRow("palette") << saved(
        testing::bandedPicture(40, 30, false).convertToFormat(QImage::Format_Indexed8));
    QTest::newRow("grey") << saved(
        testing::bandedPicture(40, 30, false).convertToFormat(QImage::Format_Grayscale8));
    QByteArray damaged = imaging::encodePng(testing::bandedPicture(40, 30, false));
    // One byte halfway through is XORed with 0x5a, so the stored bytes no longer match what was
    // encoded.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5a);
    QTest::newRow("damaged") << damaged;
    // Only the first 100 bytes are kept.
    QTest::newRow("cut short") << imaging::encodePng(testing::bandedPicture(40, 30, false)).left(100);
    QTest::newRow("not a PNG") << QByteArray("GIF89a, not a PNG at all");
}

void TestPngEncoder::fastDecoderLeavesOtherKindsAlone()
{
    QFETCH(QByteArray, png);
    // The fast decoder must give a null image for every one of these.
    QVERIFY(imaging::decodePng(png).isNull());
}

QTEST_MAIN(TestPngEncoder)
#include "tst_pngencoder.moc"
