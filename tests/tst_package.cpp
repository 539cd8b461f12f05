// The program as a Linux user gets it: installed into a folder, its menu entry and AppStream data
// checked by the freedesktop and AppStream validators, and the Debian package built, listed and
// checked by lintian.
#include "TestSupport.h"
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// 240000 ms, four minutes, allowed for each external tool run.
constexpr int kPatienceMs = 240000;

// Outcome of one tool run; exitCode stays -1 when the tool timed out, crashed or never started, so
// every exitCode == 0 check fails for it.
struct Run {
    int exitCode = -1;
    QString output; // standard output and error together
};

Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // On timeout, abnormal exit or failure to start, the process is killed and waited for, and an
    // empty Run is returned.
    if (!process.waitForFinished(kPatienceMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // With channels merged, the text read after exit holds both standard output and error.
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// Square icon sizes in pixels, checked both in the install tree and in the package listing.
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void installsAsADesktopApplication();
    void debianPackageIsCompleteAndLintianClean();

private:
    QString m_build;
    QString m_appId;
};

void TestPackage::initTestCase()
{
    // The build folder and application id come from the environment; without a CPack configuration
    // or an id there is nothing to test.
    m_build = qEnvironmentVariable("WALLPAPER_BUILD_DIR");
    m_appId = qEnvironmentVariable("WALLPAPER_APP_ID");
    QVERIFY2(QFileInfo::exists(m_build + QStringLiteral("/CPackConfig.cmake")),
             "WALLPAPER_BUILD_DIR names no build");
    QVERIFY(!m_appId.isEmpty());
    // Each tool must be on PATH; a missing one fails here, named in the message, instead of being
    // skipped.
    for (const char* tool :
         {"cmake", "cpack", "desktop-file-validate", "appstreamcli", "dpkg-deb", "lintian"}) {
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    }
}

void TestPackage::installsAsADesktopApplication()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir prefix;
    // Installs the existing build into a throwaway prefix, so nothing on the system is touched.
    const Run install = run(QStringLiteral("cmake"), {QStringLiteral("--install"), m_build,
                                                      QStringLiteral("--prefix"), prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    const QDir root(prefix.path());
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("bin/murello-wallpaper"))).isExecutable());

    const QString entry = root.filePath(QStringLiteral("share/applications/%1.desktop").arg(m_appId));
    const Run entryCheck = run(QStringLiteral("desktop-file-validate"), {entry});
    // Exit code 0 is not enough: any output containing the word error also fails, while warnings
    // and hints pass.
    QVERIFY2(entryCheck.exitCode == 0 && !entryCheck.output.contains(QLatin1String("error")),
             qPrintable(entryCheck.output));
    // The desktop entry is read as an INI file: the icon must be named by the application id and
    // Exec must be the bare program name, found through PATH.
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(desktop.value(QStringLiteral("Icon")).toString(), m_appId);
    QCOMPARE(desktop.value(QStringLiteral("Exec")).toString(), QStringLiteral("murello-wallpaper"));

    const QString metainfo = root.filePath(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(m_appId));
    const Run metainfoCheck =
        run(QStringLiteral("appstreamcli"),
            {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--explain"), metainfo});
    QVERIFY2(metainfoCheck.exitCode == 0, qPrintable(metainfoCheck.output));

    // Every size an icon theme looks for, each holding what its folder says.
    for (const int size : kIconSizes) {
        const QString icon =
            root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(m_appId));
        // A missing or unreadable icon gives a null image of size 0 by 0, which fails this
        // comparison just as a wrong size would.
        QCOMPARE(QImage(icon).size(), QSize(size, size));
    }
}

void TestPackage::debianPackageIsCompleteAndLintianClean()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QTemporaryDir out;
    // Builds only the DEB generator into out, which must then hold exactly one package.
    const Run pack = run(QStringLiteral("cpack"),
                         {QStringLiteral("--config"), m_build + QStringLiteral("/CPackConfig.cmake"),
                          QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path()});
    QVERIFY2(pack.exitCode == 0, qPrintable(pack.output));
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    const QString deb = QDir(out.path()).filePath(debs.front());

    const Run listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    QCOMPARE(listing.exitCode, 0);
    QStringList expected{QStringLiteral("./usr/bin/murello-wallpaper"),
                         QStringLiteral("./usr/share/applications/%1.desktop").arg(m_appId),
                         QStringLiteral("./usr/share/metainfo/%1.metainfo.xml").arg(m_appId),
                         QStringLiteral("./usr/share/doc/murello-wallpaper/copyright"),
                         QStringLiteral("./usr/share/man/man1/murello-wallpaper.1.gz")};
    for (const int size : kIconSizes) {
        expected << QStringLiteral("./usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(m_appId);
    }
    for (const QString& file : expected) {
        // Each path must end a listing line after a space, so a path that is only the start of a
        // longer one does not count.
        QVERIFY2(listing.output.contains(QLatin1Char(' ') + file + QLatin1Char('\n')), qPrintable(file));
    }

    // What the binary needs, found by dpkg-shlibdeps, and what it runs or draws with.
    const Run depends =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    for (const char* package : {"libqt6widgets6", "libqt6dbus6", "libdeflate0", "fonts-noto-cjk",
                                "fonts-noto-color-emoji", "xdg-utils", "libqt6sql6-sqlite"}) {
        QVERIFY2(depends.output.contains(QString::fromLatin1(package)), qPrintable(depends.output));
    }

    const Run lintian = run(QStringLiteral("lintian"), {QStringLiteral("--allow-root"), deb});
    // Lintian must exit 0 and print no error tag, whether on the first line or any later one;
    // warnings are allowed.
    QVERIFY2(lintian.exitCode == 0 && !lintian.output.contains(QLatin1String("\nE: ")) &&
                 !lintian.output.startsWith(QLatin1String("E: ")),
             qPrintable(lintian.output));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
