#include "core/system/PrivateTempDir.h"
#include "core/wallpaper/PreviewFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using platform::DirectoryAccess;

namespace {

const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

mode_t modeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

} // namespace

class TestPrivateDir : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void usesTheRuntimeDirectory();
    void findDoesNotCreate();
    void fallsBackToThePrivateTempDirectory_data();
    void fallsBackToThePrivateTempDirectory();
    void refusesADirectoryThatIsNotPrivate_data();
    void refusesADirectoryThatIsNotPrivate();
    void refusesADirectoryOfAnotherUser();
    void previewFileLivesThere();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestPrivateDir::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid() && m_tmp->isValid());
    QVERIFY(QFile::setPermissions(m_runtime->path(), kOwnerOnly));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
}

void TestPrivateDir::cleanup()
{
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("TMPDIR");
}

void TestPrivateDir::usesTheRuntimeDirectory()
{
    const auto directory = platform::privateTempDirectory(DirectoryAccess::Create);
    QVERIFY(directory);
    QCOMPARE(*directory, m_runtime->filePath(QStringLiteral("murello-wallpaper")));
    QVERIFY(S_ISDIR(modeOf(*directory)));
    QCOMPARE(modeOf(*directory) & 0777, mode_t(0700));
    // Asked again, the same directory is found.
    QCOMPARE(platform::privateTempDirectory(DirectoryAccess::Find), directory);
}

void TestPrivateDir::findDoesNotCreate()
{
    QVERIFY(!platform::privateTempDirectory(DirectoryAccess::Find));
    QVERIFY(!QFileInfo::exists(m_runtime->filePath(QStringLiteral("murello-wallpaper"))));
    QVERIFY(imaging::previewFilePath(DirectoryAccess::Find).isEmpty());
}

void TestPrivateDir::fallsBackToThePrivateTempDirectory_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::newRow("no runtime directory") << QString();
    QTest::newRow("relative runtime directory") << QStringLiteral("run/user");
    QTest::newRow("runtime directory open to others") << QStringLiteral("open");
    QTest::newRow("runtime directory missing") << QStringLiteral("missing");
}

void TestPrivateDir::fallsBackToThePrivateTempDirectory()
{
    QFETCH(QString, runtime);
    if (runtime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (runtime == QLatin1String("open")) {
        QVERIFY(QFile::setPermissions(m_runtime->path(), kOwnerOnly | QFile::ReadOther | QFile::ExeOther));
    } else if (runtime == QLatin1String("missing")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->filePath(QStringLiteral("gone"))));
    } else {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    const auto directory = platform::privateTempDirectory(DirectoryAccess::Create);
    QVERIFY(directory);
    QCOMPARE(*directory, m_tmp->filePath(QStringLiteral("murello-wallpaper-%1").arg(::geteuid())));
    QCOMPARE(modeOf(*directory) & 0777, mode_t(0700));
}

void TestPrivateDir::refusesADirectoryThatIsNotPrivate_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("open to the group") << QStringLiteral("group");
    QTest::newRow("open to everybody") << QStringLiteral("world");
    QTest::newRow("a link to a private directory") << QStringLiteral("link");
    QTest::newRow("a plain file") << QStringLiteral("file");
}

void TestPrivateDir::refusesADirectoryThatIsNotPrivate()
{
    QFETCH(QString, planted);
    const QString path = m_runtime->filePath(QStringLiteral("murello-wallpaper"));
    const QByteArray native = QFile::encodeName(path);
    QTemporaryDir elsewhere;
    if (planted == QLatin1String("link")) {
        QVERIFY(QFile::setPermissions(elsewhere.path(), kOwnerOnly));
        QVERIFY(QFile::link(elsewhere.path(), path));
    } else if (planted == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
        QVERIFY(::chmod(native.constData(), planted == QLatin1String("group") ? 0770 : 0777) == 0);
    }
    QVERIFY(!platform::privateTempDirectory(DirectoryAccess::Create));
    QVERIFY(!platform::privateTempDirectory(DirectoryAccess::Find));
    QVERIFY(imaging::previewFilePath(DirectoryAccess::Create).isEmpty());
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

void TestPrivateDir::refusesADirectoryOfAnotherUser()
{
    if (::geteuid() != 0) {
        QSKIP("giving a directory to another user needs root");
    }
    const QString path = m_runtime->filePath(QStringLiteral("murello-wallpaper"));
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(::mkdir(native.constData(), 0700) == 0);
    QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
    QVERIFY(!platform::privateTempDirectory(DirectoryAccess::Create));
}

void TestPrivateDir::previewFileLivesThere()
{
    const QString preview = imaging::previewFilePath(DirectoryAccess::Create);
    QCOMPARE(preview, m_runtime->filePath(QStringLiteral("murello-wallpaper/wallpapertmp.png")));
    QFile file(preview);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    imaging::removePreviewFile();
    QVERIFY(!QFileInfo::exists(preview));
    imaging::removePreviewFile(); // nothing there: nothing happens
}

QTEST_MAIN(TestPrivateDir)
#include "tst_privatedir.moc"
