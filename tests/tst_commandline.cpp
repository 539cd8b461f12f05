// The real program's command line as a script or a technician over SSH meets it: what is wrong
// with the options is said, naming it, before anything else is tried.
#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// How the commands say a usage error; the program's own options have no command word.
QString usage(const QString& command, const QString& text)
{
    // With no command word the message names only the program and points at its general --help;
    // otherwise it names the command and points at that command's --help.
    return command.isEmpty()
               ? QStringLiteral("murello-wallpaper：%1\n请用 --help 查看用法。\n").arg(text)
               : QStringLiteral("murello-wallpaper %1：%2\n请用 murello-wallpaper %1 --help 查看用法。\n")
                     .arg(command, text);
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aWrongOptionIsSaidFirst_data();
    void aWrongOptionIsSaidFirst();
};

void TestCommandLine::aWrongOptionIsSaidFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errors"); // all of the standard error; the exit status is 2

    // Used by two rows: a value that is not an interval is said even when --watch is missing or
    // --check is given, so checking the value comes before the rule that --every needs --watch.
    const QString every = QStringLiteral("--every 要写 30s、5m 或 1h 这样的间隔（10 秒到 1 天）。");
    QTest::newRow("program: unknown option")
        << QStringList{QStringLiteral("--hardwear")} << usage({}, QStringLiteral("未知选项“hardwear”。"));
    QTest::newRow("program: a value for a switch") << QStringList{QStringLiteral("--hardware=yes")}
                                                   << usage({}, QStringLiteral("“--hardware”之后的异常值。"));
    QTest::newRow("program: --csv without --hardware")
        << QStringList{QStringLiteral("--csv")}
        << QStringLiteral(
               "murello-wallpaper：--csv 要和 --hardware 一起用：murello-wallpaper --hardware --csv\n");

    // --job is one letter short of --jobs, and is refused as unknown even though a value follows
    // it.
    QTest::newRow("batch: unknown option")
        << QStringList{QStringLiteral("batch"), QStringLiteral("价目表.csv"), QStringLiteral("--out"),
                       QStringLiteral("壁纸"),  QStringLiteral("--job"),      QStringLiteral("4")}
        << usage(QStringLiteral("batch"), QStringLiteral("未知选项“job”。"));
    // --jobs takes only a whole number from 1 to 256; a word is refused.
    QTest::newRow("batch: a count that is none")
        << QStringList{QStringLiteral("batch"), QStringLiteral("价目表.csv"), QStringLiteral("--out"),
                       QStringLiteral("壁纸"),  QStringLiteral("--jobs"),     QStringLiteral("many")}
        << usage(QStringLiteral("batch"), QStringLiteral("--jobs 要写 1 到 256 之间的整数。"));
    // A size has to be written as width x height.
    QTest::newRow("batch: a size that is none")
        << QStringList{QStringLiteral("batch"), QStringLiteral("价目表.csv"), QStringLiteral("--out"),
                       QStringLiteral("壁纸"),  QStringLiteral("--size"),     QStringLiteral("big")}
        << usage(QStringLiteral("batch"),
                 QStringLiteral("--size：“big”不是尺寸：请写成“宽x高”，例如 2560x1600。"));
    // --out as the last argument leaves it with no folder to take.
    QTest::newRow("batch: --out without its folder")
        << QStringList{QStringLiteral("batch"), QStringLiteral("价目表.csv"), QStringLiteral("--out")}
        << usage(QStringLiteral("batch"), QStringLiteral("“--out”之后缺少值。"));
    // --template only writes the table template, so every option that shapes the wallpapers is
    // refused beside it; this row and the next two show three of them.
    QTest::newRow("batch: --format with --template")
        << QStringList{QStringLiteral("batch"), QStringLiteral("--template"), QStringLiteral("all"),
                       QStringLiteral("--format"), QStringLiteral("jpg")}
        << usage(QStringLiteral("batch"),
                 QStringLiteral("--template 只写出表格模板，不能同时给出 --format。"));
    // The short -j is refused too, and the message names it as --jobs.
    QTest::newRow("batch: --jobs with --template")
        << QStringList{QStringLiteral("batch"), QStringLiteral("--template"), QStringLiteral("desktop"),
                       QStringLiteral("-j"), QStringLiteral("2")}
        << usage(QStringLiteral("batch"), QStringLiteral("--template 只写出表格模板，不能同时给出 --jobs。"));
    QTest::newRow("batch: --subsidy-rules with --template")
        << QStringList{QStringLiteral("batch"), QStringLiteral("--template"), QStringLiteral("all"),
                       QStringLiteral("--subsidy-rules"), QStringLiteral("补贴规则.json")}
        << usage(QStringLiteral("batch"),
                 QStringLiteral("--template 只写出表格模板，不能同时给出 --subsidy-rules。"));

    // The test runs no display for any row, so this row shows the unknown option is said before a
    // display would be looked for.
    QTest::newRow("follow: unknown option, no display")
        << QStringList{QStringLiteral("follow"), QStringLiteral("--stauts")}
        << usage(QStringLiteral("follow"), QStringLiteral("未知选项“stauts”。"));
    QTest::newRow("follow: an interval that is none, without --watch")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"), QStringLiteral("--every"),
                       QStringLiteral("bogus")}
        << usage(QStringLiteral("follow"), every);
    QTest::newRow("follow: an interval that is none, with --check")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"), QStringLiteral("--check"),
                       QStringLiteral("--every"), QStringLiteral("bogus")}
        << usage(QStringLiteral("follow"), every);
    // Rows are counted from 1, so 0 is refused.
    QTest::newRow("follow: a row that is none")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"), QStringLiteral("--row"),
                       QStringLiteral("0")}
        << usage(QStringLiteral("follow"), QStringLiteral("--row 要写 1 起的行号。"));
    // A word in place of the number is refused, here with --status and no file given.
    QTest::newRow("follow: a row that is none, with --status")
        << QStringList{QStringLiteral("follow"), QStringLiteral("--status"), QStringLiteral("--row"),
                       QStringLiteral("second")}
        << usage(QStringLiteral("follow"), QStringLiteral("--row 要写 1 起的行号。"));
    QTest::newRow("follow: --row without its number")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"), QStringLiteral("--row")}
        << usage(QStringLiteral("follow"), QStringLiteral("“--row”之后缺少值。"));
    QTest::newRow("follow: a way of matching that is none")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"), QStringLiteral("--match"),
                       QStringLiteral("yes")}
        << usage(QStringLiteral("follow"), QStringLiteral("--match 要写 off、warn 或 strict。"));
    // --no-restore and --every only mean something for a follow that keeps running with --watch.
    QTest::newRow("follow: --no-restore without --watch")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"), QStringLiteral("--no-restore")}
        << usage(QStringLiteral("follow"), QStringLiteral("--no-restore 只能和 --watch 一起用。"));
    // With a valid interval the rule that --every needs --watch is what is said.
    QTest::newRow("follow: --every without --watch")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"), QStringLiteral("--every"),
                       QStringLiteral("5m")}
        << usage(QStringLiteral("follow"), QStringLiteral("--every 只能和 --watch 一起用。"));
    // --at cannot be given when follow keeps running with --watch or --install; each case has its
    // own reason in the message.
    QTest::newRow("follow: --at with --watch")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"), QStringLiteral("--watch"),
                       QStringLiteral("--at"), QStringLiteral("2026-12-20 10:00")}
        << usage(QStringLiteral("follow"),
                 QStringLiteral("--at 不能和 --watch 一起用：一直运行时按当时的时间。"));
    QTest::newRow("follow: --at with --install")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"), QStringLiteral("--install"),
                       QStringLiteral("--at"), QStringLiteral("2026-12-20 10:00")}
        << usage(QStringLiteral("follow"),
                 QStringLiteral("--at 不能和 --install 一起用：登录时一直运行，按当时的时间。"));

    // The working folder is the new temporary one, so the rules file does not exist there, and
    // that is said under the option's name.
    QTest::newRow("batch: subsidy rules that are not there")
        << QStringList{QStringLiteral("batch"),           QStringLiteral("价目表.csv"),
                       QStringLiteral("--out"),           QStringLiteral("壁纸"),
                       QStringLiteral("--subsidy-rules"), QStringLiteral("补贴规则.json")}
        << usage(QStringLiteral("batch"),
                 QStringLiteral("--subsidy-rules：补贴规则文件“补贴规则.json”不存在。"));
    QTest::newRow("follow: subsidy rules that are not there")
        << QStringList{QStringLiteral("follow"), QStringLiteral("价目表.csv"),
                       QStringLiteral("--subsidy-rules"), QStringLiteral("补贴规则.json")}
        << usage(QStringLiteral("follow"),
                 QStringLiteral("--subsidy-rules：补贴规则文件“补贴规则.json”不存在。"));

    // A short option is named in the message without its dash.
    QTest::newRow("fleet: unknown option") << QStringList{QStringLiteral("fleet"), QStringLiteral("-x")}
                                           << usage(QStringLiteral("fleet"), QStringLiteral("未知选项“x”。"));

    QTest::newRow("catalog: unknown option")
        << QStringList{QStringLiteral("catalog"), QStringLiteral("--inport"), QStringLiteral("型号库.csv")}
        << usage(QStringLiteral("catalog"), QStringLiteral("未知选项“inport”。"));
    QTest::newRow("catalog: --import without its file")
        << QStringList{QStringLiteral("catalog"), QStringLiteral("--import")}
        << usage(QStringLiteral("catalog"), QStringLiteral("“--import”之后缺少值。"));
    QTest::newRow("catalog: --overwrite without --export")
        << QStringList{QStringLiteral("catalog"), QStringLiteral("--overwrite")}
        << usage(QStringLiteral("catalog"), QStringLiteral("--overwrite 只和 --export 一起用。"));

    // history takes only one of --import or --export per run.
    QTest::newRow("history: --import with --export")
        << QStringList{QStringLiteral("history"), QStringLiteral("--import"), QStringLiteral("成交.csv"),
                       QStringLiteral("--export"), QStringLiteral("记录.csv")}
        << usage(QStringLiteral("history"), QStringLiteral("--import 和 --export 一次只能用一个。"));
    // --from and --to are only for --export.
    QTest::newRow("history: --from without --export")
        << QStringList{QStringLiteral("history"), QStringLiteral("--from"), QStringLiteral("2026-12-01")}
        << usage(QStringLiteral("history"), QStringLiteral("--from 只和 --export 一起用。"));
    // A date has to be in one of the written forms the message lists.
    QTest::newRow("history: a date that is none")
        << QStringList{QStringLiteral("history"), QStringLiteral("--export"), QStringLiteral("记录.csv"),
                       QStringLiteral("--to"), QStringLiteral("明天")}
        << usage(QStringLiteral("history"),
                 QStringLiteral("--to：“明天”不是日期：请写成 2026-12-31、2026/12/31 20:00 或 12月31日。"));
    // A --to earlier than --from is refused.
    QTest::newRow("history: --to before --from")
        << QStringList{QStringLiteral("history"),   QStringLiteral("--export"),   QStringLiteral("记录.csv"),
                       QStringLiteral("--from"),    QStringLiteral("2026-12-10"), QStringLiteral("--to"),
                       QStringLiteral("2026-12-01")}
        << usage(QStringLiteral("history"), QStringLiteral("--to 要晚于 --from。"));
}

void TestCommandLine::aWrongOptionIsSaidFirst()
{
    // Rows are skipped where the test cannot start a child process.
    SKIP_WHERE_CHILDREN_CANNOT_START();
    QFETCH(QStringList, arguments);
    QFETCH(QString, errors);
    // No display, as over SSH; and a shop's catalog that cannot be used, which a command that read
    // anything would first say.
    const QTemporaryDir home;
    // The temporary folder stands for the home of a user who has never run the program, apart from
    // the bad catalog written below.
    QVERIFY(home.isValid());
    const QString data = home.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/murello-wallpaper")));
    // The shop's catalog file gets text that is not a catalog; since the expected standard error
    // holds only the usage message, none of these runs reached reading the catalog.
    QFile catalog(data + QStringLiteral("/murello-wallpaper/型号库.csv"));
    QVERIFY(catalog.open(QIODevice::WriteOnly));
    catalog.write("not a catalog\n");
    catalog.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All three variables are removed, so the program finds no display, as over SSH.
    for (const char* const variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    // Home, data and settings all point into the temporary folder.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QProcess process;
    process.setProcessEnvironment(environment);
    // Relative names such as 价目表.csv and 补贴规则.json are looked up in this empty folder.
    process.setWorkingDirectory(home.path());
    // The path of the program under test comes from WALLPAPER_BINARY.
    process.start(qEnvironmentVariable("WALLPAPER_BINARY"), arguments);
    // Allows up to 30 seconds; a usage error is expected to end well before that.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The whole of the standard error must match, so nothing else may be printed next to the usage
    // message.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), errors);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // Usage errors end with exit status 2 after a normal exit.
    QCOMPARE(process.exitCode(), 2);
    // Nothing was made for the login, and no price history begun.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config/autostart"))));
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/murello-wallpaper/price-history.sqlite")));
}

// No GUI is made here; the test only starts the program as a child process.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
