/*
 * Shared test helpers: pictures of known content, pixel comparisons, a run of the program under
 * test, scoped changes to the environment, and the places and checks the text-drawing tests use.
 * FakeTools and SmallFilesystem undo in their destructors what their constructors did, so each
 * lasts exactly as long as the scope that holds it. addSharedTextPlaces belongs in a test's data
 * function, and the field names in its rows are the ones sharedTextField looks up.
 */
#include "TestSupport.h"

#include "core/text/TextDrawing.h"
#include "core/text/TextFont.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

namespace testing {

QImage bandedPicture(int width, int height, bool alpha)
{
    QImage picture(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A fixed seed, so the noise band is the same on every run and encoder outputs can be
    // compared.
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Splits the rows into four bands; with height 100, rows 0–24 are band 0, 25–49 band
            // 1, 50–74 band 2 and 75–99 band 3.
            const int band = (y * 4) / std::max(1, height);
            int r = 0;
            int g = 0;
            int b = 0;
            switch (band) {
            case 0:
                r = 200, g = 30, b = 90;
                break;
            case 1:
                r = x * 255 / std::max(1, width), g = y * 255 / std::max(1, height), b = 128;
                break;
            case 2:
                r = int(random.bounded(256u)), g = int(random.bounded(256u)), b = int(random.bounded(256u));
                break;
            default:
                r = g = b = (x + y) % 256;
            }
            // Alpha varies along both axes; at x 10, y 5 it is (70 + 15) % 256 = 85.
            const int a = alpha ? int((x * 7 + y * 3) % 256) : 255;
            picture.setPixel(x, y, qRgba(r, g, b, a));
        }
    }
    return picture;
}

ProgramRun runWallpaperProgram(const QStringList& arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("WALLPAPER_BINARY"), arguments);
    // On a timeout the child is killed and reaped, and the default ProgramRun (status -1, no
    // output) is returned.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString whyChildrenCannotStart()
{
    // Set by the test build where its tests run under an emulator.
    const QString emulator = qEnvironmentVariable("WALLPAPER_UNDER_EMULATOR");
    // With no emulator named, this returns empty, so a child that fails to start stays a test
    // failure.
    if (emulator.isEmpty())
        return {};
    // Static, so /bin/true is probed only once per process; later calls reuse the first answer.
    static const QString why = [&emulator] {
        QProcess probe;
        probe.start(QStringLiteral("/bin/true"));
        if (probe.waitForFinished(30000))
            return QString();
        return QStringLiteral("under %1 no child process starts (%2): the emulator refuses the clone that "
                              "Qt starts a child with")
            .arg(emulator, probe.errorString());
    }();
    return why;
}

FakeTools::FakeTools()
    : m_path(qEnvironmentVariable("PATH"))
{
    // The fake tools' folder goes ahead of the old PATH, so a tool added here is found before a
    // real one. Nested objects must be destroyed in reverse order, as scopes are, for the outer
    // PATH to come back.
    qputenv("PATH", QFile::encodeName(m_dir.path() + QLatin1Char(':') + m_path));
}

FakeTools::~FakeTools()
{
    qputenv("PATH", QFile::encodeName(m_path));
}

void FakeTools::add(const QString& name, const QByteArray& script)
{
    QFile tool(m_dir.filePath(name));
    // QVERIFY records a failure and returns from this function; the caller carries on.
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n" + script + "\n");
    tool.close();
    // Owner-executable, so the shell runs the script through its #!/bin/sh line.
    QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

SmallFilesystem::SmallFilesystem(const QString& where, qint64 bytes, bool readOnly)
    : m_path(where)
{
    // Without root, or without the folder, nothing is mounted and isMounted() stays false.
    if (::geteuid() != 0 || !QDir().mkpath(where)) {
        return;
    }
    // The size is in bytes: 4096 gives "size=4096,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    m_mounted = ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", readOnly ? MS_RDONLY : 0,
                        options.constData()) == 0;
}

SmallFilesystem::~SmallFilesystem()
{
    if (m_mounted) {
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
}

QImage makePicture(int width, int height, QRgb base)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(base);
    QPainter painter(&picture);
    // On 300×300, white fills 0–99 on both axes and green starts at 150,150, 75 pixels square.
    painter.fillRect(QRect(0, 0, width / 3, height / 3), QColor(Qt::white));
    painter.fillRect(QRect(width / 2, height / 2, width / 4, height / 4), QColor(20, 200, 90));
    return picture;
}

QImage makeNoisyPicture(int width, int height, quint32 seed)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* const row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = 0xFF000000u | (random.generate() & 0x00FFFFFFu);
        }
    }
    return picture;
}

QRect differingArea(const QImage& a, const QImage& b)
{
    // Both sides are converted to one format so that a difference in format alone is not counted.
    // The loops run over a's size, so b must be at least as large.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    QRect area;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            if (l[x] != r[x]) {
                // Grows the bounding box one pixel at a time: differences at (2,3) and (5,1) give
                // QRect(2,1,4,3).
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

int countColour(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    // The area is clipped to the image, and only the RGB bits are compared, so alpha does not
    // count.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    return count;
}

QRect expectedInk(const QString& text, int x, int y, float size, bool bold)
{
    const QFont font =
        imaging::CreateTextFont(size, bold ? imaging::FontStyleBold : imaging::FontStyleRegular);
    // The tight rect is measured from the baseline, so it is moved down by the line's ascent to be
    // relative to the top-left corner, then rounded outward to whole pixels.
    return QFontMetricsF(font)
        .tightBoundingRect(text)
        .translated(x, y + imaging::lineAscent(font))
        .toAlignedRect();
}

void addSharedTextPlaces()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<float>("size");
    QTest::addColumn<bool>("bold");
    // The product name is bold at x 1140; every other text sits at x 1330, 83 pixels apart from
    // 205 to 620.
    QTest::newRow("product name") << QStringLiteral("productName") << 1140 << 145 << 30.0f << true;
    QTest::newRow("cpu") << QStringLiteral("cpu") << 1330 << 205 << 30.0f << false;
    QTest::newRow("display") << QStringLiteral("display") << 1330 << 288 << 30.0f << false;
    QTest::newRow("graphics") << QStringLiteral("graphics") << 1330 << 371 << 30.0f << false;
    QTest::newRow("disk") << QStringLiteral("disk") << 1330 << 454 << 30.0f << false;
    QTest::newRow("memory") << QStringLiteral("memory") << 1330 << 537 << 30.0f << false;
    QTest::newRow("os") << QStringLiteral("os") << 1330 << 620 << 30.0f << false;
}

QString* sharedTextField(WallpaperTexts& texts, const QString& field)
{
    const std::pair<const char*, QString*> fields[] = {{"productName", &texts.productName},
                                                       {"cpu", &texts.cpu},
                                                       {"display", &texts.display},
                                                       {"graphics", &texts.graphics},
                                                       {"disk", &texts.disk},
                                                       {"memory", &texts.memory},
                                                       {"os", &texts.os}};
    for (const auto& [name, slot] : fields) {
        if (field == QLatin1String(name)) {
            return slot;
        }
    }
    // An unknown field name gives null.
    return nullptr;
}

QImage greySurface(int width, int height)
{
    QImage background(width, height, QImage::Format_RGB32);
    background.fill(kGrey);
    return compositionSurface(background);
}

QString inkPlacementProblem(const QRect& ink, const QRect& expected)
{
    // Only the top-left corner is compared: expected left 100 passes at 102 and fails at 103.
    if (std::abs(ink.left() - expected.left()) <= 2 && std::abs(ink.top() - expected.top()) <= 2) {
        return {};
    }
    return QStringLiteral("ink at %1,%2, expected %3,%4")
        .arg(ink.left())
        .arg(ink.top())
        .arg(expected.left())
        .arg(expected.top());
}

QByteArray fileSignature(const QString& path, int bytes)
{
    QFile file(path);
    // Returns fewer bytes for a shorter file and empty for one that cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

} // namespace testing
