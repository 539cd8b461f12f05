// The folders and files of the system layer: the private temporary folder, the user's folders
// from the environment, and files written whole, met by links, FIFOs, devices and a system
// without /proc.
#include "TestSupport.h"
#include "core/system/AtomicFile.h"
#include "core/system/PrivateTempDir.h"
#include "core/system/UserFolders.h"
#include "core/wallpaper/OutputFlow.h"
#include "core/wallpaper/PreviewFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using platform::DirectoryAccess;

namespace {

// Read, write and search for the owner only, the same as mode 0700.
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Uses lstat, so a link reports its own mode rather than its target's. Returns 0 when the path
// cannot be examined, so every S_IS test on the result is false.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode : 0;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A placeholder that no expected content equals, so an unreadable file fails the comparison
    // visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The names in folder that a save leaves behind when it leaves its temporary file.
QStringList leftovers(const QString& folder)
{
    // Hidden is needed because the names start with a dot. System also catches special files and
    // links whose target is missing.
    return QDir(folder).entryList({QStringLiteral(".murello-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Sets an environment variable for as long as the object lives, or unsets it (a null value), and
// puts the old value back.
class EnvironmentVariable {
public:
    // Records the old value and whether the variable was set before changing it. A null QByteArray
    // unsets the variable, while QByteArray("") is empty but not null and sets it to an empty
    // value.
    EnvironmentVariable(const char* name, const QByteArray& value)
        : m_name(name)
        , m_was(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    // Restores "unset" and "set to empty" as distinct states.
    ~EnvironmentVariable()
    {
        if (m_wasSet) {
            qputenv(m_name, m_was);
        } else {
            qunsetenv(m_name);
        }
    }
    // Copying is deleted so that two objects can never both restore the same variable.
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object. Every caller here passes a
    // string literal.
    const char* m_name;
    QByteArray m_was;
    bool m_wasSet;
};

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
    void userFoldersComeFromTheEnvironment_data();
    void userFoldersComeFromTheEnvironment();
    void withoutAHomeNothingGoesUnderTheRoot_data();
    void withoutAHomeNothingGoesUnderTheRoot();
    void aSaveWritesTheFileALinkLeadsTo_data();
    void aSaveWritesTheFileALinkLeadsTo();
    void whatIsNotAFileIsNeverReplaced_data();
    void whatIsNotAFileIsNeverReplaced();
    void aStrangersLinkInASharedFolderIsNotFollowed();
    void savesWithoutProc_data();
    void savesWithoutProc();

private:
    // These are replaced by each init. Replacing one destroys the previous QTemporaryDir, which
    // removes its folder.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestPrivateDir::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid() && m_tmp->isValid());
    // Made 0700 because a runtime directory open to others is refused (see the "open" row below).
    QVERIFY(QFile::setPermissions(m_runtime->path(), kOwnerOnly));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
}

// Only the variables are unset here; the folders themselves live until the next init replaces
// them.
void TestPrivateDir::cleanup()
{
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("TMPDIR");
}

void TestPrivateDir::usesTheRuntimeDirectory()
{
    // Create makes the program's folder under XDG_RUNTIME_DIR, as a real directory with mode 0700.
    const auto directory = platform::privateTempDirectory(DirectoryAccess::Create);
    QVERIFY(directory);
    QCOMPARE(*directory, m_runtime->filePath(QStringLiteral("murello-wallpaper")));
    QVERIFY(S_ISDIR(modeOf(*directory)));
    QCOMPARE(modeOf(*directory) & 0777, mode_t(0700));
    // Asked again, the same directory is found.
    QCOMPARE(platform::privateTempDirectory(DirectoryAccess::Find), directory);
}

// On a fresh runtime directory, Find reports nothing and creates nothing, and the preview path is
// empty.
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

// Each of the four runtime-directory cases falls back to a folder under TMPDIR whose name ends
// with the effective user id, also with mode 0700.
void TestPrivateDir::fallsBackToThePrivateTempDirectory()
{
    QFETCH(QString, runtime);
    if (runtime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (runtime == QLatin1String("open")) {
        // Adds read and search for others to the runtime directory.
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

// A group- or world-open folder, a link (even one to a private folder) and a plain file are each
// refused by both Create and Find. The linked folder staying empty shows that nothing was written
// through the link.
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
        // The folder is made with mkdir and then chmod, because mkdir's mode is reduced by the
        // umask while chmod's is not.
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
    // Hands the folder to a different owner, which requires root.
    QVERIFY(::chown(native.constData(), 65534, 65534) == 0);
    QVERIFY(!platform::privateTempDirectory(DirectoryAccess::Create));
}

void TestPrivateDir::previewFileLivesThere()
{
    // The preview file has a fixed name inside the private folder.
    const QString preview = imaging::previewFilePath(DirectoryAccess::Create);
    QCOMPARE(preview, m_runtime->filePath(QStringLiteral("murello-wallpaper/wallpapertmp.png")));
    QFile file(preview);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    imaging::removePreviewFile();
    QVERIFY(!QFileInfo::exists(preview));
    imaging::removePreviewFile(); // nothing there: nothing happens
}

// Rows cover the following: a trailing slash is dropped, the kind's own variable wins over HOME,
// relative values are ignored, a home of "/" still yields a path, empty values count as unset, and
// the runtime folder never falls back to HOME.
void TestPrivateDir::userFoldersComeFromTheEnvironment_data()
{
    QTest::addColumn<platform::UserFolderKind>("kind");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("own"); // the kind's own variable
    QTest::addColumn<QString>("path");   // empty: none, and a problem
    using enum platform::UserFolderKind;
    const QByteArray none; // unset
    QTest::newRow("data under the home")
        << Data << QByteArray("/home/店员") << none << QStringLiteral("/home/店员/.local/share");
    QTest::newRow("config under the home")
        << Config << QByteArray("/home/a/") << none << QStringLiteral("/home/a/.config");
    QTest::newRow("cache under the home")
        << Cache << QByteArray("/root") << none << QStringLiteral("/root/.cache");
    QTest::newRow("data of its own") << Data << none << QByteArray("/srv/data/")
                                     << QStringLiteral("/srv/data");
    QTest::newRow("config of its own, no home")
        << Config << none << QByteArray("/etc/shop") << QStringLiteral("/etc/shop");
    QTest::newRow("a home at the root") << Data << QByteArray("/") << none << QStringLiteral("/.local/share");
    QTest::newRow("no home, no data folder") << Data << none << none << QString();
    QTest::newRow("an empty home") << Config << QByteArray("") << QByteArray("") << QString();
    QTest::newRow("relative folders are ignored")
        << Cache << QByteArray("home") << QByteArray("cache") << QString();
    QTest::newRow("a relative data folder, a home")
        << Data << QByteArray("/home/a") << QByteArray("data") << QStringLiteral("/home/a/.local/share");
    QTest::newRow("runtime") << Runtime << QByteArray("/home/a") << QByteArray("/run/user/1000")
                             << QStringLiteral("/run/user/1000");
    QTest::newRow("no runtime: not under the home") << Runtime << QByteArray("/home/a") << none << QString();
}

void TestPrivateDir::userFoldersComeFromTheEnvironment()
{
    QFETCH(platform::UserFolderKind, kind);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, own);
    QFETCH(QString, path);
    // Chooses the XDG variable that belongs to the kind.
    const char* variable = kind == platform::UserFolderKind::Data     ? "XDG_DATA_HOME"
                           : kind == platform::UserFolderKind::Config ? "XDG_CONFIG_HOME"
                           : kind == platform::UserFolderKind::Cache  ? "XDG_CACHE_HOME"
                                                                      : "XDG_RUNTIME_DIR";
    // Both variables are put back when the function returns, including an early return from a
    // failed QCOMPARE.
    const EnvironmentVariable homeSet("HOME", home);
    const EnvironmentVariable ownSet(variable, own);
    const platform::UserFolder folder = platform::userFolder(kind);
    QCOMPARE(folder.path, path);
    // When no folder is found, the problem names the variable that was consulted. Non-runtime
    // kinds also mention that HOME is missing.
    if (path.isEmpty()) {
        QVERIFY(folder.problem.contains(QString::fromLatin1(variable)));
    } else {
        QVERIFY(folder.problem.isEmpty());
    }
    if (path.isEmpty() && kind != platform::UserFolderKind::Runtime) {
        QVERIFY2(folder.problem.contains(QStringLiteral("没有设置 HOME（用户的主文件夹）")),
                 qPrintable(folder.problem));
    }
}

void TestPrivateDir::withoutAHomeNothingGoesUnderTheRoot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("dataFolder"); // whether XDG_DATA_HOME is set
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    const QString noData =
        QStringLiteral("不知道把数据放在哪里：没有设置 HOME（用户的主文件夹），也没有设置 XDG_DATA_HOME。");
    QTest::newRow("catalog --import")
        << QStringList{QStringLiteral("catalog"), QStringLiteral("--import"), QStringLiteral("%1/shop.csv")}
        << false << 1 << noData;
    QTest::newRow("catalog --reset") << QStringList{QStringLiteral("catalog"), QStringLiteral("--reset")}
                                     << false << 1 << noData;
    // Asking which catalog is in use still succeeds with status 0, falling back to the built-in
    // catalog and explaining why.
    QTest::newRow("catalog, which one is in use")
        << QStringList{QStringLiteral("catalog")} << false << 0
        << QStringLiteral("找不到门店的型号库，改用内置型号库：") + noData;
    QTest::newRow("follow --status") << QStringList{QStringLiteral("follow"), QStringLiteral("--status")}
                                     << false << 1 << noData;
    // A data folder alone is not enough: the autostart setting needs the config folder and fails
    // naming XDG_CONFIG_HOME.
    QTest::newRow("follow --uninstall, a data folder but no config folder")
        << QStringList{QStringLiteral("follow"), QStringLiteral("--uninstall")} << true << 1
        << QStringLiteral(
               "不知道把设置放在哪里：没有设置 HOME（用户的主文件夹），也没有设置 XDG_CONFIG_HOME。");
}

void TestPrivateDir::withoutAHomeNothingGoesUnderTheRoot()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QStringList, arguments);
    QFETCH(bool, dataFolder);
    QFETCH(int, status);
    QFETCH(QString, said);
    // As a service or a cron job runs: no HOME, no XDG folders.
    const QString underTheRoot = QStringLiteral("/.local/share/murello-wallpaper");
    const QString configUnderTheRoot = QStringLiteral("/.config/autostart");
    // If these paths already exist, the test could not tell whether the program created them.
    if (QFileInfo::exists(underTheRoot) || QFileInfo::exists(configUnderTheRoot)) {
        QSKIP("this machine keeps the program's data under /");
    }
    QTemporaryDir dir;
    QVERIFY(writeText(dir.filePath(QStringLiteral("shop.csv")), "型号,卖点1,卖点2,卖点3\n新品 X1,a,b,c\n"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removes HOME and the XDG variables, as a service or cron job would run.
    for (const char* variable :
         {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    if (dataFolder) {
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    }
    // Arguments containing %1 get the temporary folder's path.
    for (QString& argument : arguments) {
        argument.replace(QLatin1String("%1"), dir.path());
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    // WALLPAPER_BINARY holds the path of the built program.
    process.start(qEnvironmentVariable("WALLPAPER_BINARY"), arguments);
    QVERIFY(process.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // The check is recorded before asserting, and anything left behind is removed first, so that a
    // failure leaves no data under / for later runs.
    const bool leftUnderTheRoot = QFileInfo::exists(underTheRoot);
    if (leftUnderTheRoot) {
        QDir(underTheRoot).removeRecursively();
    }
    QVERIFY2(!leftUnderTheRoot, "data was kept under /");
    QVERIFY2(process.exitCode() == status, qPrintable(output));
    QVERIFY2(output.contains(said), qPrintable(output));
}

void TestPrivateDir::aSaveWritesTheFileALinkLeadsTo_data()
{
    // Values containing %1 get the temporary folder's path; the others stay relative to local/.
    QTest::addColumn<QString>("link");    // as the link at local/型号库.csv holds it
    QTest::addColumn<bool>("shareThere"); // whether the shared file is there before
    QTest::newRow("an absolute link into another folder") << QStringLiteral("%1/shared/型号库.csv") << true;
    QTest::newRow("a relative link") << QStringLiteral("../shared/型号库.csv") << true;
    // Points at local/second link, which the test body makes to lead on to the shared file.
    QTest::newRow("a link to a link") << QStringLiteral("%1/local/second link") << true;
    // The shared file does not exist yet, so the link is dangling until the save.
    QTest::newRow("a link to a file not there yet") << QStringLiteral("../shared/型号库.csv") << false;
}

void TestPrivateDir::aSaveWritesTheFileALinkLeadsTo()
{
    QFETCH(QString, link);
    QFETCH(bool, shareThere);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("shared")) &&
            QDir(dir.path()).mkpath(QStringLiteral("local")));
    const QString shared = dir.filePath(QStringLiteral("shared/型号库.csv"));
    const QString local = dir.filePath(QStringLiteral("local/型号库.csv"));
    if (shareThere) {
        QVERIFY(writeText(shared, "old"));
        // A 0640 mode that the save must keep.
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0640) == 0);
    }
    // Every row gets this absolute link to the shared file; only the "link to a link" row uses it.
    QVERIFY(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("shared/型号库.csv"))).constData(),
                      QFile::encodeName(dir.filePath(QStringLiteral("local/second link"))).constData()) == 0);
    const QString leadsTo = link.contains(QLatin1String("%1")) ? link.arg(dir.path()) : link;
    QVERIFY(::symlink(QFile::encodeName(leadsTo).constData(), QFile::encodeName(local).constData()) == 0);

    // savedPath follows every link to the final file, resolving a relative one from local/.
    QCOMPARE(QDir::cleanPath(imaging::savedPath(local)), shared);
    QCOMPARE(imaging::writeFileAtomically(local, QByteArray("new")), int(imaging::SaveOk));
    // The share has the new content, the link still leads there, and nothing is left beside either.
    QCOMPARE(contentOf(shared), QByteArray("new"));
    QVERIFY(S_ISLNK(modeOf(local)));
    QCOMPARE(contentOf(local), QByteArray("new"));
    QVERIFY(S_ISREG(modeOf(shared)));
    if (shareThere) {
        // The mode is checked only when a file existed before, since otherwise there was no mode
        // to keep.
        QCOMPARE(modeOf(shared) & 07777, mode_t(0640));
    }
    QCOMPARE(leftovers(dir.filePath(QStringLiteral("shared"))), QStringList());
    QCOMPARE(leftovers(dir.filePath(QStringLiteral("local"))), QStringList());
    // Never to replace, the link is a file that is there.
    QCOMPARE(imaging::writeFileAtomically(local, QByteArray("newer"), imaging::Durability::Flushed,
                                          imaging::Replacing::Never),
             int(imaging::SaveFileExists));
    QCOMPARE(contentOf(shared), QByteArray("new"));
}

void TestPrivateDir::whatIsNotAFileIsNeverReplaced_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("throughALink");
    QTest::addColumn<QString>("said");
    // Each kind is tried directly and through a link.
    for (const bool link : {false, true}) {
        const char* how = link ? ", through a link" : "";
        QTest::addRow("a FIFO%s", how)
            << QStringLiteral("fifo") << link << QStringLiteral("是一个命名管道（FIFO）");
        QTest::addRow("a folder%s", how)
            << QStringLiteral("folder") << link << QStringLiteral("是一个文件夹");
        QTest::addRow("a device%s", how)
            << QStringLiteral("device") << link << QStringLiteral("是一个字符设备");
    }
    // Only where a fault could not replace it for the whole machine; root meets a null device of
    // the test's own above.
    if (::geteuid() != 0) {
        // Rows whose what is a path test that path itself, with no link.
        QTest::newRow("the null device itself")
            << QStringLiteral("/dev/null") << false << QStringLiteral("是一个字符设备");
    }
}

void TestPrivateDir::whatIsNotAFileIsNeverReplaced()
{
    QFETCH(QString, what);
    QFETCH(bool, throughALink);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QString thing = dir.filePath(QStringLiteral("价目表.xlsx"));
    const QByteArray native = QFile::encodeName(thing);
    if (what == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else if (what == QLatin1String("folder")) {
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
    } else if (what == QLatin1String("device")) {
        // A null device of the test's own: one that a fault would replace is no loss.
        if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
            // mknod of a device needs privileges that an ordinary user lacks.
            QSKIP("making a device needs root");
        }
    } else {
        thing = what;
    }
    // Taken before the save to show afterwards that the thing was left untouched.
    const mode_t before = modeOf(thing);
    QString path = thing;
    if (throughALink) {
        path = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(thing, path));
    }
    // A FIFO, folder or device is refused with SaveNotAFile.
    const int result = imaging::writeFileAtomically(path, QByteArray("价格"));
    QCOMPARE(result, int(imaging::SaveNotAFile));
    QCOMPARE(modeOf(thing), before);
    if (throughALink) {
        QVERIFY(S_ISLNK(modeOf(path)));
    }
    QCOMPARE(leftovers(dir.path()), QStringList());
    // The message names the thing and its kind. Through a link, it also names the link that
    // pointed there.
    const QString message = imaging::saveErrorMessage(result, path);
    QVERIFY2(message.contains(QStringLiteral("“%1”%2，不是普通文件，没有写入").arg(thing, said)),
             qPrintable(message));
    if (throughALink) {
        QVERIFY2(message.contains(QStringLiteral("“%1”指向的").arg(path)), qPrintable(message));
    }
}

void TestPrivateDir::aStrangersLinkInASharedFolderIsNotFollowed()
{
    if (::geteuid() != 0) {
        QSKIP("giving a link to another user needs root");
    }
    // A folder like /tmp: everybody writes there, only owners delete. Another user's link there
    // might lead a save of ours onto any file of ours.
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    // mkdir and then chmod to 01777, since the umask would reduce mkdir's mode. The sticky bit
    // lets only owners delete entries.
    QVERIFY(::mkdir(QFile::encodeName(shared).constData(), 0700) == 0 &&
            ::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString mine = dir.filePath(QStringLiteral("mine.txt"));
    QVERIFY(writeText(mine, "mine"));
    const QString link = shared + QStringLiteral("/wallpaper.png");
    QVERIFY(QFile::link(mine, link));
    // Gives the link, but not its target, a different owner.
    QVERIFY(::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0);
    // Another owner's link in a sticky folder is refused, and the target keeps its content.
    QCOMPARE(imaging::writeFileAtomically(link, QByteArray("new")), int(imaging::SaveAccessDenied));
    QCOMPARE(contentOf(mine), QByteArray("mine"));
    // One of our own there is followed.
    QVERIFY(::lchown(QFile::encodeName(link).constData(), ::geteuid(), ::getegid()) == 0);
    QCOMPARE(imaging::writeFileAtomically(link, QByteArray("new")), int(imaging::SaveOk));
    QCOMPARE(contentOf(mine), QByteArray("new"));
}

void TestPrivateDir::savesWithoutProc_data()
{
    QTest::addColumn<QString>("folder"); // where the catalog is written, in the test's folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said"); // with %1 for the folder
    QTest::newRow("a folder that is there") << QStringLiteral("out") << 0 << QStringLiteral("已写出");
    QTest::newRow("a read-only folder")
        << QStringLiteral("readonly") << 1 << QStringLiteral("没有权限写入“%1”");
    QTest::newRow("a folder that is not there")
        << QStringLiteral("missing") << 1 << QStringLiteral("文件夹“%1”不存在");
}

// The child needs its own mount namespace, which requires root.
void TestPrivateDir::savesWithoutProc()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, folder);
    QFETCH(int, status);
    QFETCH(QString, said);
    if (::geteuid() != 0) {
        QSKIP("a mount namespace without /proc needs root");
    }
    // The program in a mount namespace of its own, /proc covered by an empty file system as in a
    // chroot, and a read-only file system on one folder.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")) &&
            QDir(dir.path()).mkpath(QStringLiteral("readonly")));
    const QString target = dir.filePath(folder + QStringLiteral("/型号库.csv"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    process.setProcessEnvironment(environment);
    // Mount propagation is made private so that the mounts stay inside the namespace. The script
    // exits 99 if a mount fails, and 98 if /proc/self/fd is still reachable. The "sh" after the
    // script becomes $0, so $1 to $3 are the read-only folder, the program and the target.
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                   QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount -t tmpfs none /proc && mount -t tmpfs -o ro none \"$1\" || exit 99\n"
                                  "test -e /proc/self/fd && exit 98\n"
                                  "exec \"$2\" catalog --export \"$3\""),
                   QStringLiteral("sh"), dir.filePath(QStringLiteral("readonly")),
                   qEnvironmentVariable("WALLPAPER_BINARY"), target});
    QVERIFY(process.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // Exit status 99 means the mounts could not be made here.
    if (process.exitCode() == 99) {
        QSKIP(qPrintable(QStringLiteral("no mount namespace here: ") + output));
    }
#if defined(__SANITIZE_ADDRESS__)
    // Without /proc the sanitizers read neither their options nor the threads: the leak check at
    // the end fails by itself, after the work, which the words and the file below still show.
    const bool leakCheckFailed =
        output.contains(QLatin1String("LeakSanitizer has encountered a fatal error"));
#else
    // Without the sanitizer, an exit status of 1 is accepted only when it is the expected status.
    const bool leakCheckFailed = false;
#endif
    QVERIFY2(process.exitCode() == status || (leakCheckFailed && process.exitCode() == 1),
             qPrintable(output));
    if (said.contains(QLatin1String("%1"))) {
        // %1 becomes the absolute path of the target's folder.
        said = said.arg(QFileInfo(target).absolutePath());
    }
    QVERIFY2(output.contains(said), qPrintable(output));
    if (status == 0) {
        QVERIFY(contentOf(target).contains("型号,卖点1,卖点2,卖点3"));
    }
    // No temporary file may be left beside the written file.
    QCOMPARE(leftovers(dir.filePath(QStringLiteral("out"))), QStringList());
}

QTEST_MAIN(TestPrivateDir)
#include "tst_privatedir.moc"
