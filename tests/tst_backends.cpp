/*
 * Tests the wallpaper backends and the helpers around them: the GVariant and JavaScript string
 * literals, desktop detection from environment variables, the variable that forces a backend, the
 * commands each desktop's backend issues, the plain-path check, and how ApplyWallpaper reports
 * failure. FakeCommands takes the place of SystemCommands: it records every program run and D-Bus
 * call and answers through a lambda that each test may replace. RecordingBackend takes the place
 * of a backend. The GSettings tests use ProcessCommands against the key file backend in a
 * temporary XDG_CONFIG_HOME, so they run the real gsettings tool. init gives every test function
 * fresh temporary folders; variables set with qputenv stay set for the rest of the process.
 */
#include "TestSupport.h"
#include "core/backends/BackendLoader.h"
#include "core/backends/PlainAlias.h"
#include "core/backends/ScriptLiterals.h"
#include "core/backends/Wallpaper.h"
#include "core/imaging/ImageExport.h"
#include "core/system/PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>

using namespace platform;

// Registers Desktop as a metatype so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(platform::Desktop)

namespace {

// Records what a backend runs and answers as the test says.
class FakeCommands : public SystemCommands {
public:
    QList<QStringList> runs; // program first, then its arguments
    // Argument list of each D-Bus call, in the same order as callTargets.
    QList<QVariantList> calls;
    // Each D-Bus target as one string, "service path interface method", so a test can compare all
    // the targets with a single QCOMPARE.
    QStringList callTargets;
    // By default every run succeeds: per the notes in failuresComeBackAsFalse, the fields mean
    // started, did not time out, exit code 0, and no output. Tests replace this lambda to script
    // the output of particular commands.
    std::function<CommandResult(const QStringList&)> answer = [](const QStringList&) {
        return CommandResult{true, false, 0, {}, {}};
    };
    // When set to false, callDBus returns nullopt. The Plasma test uses this to make its one D-Bus
    // call fail.
    bool dbusAnswer = true;

    // The command line is appended before answer is called, so answer sees the program at index 0
    // and its subcommand at index 1, as the MATE and XFCE answers expect.
    CommandResult run(const QString& program, const QStringList& arguments) override
    {
        runs << (QStringList{program} + arguments);
        return answer(runs.back());
    }
    std::optional<QVariantList> callDBus(const QString& service, const QString& path,
                                         const QString& interface, const QString& method,
                                         const QVariantList& arguments) override
    {
        callTargets << QStringList{service, path, interface, method}.join(QLatin1Char(' '));
        calls << arguments;
        return dbusAnswer ? std::optional<QVariantList>(QVariantList()) : std::nullopt;
    }
    // The property read, the name-owner check and the portal request always report nothing, so any
    // backend code that relies on them takes its "absent" branch.
    std::optional<QVariant> dbusProperty(const QString&, const QString&, const QString&,
                                         const QString&) override
    {
        return std::nullopt;
    }
    bool dbusNameHasOwner(const QString&) override { return false; }
    std::optional<uint> callPortalRequest(const QString&, const QString&, QVariantList) override
    {
        return std::nullopt;
    }
};

// A backend that notes what it was given.
class RecordingBackend : public WallpaperBackend {
public:
    // Each path the backend was given, in order. Tests check it to see whether ApplyWallpaper
    // reached the backend, and how many times.
    QStringList paths;
    // Returned by every setWallpaper call, so a test can check that ApplyWallpaper passes the
    // backend's result on.
    bool result = true;

    Desktop desktop() const override { return Desktop::X11; }
    bool setWallpaper(const QString& path) override
    {
        paths << path;
        return result;
    }
};

// File names containing quotes, a double space, a newline, non-ASCII text, shell substitution
// syntax, a semicolon, a comma and a backslash. They serve both as literal round-trip inputs and
// as real picture names on disk.
const QStringList kAwkwardNames{
    QStringLiteral("it's \"ours\".png"),
    QStringLiteral("two  spaces and\nnewline.png"),
    QStringLiteral("联想 桌面壁纸.png"),
    QStringLiteral("$(touch pwned)`touch pwned2`${HOME}$$;,x\\y.png"),
};

} // namespace

// One private slot per test. QtTest runs each *_data slot first and then runs the matching test
// once per row it adds.
class TestBackends : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function, so each one starts with new folders and a
    // fresh XDG_RUNTIME_DIR.
    void init();

    void literalsRoundTrip_data();
    void literalsRoundTrip();
    void gvariantTextAsGsettingsPrintsIt_data();
    void gvariantTextAsGsettingsPrintsIt();
    void desktopComesFromTheSession_data();
    void desktopComesFromTheSession();
    void forcingVariable_data();
    void forcingVariable();
    void ukuiStoreGetsThePathScaledToFit();
    void gnomeStoreGetsTheFileScaledToFit();
    void gnomeSeesTheSamePathAgainAsAChange();
    void mateTakesAPlainPath();
    void plasmaRunsOneScriptWithTheUriAsALiteral();
    void xfceSetsEveryMonitorAndWorkspace();
    void lxqtAndFehGetThePathAsOneArgument();
    void swayGetsOnlyAPlainNameForThePicture();
    void plainPaths_data();
    void plainPaths();
    void failuresComeBackAsFalse();
    void theSavedFileIsApplied_data();
    void theSavedFileIsApplied();

private:
    // Writes a small picture at a path relative to m_dir, creating subfolders as needed. Returns
    // the full path, or an empty string if saving failed.
    QString makeImage(const QString& name);

    // m_dir holds the pictures the tests create; m_runtime is pointed to by XDG_RUNTIME_DIR.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_runtime;
};

void TestBackends::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_runtime->isValid());
    // Restricts the runtime folder to its owner, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

QString TestBackends::makeImage(const QString& name)
{
    const QString path = m_dir->filePath(name);
    // Chooses the format from the ending: ".jpg" only in lower case, ".bmp" in any case, and PNG
    // otherwise. For example, "WALL.BMP" is saved as image/bmp and "v1.2/wall" as image/png.
    const QString mime = name.endsWith(QLatin1String(".jpg")) ? QStringLiteral("image/jpeg")
                         : name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)
                             ? QStringLiteral("image/bmp")
                             : QStringLiteral("image/png");
    // Names such as "ukui/…" or "v1.2/wall" need their folder to exist before the save.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // SaveBitmapAs returns 0 on success; any other value turns into an empty path, which callers
    // test with isEmpty.
    return imaging::SaveBitmapAs(testing::makePicture(32, 24, qRgb(9, 9, 9)), path, mime) == 0 ? path
                                                                                               : QString();
}

void TestBackends::literalsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    for (const QString& name : kAwkwardNames) {
        // Row names are the first 12 characters of each name, which is enough to tell the awkward
        // names apart in test output.
        QTest::newRow(qPrintable(name.left(12))) << name;
    }
    // Besides the awkward names, the rows cover the empty string, tab and other control
    // characters, and byte order marks at both ends.
    QTest::newRow("empty") << QString();
    QTest::newRow("control characters") << QStringLiteral("a\tb\x01\x7f");
    QTest::newRow("byte order marks") << QStringLiteral("\uFEFFa\uFEFF.png");
}

void TestBackends::literalsRoundTrip()
{
    QFETCH(QString, text);
    // Encoding to a GVariant literal and parsing it back must give exactly the original text.
    // Wrapping the expected value in optional also fails the test if the parser returns nullopt.
    QCOMPARE(parseGVariantString(gvariantStringLiteral(text)), std::optional<QString>(text));
}

void TestBackends::gvariantTextAsGsettingsPrintsIt_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("value");
    QTest::newRow("byte order mark first")
        << QStringLiteral("'\\ufeffwall.png'\n") << QStringLiteral("\uFEFFwall.png");
    // \U with eight hex digits stands for a character outside the basic plane; in the QString it
    // becomes a surrogate pair.
    QTest::newRow("beyond the basic plane")
        << QStringLiteral("'\\U0001f600'") << QStringLiteral("\U0001F600");
    QTest::newRow("double quotes") << QStringLiteral("\"it's\"") << QStringLiteral("it's");
    QTest::newRow("escaped quote") << QStringLiteral("'it\\'s'") << QStringLiteral("it's");
}

void TestBackends::gvariantTextAsGsettingsPrintsIt()
{
    QFETCH(QString, printed);
    QFETCH(QString, value);
    QCOMPARE(parseGVariantString(printed), std::optional<QString>(value));
}

void TestBackends::desktopComesFromTheSession_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<Desktop>("desktop");
    // These rows fix the detection rules. XDG_CURRENT_DESKTOP may be a colon-separated list in
    // which a known entry is found after unknown ones ("ubuntu:GNOME", "X-Generic:DDE"). Session
    // names match in any case.
    QTest::newRow("GNOME") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=GNOME")} << Desktop::Gnome;
    QTest::newRow("Ubuntu's GNOME") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=ubuntu:GNOME")}
                                    << Desktop::Gnome;
    QTest::newRow("Budgie") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=Budgie:GNOME")}
                            << Desktop::Gnome;
    QTest::newRow("KDE") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=KDE")} << Desktop::Plasma;
    QTest::newRow("XFCE") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=XFCE")} << Desktop::Xfce;
    QTest::newRow("Cinnamon") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=X-Cinnamon")}
                              << Desktop::Cinnamon;
    QTest::newRow("MATE") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=MATE")} << Desktop::Mate;
    QTest::newRow("LXQt") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=LXQt")} << Desktop::Lxqt;
    QTest::newRow("sway") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=sway")} << Desktop::Sway;
    QTest::newRow("Deepin") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=Deepin")} << Desktop::Dde;
    QTest::newRow("UOS's DDE, in a list")
        << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=X-Generic:DDE")} << Desktop::Dde;
    QTest::newRow("UKUI") << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=UKUI")} << Desktop::Ukui;
    QTest::newRow("ukui in lower case, as session")
        << QStringList{QStringLiteral("XDG_SESSION_DESKTOP=ukui")} << Desktop::Ukui;
    // When XDG_CURRENT_DESKTOP names nothing known, detection goes on to XDG_SESSION_DESKTOP
    // instead of returning None.
    QTest::newRow("unknown name, then a known one")
        << QStringList{QStringLiteral("XDG_CURRENT_DESKTOP=Foo"), QStringLiteral("XDG_SESSION_DESKTOP=xfce")}
        << Desktop::Xfce;
    QTest::newRow("only DESKTOP_SESSION")
        << QStringList{QStringLiteral("DESKTOP_SESSION=plasma")} << Desktop::Plasma;
    // Without any desktop name, a sway socket, the KDE session flag or a bare DISPLAY still decide
    // the result. An empty environment gives None.
    QTest::newRow("sway socket") << QStringList{QStringLiteral("SWAYSOCK=/run/user/1000/sway.sock")}
                                 << Desktop::Sway;
    QTest::newRow("KDE session flag")
        << QStringList{QStringLiteral("KDE_FULL_SESSION=true")} << Desktop::Plasma;
    QTest::newRow("plain X server") << QStringList{QStringLiteral("DISPLAY=:0")} << Desktop::X11;
    QTest::newRow("nothing at all") << QStringList{} << Desktop::None;
}

void TestBackends::desktopComesFromTheSession()
{
    QFETCH(QStringList, variables);
    QFETCH(Desktop, desktop);
    // Starts from an empty environment, not the process's own, so the variables of the session
    // running the test cannot change the result.
    QProcessEnvironment environment;
    for (const QString& variable : variables) {
        // Splits at the first '=' only: section(…, 1) returns everything after it, so a value that
        // itself contains '=' stays whole.
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    }
    QCOMPARE(detectDesktop(environment), desktop);
}

void TestBackends::forcingVariable_data()
{
    QTest::addColumn<QString>("value");
    // Desktop has no value for "not forced", so this column is an int, with -1 for that case.
    QTest::addColumn<int>("desktop"); // -1: not forced
    QTest::addColumn<bool>("error");
    QTest::newRow("not set") << QString() << -1 << false;
    QTest::newRow("dde") << QStringLiteral("dde") << int(Desktop::Dde) << false;
    // Surrounding blanks are ignored and case does not matter: " UKUI " forces Ukui.
    QTest::newRow("case and blanks") << QStringLiteral(" UKUI ") << int(Desktop::Ukui) << false;
    QTest::newRow("plain X") << QStringLiteral("x11") << int(Desktop::X11) << false;
    QTest::newRow("portal") << QStringLiteral("portal") << int(Desktop::Portal) << false;
    // An unknown value gives Desktop::None together with an error message, not a missing result.
    QTest::newRow("unknown name") << QStringLiteral("windows") << int(Desktop::None) << true;
}

void TestBackends::forcingVariable()
{
    QFETCH(QString, value);
    QFETCH(int, desktop);
    QFETCH(bool, error);
    QProcessEnvironment environment;
    // Every row runs in a GNOME session, so the unforced row must fall back to the GNOME backend
    // and each forced row must override it.
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    if (!value.isNull()) {
        environment.insert(QStringLiteral("MURELLO_WALLPAPER_BACKEND"), value);
    }
    QString said;
    // forcedDesktop writes to said only when there is an error, so a non-empty said is what marks
    // the error rows.
    const std::optional<Desktop> forced = forcedDesktop(environment, &said);
    QCOMPARE(forced ? int(*forced) : -1, desktop);
    QCOMPARE(!said.isEmpty(), error);
    FakeCommands commands;
    // Builds the backend from the same environment, so the forcing variable must win over
    // XDG_CURRENT_DESKTOP here as well.
    const auto backend = sessionWallpaperBackend(environment, commands, &said);
    if (error) {
        // Never quietly another backend: nothing is set, and the message names the value.
        QVERIFY(!backend);
        QVERIFY(said.contains(value));
    } else {
        QVERIFY(backend);
        // For the unforced row (-1), the backend comes from the session, which is GNOME.
        QCOMPARE(backend->desktop(), desktop < 0 ? Desktop::Gnome : Desktop(desktop));
    }
}

void TestBackends::ukuiStoreGetsThePathScaledToFit()
{
    SKIP_WHERE_CHILDREN_CANNOT_START();
    // The desktop's own schema, compiled into a folder of the test's, and a real key-file store.
    QTemporaryDir schemas;
    // A schema of the test's own with the picture-filename and picture-options keys. The options
    // key is an enum, so gsettings stores and prints the option's nick.
    QFile schema(schemas.filePath(QStringLiteral("org.ukui.background.gschema.xml")));
    QVERIFY(schema.open(QIODevice::WriteOnly));
    schema.write(R"(<schemalist>
  <enum id="org.ukui.background.options">
    <value nick="wallpaper" value="1"/><value nick="centered" value="2"/><value nick="scaled" value="3"/>
    <value nick="stretched" value="4"/><value nick="zoom" value="5"/><value nick="spanned" value="6"/>
  </enum>
  <schema id="org.ukui.background" path="/org/ukui/desktop/background/">
    <key name="picture-filename" type="s"><default>''</default><summary>Picture file</summary></key>
    <key name="picture-options" enum="org.ukui.background.options"><default>'zoom'</default><summary>Fit</summary></key>
  </schema>
</schemalist>
)");
    schema.close();
    // glib-compile-schemas writes the compiled schema into the same folder, which
    // GSETTINGS_SCHEMA_DIR then points to.
    QCOMPARE(QProcess::execute(QStringLiteral("glib-compile-schemas"), {schemas.path()}), 0);
    QTemporaryDir config;
    qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(schemas.path()));
    // The key file backend under a temporary XDG_CONFIG_HOME keeps every write out of the user's
    // real settings.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ProcessCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::Ukui, commands);
    // Reads a key back through the same real commands object, so the check goes through gsettings
    // and the store instead of through the backend.
    const auto stored = [&](const QString& key) {
        return commands.run(QStringLiteral("gsettings"),
                            {QStringLiteral("get"), QStringLiteral("org.ukui.background"), key});
    };
    for (const QString& name : kAwkwardNames) {
        const QString path = makeImage(QStringLiteral("ukui/") + name);
        // On failure, prints the backend's own reason.
        QVERIFY2(backend->setWallpaper(path), qPrintable(backend->failureReason()));
        // The stored value is the plain path, not a URI. Each awkward name must come back
        // unchanged after gsettings has printed and quoted it.
        QCOMPARE(parseGVariantString(QString::fromUtf8(stored(QStringLiteral("picture-filename")).output)),
                 std::optional<QString>(path));
        QCOMPARE(stored(QStringLiteral("picture-options")).output.trimmed(), QByteArray("'scaled'"));
    }
    // Removes the test's schema folder from the search path again, so later tests do not see it.
    qunsetenv("GSETTINGS_SCHEMA_DIR");
}

void TestBackends::gnomeStoreGetsTheFileScaledToFit()
{
    // A real settings store: GSettings' key file backend in a configuration directory of our own.
    QTemporaryDir config;
    // The same isolated key file store as the UKUI test. This test relies on the system's
    // installed org.gnome.desktop.background schema.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ProcessCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::Gnome, commands);
    for (const QString& name : kAwkwardNames) {
        const QString path = makeImage(QStringLiteral("gnome/") + name);
        QVERIFY(!path.isEmpty());
        // Goes through ApplyWallpaper rather than calling the backend directly, so the path it
        // hands on is checked as well.
        QVERIFY(imaging::ApplyWallpaper(path, backend.get()));
        // Both the light and the dark picture key must hold the picture.
        for (const QString& key : {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}) {
            const CommandResult stored =
                commands.run(QStringLiteral("gsettings"),
                             {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
            QVERIFY(stored.succeeded());
            const auto uri = parseGVariantString(QString::fromUtf8(stored.output));
            QVERIFY(uri);
            // The keys hold file URIs; toLocalFile turns each one back into a path that must equal
            // the original, whatever characters the name contains.
            QCOMPARE(QUrl(*uri).toLocalFile(), path);
        }
        const CommandResult options =
            commands.run(QStringLiteral("gsettings"),
                         {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                          QStringLiteral("picture-options")});
        QCOMPARE(options.output.trimmed(), QByteArray("'scaled'"));
    }
    // The name containing "$(touch pwned)" must not have caused a file called pwned to appear in
    // the picture folder.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("gnome/pwned"))));
}

void TestBackends::gnomeSeesTheSamePathAgainAsAChange()
{
    // The real store, read back after every write of the picture key: a watcher such as the
    // desktop only hears of a write that changes the value, so the same path must pass through
    // another value first. (Watching with `gsettings monitor` instead depends on how quickly the
    // key file backend notices the file, and merges writes that come close together.)
    class StoreHistory final : public SystemCommands {
    public:
        // Passes every call on to real commands and only watches the results.
        ProcessCommands real;
        // The stored picture-uri after each write to it, read back at once. A value that does not
        // parse is recorded as "?".
        QStringList pictureUris;
        CommandResult run(const QString& program, const QStringList& arguments) override
        {
            const CommandResult result = real.run(program, arguments);
            // Reacts only to "gsettings set <schema> picture-uri …". The dark key has a different
            // name and is not recorded.
            if (arguments.value(0) == QLatin1String("set") &&
                arguments.value(2) == QLatin1String("picture-uri")) {
                const CommandResult stored = real.run(
                    program, {QStringLiteral("get"), arguments.at(1), QStringLiteral("picture-uri")});
                pictureUris
                    << parseGVariantString(QString::fromUtf8(stored.output)).value_or(QStringLiteral("?"));
            }
            return result;
        }
        std::optional<QVariantList> callDBus(const QString& service, const QString& path,
                                             const QString& interface, const QString& method,
                                             const QVariantList& arguments) override
        {
            return real.callDBus(service, path, interface, method, arguments);
        }
        std::optional<QVariant> dbusProperty(const QString& service, const QString& path,
                                             const QString& interface, const QString& name) override
        {
            return real.dbusProperty(service, path, interface, name);
        }
        bool dbusNameHasOwner(const QString& service) override { return real.dbusNameHasOwner(service); }
        std::optional<uint> callPortalRequest(const QString& interface, const QString& method,
                                              QVariantList arguments) override
        {
            return real.callPortalRequest(interface, method, std::move(arguments));
        }
    };

    QTemporaryDir config;
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    StoreHistory commands;
    const auto backend = makeWallpaperBackend(Desktop::Gnome, commands);
    const QString path = makeImage(QStringLiteral("wall.png"));
    QVERIFY(imaging::ApplyWallpaper(path, backend.get()));
    // The first time a path is applied, exactly one write is expected.
    QCOMPARE(commands.pictureUris.size(), 1);
    const QString uri = commands.pictureUris.front();
    QCOMPARE(QUrl(uri).toLocalFile(), path);

    // Generate wrote a new picture under the same name; applying it again must be a change.
    commands.pictureUris.clear();
    QVERIFY(imaging::ApplyWallpaper(path, backend.get()));
    // Applying the same path again is expected to write the key twice, first an empty value and
    // then the URI, so a watcher sees two changes instead of none.
    QCOMPARE(commands.pictureUris, (QStringList{QString(), uri}));
}

void TestBackends::mateTakesAPlainPath()
{
    FakeCommands commands;
    // The backend first lists the schema's keys; this answer says both keys exist. Every other
    // command prints an empty GVariant string.
    commands.answer = [](const QStringList& run) {
        if (run.value(1) == QLatin1String("list-keys")) {
            return CommandResult{true, false, 0, "picture-filename\npicture-options\n", {}};
        }
        return CommandResult{true, false, 0, "''\n", {}};
    };
    const auto backend = makeWallpaperBackend(Desktop::Mate, commands);
    const QString path = QStringLiteral("/srv/壁纸/it's \"ours\"\n.png");
    QVERIFY(backend->setWallpaper(path));
    // The picture write is expected as the third run, after two earlier runs by the backend.
    const QStringList set = commands.runs.at(2);
    QCOMPARE(set.mid(0, 4),
             (QStringList{QStringLiteral("gsettings"), QStringLiteral("set"),
                          QStringLiteral("org.mate.background"), QStringLiteral("picture-filename")}));
    // The value is a GVariant literal of the plain path. Parsing it back must give the path
    // unchanged, including its quotes and newline.
    QCOMPARE(parseGVariantString(set.at(4)), std::optional<QString>(path));
    // Fitting is set last, as the nick 'scaled'.
    QCOMPARE(commands.runs.back(),
             (QStringList{QStringLiteral("gsettings"), QStringLiteral("set"),
                          QStringLiteral("org.mate.background"), QStringLiteral("picture-options"),
                          QStringLiteral("'scaled'")}));
}

void TestBackends::plasmaRunsOneScriptWithTheUriAsALiteral()
{
    FakeCommands commands;
    const auto backend = makeWallpaperBackend(Desktop::Plasma, commands);
    QVERIFY(backend->setWallpaper(QStringLiteral("/home/店员/it's \"ours\"\n.png")));
    // The whole change is exactly one D-Bus call, the shell's evaluateScript, with the script as
    // its first argument.
    QCOMPARE(
        commands.callTargets,
        QStringList{QStringLiteral("org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell evaluateScript")});
    const QString script = commands.calls.front().front().toString();
    // The image is a file URI in a JavaScript string. Non-ASCII characters, the quote, the space,
    // the double quote and the newline all appear percent-encoded, so nothing in the name can end
    // the string literal.
    QVERIFY2(script.startsWith(QStringLiteral("var image = \"file:///home/%E5%BA%97%E5%91%98/"
                                              "it%27s%20%22ours%22%0A.png\";\n")),
             qPrintable(script));
    QVERIFY(script.contains(QStringLiteral("d.writeConfig(\"FillMode\", 1);")));
    QCOMPARE(javaScriptStringLiteral(u"a\"b\\c\nd\u2028"), QStringLiteral("\"a\\\"b\\\\c\\u000ad\\u2028\""));

    // A failed D-Bus call must make setWallpaper return false.
    commands.dbusAnswer = false;
    QVERIFY(!backend->setWallpaper(QStringLiteral("/tmp/a.png")));
}

void TestBackends::xfceSetsEveryMonitorAndWorkspace()
{
    const QString path = QStringLiteral("/home/店员/wall paper.png");
    FakeCommands commands;
    commands.answer = [&](const QStringList& run) {
        // Listing the properties (-l) shows two workspaces on HDMI-1 and one on eDP-1, plus a
        // single-workspace-mode property that is not a picture key.
        if (run.contains(QStringLiteral("-l"))) {
            return CommandResult{true,
                                 false,
                                 0,
                                 "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                                 "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                                 "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n"
                                 "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n"
                                 "/backdrop/single-workspace-mode\n",
                                 {}};
        }
        // A read of one property is five words long; the eDP-1 read reports that the picture
        // already has this path.
        if (run.size() == 5 &&
            run.at(4) == QLatin1String("/backdrop/screen0/monitoreDP-1/workspace0/last-image")) {
            return CommandResult{true, false, 0, path.toUtf8() + '\n', {}}; // already this picture
        }
        return CommandResult{true, false, 0, {}, {}};
    };
    const auto backend = makeWallpaperBackend(Desktop::Xfce, commands);
    // Reaching the expected writes below shows that both monitors and both HDMI-1 workspaces were
    // found in the listing.
    QVERIFY(backend->setWallpaper(path));

    QStringList sets;
    for (const QStringList& run : commands.runs) {
        // Every run, reads and writes alike, must target the xfce4-desktop channel.
        QCOMPARE(run.mid(0, 3), (QStringList{QStringLiteral("xfconf-query"), QStringLiteral("-c"),
                                             QStringLiteral("xfce4-desktop")}));
        if (run.contains(QStringLiteral("-s"))) {
            // Keeps only the writes, without the channel arguments, in the order they ran.
            sets << run.mid(3).join(QLatin1Char(' '));
        }
    }
    const QString hdmi0 = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/");
    const QString hdmi1 = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace1/");
    const QString edp = QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/");
    // For each workspace the picture is written, then the style is written as an int 4. -n creates
    // the style property where the listing lacked it, as for HDMI-1 workspace1. Only the eDP-1
    // workspace, which already showed this path, is cleared first. That makes seven writes in all.
    QCOMPARE(sets, (QStringList{
                       QStringLiteral("-p %1last-image -s %2").arg(hdmi0, path),
                       QStringLiteral("-p %1image-style -n -t int -s 4").arg(hdmi0),
                       QStringLiteral("-p %1last-image -s %2").arg(hdmi1, path),
                       QStringLiteral("-p %1image-style -n -t int -s 4").arg(hdmi1),
                       QStringLiteral("-p %1last-image -s ").arg(edp), // cleared first: the same name again
                       QStringLiteral("-p %1last-image -s %2").arg(edp, path),
                       QStringLiteral("-p %1image-style -n -t int -s 4").arg(edp),
                   }));
}

void TestBackends::lxqtAndFehGetThePathAsOneArgument()
{
    // A path with shell syntax, a space and a quote, which must reach each tool unchanged and
    // inside a single argument.
    const QString path = QStringLiteral("/home/店员/$(rm -rf ~) it's.png");
    FakeCommands commands;
    QVERIFY(makeWallpaperBackend(Desktop::Lxqt, commands)->setWallpaper(path));
    // The plain X11 backend uses feh; both backends share one FakeCommands, so their runs are at 0
    // and 1.
    QVERIFY(makeWallpaperBackend(Desktop::X11, commands)->setWallpaper(path));
    // pcmanfm-qt takes the path joined to its option in a single argument.
    QCOMPARE(commands.runs.at(0),
             (QStringList{QStringLiteral("pcmanfm-qt"), QStringLiteral("--set-wallpaper=") + path,
                          QStringLiteral("--wallpaper-mode=fit")}));
    QCOMPARE(commands.runs.at(1), (QStringList{QStringLiteral("feh"), QStringLiteral("--bg-max"),
                                               QStringLiteral("--no-xinerama"), path}));
}

void TestBackends::swayGetsOnlyAPlainNameForThePicture()
{
    // Points the data folder into m_dir, so the plain-named file the backend prepares is created
    // inside the test's own folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
    for (const QString& name : kAwkwardNames) {
        const QString path = makeImage(QStringLiteral("sway/") + name);
        QVERIFY(!path.isEmpty());
        // A new FakeCommands for each name, so runs.front() is always this name's command.
        FakeCommands commands;
        QVERIFY(makeWallpaperBackend(Desktop::Sway, commands)->setWallpaper(path));
        const QStringList run = commands.runs.front();
        QCOMPARE(run.size(), 6);
        QCOMPARE(run.mid(0, 4), (QStringList{QStringLiteral("swaymsg"), QStringLiteral("output"),
                                             QStringLiteral("*"), QStringLiteral("bg")}));
        QCOMPARE(run.at(5), QStringLiteral("fit"));
        // The file handed to sway must pass isPlainPath even though the picture's own name does
        // not.
        QVERIFY2(isPlainPath(run.at(4)), qPrintable(run.at(4)));
        // It must still resolve, after canonicalisation, to the very file that was saved.
        QCOMPARE(QFileInfo(run.at(4)).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    }
    // A picture that is not there is never handed on: sway would say it took it.
    FakeCommands commands;
    QVERIFY(!makeWallpaperBackend(Desktop::Sway, commands)
                 ->setWallpaper(m_dir->filePath(QStringLiteral("gone.png"))));
    QVERIFY(commands.runs.isEmpty());
}

void TestBackends::plainPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("plain");
    // Accepted rows contain only letters (ASCII or not), digits, slash, dot, hyphen and
    // underscore.
    QTest::newRow("data folder") << QStringLiteral("/home/shop-1/.local/share/murello_wallpaper/wallpaper")
                                 << true;
    QTest::newRow("Chinese user name") << QStringLiteral("/home/店员/.local/share/a") << true;
    // Rejected rows each carry one kind of special character: ASCII or ideographic space, $, a
    // quote, *, a leading ~, a comma or semicolon, or a byte order mark. The empty path is
    // rejected too.
    QTest::newRow("space") << QStringLiteral("/home/a b") << false;
    QTest::newRow("ideographic space") << QStringLiteral("/home/a\u3000b") << false;
    QTest::newRow("dollar") << QStringLiteral("/home/$USER") << false;
    QTest::newRow("quote") << QStringLiteral("/home/it's") << false;
    QTest::newRow("glob") << QStringLiteral("/home/*") << false;
    QTest::newRow("tilde") << QStringLiteral("~/x") << false;
    QTest::newRow("comma and semicolon") << QStringLiteral("/a,b;c") << false;
    QTest::newRow("byte order mark") << QStringLiteral("/a\uFEFFb") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestBackends::plainPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, plain);
    QCOMPARE(isPlainPath(path), plain);
}

void TestBackends::failuresComeBackAsFalse()
{
    FakeCommands commands;
    commands.answer = [](const QStringList&) {
        // Each scripted answer is a different kind of failure on a different backend; every one
        // must make ApplyWallpaper return false.
        return CommandResult{false, false, -1, {}, {}};
    }; // tool missing
    QVERIFY(!imaging::ApplyWallpaper(QStringLiteral("/tmp/a.png"),
                                     makeWallpaperBackend(Desktop::Sway, commands).get()));
    commands.answer = [](const QStringList&) {
        return CommandResult{true, true, -1, {}, {}};
    }; // hung and stopped
    QVERIFY(!imaging::ApplyWallpaper(QStringLiteral("/tmp/a.png"),
                                     makeWallpaperBackend(Desktop::Gnome, commands).get()));
    // A tool that starts and ends normally but exits with 1 also counts as a failure.
    commands.answer = [](const QStringList&) {
        return CommandResult{true, false, 1, {}, {}};
    };
    QVERIFY(!imaging::ApplyWallpaper(QStringLiteral("/tmp/a.png"),
                                     makeWallpaperBackend(Desktop::Xfce, commands).get()));
    // Without a backend there is nothing to call, so the result is false.
    QVERIFY(!imaging::ApplyWallpaper(QStringLiteral("/tmp/a.png"), nullptr)); // no desktop
    RecordingBackend recording;
    // An empty path is refused before the backend is ever called.
    QVERIFY(!imaging::ApplyWallpaper(QString(), &recording));
    QVERIFY(recording.paths.isEmpty());
    // The integer interface reports the same case as the WallpaperNoDesktop code.
    QCOMPARE(imaging::SetActiveDesktopWallpaper(QStringLiteral("/tmp/a.png"), nullptr),
             int(imaging::WallpaperNoDesktop));
}

void TestBackends::theSavedFileIsApplied_data()
{
    QTest::addColumn<QString>("name");
    // One name per format makeImage can write, plus an upper-case ending and a name whose only dot
    // is in a folder name.
    QTest::newRow("PNG") << QStringLiteral("wall.png");
    QTest::newRow("JPEG") << QStringLiteral("wall.jpg");
    QTest::newRow("BMP in capitals") << QStringLiteral("WALL.BMP");
    QTest::newRow("dot only in a folder name") << QStringLiteral("v1.2/wall");
}

void TestBackends::theSavedFileIsApplied()
{
    QFETCH(QString, name);
    const QString path = makeImage(name);
    QVERIFY(!path.isEmpty());
    // Runs once with the backend succeeding and once with it failing, with a new backend each
    // time.
    for (const bool succeeds : {true, false}) {
        RecordingBackend backend;
        backend.result = succeeds;
        // ApplyWallpaper returns what the backend returned.
        QCOMPARE(imaging::ApplyWallpaper(path, &backend), succeeds);
        // The backend is called exactly once, with the saved path unchanged.
        QCOMPARE(backend.paths, QStringList{path});
        // The picture is still there afterwards, whether the backend succeeded or not.
        QVERIFY(QFileInfo::exists(path));
    }
}

// Creates the application object and runs every private slot. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestBackends)
#include "tst_backends.moc"
