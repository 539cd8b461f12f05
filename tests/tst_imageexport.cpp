/*
 * Exercises the picture saving of ImageExport: SaveBitmapAs writes PNG, JPEG and BMP files and
 * reports each outcome as an integer code, and writeFileAtomically puts raw bytes under a name.
 * init gives every test a fresh temporary folder. Most tests check both what was saved and that
 * the folder afterwards holds only the expected names, so no partial or temporary file may survive
 * a save, a refusal, a failure or a killed process. The last tests drive the unfinished-file notes
 * kept under XDG_DATA_HOME and removeAbandonedFiles, which clear what a killed save leaves behind.
 */
#include "TestSupport.h"
#include "core/imaging/ImageExport.h"
#include "core/system/UnfinishedFiles.h"
#include "core/wallpaper/PreviewFile.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace imaging;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file never equals a
// non-empty expected text.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened and every byte of text was written.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Mean difference of the channels of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    // Both pictures are converted to one format so pixel() returns comparable values; right is
    // read at left's coordinates, so b must be at least as large as a.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            total +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Divides by three channels a pixel, giving a 0 to 255 scale: a picture whose red is off by 9
    // everywhere and whose other channels are exact gives 9 / 3 = 3, the JPEG tolerance.
    return total / (3.0 * left.width() * left.height());
}

} // namespace

class TestImageExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void copyOfNothingIsNull();
    void savesEachFileType_data();
    void savesEachFileType();
    void bmpHasEveryPixelAndCleanPadding_data();
    void bmpHasEveryPixelAndCleanPadding();
    void refusesWhatItCannotSave_data();
    void refusesWhatItCannotSave();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void overwriteKeepsModeAndFollowsLinks();
    void neverReplacingKeepsWhatIsThere();
    void handlesAwkwardAndLongPaths_data();
    void handlesAwkwardAndLongPaths();
    void savesIntoAFolderWhoseNameIsNotUtf8();
    void killedSaveLeavesOnlyTheOldFile_data();
    void killedSaveLeavesOnlyTheOldFile();
    void abandonedFilesAreRemovedOnlyWhenTheirOwnerIsGone();

private:
    // Held by pointer so init can put in a new folder; the old one is removed with its contents
    // when replaced, as QTemporaryDir removes itself by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A 120 by 80 picture of one colour, the default thing each test saves.
    QImage m_picture = testing::makePicture(120, 80, qRgb(200, 40, 60));
};

void TestImageExport::init()
{
    // QtTest calls init before every test function, so no test sees files another left behind.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestImageExport::copyOfNothingIsNull()
{
    // A null source, a zero width and a negative height each give a null result.
    QVERIFY(CopyDcToBitmap(QImage(), 10, 10).isNull());
    QVERIFY(CopyDcToBitmap(m_picture, 0, 10).isNull());
    QVERIFY(CopyDcToBitmap(m_picture, 10, -1).isNull());
}

void TestImageExport::savesEachFileType_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<double>("tolerance");
    // Each row gives the bytes every file of that format starts with and how far the decoded
    // picture may drift; only JPEG is lossy, so the others must read back exactly.
    QTest::newRow("png") << QStringLiteral("image/png") << QByteArray("\x89PNG\r\n\x1a\n") << 0.0;
    QTest::newRow("jpeg") << QStringLiteral("image/jpeg") << QByteArray("\xff\xd8\xff") << 3.0;
    QTest::newRow("bmp") << QStringLiteral("image/bmp") << QByteArray("BM") << 0.0;
}

void TestImageExport::savesEachFileType()
{
    QFETCH(QString, mime);
    QFETCH(QByteArray, signature);
    QFETCH(double, tolerance);
    // The extension says nothing of the format, so the content must follow the mime type alone.
    const QString path = m_dir->filePath(QStringLiteral("wall.out"));
    QCOMPARE(SaveBitmapAs(m_picture, path, mime), int(SaveOk));
    QCOMPARE(testing::fileSignature(path, int(signature.size())), signature);
    const QImage back(path);
    QCOMPARE(back.size(), m_picture.size());
    QVERIFY(meanDifference(back, m_picture) <= tolerance);
    // Nothing is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("wall.out")});
}

void TestImageExport::bmpHasEveryPixelAndCleanPadding_data()
{
    // Widths around the four pixels written at a time, and rows that need padding to four bytes.
    QTest::addColumn<int>("width");
    // 1 to 8 cover every remainder of width * 3 modulo 4, 13 passes two groups of four, and 1921
    // is a wide odd row.
    for (const int width : {1, 2, 3, 4, 5, 7, 8, 13, 1921}) {
        QTest::addRow("%d wide", width) << width;
    }
}

void TestImageExport::bmpHasEveryPixelAndCleanPadding()
{
    QFETCH(int, width);
    constexpr int height = 5;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A different value in each channel of each pixel, so a swapped channel, a shifted
            // pixel or a lost row makes the comparison below fail.
            picture.setPixel(x, y,
                             qRgb((x * 37 + y) % 256, (x * 11 + y * 101) % 256, (x * 5 + y * 29 + 7) % 256));
        }
    }
    const QString path = m_dir->filePath(QStringLiteral("wall.bmp"));
    QCOMPARE(SaveBitmapAs(picture, path, u"image/bmp"), int(SaveOk));
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), picture);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, (15 + 3) & ~3 = 16, so
    // one zero byte ends each row; width 4 gives 12 bytes and no padding.
    const int stride = (width * 3 + 3) & ~3;
    // The 14-byte file header and the 40-byte info header precede the rows, and nothing follows
    // the last row.
    QCOMPARE(bytes.size(), 54 + stride * height);
    for (int y = 0; y < height; ++y) {
        // The bytes between a row's last pixel and the next row must be zero, not whatever the
        // buffer held.
        const QByteArray padding = bytes.mid(54 + y * stride + width * 3, stride - width * 3);
        QCOMPARE(padding, QByteArray(stride - width * 3, '\0'));
    }
}

void TestImageExport::refusesWhatItCannotSave_data()
{
    // picture false saves a null image, an empty name passes an empty path, and result is the
    // exact code SaveBitmapAs must return.
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<int>("result");
    QTest::newRow("no picture") << false << QStringLiteral("a.png") << QStringLiteral("image/png") << 87;
    QTest::newRow("no path") << true << QString() << QStringLiteral("image/png") << 87;
    QTest::newRow("no encoder") << true << QStringLiteral("a.png") << QStringLiteral("image/x-murello")
                                << 1804;
    QTest::newRow("missing folder") << true << QStringLiteral("gone/a.png") << QStringLiteral("image/png")
                                    << 10;
    // plain is made as a file by the test itself, so this path runs through a file.
    QTest::newRow("a file where the folder should be")
        << true << QStringLiteral("plain/a.png") << QStringLiteral("image/png") << 10;
}

void TestImageExport::refusesWhatItCannotSave()
{
    QFETCH(bool, picture);
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(int, result);
    // Written before every row so the last case finds a file where a folder is expected, and so
    // every case must end with exactly this one entry.
    QVERIFY(writeText(m_dir->filePath(QStringLiteral("plain")), "file"));
    const QString path = name.isEmpty() ? QString() : m_dir->filePath(name);
    QCOMPARE(SaveBitmapAs(picture ? m_picture : QImage(), path, mime), result);
    // Whatever the refusal, no temporary or partial file may remain in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("plain")});
}

void TestImageExport::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result");
    QTest::newRow("full disk") << QStringLiteral("full") << 112;
    QTest::newRow("read-only file system") << QStringLiteral("readonly") << 12;
}

void TestImageExport::failedSaveKeepsTheOldFile()
{
    QFETCH(QString, fault);
    QFETCH(int, result);
    const QString where = m_dir->filePath(QStringLiteral("mnt"));
    QString path;
    if (fault == QLatin1String("full")) {
        // 64 KiB cannot hold a 1920 by 1080 BMP of 54 + 5760 × 1080 bytes, about 6 MB, so the
        // write runs out of space part way.
        testing::SmallFilesystem disk(where, 64 * 1024);
        // The test is skipped, not failed, where mounting is not allowed.
        if (!disk.isMounted()) {
            QSKIP("mounting a small file system needs root");
        }
        path = QDir(where).filePath(QStringLiteral("wall.png"));
        QVERIFY(writeText(path, "old wallpaper"));
        const QImage large =
            testing::makePicture(1920, 1080, qRgb(1, 2, 3)).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(SaveBitmapAs(large, path, u"image/bmp"), result);
        // The failed save must leave the old content as it was and nothing beside it.
        QCOMPARE(readAll(path), QByteArray("old wallpaper"));
        QCOMPARE(QDir(where).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("wall.png")});
    } else {
        // Made writable first to hold the old file, then remounted read-only on top of it.
        testing::SmallFilesystem disk(where, 1024 * 1024, true);
        if (!disk.isMounted()) {
            QSKIP("mounting a small file system needs root");
        }
        path = QDir(where).filePath(QStringLiteral("wall.png"));
        QCOMPARE(SaveBitmapAs(m_picture, path, u"image/png"), result);
        // Nothing may be created at the name on a read-only file system.
        QVERIFY(!QFileInfo::exists(path));
    }
}

void TestImageExport::overwriteKeepsModeAndFollowsLinks()
{
    const QString path = m_dir->filePath(QStringLiteral("wall.png"));
    QVERIFY(writeText(path, "old"));
    // Gives the old file a mode other than the usual default, so the check below shows the new
    // file took it over rather than being created with its own.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QCOMPARE(SaveBitmapAs(m_picture, path, u"image/png"), int(SaveOk));
    struct stat status {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0640));
    QCOMPARE(QImage(path).size(), m_picture.size());

    // A link at the name stays, and the file it leads to is the one replaced.
    const QString target = m_dir->filePath(QStringLiteral("target.png"));
    QVERIFY(writeText(target, "the old picture"));
    const QString link = m_dir->filePath(QStringLiteral("link.png"));
    // Makes link a symbolic link leading to target.
    QVERIFY(QFile::link(target, link));
    QCOMPARE(SaveBitmapAs(m_picture, link, u"image/png"), int(SaveOk));
    // The save must write through the link, not put a plain file in its place.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QImage(target).size(), m_picture.size());
}

void TestImageExport::handlesAwkwardAndLongPaths_data()
{
    QTest::addColumn<QString>("name");
    // Quotes, a newline, non-ASCII characters and shell syntax, plus a path of twelve nested long
    // folders, well past 260 characters.
    QTest::newRow("quotes") << QStringLiteral("it's \"ours\".png");
    QTest::newRow("newline") << QStringLiteral("line\nbreak.png");
    QTest::newRow("Chinese") << QStringLiteral("桌面壁纸 测试.png");
    QTest::newRow("shell words") << QStringLiteral("$(touch pwned) `x` ;&|.png");
    QTest::newRow("longer than 260 characters")
        << (QStringLiteral("深层目录名称很长很长很长很长很长很长很长很长很长很长/").repeated(12) +
            QStringLiteral("壁纸.png"));
}

void TestImageExport::handlesAwkwardAndLongPaths()
{
    QFETCH(QString, name);
    const QString path = m_dir->filePath(name);
    // Creates the nested folders of the long-path row; for the others this is the test folder
    // itself.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QCOMPARE(SaveBitmapAs(m_picture, path, u"image/png"), int(SaveOk));
    QCOMPARE(QImage(path).size(), m_picture.size());
    // Had the name been run through a shell, its $(touch pwned) part would have made this file.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("pwned"))));
}

void TestImageExport::savesIntoAFolderWhoseNameIsNotUtf8()
{
    // Latin-1 "café": the name Qt hands over has U+FFFD where the byte is.
    const QByteArray root = QFile::encodeName(m_dir->path());
    // The byte 0xE9 alone is not valid UTF-8, so the folder name cannot be decoded without loss.
    const QByteArray folder = root + "/caf\xe9";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    const QString path = QFile::decodeName(folder) + QStringLiteral("/wall.png");
    // Proves the name really lost information; otherwise the test would show nothing.
    QVERIFY(path.contains(QChar::ReplacementCharacter));
    QCOMPARE(SaveBitmapAs(m_picture, path, u"image/png"), int(SaveOk));
    // Checked by the raw byte path, the only name that reaches the new file.
    QVERIFY(::access((folder + "/wall.png").constData(), R_OK) == 0);

    // Two folders that read the same: which one was meant cannot be told, and that is said.
    QVERIFY(::mkdir((root + "/caf\xe8").constData(), 0755) == 0);
    QCOMPARE(SaveBitmapAs(m_picture, QFile::decodeName(root + "/caf\xe8") + QStringLiteral("/other.png"),
                          u"image/png"),
             int(SaveUnrepresentableName));
    // Nothing was written into the first folder either.
    QVERIFY(::access((folder + "/other.png").constData(), F_OK) != 0);
    // Qt cannot name these to remove them.
    ::unlink((folder + "/wall.png").constData());
    ::rmdir(folder.constData());
    ::rmdir((root + "/caf\xe8").constData());
}

void TestImageExport::killedSaveLeavesOnlyTheOldFile_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << QStringLiteral("image/png") << QStringLiteral("wall.png");
    QTest::newRow("JPEG") << QStringLiteral("image/jpeg") << QStringLiteral("wall.jpg");
    QTest::newRow("BMP") << QStringLiteral("image/bmp") << QStringLiteral("wall.bmp");
    QTest::newRow("preview") << QStringLiteral("image/png") << QString();
}

void TestImageExport::killedSaveLeavesOnlyTheOldFile()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QString, mime);
    QFETCH(QString, name);
    // A separate process is needed because SIGKILL ends a whole process, not a save inside this
    // test.
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/helpers/save_forever");
    QVERIFY(QFileInfo(helper).isExecutable());
    QTemporaryDir data;
    // Points dataFolder at a fresh folder so this test's unfinished notes are kept apart and can
    // be checked empty at the end.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QTemporaryDir runtime;
    // Owner-only access, as the XDG base directory rules require of a runtime directory.
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // The preview row saves where previewFilePath says, creating its folder.
    const QString path =
        name.isEmpty() ? previewFilePath(platform::DirectoryAccess::Create) : m_dir->filePath(name);
    const QDir folder = QFileInfo(path).absoluteDir();
    const QImage pictures[] = {testing::makeNoisyPicture(1920, 1080, 1),
                               testing::makeNoisyPicture(1920, 1080, 2)};
    // A complete old file is saved first, so every round has one to protect.
    QCOMPARE(SaveBitmapAs(pictures[0], path, mime), int(SaveOk));

    QRandomGenerator random(7); // the same points on every run
    for (int round = 0; round < 12; ++round) {
        QProcess saver;
        saver.start(helper, {path, mime});
        // Waits for the helper's first output before timing the kill, so each kill lands after it
        // has started.
        QVERIFY(saver.waitForReadyRead(10000));
        // A delay of 0 to 149 ms from a fixed seed spreads the kills over different stages of the
        // save.
        QTest::qSleep(random.bounded(150));
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished(10000));
        // CrashExit confirms the helper died from the signal, not by finishing.
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
        platform::removeAbandonedFiles(); // as the next start does

        // After cleanup only the target name may stand in the folder, with no temporary file,
        // hidden or otherwise.
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(path).fileName()});
        const QImage saved(path);
        QCOMPARE(saved.size(), pictures[0].size());
        // JPEG is lossy, so its content is checked by size only; the others must equal one of the
        // two pictures exactly, never a mix.
        if (mime != QLatin1String("image/jpeg")) {
            const QImage opaque = saved.convertToFormat(QImage::Format_RGB32);
            QVERIFY2(opaque == pictures[0] || opaque == pictures[1], "the file holds neither picture whole");
        }
    }
    // Every note made by the killed helpers must be gone along with its file.
    QVERIFY(QDir(platform::dataFolder() + QStringLiteral("/unfinished")).isEmpty());
    qunsetenv("XDG_DATA_HOME");
}

void TestImageExport::abandonedFilesAreRemovedOnlyWhenTheirOwnerIsGone()
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString notes = platform::dataFolder() + QStringLiteral("/unfinished");
    QVERIFY(QDir().mkpath(notes));
    const auto write = [](const QString& file, const QByteArray& text) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
    };
    // All three files exist before any note names them.
    const QByteArray leftover = QFile::encodeName(m_dir->filePath(QStringLiteral(".murello-left")));
    const QByteArray ours = QFile::encodeName(m_dir->filePath(QStringLiteral(".murello-ours")));
    const QByteArray userFile = QFile::encodeName(m_dir->filePath(QStringLiteral("wall.png")));
    for (const QByteArray& file : {leftover, ours, userFile}) {
        QVERIFY(write(QFile::decodeName(file), "x"));
    }
    // Noted by a process of an earlier boot; by one that runs now (this one); and a note that
    // names a file that is no temporary file of ours.
    QVERIFY(write(notes + QStringLiteral("/earlier-boot_1_1_0"), leftover));
    {
        // A note made by this live process; removeAbandonedFiles must leave it and its file alone.
        const platform::UnfinishedFileNote running(ours);
        QVERIFY(write(notes + QStringLiteral("/earlier-boot_2_1_0"), userFile));
        // The earlier-boot leftover must go, the live process's file must stay, and a note naming
        // a file that is not a temporary one must not delete that file.
        platform::removeAbandonedFiles();
        QVERIFY(!QFileInfo::exists(QFile::decodeName(leftover)));
        QVERIFY(QFileInfo::exists(QFile::decodeName(ours)));
        QVERIFY(QFileInfo::exists(QFile::decodeName(userFile)));
        // Both earlier-boot notes are removed, the one naming wall.png included, leaving only the
        // live one.
        QCOMPARE(QDir(notes).entryList(QDir::Files).size(), 1); // the running process's note
    }
    // Leaving the scope removes the live note as well.
    QVERIFY(QDir(notes).isEmpty());
    qunsetenv("XDG_DATA_HOME");
}

// Checked by the rename itself: what stands at the name when the file is complete is kept, a file,
// a link or a link to nothing, and nothing of the save is left beside it.
void TestImageExport::neverReplacingKeepsWhatIsThere()
{
    QDir dir(m_dir->path());
    // An empty file, so its size shows whether anything was written over it.
    const QString file = dir.filePath(QStringLiteral("staff.png"));
    QVERIFY(QFile(file).open(QIODevice::WriteOnly));
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling.png"))));
    for (const QString& name : {QStringLiteral("staff.png"), QStringLiteral("dangling.png")}) {
        // With Replacing::Never, an existing file and a dangling link both count as taken.
        QCOMPARE(imaging::writeFileAtomically(dir.filePath(name), QByteArray("ours"),
                                              imaging::Durability::Flushed, imaging::Replacing::Never),
                 int(imaging::SaveFileExists));
    }
    // The file is still empty and the link still leads to nowhere.
    QCOMPARE(QFileInfo(file).size(), 0);
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("dangling.png"))).symLinkTarget(),
             dir.filePath(QStringLiteral("nowhere")));
    // SaveBitmapAs keeps Replacing::Never the same way.
    QCOMPARE(imaging::SaveBitmapAs(testing::makePicture(8, 8, 0xFFFF0000), file, imaging::kPngMime,
                                   imaging::Durability::Flushed, imaging::Replacing::Never),
             int(imaging::SaveFileExists));
    QCOMPARE(imaging::writeFileAtomically(dir.filePath(QStringLiteral("new.png")), QByteArray("ours"),
                                          imaging::Durability::Flushed, imaging::Replacing::Never),
             int(imaging::SaveOk));
    // Exactly three names, with no temporary file from the refused or successful saves.
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             (QStringList{QStringLiteral("dangling.png"), QStringLiteral("new.png"),
                          QStringLiteral("staff.png")}));
}

QTEST_MAIN(TestImageExport)
#include "tst_imageexport.moc"
