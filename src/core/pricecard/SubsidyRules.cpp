/*
 * Reads the trade-in subsidy rules from JSON and keeps one set in force for the whole program.
 * readSubsidyRules checks each field in turn and stops at the first flaw, with a message in the
 * shop's words. loadSubsidyRules adds the path and a size limit, and builtInSubsidyRules reads the
 * shipped resource once. The set in force sits in a shared pointer behind one mutex: readers take
 * a copy of the pointer, so a set they hold stays whole while setSubsidyRulesInForce or
 * useSubsidyRulesFile swaps in another. readRate and rateText convert rates between text and basis
 * points.
 */
#include "core/pricecard/SubsidyRules.h"

#include "core/page/PriceReading.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>

namespace pricecard {

namespace {

// Yuan as the file writes them, whole or with up to two decimals, in fen.
std::optional<qint64> fenOfYuan(const QJsonValue& value)
{
    // Only a JSON number is taken; the string "5000" gives none.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double yuan = value.toDouble();
    const qint64 fen = std::llround(yuan * 100);
    // Refuses zero or less, more than 1e9 yuan, and more than two decimals. 12.34 gives 1234 fen,
    // but 12.345 is 1234.5 against the rounded 1235 and is refused.
    if (yuan <= 0 || yuan > 1e9 || std::abs(double(fen) - yuan * 100) > 1e-6) {
        return std::nullopt;
    }
    return fen;
}

QString notRules(const QString& why)
{
    return QStringLiteral("不是补贴规则文件：%1").arg(why);
}

} // namespace

std::optional<int> readRate(QStringView text)
{
    // One to three digits, then at most two decimals, then an optional ASCII or full-width percent
    // sign, read after withAsciiDigits.
    static const QRegularExpression grammar(QStringLiteral(R"(^(\d{1,3})(?:\.(\d{1,2}))?\s*[%％]?$)"));
    const QRegularExpressionMatch match = grammar.match(withAsciiDigits(text.trimmed()));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // "12.5%" gives 12 × 100 plus "5" padded to "50", which is 1250; "15" gives 1500.
    const int points = match.capturedView(1).toInt() * 100 +
                       (match.capturedLength(2) > 0 ? match.captured(2).leftJustified(2, u'0').toInt() : 0);
    // The grammar lets "0" and "999" through; this range refuses them.
    if (points <= 0 || points > 10000) {
        return std::nullopt;
    }
    return points;
}

QString rateText(int basisPoints)
{
    QString text = QString::number(basisPoints / 100);
    // 1250 becomes "12.50" and loses its trailing zero to read "12.5%". The chopping stops before
    // the dot because rest is not zero.
    if (const int rest = basisPoints % 100; rest != 0) {
        text += QLatin1Char('.') + QString::number(rest).rightJustified(2, u'0');
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
    }
    return text + QLatin1Char('%');
}

const SubsidyCategory* SubsidyRules::category(QStringView written) const
{
    const QString word = written.toString().simplified();
    // "是" stands for the pages' own category.
    const QString wanted = word == u"是" ? pageCategory : word;
    for (const SubsidyCategory& known : categories) {
        // A name or any of its words matches; the first category in the list wins.
        if (known.name == wanted || known.words.contains(wanted)) {
            return &known;
        }
    }
    return nullptr;
}

QString SubsidyRules::scope() const
{
    return QStringLiteral("%1年 %2").arg(year).arg(region);
}

SubsidyRulesReading readSubsidyRules(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return {std::nullopt, notRules(QStringLiteral("不是 JSON 对象"))};
    }
    const QJsonObject root = document.object();
    SubsidyRules rules;
    rules.year = root.value(QLatin1String("year")).toInt();
    rules.region = root.value(QLatin1String("region")).toString().simplified();
    rules.basis = root.value(QLatin1String("basis")).toString().simplified();
    rules.pageCategory = root.value(QLatin1String("pageCategory")).toString().simplified();
    // A missing or non-numeric year reads as 0 and is refused here.
    if (rules.year < 2000 || rules.year > 2100) {
        return {std::nullopt, notRules(QStringLiteral("没有写明年份（year）"))};
    }
    if (rules.region.isEmpty()) {
        return {std::nullopt, notRules(QStringLiteral("没有写明地区（region）"))};
    }
    const QJsonArray categories = root.value(QLatin1String("categories")).toArray();
    if (categories.isEmpty()) {
        return {std::nullopt, notRules(QStringLiteral("没有补贴类别（categories）"))};
    }
    for (const QJsonValue& value : categories) {
        const QJsonObject object = value.toObject();
        SubsidyCategory category;
        category.name = object.value(QLatin1String("name")).toString().simplified();
        // Unnamed categories are counted by position, which is the number accepted so far plus
        // one, since any earlier flaw has already returned.
        const QString named = category.name.isEmpty()
                                  ? QStringLiteral("第 %1 个类别").arg(rules.categories.size() + 1)
                                  : QStringLiteral("类别“%1”").arg(category.name);
        if (category.name.isEmpty()) {
            return {std::nullopt, notRules(named + QStringLiteral("没有名称（name）"))};
        }
        // Entries that are not strings, or are blank, are dropped.
        for (const QJsonValue& word : object.value(QLatin1String("words")).toArray()) {
            if (const QString text = word.toString().simplified(); !text.isEmpty()) {
                category.words << text;
            }
        }
        // The rate must be a string: a JSON number reads as empty text and is refused.
        const std::optional<int> rate = readRate(object.value(QLatin1String("rate")).toString());
        if (!rate) {
            return {std::nullopt, notRules(named + QStringLiteral("的补贴比例（rate）要写成“15%”"))};
        }
        category.rateBasisPoints = *rate;
        const std::optional<qint64> cap = fenOfYuan(object.value(QLatin1String("cap")));
        if (!cap) {
            return {std::nullopt, notRules(named + QStringLiteral("的补贴上限（cap）要写成元数"))};
        }
        category.capFen = *cap;
        // priceCeiling may be absent, but if present it must be a valid amount.
        if (object.contains(QLatin1String("priceCeiling"))) {
            category.priceCeilingFen = fenOfYuan(object.value(QLatin1String("priceCeiling")));
            if (!category.priceCeilingFen) {
                return {std::nullopt, notRules(named + QStringLiteral("的限价（priceCeiling）要写成元数"))};
            }
        }
        // A missing energyClass is 0, meaning any class.
        category.energyClass = object.value(QLatin1String("energyClass")).toInt(0);
        if (category.energyClass < 0 || category.energyClass > 5) {
            return {std::nullopt, notRules(named + QStringLiteral("的能效等级（energyClass）只能是 1 到 5"))};
        }
        category.condition = object.value(QLatin1String("condition")).toString().simplified();
        // Checked through category(), so a name equal to an earlier category's word also counts as
        // written twice.
        if (rules.category(category.name) != nullptr) {
            return {std::nullopt, notRules(named + QStringLiteral("写了两次"))};
        }
        rules.categories << category;
    }
    // pageCategory must resolve by name or word, or "是" would point nowhere.
    if (rules.pageCategory.isEmpty() || rules.category(rules.pageCategory) == nullptr) {
        return {std::nullopt, notRules(QStringLiteral("“是”所指的类别（pageCategory）不在类别里"))};
    }
    return {rules, {}};
}

SubsidyRulesReading loadSubsidyRules(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        return {std::nullopt, QStringLiteral("补贴规则文件“%1”不存在").arg(path)};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt, QStringLiteral("补贴规则文件“%1”打不开：%2").arg(path, file.errorString())};
    }
    // A rules file is a few kilobytes; anything far larger is not one.
    constexpr qint64 kMostBytes = 1 << 20;
    // Reading one byte past the limit tells a file of exactly 1 MiB from a larger one without
    // reading the whole file.
    const QByteArray json = file.read(kMostBytes + 1);
    if (json.size() > kMostBytes) {
        return {std::nullopt, QStringLiteral("补贴规则文件“%1”太大，不是补贴规则").arg(path)};
    }
    SubsidyRulesReading reading = readSubsidyRules(json);
    if (!reading.problem.isEmpty()) {
        // The path goes in front, so the message says which file.
        reading.problem = QStringLiteral("“%1”%2").arg(path, reading.problem);
    }
    return reading;
}

const SubsidyRules& builtInSubsidyRules()
{
    // Built once, on first use, by a static initializer. Q_ASSERT checks only in debug builds;
    // otherwise unreadable rules leave a default, empty set.
    static const SubsidyRules rules = [] {
        QFile file(QStringLiteral(":/subsidy/subsidy-rules.json"));
        const bool opened = file.open(QIODevice::ReadOnly);
        Q_ASSERT(opened);
        SubsidyRulesReading reading = readSubsidyRules(file.readAll());
        Q_ASSERT(reading.rules);
        return reading.rules.value_or(SubsidyRules());
    }();
    return rules;
}

namespace {

QMutex& inForceLock()
{
    static QMutex lock;
    return lock;
}

// Touched only under inForceLock. The first use copies the built-in rules.
std::shared_ptr<const SubsidyRules>& inForce()
{
    static std::shared_ptr<const SubsidyRules> rules =
        std::make_shared<const SubsidyRules>(builtInSubsidyRules());
    return rules;
}

} // namespace

std::shared_ptr<const SubsidyRules> subsidyRulesInForce()
{
    // The pointer is copied under the lock, so a caller keeps its set even after a later swap.
    const QMutexLocker locker(&inForceLock());
    return inForce();
}

void setSubsidyRulesInForce(SubsidyRules rules)
{
    // The allocation happens before locking, which keeps the lock short; the old set is freed when
    // its last holder lets go.
    auto next = std::make_shared<const SubsidyRules>(std::move(rules));
    const QMutexLocker locker(&inForceLock());
    inForce() = std::move(next);
}

QString useSubsidyRulesFile(const QString& path)
{
    SubsidyRulesReading reading = loadSubsidyRules(path);
    if (!reading.rules) {
        return reading.problem;
    }
    // Reached only when the file read well; a failure leaves the rules in force as they were.
    setSubsidyRulesInForce(std::move(*reading.rules));
    return {};
}

} // namespace pricecard
