// What the program does for the packages that carry it outside Debian's own layout: the fonts the
// self-contained package brings, and the icon the store package installs.
#include "core/follow/Autostart.h"
#include "core/text/FontSubstitute.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestBundle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bundledFontsStandInOnlyWhereNoneWritesChinese();
    void autostartNamesTheInstalledIcon_data();
    void autostartNamesTheInstalledIcon();
};

void TestBundle::initTestCase()
{
    // The test runs on a font configuration with no font folder (FONTCONFIG_FILE, set by CMake).
    QVERIFY2(!platform::anyFontCovers(QStringLiteral("价格")), "the font configuration has Chinese fonts");
}

void TestBundle::bundledFontsStandInOnlyWhereNoneWritesChinese()
{
    QTemporaryDir bundle;
    QVERIFY(!platform::useFontsWhereNoneWritesChinese(bundle.filePath(QStringLiteral("missing"))));
    QVERIFY(!platform::anyFontCovers(QStringLiteral("价格")));

    const QString fonts = bundle.filePath(QStringLiteral("fonts"));
    QVERIFY(QDir().mkpath(fonts));
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"),
                        fonts + QStringLiteral("/NotoSansCJK-Regular.ttc")));
    QVERIFY(QFile::copy(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/fonts/fonts.conf"),
                        fonts + QStringLiteral("/fonts.conf")));
    QVERIFY(platform::useFontsWhereNoneWritesChinese(fonts));
    QVERIFY(platform::anyFontCovers(QStringLiteral("价格")));
    QVERIFY(platform::isFamilyInstalled(QStringLiteral("Noto Sans CJK SC")));
    // Chinese text takes the collection's mainland face, not its first (Japanese) one.
    QCOMPARE(platform::substituteFamily(QStringLiteral("sans-serif")), QStringLiteral("Noto Sans CJK SC"));
    // Qt's own font list, read after the call, has the family: the window draws with it.
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC")));
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Noto Sans CJK SC"))).family(),
             QStringLiteral("Noto Sans CJK SC"));

    // Now that a font writes Chinese, another folder is left alone.
    QTemporaryDir other;
    QVERIFY(!platform::useFontsWhereNoneWritesChinese(other.path()));
}

void TestBundle::autostartNamesTheInstalledIcon_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("icon");
    QTest::newRow("Debian package") << QStringLiteral("/usr/bin/murello-wallpaper")
                                    << QStringLiteral("com.murello.Wallpaper");
    QTest::newRow("store package") << QStringLiteral(
                                          "/opt/apps/com.murello.wallpaper/files/bin/murello-wallpaper")
                                   << QStringLiteral("com.murello.wallpaper");
    QTest::newRow("self-contained package") << QStringLiteral("/opt/murello-wallpaper/bin/murello-wallpaper")
                                            << QStringLiteral("com.murello.Wallpaper");
    QTest::newRow("a folder named like the store's")
        << QStringLiteral("/opt/apps/com.murello.wallpaper-old/files/bin/murello-wallpaper")
        << QStringLiteral("com.murello.Wallpaper");
}

void TestBundle::autostartNamesTheInstalledIcon()
{
    QFETCH(QString, program);
    QFETCH(QString, icon);
    const QString entry = follow::autostartEntry(program, {QStringLiteral("follow"), QStringLiteral("%2")});
    QVERIFY2(entry.contains(QStringLiteral("\nIcon=") + icon + QLatin1Char('\n')), qPrintable(entry));
    // An argument that looks like a placeholder stays itself.
    QVERIFY2(entry.contains(QStringLiteral("\"%%2\"")), qPrintable(entry));
}

QTEST_MAIN(TestBundle)
#include "tst_bundle.moc"
