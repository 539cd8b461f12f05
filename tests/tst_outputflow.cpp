/*
 * Drives OutputWallpaper and PreviewWallpaper with a FakeOutputServices whose fields set the
 * answers to the save dialog and questions, and record every question, warning, applied wallpaper
 * and opened file, so each test can check what the user would have been asked and told. Each test
 * starts from a fresh fake, a fresh output folder and its own XDG_RUNTIME_DIR, so previews land in
 * a temporary runtime folder. Written files are checked on disk by their leading bytes, size and
 * pixels, while saveErrorMessage and replaceQuestion are checked as plain text. One test runs a
 * helper under strace to see which outputs are flushed to disk.
 */
#include "TestSupport.h"
#include "core/imaging/ImageExport.h"
#include "core/wallpaper/OutputFlow.h"
#include "core/wallpaper/PreviewFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace imaging;
using testing::FakeOutputServices;

namespace {

// Leading bytes of each output type, compared with the start of written files to show which
// encoder actually ran, whatever extension the file has.
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n");
const QByteArray kJpegSignature("\xff\xd8\xff");
const QByteArray kBmpSignature("BM");

// Returns true only when the file opened and every byte was written; used to plant files that the
// code under test must then find already in place.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

class TestOutputFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void onlyKeptFilesWaitForTheDisk_data();
    void onlyKeptFilesWaitForTheDisk();

    void generateAppendsTheChosenType_data();
    void generateAppendsTheChosenType();
    void generateSavesNothingWithoutAChoice_data();
    void generateSavesNothingWithoutAChoice();
    void generateAsksBeforeReplacingUnderTheFinalName();
    void wallpaperIsAppliedOnlyOnOk();
    void failedSaveIsReportedWithItsCode_data();
    void failedSaveIsReportedWithItsCode();
    void saveErrorSaysWhatHappenedWhere_data();
    void saveErrorSaysWhatHappenedWhere();
    void emptyDestinationMeansGenerate();
    void previewWritesPngAndOpensIt();
    void previewOpensNothingItDidNotWrite();
    void previewReportsAFailedSave();
    void previewRefusesADirectoryThatIsNotPrivate_data();
    void previewRefusesADirectoryThatIsNotPrivate();

private:
    // Runs the whole output flow on the fixture picture at its own size; an empty destination
    // sends the flow to the save dialog, as emptyDestinationMeansGenerate checks.
    OutputResult output(const QString& destination = QString())
    {
        return OutputWallpaper(m_services, m_picture, m_picture.width(), m_picture.height(), destination);
    }

    // Folder exported as XDG_RUNTIME_DIR, inside which the preview folder is made.
    std::unique_ptr<QTemporaryDir> m_runtime;
    // Folder that the save dialog answers point into; its listing shows every file a save left
    // behind.
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeOutputServices m_services;
    // Default 160 by 90 picture of one colour; tests needing another size or colour replace it
    // before calling output().
    QImage m_picture = testing::makePicture(160, 90, qRgb(30, 60, 200));
};

void TestOutputFlow::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid() && m_dir->isValid());
    // Owner-only read, write and search, as the XDG base directory rules expect of a runtime
    // folder.
    QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Set before each test, so previewFilePath resolves inside this folder, as the path checked in
    // previewWritesPngAndOpensIt shows.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    // A fresh fake each test, dropping the answers and every recorded question, warning and opened
    // file of the previous one.
    m_services = FakeOutputServices();
}

void TestOutputFlow::cleanup()
{
    // Leaves the environment as it was for anything run after this class.
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestOutputFlow::generateAppendsTheChosenType_data()
{
    // Each row pairs the typed name and chosen filter (going by the rows, 1 is PNG, 2 JPEG and 3
    // BMP) with the single name expected on disk and its leading bytes.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("PNG") << QStringLiteral("wall") << 1 << QStringLiteral("wall.png") << kPngSignature;
    QTest::newRow("JPEG") << QStringLiteral("wall") << 2 << QStringLiteral("wall.jpg") << kJpegSignature;
    QTest::newRow("BMP") << QStringLiteral("wall") << 3 << QStringLiteral("wall.bmp") << kBmpSignature;
    // The filter's extension is appended even when the typed name already ends in it or in another
    // one: wall.png with filter 1 becomes wall.png.png.
    QTest::newRow("extension typed too")
        << QStringLiteral("wall.png") << 1 << QStringLiteral("wall.png.png") << kPngSignature;
    QTest::newRow("other extension typed")
        << QStringLiteral("a.jpg") << 1 << QStringLiteral("a.jpg.png") << kPngSignature;
    // A name with a space and non-ASCII characters must reach the disk unchanged.
    QTest::newRow("Chinese name") << QStringLiteral("联想 壁纸") << 2 << QStringLiteral("联想 壁纸.jpg")
                                  << kJpegSignature;
}

void TestOutputFlow::generateAppendsTheChosenType()
{
    QFETCH(QString, typed);
    QFETCH(int, filterIndex);
    QFETCH(QString, written);
    QFETCH(QByteArray, signature);
    // The fake dialog returns the typed name inside the output folder together with the filter
    // index.
    m_services.saveAnswer = SaveDialogAnswer{m_dir->filePath(typed), filterIndex};

    QCOMPARE(output(), OutputResult::Written);

    // Hidden entries are listed too, so a temporary or partial file left beside the result would
    // make this list longer than one name.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
    // The type is proven by content, not by name: the file must begin with the chosen type's
    // signature.
    QCOMPARE(testing::fileSignature(m_dir->filePath(written), int(signature.size())), signature);
    QCOMPARE(QImage(m_dir->filePath(written)).size(), m_picture.size());
    // The file holds the picture as composed, every pixel of it where the type keeps them all.
    if (signature != kJpegSignature) {
        QCOMPARE(QImage(m_dir->filePath(written)).convertToFormat(m_picture.format()), m_picture);
    }
    // A successful save asks exactly one question, whether to set the picture as the desktop
    // background, and no replace question, since the folder started empty.
    QCOMPARE(m_services.questions, QStringList{QStringLiteral("是否要将此图设为桌面背景？")});
    QVERIFY(m_services.warnings.isEmpty());
    QVERIFY(m_services.replaceQuestions.isEmpty());
}

void TestOutputFlow::generateSavesNothingWithoutAChoice_data()
{
    // Cancelled rows leave saveAnswer at the fake's default, which acts as a cancelled dialog; the
    // other rows name a file but give a filter index outside 1 to 3.
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("filterIndex");
    QTest::newRow("cancelled") << true << 1;
    QTest::newRow("no file type") << false << 0;
    QTest::newRow("unknown file type") << false << 4;
}

void TestOutputFlow::generateSavesNothingWithoutAChoice()
{
    QFETCH(bool, cancelled);
    QFETCH(int, filterIndex);
    if (!cancelled) {
        m_services.saveAnswer = SaveDialogAnswer{m_dir->filePath(QStringLiteral("wall")), filterIndex};
    }
    // The dialog is shown once; after it nothing is written, asked or warned, and the folder stays
    // empty.
    QCOMPARE(output(), OutputResult::NotWritten);
    QCOMPARE(m_services.saveDialogs, 1);
    QCOMPARE(m_services.messageCount(), 0);
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestOutputFlow::generateAsksBeforeReplacingUnderTheFinalName()
{
    // A non-image file already sits at the name the flow reaches after appending .png to the typed
    // wall.
    const QString existing = m_dir->filePath(QStringLiteral("wall.png"));
    QVERIFY(writeText(existing, "yesterday's wallpaper"));
    m_services.saveAnswer = SaveDialogAnswer{m_dir->filePath(QStringLiteral("wall")), 1};

    m_services.replaceAnswer = false;
    // Answering No stops the flow: NotWritten, the question was about the final name, and the old
    // content's first nine bytes are still there.
    QCOMPARE(output(), OutputResult::NotWritten);
    QCOMPARE(m_services.replaceQuestions, QStringList{existing});
    // The question quotes only the file name, wall.png, not its folder.
    QCOMPARE(replaceQuestion(existing), QStringLiteral("“wall.png”已存在。\n要替换它吗？"));
    QCOMPARE(testing::fileSignature(existing, 9), QByteArray("yesterday"));
    QCOMPARE(m_services.messageCount(), 1); // nothing more after No

    m_services.replaceAnswer = true;
    // Answering Yes overwrites in place: the same path now starts with the PNG signature, and the
    // background question follows once.
    QCOMPARE(output(), OutputResult::Written);
    QCOMPARE(testing::fileSignature(existing), kPngSignature);
    QCOMPARE(m_services.questions.size(), 1);

    // The name the dialog asked about was wall.png itself: the file written is another one.
    m_services = FakeOutputServices();
    // Typing the existing name itself appends another .png, so the target is a new file and no
    // replace question comes up.
    m_services.saveAnswer = SaveDialogAnswer{existing, 1};
    QCOMPARE(output(), OutputResult::Written);
    QVERIFY(m_services.replaceQuestions.isEmpty());
    QVERIFY(QFileInfo::exists(existing + QStringLiteral(".png")));
}

void TestOutputFlow::wallpaperIsAppliedOnlyOnOk()
{
    // Filter 2 makes the saved name 壁纸.jpg; declining the background question still counts as
    // Written but applies nothing.
    m_services.saveAnswer = SaveDialogAnswer{m_dir->filePath(QStringLiteral("壁纸")), 2};
    m_services.wallpaperAnswer = false;
    QCOMPARE(output(), OutputResult::Written);
    QVERIFY(m_services.applied.isEmpty());

    m_services.wallpaperAnswer = true;
    // The second run reaches the 壁纸.jpg left by the first, so the replace question must be
    // answered Yes to get as far as the wallpaper step.
    m_services.replaceAnswer = true;
    QCOMPARE(output(), OutputResult::Written);
    // The wallpaper is set from the full path of the file just written.
    QCOMPARE(m_services.applied, QStringList{m_dir->filePath(QStringLiteral("壁纸.jpg"))});
    QVERIFY(m_services.warnings.isEmpty());

    // A wallpaper that could not be set is said, with the reason and where the file is.
    m_services.wallpaperResult = false;
    // The save itself succeeded, so the result stays Written and the file is kept; replaceAnswer
    // is still true from the run above.
    m_services.wallpaperFailure = QStringLiteral("没有识别出当前的桌面环境");
    QCOMPARE(output(), OutputResult::Written);
    QCOMPARE(m_services.warnings,
             QStringList{QStringLiteral("未能设置桌面背景：没有识别出当前的桌面环境。图片已保存在 ") +
                         m_dir->filePath(QStringLiteral("壁纸.jpg"))});
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("壁纸.jpg"))));
}

void TestOutputFlow::failedSaveIsReportedWithItsCode_data()
{
    // {folder} and {file} stand for the folder saved into and the file's full path.
    QTest::addColumn<QString>("fault");
    // Every message is a code line plus one line naming either the folder or the whole file; the
    // procfs and read-only rows expect the same text.
    QTest::addColumn<QString>("message");
    QTest::newRow("removed folder") << QStringLiteral("removed")
                                    << QStringLiteral("保存文件时出错，错误代码：10\n文件夹“{folder}”不存在");
    QTest::newRow("no permission") << QStringLiteral("procfs")
                                   << QStringLiteral("保存文件时出错，错误代码：12\n没有权限写入“{folder}”");
    QTest::newRow("full disk") << QStringLiteral("full")
                               << QStringLiteral("保存文件时出错，错误代码：112\n磁盘已满，“{file}”没有保存");
    QTest::newRow("read-only disk") << QStringLiteral("readonly")
                                    << QStringLiteral("保存文件时出错，错误代码：12\n没有权限写入“{folder}”");
}

void TestOutputFlow::failedSaveIsReportedWithItsCode()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const QString mountPoint = m_dir->filePath(QStringLiteral("disk"));
    std::unique_ptr<testing::SmallFilesystem> disk;
    QString folder;
    if (fault == QLatin1String("removed")) {
        // Chosen in the save dialog, then taken away (a USB stick pulled out) before the save.
        folder = m_dir->filePath(QStringLiteral("stick"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir(folder).removeRecursively());
    } else if (fault == QLatin1String("procfs")) {
        folder = QStringLiteral("/proc/sys"); // refused even to root
    } else {
        // The third argument makes the mount read-only only for the readonly row; the full row
        // gets a writable file system of the 16 * 1024 size passed.
        disk = std::make_unique<testing::SmallFilesystem>(mountPoint, 16 * 1024,
                                                          fault == QLatin1String("readonly"));
        // Without the mount the fault cannot be reached, so the test is skipped rather than
        // failed.
        if (!disk->isMounted()) {
            QSKIP("mounting a small file system needs root");
        }
        folder = mountPoint;
    }
    // Filter 3 appends .bmp, so this is the path the flow would have written.
    const QString file = QDir(folder).filePath(QStringLiteral("wall.bmp"));
    m_services.saveAnswer = SaveDialogAnswer{QDir(folder).filePath(QStringLiteral("wall")), 3};
    // Replaces the 160 by 90 default with a larger picture; in the full-disk row the write must
    // run out of space.
    m_picture = testing::makePicture(400, 300, qRgb(1, 2, 3));

    // A failed save returns NotWritten, gives exactly one warning with the placeholders filled in,
    // asks no background question and leaves no partial file at the target.
    QCOMPARE(output(), OutputResult::NotWritten);
    message.replace(QStringLiteral("{folder}"), folder).replace(QStringLiteral("{file}"), file);
    QCOMPARE(m_services.warnings, QStringList{message});
    QVERIFY(m_services.questions.isEmpty());
    QVERIFY(!QFileInfo::exists(file));
}

void TestOutputFlow::saveErrorSaysWhatHappenedWhere_data()
{
    // The save result is carried as an int so the enum values can travel in a data row.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("second"); // the line after the code, if any
    const QString path = QStringLiteral("/media/店里/壁纸/天逸.png");
    // The folder-missing and access-denied rows name the parent folder; disk full, out of memory
    // and system error name the whole file path.
    QTest::newRow("folder missing") << int(SaveFolderMissing)
                                    << QStringLiteral("文件夹“/media/店里/壁纸”不存在");
    QTest::newRow("access denied") << int(SaveAccessDenied)
                                   << QStringLiteral("没有权限写入“/media/店里/壁纸”");
    QTest::newRow("disk full") << int(SaveDiskFull) << QStringLiteral("磁盘已满，“%1”没有保存").arg(path);
    QTest::newRow("out of memory") << int(SaveOutOfMemory)
                                   << QStringLiteral("内存不足，“%1”没有保存").arg(path);
    QTest::newRow("system error") << int(SaveSystemError) << QStringLiteral("系统拒绝写入“%1”").arg(path);
    // This row names neither folder nor file; it explains the situation in a fixed sentence.
    QTest::newRow("ambiguous folder name")
        << int(SaveUnrepresentableName)
        << QStringLiteral("文件夹的名称不是 UTF-8 编码，有几个文件夹看起来同名，无法确定保存到哪一个。"
                          "请换一个文件夹，或把它改名。");
    // An empty second column means the message is the code line alone.
    QTest::newRow("no encoder") << int(SaveInvalidDataType) << QString();
}

void TestOutputFlow::saveErrorSaysWhatHappenedWhere()
{
    QFETCH(int, result);
    QFETCH(QString, second);
    // The first line is a fixed prefix followed by the numeric value of result itself, in decimal.
    const QString first = QStringLiteral("保存文件时出错，错误代码：") + QString::number(result);
    QCOMPARE(saveErrorMessage(result, QStringLiteral("/media/店里/壁纸/天逸.png")),
             second.isEmpty() ? first : first + QLatin1Char('\n') + second);
}

void TestOutputFlow::emptyDestinationMeansGenerate()
{
    // nullopt answers the dialog as cancelled; the point is that an empty destination makes the
    // flow open the dialog at all.
    m_services.saveAnswer = std::nullopt;
    QCOMPARE(output(QString()), OutputResult::NotWritten);
    QCOMPARE(m_services.saveDialogs, 1);
}

void TestOutputFlow::previewWritesPngAndOpensIt()
{
    int renders = 0;
    // The render action receives the preview path as destination and runs the ordinary output flow
    // on it, counting how often it is called.
    const RenderAction render = [&](const QString& destination) {
        ++renders;
        return OutputWallpaper(m_services, m_picture, m_picture.width(), m_picture.height(), destination);
    };
    PreviewWallpaper(m_services, render);
    const QString preview = previewFilePath(platform::DirectoryAccess::Find);
    // The preview file sits in its own subfolder of the runtime folder set in init().
    QCOMPARE(preview, m_runtime->filePath(QStringLiteral("murello-wallpaper/wallpapertmp.png")));
    QCOMPARE(m_services.opened, QStringList{preview});
    QCOMPARE(testing::fileSignature(preview), kPngSignature);
    // Unlike a save, a preview shows no save dialog and asks or warns nothing.
    QCOMPARE(m_services.saveDialogs, 0);
    QCOMPARE(m_services.messageCount(), 0);

    // A second preview overwrites the first.
    m_picture = testing::makePicture(80, 60, qRgb(250, 250, 0));
    // Rendering again reuses the same path: the file now has the new 80 by 60 size and is opened a
    // second time.
    PreviewWallpaper(m_services, render);
    QCOMPARE(renders, 2);
    QCOMPARE(QImage(preview).size(), QSize(80, 60));
    QCOMPARE(m_services.opened.size(), 2);
}

void TestOutputFlow::previewOpensNothingItDidNotWrite()
{
    // An older preview is still there; this command's render ends early.
    const QString preview = previewFilePath(platform::DirectoryAccess::Create);
    QVERIFY(writeText(preview, "old preview"));
    // The render reports NotWritten, so the old file at the path must not be opened and nothing is
    // said.
    PreviewWallpaper(m_services, [](const QString&) { return OutputResult::NotWritten; });
    QVERIFY(m_services.opened.isEmpty());
    QCOMPARE(m_services.messageCount(), 0);
}

void TestOutputFlow::previewReportsAFailedSave()
{
    // Something that cannot be replaced by a file stands at the preview's name.
    const QString preview = previewFilePath(platform::DirectoryAccess::Create);
    // The preview path becomes a folder holding a subfolder, so no file can be written under that
    // name.
    QVERIFY(QDir().mkpath(preview + QStringLiteral("/occupied")));
    PreviewWallpaper(m_services, [&](const QString& destination) {
        return OutputWallpaper(m_services, m_picture, m_picture.width(), m_picture.height(), destination);
    });
    QCOMPARE(m_services.warnings.size(), 1);
    // The warning is the ordinary save error, recognised by its fixed prefix; the text after it
    // depends on the failure.
    QVERIFY(m_services.warnings.front().startsWith(QStringLiteral("保存文件时出错，错误代码：")));
    QVERIFY(m_services.opened.isEmpty());
}

void TestOutputFlow::previewRefusesADirectoryThatIsNotPrivate_data()
{
    // planted selects what occupies the preview folder's name before the call; said is the
    // description the warning must contain.
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("said");
    QTest::newRow("open to all") << QStringLiteral("open")
                                 << QStringLiteral("其他用户也能打开（权限 777，应为 700）");
    QTest::newRow("a link") << QStringLiteral("link") << QStringLiteral("是一个符号链接");
    QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("不是文件夹");
}

void TestOutputFlow::previewRefusesADirectoryThatIsNotPrivate()
{
    QFETCH(QString, planted);
    QFETCH(QString, said);
    const QString path = m_runtime->filePath(QStringLiteral("murello-wallpaper"));
    QTemporaryDir elsewhere;
    if (planted == QLatin1String("open")) {
        QVERIFY(QDir().mkpath(path));
        // 0x7777 sets every Qt read, write and execute flag for owner, user, group and others,
        // which the expected text reports as 777.
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(0x7777)));
    } else if (planted == QLatin1String("link")) {
        // A symbolic link to another temporary folder; that folder must stay empty, showing
        // nothing was written through the link.
        QVERIFY(QFile::link(elsewhere.path(), path));
    } else {
        // An empty regular file takes the folder's name.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    bool rendered = false;
    // The render action only records that it ran; the folder check must refuse before it is
    // reached.
    PreviewWallpaper(m_services, [&](const QString&) {
        rendered = true;
        return OutputResult::Written;
    });
    QVERIFY(!rendered);
    // The directory and what is wrong with it, not a save error: nothing was saved.
    QCOMPARE(m_services.warnings.size(), 1);
    const QString warning = m_services.warnings.front();
    // QVERIFY2 prints the actual warning when the check fails.
    QVERIFY2(warning.contains(path) && warning.contains(said), qPrintable(warning));
    // No save error code appears, because the refusal comes from the folder check, not from a
    // save.
    QVERIFY(!warning.contains(QStringLiteral("错误代码")));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    QVERIFY(m_services.opened.isEmpty());
    // Refused again on the next try: nothing was changed to let it through.
    QVERIFY(!platform::privateTempDirectory(platform::DirectoryAccess::Create));
}

void TestOutputFlow::onlyKeptFilesWaitForTheDisk_data()
{
    // mode picks a save or a preview in the helper; flushed says whether sync calls are expected.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("flushed");
    QTest::newRow("a saved file") << QStringLiteral("save") << true;
    QTest::newRow("the preview") << QStringLiteral("preview") << false;
}

void TestOutputFlow::onlyKeptFilesWaitForTheDisk()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // The real system calls, as strace sees them.
    QFETCH(QString, mode);
    QFETCH(bool, flushed);
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("calls"));
    const QString target = folder.filePath(QStringLiteral("picture"));
    QProcess process;
    // LeakSanitizer cannot work under a tracer; the leak checks run in the other tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(environment);
    // strace follows child processes (-f), drops its own status notes (-qq) and logs into log only
    // the calls that push data to disk; the helper does one output of the given mode to target.
    process.start(QStringLiteral("strace"),
                  {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                   QStringLiteral("trace=fsync,fdatasync,sync_file_range,sync,syncfs"), QStringLiteral("-o"),
                   log, QCoreApplication::applicationDirPath() + QStringLiteral("/helpers/output_once"), mode,
                   target});
    // Up to 60 seconds; a hang fails with a message instead of blocking the run.
    QVERIFY2(process.waitForFinished(60000), "strace did not finish");
    QCOMPARE(process.exitCode(), 0);
    // A save appends .png to the target name; a preview writes the target name as given.
    QVERIFY(QFileInfo::exists(mode == QLatin1String("save") ? target + QStringLiteral(".png") : target));
    QFile calls(log);
    QVERIFY(calls.open(QIODevice::ReadOnly));
    // The whole log text; each traced call is one entry, so counting call names counts calls.
    const QByteArray said = calls.readAll();
    if (flushed) {
        QVERIFY2(said.count("fsync(") >= 2, said.constData()); // the file, then its folder
    } else {
        // A preview is a throwaway file: the log must hold no sync call of any listed kind.
        QVERIFY2(said.trimmed().isEmpty(), said.constData());
    }
}

QTEST_MAIN(TestOutputFlow)
#include "tst_outputflow.moc"
