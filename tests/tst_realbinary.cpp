// Drives the real program on a real X server (run under xvfb-run) as a person would: it looks at
// the window, clicks and types with xdotool, and watches the process end.
#include "TestSupport.h"
#include "core/wallpaper/PreviewFile.h"
#include "gui/WallpaperApp.h"
#include "gui/WallpaperDlg.h"
#include "gui/dialog/TabControl.h"
#include "gui/templates/ResourceIds.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Asks the window whether it answers, as a window manager does before it calls a window frozen:
// a _NET_WM_PING message, whose answer comes back to the root window.
class PingProbe {
public:
    PingProbe()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY; // what Qt sends its answer with
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~PingProbe() { xcb_disconnect(m_connection); }
    PingProbe(const PingProbe&) = delete;
    PingProbe& operator=(const PingProbe&) = delete;

    // True when the window answered within the time given.
    bool answers(xcb_window_t window, int withinMs)
    {
        const quint32 stamp = ++m_stamp;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_protocols;
        message.data.data32[0] = m_ping;
        message.data.data32[1] = stamp;
        message.data.data32[2] = window;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < withinMs) {
            while (xcb_generic_event_t* const event = xcb_poll_for_event(m_connection)) {
                const auto* const reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                const bool answered = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                                      reply->data.data32[0] == m_ping && reply->data.data32[1] == stamp;
                std::free(event);
                if (answered) {
                    return true;
                }
            }
            QTest::qSleep(5);
        }
        return false;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* const reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    quint32 m_stamp = 0;
};

} // namespace

// An upper bound on waits for the program: generous, since CI may run it under the sanitizers on a
// busy machine. Waits end as soon as the awaited thing happens.
constexpr int kPatienceMs = 15000;

class TestRealBinary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void showsTheWindowAndSwitchesTabs();
    void exitButtonEndsTheProgram();
    void escapeOnTheTabStripEndsTheProgram();
    void previewOpensTheFileInTheViewer();
    void hangingOrMissingViewerLeavesTheWindowResponsive_data();
    void hangingOrMissingViewerLeavesTheWindowResponsive();
    void missingChineseFontIsSaid();
    void slowDesktopToolNeitherFreezesNorOutlastsTheDeadline();
    void wallpaperThatCannotBeSetIsSaid();
    void readingTheMachineAsksOnlyWhenAFieldHeldText();
    void previewFlagsATextThatDoesNotFit();

private:
    bool start(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    bool xdotool(const QStringList& arguments, QString* output = nullptr);
    bool click(const QPoint& inWindow);
    QImage grabPageArea();
    // Until grab (the page area when none) shows something other than from.
    bool waitUntilChanged(const QImage& from, QImage* to, const std::function<QImage()>& grab = {});
    // The program's windows on the screen, the main one among them.
    QStringList programWindows();
    bool onlyTheMainWindowIsLeft();
    // Waits for a window of the program not in known, and gives it the keyboard.
    QString newWindow(const QStringList& known);
    bool generateInto(const QString& target);
    QString writePreview();

    QString m_binary;
    QTemporaryDir m_runtimeDir;
    testing::FakeOutputServices m_services;
    std::unique_ptr<CWallpaperDlg> m_twin; // same layout as the real window, never shown
    std::unique_ptr<QProcess> m_program;
    QString m_window;
    // The windows generateInto saw open: the main window, the save dialog and the question. Some
    // may still be on the screen for a moment after they closed.
    QStringList m_seenWindows;
};

void TestRealBinary::initTestCase()
{
    m_binary = qEnvironmentVariable("WALLPAPER_BINARY");
    QVERIFY2(QFileInfo(m_binary).isExecutable(), "WALLPAPER_BINARY names no program");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is not installed");
    QVERIFY(m_runtimeDir.isValid());
    QVERIFY(
        QFile::setPermissions(m_runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
    // The program's settings are the test's: in a folder of its own, shared with the program.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_runtimeDir.filePath(QStringLiteral("config"))));

    // Built here with the program's own style and fonts, the twin tells where the controls are.
    CWallpaperApp::setUpToolkit();
    m_twin = std::make_unique<CWallpaperDlg>(m_services);
    QVERIFY(m_twin->Create(nullptr));
}

void TestRealBinary::cleanup()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(kPatienceMs);
    }
    m_program.reset();
}

bool TestRealBinary::xdotool(const QStringList& arguments, QString* output)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << "xdotool" << arguments << "failed:" << process.readAllStandardError();
        return false;
    }
    if (output != nullptr) {
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    return true;
}

bool TestRealBinary::start(const QProcessEnvironment& environment)
{
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(environment);
    m_program->setProcessChannelMode(QProcess::ForwardedChannels);
    m_program->start(m_binary, {});
    if (!m_program->waitForStarted(10000)) {
        return false;
    }
    QString found;
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(m_program->processId()), QStringLiteral("--name"),
                  QStringLiteral("^Murello")},
                 &found)) {
        return false;
    }
    m_window = found.split(QLatin1Char('\n')).front();
    // No window manager runs here: give the window the keyboard focus and the pointer ourselves.
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QStringLiteral("5"),
                    QStringLiteral("5")}) &&
           xdotool({QStringLiteral("windowfocus"), m_window});
}

bool TestRealBinary::click(const QPoint& inWindow)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                    QString::number(inWindow.x()), QString::number(inWindow.y()), QStringLiteral("click"),
                    QStringLiteral("1")});
}

QImage TestRealBinary::grabPageArea()
{
    const QWidget& page = m_twin->notebookPage();
    const QRect area(page.mapTo(m_twin.get(), QPoint(0, 0)), page.size());
    return QGuiApplication::primaryScreen()->grabWindow(m_window.toULongLong()).toImage().copy(area);
}

bool TestRealBinary::waitUntilChanged(const QImage& from, QImage* to, const std::function<QImage()>& grab)
{
    return QTest::qWaitFor(
        [&] {
            *to = grab ? grab() : grabPageArea();
            return *to != from;
        },
        kPatienceMs);
}

QStringList TestRealBinary::programWindows()
{
    QString found;
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(m_program->processId()), QStringLiteral("--name"),
                  QStringLiteral("^Murello")},
                 &found)) {
        return {};
    }
    return found.split(QLatin1Char('\n'));
}

bool TestRealBinary::onlyTheMainWindowIsLeft()
{
    return QTest::qWaitFor([&] { return programWindows() == QStringList{m_window}; }, kPatienceMs);
}

QString TestRealBinary::newWindow(const QStringList& known)
{
    QStringList fresh;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            fresh = programWindows();
            for (const QString& window : known) {
                fresh.removeAll(window);
            }
            return !fresh.isEmpty();
        },
        kPatienceMs)); // what it found, if anything, is below
    if (fresh.isEmpty()) {
        return {};
    }
    QTest::qWait(300); // until it has drawn and placed its focus
    // No window manager gives it the keyboard: it is given here.
    return xdotool({QStringLiteral("windowfocus"), fresh.back()}) ? fresh.back() : QString();
}

bool TestRealBinary::generateInto(const QString& target)
{
    // Generate on the notebook page, a name typed into the save dialog, and OK to the question.
    QWidget* const generate = m_twin->notebookPage().controlById(rid::kNotebookGenerate);
    if (!click(generate->mapTo(m_twin.get(), generate->rect().center()))) {
        return false;
    }
    const QString dialog = newWindow({m_window});
    if (dialog.isEmpty() ||
        !xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), target})) {
        qWarning("no save dialog to type into");
        return false;
    }
    // The name field's completion may take the first Return; the next is sent only after a
    // generous wait, so that it never reaches the question that follows the save.
    const bool saved = QTest::qWaitFor(
        [&] {
            return QFileInfo::exists(target + QStringLiteral(".png")) ||
                   (xdotool({QStringLiteral("key"), QStringLiteral("Return")}) &&
                    QTest::qWaitFor([&] { return QFileInfo::exists(target + QStringLiteral(".png")); },
                                    4000));
        },
        kPatienceMs);
    if (!saved) {
        qWarning("the picture was not saved");
        return false;
    }
    const QString question = newWindow({m_window, dialog});
    m_seenWindows = QStringList{m_window, dialog, question};
    return !question.isEmpty() && xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

QString TestRealBinary::writePreview()
{
    const QString path = imaging::previewFilePath(platform::DirectoryAccess::Create);
    QFile file(path);
    return !path.isEmpty() && file.open(QIODevice::WriteOnly) && file.write("png") == 3 ? path : QString();
}

void TestRealBinary::showsTheWindowAndSwitchesTabs()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QVERIFY(start());
    QImage notebook;
    QVERIFY(QTest::qWaitFor([&] { return !(notebook = grabPageArea()).isNull(); }, kPatienceMs));
    QCOMPARE(notebook.size(), m_twin->notebookPage().size());

    // A click on the second tab's header shows the desktop page.
    QTabBar* const bar = m_twin->tabControl()->tabBar();
    QVERIFY(click(bar->mapTo(m_twin.get(), bar->tabRect(1).center())));
    QImage desktop;
    QVERIFY2(waitUntilChanged(notebook, &desktop), "the page did not change after a click on the second tab");

    // The arrow key on the focused strip goes back to the first page, which looks as it did.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Left")}));
    QImage again;
    QVERIFY(waitUntilChanged(desktop, &again));
    QCOMPARE(again, notebook);
}

void TestRealBinary::exitButtonEndsTheProgram()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString preview = writePreview();
    QVERIFY(!preview.isEmpty());
    QVERIFY(start());
    QWidget* const exitButton = m_twin->notebookPage().controlById(rid::kCancel);
    QVERIFY(click(exitButton->mapTo(m_twin.get(), exitButton->rect().center())));
    QVERIFY2(m_program->waitForFinished(kPatienceMs), "the program did not end after Exit");
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    QVERIFY(!QFile::exists(preview));
}

void TestRealBinary::escapeOnTheTabStripEndsTheProgram()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    const QString preview = writePreview();
    QVERIFY(!preview.isEmpty());
    QVERIFY(start());
    // The tab strip has the focus when the window opens.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QVERIFY2(m_program->waitForFinished(kPatienceMs), "the program did not end after Esc");
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    QVERIFY(QFile::exists(preview)); // only Exit deletes the preview
}

void TestRealBinary::previewOpensTheFileInTheViewer()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // The desktop's default viewer is reached through xdg-open; this one only notes what it was
    // asked to open.
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("opened.txt"));
    QFile viewer(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(viewer.open(QIODevice::WriteOnly));
    viewer.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + QFile::encodeName(record) + "\"\n");
    viewer.close();
    QVERIFY(viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       bin.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    const QString preview = imaging::previewFilePath(platform::DirectoryAccess::Create);
    QFile::remove(preview);

    QVERIFY(start(environment));
    QWidget* const previewButton = m_twin->notebookPage().controlById(rid::kNotebookPreview);
    QVERIFY(click(previewButton->mapTo(m_twin.get(), previewButton->rect().center())));
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo(record).size() > 0; }, kPatienceMs),
             "the viewer was not started");

    QFile opened(record);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    const QString asked = QString::fromUtf8(opened.readAll()).trimmed();
    const QString local = asked.startsWith(QLatin1String("file:")) ? QUrl(asked).toLocalFile() : asked;
    QCOMPARE(local, preview);
    QCOMPARE(QImage(preview).size(), QSize(1920, 1200)); // the first notebook theme, as PNG
}

void TestRealBinary::hangingOrMissingViewerLeavesTheWindowResponsive_data()
{
    QTest::addColumn<bool>("hangs");
    QTest::newRow("viewer hangs") << true;
    QTest::newRow("no viewer at all") << false;
}

void TestRealBinary::hangingOrMissingViewerLeavesTheWindowResponsive()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(bool, hangs);
    QTemporaryDir bin;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (hangs) {
        QFile viewer(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(viewer.open(QIODevice::WriteOnly));
        viewer.write("#!/bin/sh\nexec sleep 60 >/dev/null 2>&1\n");
        viewer.close();
        QVERIFY(viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        environment.insert(QStringLiteral("PATH"),
                           bin.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    } else {
        environment.insert(QStringLiteral("PATH"), bin.path()); // finds no viewer, nor anything else
    }
    const QString preview = imaging::previewFilePath(platform::DirectoryAccess::Create);
    QFile::remove(preview);
    QVERIFY(start(environment));
    const QImage before = grabPageArea();
    QWidget* const previewButton = m_twin->notebookPage().controlById(rid::kNotebookPreview);
    QVERIFY(click(previewButton->mapTo(m_twin.get(), previewButton->rect().center())));
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(preview); }, 10000));

    // The window still answers: the second tab shows, and Exit ends the program at once.
    QTabBar* const bar = m_twin->tabControl()->tabBar();
    QVERIFY(click(bar->mapTo(m_twin.get(), bar->tabRect(1).center())));
    QImage after;
    QVERIFY2(waitUntilChanged(before, &after), "the window did not answer after Preview");
    QVERIFY(click(bar->mapTo(m_twin.get(), bar->tabRect(0).center())));
    QWidget* const exitButton = m_twin->notebookPage().controlById(rid::kCancel);
    QTest::qWait(200);
    QVERIFY(click(exitButton->mapTo(m_twin.get(), exitButton->rect().center())));
    QVERIFY(m_program->waitForFinished(kPatienceMs));
    QCOMPARE(m_program->exitCode(), 0);
}

void TestRealBinary::missingChineseFontIsSaid()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // A font configuration that knows only a Latin face.
    QTemporaryDir config;
    QFile fonts(config.filePath(QStringLiteral("fonts.conf")));
    QVERIFY(fonts.open(QIODevice::WriteOnly));
    fonts.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<cachedir>" +
                QFile::encodeName(config.filePath(QStringLiteral("cache"))) + "</cachedir>\n</fontconfig>\n");
    fonts.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), fonts.fileName());

    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(environment);
    m_program->start(m_binary, {});
    QVERIFY(m_program->waitForStarted(10000));
    QString found;
    QVERIFY(xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--pid"), QString::number(m_program->processId()),
                     QStringLiteral("--name"), QStringLiteral("^Murello")},
                    &found)); // the program still comes up
    QByteArray said;
    [[maybe_unused]] const bool complete = QTest::qWaitFor(
        [&] {
            said += m_program->readAllStandardError();
            return said.contains("fonts-noto-cjk");
        },
        kPatienceMs);
    const QString error = QString::fromUtf8(said);
    QVERIFY2(error.contains(QStringLiteral("没有安装中文字体")), qPrintable(error));
    QVERIFY(error.contains(QStringLiteral("fonts-noto-cjk")));
}

void TestRealBinary::slowDesktopToolNeitherFreezesNorOutlastsTheDeadline()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // GNOME's tool answers every call well inside the limit of one call, but slowly: the calls
    // together would take half a minute. A call runs a helper, which it ends itself when it is
    // not stopped first.
    QTemporaryDir bin;
    const QString log = bin.filePath(QStringLiteral("helpers"));
    QFile tool(bin.filePath(QStringLiteral("gsettings")));
    QVERIFY(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\nsleep 120 & helper=$!\necho \"$helper\" >> '" + QFile::encodeName(log) +
               "'\nsleep 6\nkill \"$helper\"\n[ \"$1\" = list-keys ] && echo picture-uri\nexit 0\n");
    tool.close();
    QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       bin.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    QTemporaryDir saved;
    const QString target = saved.filePath(QStringLiteral("wall"));

    QVERIFY(start(environment));
    PingProbe probe;
    const xcb_window_t window = m_window.toUInt();
    QVERIFY(probe.answers(window, kPatienceMs));
    QVERIFY(generateInto(target));
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo(log).size() > 0; }, kPatienceMs),
             "the tool was not called");

    // While the program waits for the tool, the window answers every ping promptly; the whole ends
    // by the program's one deadline of 20 s however many calls remain, and the call stopped then
    // takes its helper with it.
    QElapsedTimer applying;
    applying.start();
    const auto helperRuns = [&] {
        QFile pids(log);
        if (!pids.open(QIODevice::ReadOnly)) {
            return false;
        }
        for (const QByteArray& pid : pids.readAll().split('\n')) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.trimmed())));
            if (!pid.trimmed().isEmpty() && stat.open(QIODevice::ReadOnly) &&
                !stat.readAll().contains(") Z ")) {
                return true;
            }
        }
        return false;
    };
    QElapsedTimer quiet; // how long no call has been under way
    quiet.start();
    int pings = 0;
    while (quiet.elapsed() < 2000 && applying.elapsed() < 60000) {
        if (helperRuns()) {
            quiet.restart();
        }
        QVERIFY2(
            probe.answers(window, 1000),
            qPrintable(QStringLiteral("no answer %1 ms into setting the wallpaper").arg(applying.elapsed())));
        ++pings;
        QTest::qWait(100);
    }
    const qint64 took = applying.elapsed() - quiet.elapsed();
    QVERIFY2(took > 15000 && took < 23000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
    QVERIFY(pings > 20);
    QFile pids(log);
    QVERIFY(pids.open(QIODevice::ReadOnly));
    QCOMPARE(pids.readAll().count('\n'), 4); // list-keys, get, set, and the one stopped at the deadline
}

void TestRealBinary::wallpaperThatCannotBeSetIsSaid()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // No desktop the program knows, no portal, and no feh for the plain X server.
    QTemporaryDir bin;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), bin.path());
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    QTemporaryDir saved;
    const QString target = saved.filePath(QStringLiteral("wall"));
    QVERIFY(start(environment));
    QVERIFY(generateInto(target));
    // A warning opens after the question, and the file stays saved.
    const QString warning = newWindow(m_seenWindows);
    QVERIFY2(!warning.isEmpty(), "no warning that the wallpaper was not set");
    if (const QString look = qEnvironmentVariable("WALLPAPER_SCREENSHOTS"); !look.isEmpty()) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QDir(look).filePath(QStringLiteral("wallpaper-not-set.png")));
    }
    QVERIFY(QFileInfo::exists(target + QStringLiteral(".png")));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY(onlyTheMainWindowIsLeft());
    QCOMPARE(m_program->state(), QProcess::Running);
}

void TestRealBinary::readingTheMachineAsksOnlyWhenAFieldHeldText()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QVERIFY(start());
    QWidget* const cpu = m_twin->notebookPage().controlById(rid::kNotebookCpu);
    const QRect cpuArea(cpu->mapTo(m_twin.get(), QPoint(0, 0)), cpu->size());
    const auto grabCpu = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(m_window.toULongLong()).toImage().copy(cpuArea);
    };
    const QImage empty = grabCpu();

    // Empty fields: this machine's values go in, and a message says what was read.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+r")}));
    const QString result = newWindow({m_window});
    QVERIFY2(!result.isEmpty(), "no message after reading the machine");
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY(onlyTheMainWindowIsLeft());
    QImage filled;
    QVERIFY2(waitUntilChanged(empty, &filled, [&] { return grabCpu(); }), "the CPU field was not filled");

    // A field with other text: first the question, whose default keeps what was typed.
    QVERIFY(click(cpuArea.center()));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("x")}));
    QImage typed;
    QVERIFY(waitUntilChanged(filled, &typed, [&] { return grabCpu(); }));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+r")}));
    const QString question = newWindow({m_window, result});
    QVERIFY2(!question.isEmpty(), "no question about the field that held text");
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY2(!newWindow({m_window, question}).isEmpty(), "no message after the question");
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY(onlyTheMainWindowIsLeft());
    QTest::qWait(300);
    QCOMPARE(grabCpu(), typed);
}

void TestRealBinary::previewFlagsATextThatDoesNotFit()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // The pane shown, as on a screen with room for it (remembered for the program too).
    m_twin->setPreviewShown(true);
    QVERIFY(start());
    const PreviewPane* const pane = m_twin->previewPane();
    const QRect picture(pane->picture()->mapTo(m_twin.get(), QPoint(0, 0)), pane->picture()->size());
    const QRect lines(pane->problems()->mapTo(m_twin.get(), QPoint(0, 0)),
                      QSize(pane->width(), pane->problems()->fontMetrics().height() * 2));
    const auto grab = [&](const QRect& area) {
        return QGuiApplication::primaryScreen()->grabWindow(m_window.toULongLong()).toImage().copy(area);
    };
    const auto redPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                count += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60 ? 1 : 0;
            }
        }
        return count;
    };
    QImage shown = grab(picture);
    QVERIFY(QTest::qWaitFor(
        [&] {
            shown = grab(picture);
            return !shown.isNull() && shown.pixel(shown.width() / 2, shown.height() / 2) !=
                                          pane->palette().window().color().rgb();
        },
        kPatienceMs));
    QCOMPARE(redPixels(shown), 0);
    const QImage noLines = grab(lines);

    QWidget* const cpu = m_twin->notebookPage().controlById(rid::kNotebookCpu);
    QVERIFY(click(cpu->mapTo(m_twin.get(), cpu->rect().center())));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"),
                     QStringLiteral("Intel Core i9-14900K 24 cores 32 threads up to 6.0 GHz, and more")}));
    // A red frame round the CPU's row, and a line under the picture.
    QVERIFY2(QTest::qWaitFor([&] { return redPixels(grab(picture)) > 100; }, kPatienceMs),
             "no red frame in the preview");
    QImage said;
    QVERIFY2(waitUntilChanged(noLines, &said, [&] { return grab(lines); }), "no line under the preview");
}

QTEST_MAIN(TestRealBinary)
#include "tst_realbinary.moc"
