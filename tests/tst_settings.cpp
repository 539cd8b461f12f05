// The settings the program keeps between runs: every key of the table with its name in the file,
// its default, a value stored and read back, a value of the wrong type, and a settings file as the
// program wrote it before the table (fixtures/settings, written by QSettings with the window's old
// calls) read back the same. Each case has a configuration folder of its own.
#include "core/system/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using platform::ProgramSettings;
using platform::Setting;

// Lets the enum be stored in a QVariant, which QTest::addColumn and QFETCH need for the setting
// column.
Q_DECLARE_METATYPE(platform::Setting)

namespace {

// Read from the source tree, so the fixture need not be copied into the build folder.
const QString kFixture = QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/settings/murello-wallpaper.conf");

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A failed read gives a marker that shows up in the QCOMPARE output, rather than an empty
    // array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// What the fixture holds, setting by setting.
QList<std::pair<Setting, QVariant>> fixtureValues()
{
    // The values hold non-Latin text, commas, quotes, an equals sign, a backslash and a semicolon,
    // all of which QSettings' INI format must quote or escape and then read back.
    return {
        {Setting::SaveFolder, QStringLiteral("/home/店主/图片/展示机")},
        {Setting::WallpaperSize, QStringLiteral("screen")},
        {Setting::CustomWallpaperSize, QStringLiteral("2560x1600")},
        {Setting::PreviewShown, false},
        {Setting::ShrinkToFit, true},
        {Setting::PriceCardShown, true},
        {Setting::BatchSheet, QStringLiteral("/home/店主/价目表, 2024年 \"春\".xlsx")},
        {Setting::BatchFolder, QStringLiteral("/home/店主/图片/壁纸 = 新")},
        {Setting::BatchFormat, 2},
        {Setting::BatchTemplateFolder, QStringLiteral("C:\\Users\\店主;文档")},
    };
}

} // namespace

// Each case checks ProgramSettings against a settings folder created fresh for that case.
class TestSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void eachKey_data();
    void eachKey();
    void storedTextReadsAsItsType_data();
    void storedTextReadsAsItsType();
    void aFileOfTheEarlierProgramReadsTheSame();
    void writtenAsTheEarlierProgramWroteIt();

private:
    QString settingsFile() const
    {
        // The path at which ProgramSettings' file lands once init has pointed user-scope settings
        // at m_config.
        return m_config->filePath(QStringLiteral("Murello/murello-wallpaper.conf"));
    }
    // Puts value, as the settings file spells it, under key, with nothing else in the file.
    bool storeText(const QString& key, const QByteArray& value) const;

    // Replaced in init; the replaced folder is deleted along with its contents.
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestSettings::initTestCase()
{
    // Never the user's own settings, even where a case forgot to point them elsewhere.
    QStandardPaths::setTestModeEnabled(true);
}

void TestSettings::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // A folder of its own for each case: settings already opened keep the file they opened.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config->path());
}

bool TestSettings::storeText(const QString& key, const QByteArray& value) const
{
    // The part before the first slash becomes the section. For example, "wallpaper/size" is
    // written as "[wallpaper]\nsize=…", while "saveFolder" has no slash, so mid(0) keeps it whole
    // under [General].
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    const QByteArray section = slash < 0 ? QByteArray("General") : key.left(slash).toUtf8();
    const QByteArray name = key.mid(slash + 1).toUtf8();
    QFile file(settingsFile());
    const QByteArray text = '[' + section + "]\n" + name + '=' + value + '\n';
    // Opening for writing empties the file, so only this one line remains. The result is false if
    // the folder cannot be made or the write comes up short.
    return QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(text) == text.size();
}

void TestSettings::eachKey_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QString>("key");       // the name users' files hold
    QTest::addColumn<QVariant>("fallback"); // invalid: the window decides
    QTest::addColumn<QVariant>("sample");
    // Each wrong value is how QSettings would spell another type, for example "@Size(1 2)" as a
    // size or "1366, 768" as a list of strings.
    QTest::addColumn<QByteArray>("wrongType"); // as the file spells it

    // Only the preview flag has no default of its own.
    const QVariant none;
    const QString empty;
    QTest::newRow("save folder") << Setting::SaveFolder << "saveFolder" << QVariant(empty)
                                 << QVariant(QStringLiteral("/home/店主/图片")) << QByteArray("@Size(1 2)");
    QTest::newRow("wallpaper size") << Setting::WallpaperSize << "wallpaper/size"
                                    << QVariant(QStringLiteral("design"))
                                    << QVariant(QStringLiteral("1366x768")) << QByteArray("1366, 768");
    QTest::newRow("typed size") << Setting::CustomWallpaperSize << "wallpaper/customSize" << QVariant(empty)
                                << QVariant(QStringLiteral("2560x1600")) << QByteArray("@Size(2560 1600)");
    QTest::newRow("preview shown") << Setting::PreviewShown << "preview/shown" << none << QVariant(false)
                                   << QByteArray("yes");
    QTest::newRow("shrink to fit") << Setting::ShrinkToFit << "preview/shrinkToFit" << QVariant(false)
                                   << QVariant(true) << QByteArray("2");
    QTest::newRow("price card shown") << Setting::PriceCardShown << "priceCard/shown" << QVariant(false)
                                      << QVariant(true) << QByteArray("@Point(1 0)");
    QTest::newRow("batch sheet") << Setting::BatchSheet << "batch/sheet" << QVariant(empty)
                                 << QVariant(QStringLiteral("/home/店主/价目表, 2024.xlsx"))
                                 << QByteArray("a.xlsx, b.xlsx");
    QTest::newRow("batch folder") << Setting::BatchFolder << "batch/folder" << QVariant(empty)
                                  << QVariant(QStringLiteral("/home/店主/壁纸"))
                                  << QByteArray("@Rect(0 0 1 1)");
    QTest::newRow("batch format") << Setting::BatchFormat << "batch/format" << QVariant(0) << QVariant(2)
                                  << QByteArray("png");
    QTest::newRow("template folder") << Setting::BatchTemplateFolder << "batch/templateFolder"
                                     << QVariant(empty) << QVariant(QStringLiteral("/home/店主/文档"))
                                     << QByteArray("@Point(1 2)");
    QTest::newRow("batch size") << Setting::BatchSize << "batch/size" << QVariant(QStringLiteral("design"))
                                << QVariant(QStringLiteral("2560x1600")) << QByteArray("2560, 1600");
    QTest::newRow("batch moment") << Setting::BatchAt << "batch/at" << QVariant(empty)
                                  << QVariant(QStringLiteral("2026-12-20 10:00"))
                                  << QByteArray("@Size(12 20)");
    QTest::newRow("strict check") << Setting::StrictCheck << "priceCard/strict" << QVariant(false)
                                  << QVariant(true) << QByteArray("strict");
    QTest::newRow("subsidy rules") << Setting::SubsidyRules << "priceCard/subsidyRules" << QVariant(empty)
                                   << QVariant(QStringLiteral("/home/店主/文档/国补规则, 2026.csv"))
                                   << QByteArray("a.csv, b.csv");
}

void TestSettings::eachKey()
{
    QFETCH(Setting, setting);
    QFETCH(QString, key);
    QFETCH(QVariant, fallback);
    QFETCH(QVariant, sample);
    QFETCH(QByteArray, wrongType);

    const platform::SettingEntry& entry = platform::settingEntry(setting);
    QCOMPARE(entry.setting, setting);
    QCOMPARE(QString(entry.key), key);
    // The table's type must be the sample's type: text for folders and sizes, bool for flags, int
    // for the batch format.
    QCOMPARE(entry.type, static_cast<QMetaType::Type>(sample.typeId()));

    // Nothing stored yet.
    QCOMPARE(ProgramSettings().value(setting), fallback);
    // Reading must not create the file.
    QVERIFY(!QFileInfo::exists(settingsFile()));

    // A value of another type is refused and leaves the file as it was.
    const QVariant other =
        sample.typeId() == QMetaType::QString ? QVariant(1) : QVariant(QStringLiteral("1"));
    QVERIFY(!ProgramSettings().setValue(setting, other));
    QVERIFY(!QFileInfo::exists(settingsFile()));

    // Stored under its key in the user's file, and read back by the next run.
    QVERIFY(ProgramSettings().setValue(setting, sample));
    QCOMPARE(ProgramSettings().value(setting), sample);
    // Read with a plain QSettings and compared as text, for example false becomes "false" and 2
    // becomes "2".
    QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value(key).toString(), sample.toString());

    // Something else under the key reads as the default.
    QVERIFY(storeText(key, wrongType));
    // Confirms the text landed under the key, so the default on the next line comes from refusing
    // that text and not from a missing entry.
    QVERIFY(QSettings(settingsFile(), QSettings::IniFormat).contains(key));
    QCOMPARE(ProgramSettings().value(setting), fallback);
}

void TestSettings::storedTextReadsAsItsType_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QVariant>("read");

    QTest::newRow("true") << Setting::PriceCardShown << QByteArray("true") << QVariant(true);
    QTest::newRow("True") << Setting::PriceCardShown << QByteArray("True") << QVariant(true);
    QTest::newRow("1") << Setting::PriceCardShown << QByteArray("1") << QVariant(true);
    QTest::newRow("false") << Setting::ShrinkToFit << QByteArray("false") << QVariant(false);
    QTest::newRow("0") << Setting::PreviewShown << QByteArray("0") << QVariant(false);
    // An empty flag reads as no value at all, whereas the empty text below reads as an empty
    // string and not as the "design" default.
    QTest::newRow("no flag given") << Setting::PreviewShown << QByteArray("") << QVariant();
    QTest::newRow("number") << Setting::BatchFormat << QByteArray("3") << QVariant(3);
    QTest::newRow("negative number") << Setting::BatchFormat << QByteArray("-1") << QVariant(-1);
    // Both this and the number beyond int range read as 0, which is the batch format's default.
    QTest::newRow("fraction") << Setting::BatchFormat << QByteArray("2.5") << QVariant(0);
    QTest::newRow("number too large") << Setting::BatchFormat << QByteArray("99999999999") << QVariant(0);
    // The quotes make this a single string rather than a list of two.
    QTest::newRow("quoted text") << Setting::BatchSheet << QByteArray("\"a, b.csv\"")
                                 << QVariant(QStringLiteral("a, b.csv"));
    QTest::newRow("text of digits") << Setting::SaveFolder << QByteArray("2024")
                                    << QVariant(QStringLiteral("2024"));
    QTest::newRow("empty text") << Setting::WallpaperSize << QByteArray("") << QVariant(QString());
}

void TestSettings::storedTextReadsAsItsType()
{
    QFETCH(Setting, setting);
    QFETCH(QByteArray, stored);
    QFETCH(QVariant, read);

    // Written as raw text under the table's own key, with no file left over from an earlier case.
    QVERIFY(storeText(QString(platform::settingEntry(setting).key), stored));
    QCOMPARE(ProgramSettings().value(setting), read);
}

void TestSettings::aFileOfTheEarlierProgramReadsTheSame()
{
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).absolutePath()));
    // The case's folder is new, so the copy never meets a file already at the target.
    QVERIFY(QFile::copy(kFixture, settingsFile()));
    const ProgramSettings settings;
    for (const auto& [setting, value] : fixtureValues()) {
        QCOMPARE(settings.value(setting), value);
    }
    // The typed accessors agree with value() for a file of the earlier program.
    QCOMPARE(settings.text(Setting::WallpaperSize), QStringLiteral("screen"));
    QCOMPARE(settings.flag(Setting::ShrinkToFit), true);
    QCOMPARE(settings.number(Setting::BatchFormat), 2);
}

void TestSettings::writtenAsTheEarlierProgramWroteIt()
{
    {
        // Scoped so the object is gone before the file is read, so anything it holds back until
        // destruction has reached the file.
        ProgramSettings settings;
        for (const auto& [setting, value] : fixtureValues()) {
            QVERIFY(settings.setValue(setting, value));
        }
    }
    // A byte-for-byte match, so section order, key order, quoting and escaping must all be what
    // the earlier program wrote.
    QCOMPARE(contentOf(settingsFile()), contentOf(kFixture));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
