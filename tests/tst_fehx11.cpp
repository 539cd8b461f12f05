// The plain X11 backend against a real X server (run under xvfb-run) with the real feh: what the
// root window shows is what a person would see on a desktop without a desktop environment.
#include "TestSupport.h"
#include "core/backends/BackendLoader.h"
#include "core/backends/Wallpaper.h"
#include "core/imaging/ImageExport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

class TestFehX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void rootWindowShowsThePictureScaledToFit();

private:
    QImage rootWindow() const { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    QTemporaryDir m_home;
};

void TestFehX11::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("feh")).isEmpty(), "feh is not installed");
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path())); // feh notes the wallpaper in ~/.fehbg
}

void TestFehX11::rootWindowShowsThePictureScaledToFit()
{
    QCOMPARE(detectDesktop(QProcessEnvironment::systemEnvironment()), Desktop::X11);
    ProcessCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::X11, commands);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Wider than the screen's shape: fitting leaves bands above and below.
    const QSize pictureSize(screen.width() / 8, screen.width() / 16);
    const QString path = m_home.filePath(QStringLiteral("店里的 壁纸 $(x).png"));

    for (const QRgb colour : {qRgb(220, 30, 30), qRgb(30, 60, 220)}) {
        QImage picture(pictureSize, QImage::Format_RGB32);
        picture.fill(colour);
        // Generate saved a new picture under the same name: the desktop must show the new one.
        QCOMPARE(imaging::SaveBitmapAs(picture, path, u"image/png"), int(imaging::SaveOk));
        QVERIFY(imaging::ApplyWallpaper(path, backend.get()));
        QImage shown;
        QVERIFY(QTest::qWaitFor(
            [&] {
                shown = rootWindow();
                return shown.pixel(screen.width() / 2, screen.height() / 2) == colour;
            },
            15000)); // ends as soon as the root window shows it
        QCOMPARE(QColor(shown.pixel(screen.width() / 2, 2)), QColor(Qt::black));
        QCOMPARE(QColor(shown.pixel(screen.width() / 2, screen.height() - 3)), QColor(Qt::black));
        QCOMPARE(shown.pixel(2, screen.height() / 2), colour);
    }
}

QTEST_MAIN(TestFehX11)
#include "tst_fehx11.moc"
