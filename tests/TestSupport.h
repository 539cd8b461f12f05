#pragma once

#include "core/wallpaper/Composition.h"
#include "core/wallpaper/OutputFlow.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace testing {

// What the program printed and how it ended; status -1 when it crashed or ran past two minutes.
struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs the program under test ($WALLPAPER_BINARY) with arguments and waits for it.
ProgramRun runWallpaperProgram(const QStringList& arguments);

// Why no child process can start here, or empty where children start. A cross build's tests run
// under qemu-user, whose 7.2 refuses the clone with CLONE_PIDFD that Qt starts every child with.
// Asked of QProcess itself, and only where the test build says its tests run under an emulator, so
// that on this machine's own build a child that does not start is a failure as before.
QString whyChildrenCannotStart();

} // namespace testing

// Skips the test function where no child process can start.
#define SKIP_WHERE_CHILDREN_CANNOT_START()                                                                   \
    do {                                                                                                     \
        if (const QString why = testing::whyChildrenCannotStart(); !why.isEmpty())                           \
            QSKIP(qPrintable(why));                                                                          \
    } while (false)

namespace testing {

// A small tmpfs mounted for one test, unmounted when it goes. Needs root; isMounted() tells.
class SmallFilesystem {
public:
    explicit SmallFilesystem(const QString& where, qint64 bytes, bool readOnly = false);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool isMounted() const { return m_mounted; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    bool m_mounted = false;
};

// A directory of fake desktop tools, put first in PATH for as long as the object lives.
class FakeTools {
public:
    FakeTools();
    ~FakeTools();
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    // A shell script under that name.
    void add(const QString& name, const QByteArray& script);

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Flat colour, a gradient, noise and a grey ramp in four bands, with alpha varying across it when
// asked: every kind of block a wallpaper has, so that every PNG filter and JPEG block kind is used.
QImage bandedPicture(int width, int height, bool alpha = false);

// A picture with distinct content: a colour field with a few rectangles in other colours.
QImage makePicture(int width, int height, QRgb base);

// A picture of noise, like a photograph to the encoders: the same for the same seed.
QImage makeNoisyPicture(int width, int height, quint32 seed);

// Bounding box of the pixels where two pictures of one size differ; empty when they are equal.
QRect differingArea(const QImage& a, const QImage& b);

// How many pixels inside area have exactly this colour.
int countColour(const QImage& image, const QRect& area, QRgb colour);

// Where the ink of text drawn from its top-left corner (x, y) falls, as the text font says.
QRect expectedInk(const QString& text, int x, int y, float size, bool bold);

// The columns field, x, y, size and bold, and a row for each text both layouts place alike: the
// product name and the configuration column. A layout's own texts are added after them.
void addSharedTextPlaces();

// The text field of a record that a row of addSharedTextPlaces() names.
QString* sharedTextField(WallpaperTexts& texts, const QString& field);

// The grey that the texts' tests draw on, and a wallpaper surface of it.
inline constexpr QRgb kGrey = 0xFF808080;
QImage greySurface(int width, int height);

// Empty when ink starts within two pixels of where expected does; else what was found.
QString inkPlacementProblem(const QRect& ink, const QRect& expected);

// The first bytes of a file.
QByteArray fileSignature(const QString& path, int bytes = 8);

// Answers the output flow's questions as a test sets them, and records what was asked.
class FakeOutputServices : public imaging::OutputServices {
public:
    std::optional<imaging::SaveDialogAnswer> saveAnswer;
    bool replaceAnswer = false;
    bool wallpaperAnswer = false;
    bool wallpaperResult = true;
    QString wallpaperFailure;
    bool generateAnywayAnswer = true;

    int saveDialogs = 0;
    QStringList replaceQuestions;
    QStringList warnings;
    QStringList questions;
    QStringList opened;
    QStringList applied;
    QStringList generateQuestions;

    int messageCount() const
    {
        return static_cast<int>(replaceQuestions.size() + warnings.size() + questions.size() +
                                generateQuestions.size());
    }

    std::optional<imaging::SaveDialogAnswer> runSaveDialog() override
    {
        ++saveDialogs;
        return saveAnswer;
    }
    bool confirmReplace(const QString& path) override
    {
        replaceQuestions << path;
        return replaceAnswer;
    }
    void showWarning(const QString& text) override { warnings << text; }
    bool askOkCancel(const QString& text) override
    {
        questions << text;
        return wallpaperAnswer;
    }
    void openInViewer(const QString& path) override { opened << path; }
    imaging::WallpaperOutcome applyWallpaper(const QString& path) override
    {
        applied << path;
        return {wallpaperResult, wallpaperFailure};
    }
    bool askGenerateAnyway(const QString& text) override
    {
        generateQuestions << text;
        return generateAnywayAnswer;
    }
};

} // namespace testing
