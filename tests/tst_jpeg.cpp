/*
 * Checks that imaging's own JPEG encoder writes, byte for byte, the file Qt's QImageWriter writes
 * at its default settings, and that writerFor and encodesJpegDirectly send every other kind of
 * picture to Qt's writer. Each case compares encodeJpeg with qtsJpeg, then saves through
 * SaveBitmapAs and checks the file holds the same bytes, so the choice of writer never changes the
 * output. A last test covers a picture libjpeg refuses: the save must fail, leave no file and
 * leave the encoder usable.
 */
#include "TestSupport.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/imaging/ImageExport.h"
#include "core/imaging/JpegEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// What Qt's writer makes of image at its default settings, as the save did before.
QByteArray qtsJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // An empty array stands for a failed write, which tooWideForJpegFailsAsBefore relies on.
    return writer.write(image) ? bytes : QByteArray();
}

// Takes the bytes by value because QBuffer needs a modifiable array even for reading.
QImage decode(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

// The format name the save finds for JPEG, as it finds it.
QByteArray jpegFormat()
{
    QByteArray format;
    // A negative result means no encoder was found, and an empty format name is returned.
    return imaging::FindEncoderClsid(u"image/jpeg", &format) >= 0 ? format : QByteArray();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The banded picture with a text on top, and odd edges where the size is odd.
QImage busyPicture(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage picture = testing::bandedPicture(width, height);
    // Text is drawn only when both sides exceed 40, so the small rows stay plain bands.
    if (width > 40 && height > 40) {
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 40));
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("酷睿 i7 16GB"));
    }
    return format == QImage::Format_RGB32 ? picture : picture.convertToFormat(format);
}

QImage withDensity(QImage image, int perMetreX, int perMetreY)
{
    image.setDotsPerMeterX(perMetreX);
    image.setDotsPerMeterY(perMetreY);
    return image;
}

QImage withText(QImage image)
{
    image.setText(QStringLiteral("Description"), QStringLiteral("壁纸"));
    return image;
}

QImage withColourSpace(QImage image)
{
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

QImage withAlpha(int width, int height)
{
    QImage image = busyPicture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Keeps the colour and sets alpha to (x * 5 + y) % 256, for example 53 at x = 10, y =
            // 3, so alpha varies over the picture.
            image.setPixel(x, y, (image.pixel(x, y) & 0x00ffffffu) | (qRgba(0, 0, 0, (x * 5 + y) % 256)));
        }
    }
    return image;
}

} // namespace

class TestJpeg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameFileAsQtsWriter_data();
    void sameFileAsQtsWriter();
    void otherPicturesAreLeftToQtsWriter_data();
    void otherPicturesAreLeftToQtsWriter();
    void tooWideForJpegFailsAsBefore();
};

void TestJpeg::sameFileAsQtsWriter_data()
{
    QTest::addColumn<QImage>("image");
    // Sizes that are and are not multiples of the JPEG block size, down to one pixel, so edge
    // handling is compared too.
    QTest::newRow("desktop design size") << busyPicture(1920, 1080);
    QTest::newRow("notebook design size") << busyPicture(1920, 1200);
    QTest::newRow("odd width and height") << busyPicture(333, 211);
    QTest::newRow("one pixel") << busyPicture(1, 1);
    QTest::newRow("one column") << busyPicture(1, 37);
    QTest::newRow("one row") << busyPicture(53, 1);
    QTest::newRow("not a whole band of blocks") << busyPicture(17, 9);
    QTest::newRow("a desktop theme's background")
        << imaging::LoadDesktopImage(u"DESKTOP_THEME3").convertToFormat(QImage::Format_RGB32);
    QTest::newRow("a notebook theme's background")
        << imaging::LoadNotebookImage(u"GENERAL_THEME5").convertToFormat(QImage::Format_RGB32);
    // The density in the header follows the picture's dots a metre, in inches or in centimetres.
    QTest::newRow("100 dots an inch") << withDensity(busyPicture(64, 48), 3937, 3937);
    QTest::newRow("300 by 150 dots an inch") << withDensity(busyPicture(64, 48), 11811, 5906);
    QTest::newRow("20 dots a centimetre") << withDensity(busyPicture(64, 48), 2000, 2000);
    QTest::newRow("127 dots an inch, 50 a centimetre") << withDensity(busyPicture(64, 48), 5000, 5000);
    QTest::newRow("1 dot a metre") << withDensity(busyPicture(64, 48), 1, 1);
}

void TestJpeg::sameFileAsQtsWriter()
{
    QFETCH(QImage, image);
    QVERIFY(!image.isNull());
    // Both the predicate and writerFor must choose the direct encoder for this picture.
    QVERIFY(imaging::encodesJpegDirectly(image));
    QVERIFY(imaging::writerFor(jpegFormat(), image) == imaging::Writer::Jpeg);

    const QByteArray expected = qtsJpeg(image);
    QVERIFY(!expected.isEmpty());
    const QByteArray ours = imaging::encodeJpeg(image);
    // Sizes are compared first so a mismatch shows both lengths in the failure message.
    QCOMPARE(ours.size(), expected.size());
    QVERIFY(ours == expected);

    const QImage decoded = decode(ours);
    QCOMPARE(decoded.size(), image.size());

    // The save goes this way too.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wall.jpg"));
    // Saving by mime type must take the same route and write the same bytes.
    QCOMPARE(imaging::SaveBitmapAs(image, path, u"image/jpeg"), int(imaging::SaveOk));
    QVERIFY(readAll(path) == expected);
}

void TestJpeg::otherPicturesAreLeftToQtsWriter_data()
{
    QTest::addColumn<QImage>("image");
    // Alpha, formats other than RGB32, a text and a colour space each send the picture to Qt's
    // writer.
    QTest::newRow("alpha") << withAlpha(97, 61);
    QTest::newRow("premultiplied alpha")
        << withAlpha(97, 61).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("24-bit") << busyPicture(97, 61, QImage::Format_RGB888);
    QTest::newRow("grey") << busyPicture(97, 61, QImage::Format_Grayscale8);
    QTest::newRow("a text, written as a comment") << withText(busyPicture(97, 61));
    QTest::newRow("a colour profile") << withColourSpace(busyPicture(97, 61));
}

void TestJpeg::otherPicturesAreLeftToQtsWriter()
{
    QFETCH(QImage, image);
    QVERIFY(!imaging::encodesJpegDirectly(image));
    QVERIFY(imaging::writerFor(jpegFormat(), image) == imaging::Writer::Qt);
    // encodeJpeg refuses such pictures with an empty result.
    QVERIFY(imaging::encodeJpeg(image).isEmpty());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wall.jpg"));
    QCOMPARE(imaging::SaveBitmapAs(image, path, u"image/jpeg"), int(imaging::SaveOk));
    const QByteArray saved = readAll(path);
    // The saved file must be exactly what Qt writes.
    QVERIFY(saved == qtsJpeg(image));
    QCOMPARE(decode(saved).size(), image.size());
}

void TestJpeg::tooWideForJpegFailsAsBefore()
{
    // libjpeg refuses more than 65,500 pixels a side by its error exit, half way into a file.
    QImage image(65501, 1, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The picture is plain RGB32, so the direct encoder is chosen and the failure comes from the
    // width alone.
    QVERIFY(imaging::writerFor(jpegFormat(), image) == imaging::Writer::Jpeg);
    QVERIFY(qtsJpeg(image).isEmpty());
    QVERIFY(imaging::encodeJpeg(image).isEmpty());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("wall.jpg"));
    // The failure is reported as SaveEncoderFailed and no file, partial or whole, appears.
    QCOMPARE(imaging::SaveBitmapAs(image, path, u"image/jpeg"), int(imaging::SaveEncoderFailed));
    QVERIFY(!QFile::exists(path));

    // The encoder is whole again for the next picture.
    const QImage next = busyPicture(64, 48);
    // A normal picture encoded afterwards must still match Qt's output byte for byte.
    QVERIFY(imaging::encodeJpeg(next) == qtsJpeg(next));
}

QTEST_MAIN(TestJpeg)
#include "tst_jpeg.moc"
