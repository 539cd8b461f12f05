#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace pricecard {

// One category of the national trade-in subsidy: what share of the price after the shop's own
// discount it pays, up to how much a unit, for which goods.
struct SubsidyCategory {
    QString name;                          // "电脑"
    QStringList words;                     // the other words a sheet may name it by: "笔记本", "台式机"
    int rateBasisPoints = 0;               // 1500: 15 %
    qint64 capFen = 0;                     // the most a unit is paid
    std::optional<qint64> priceCeilingFen; // goods dearer than this after the discount get nothing
    int energyClass = 0;                   // the energy class the goods must have, 1 to 5; 0: any
    QString condition;                     // the rule in plain words, as refusals say it

    bool operator==(const SubsidyCategory&) const = default;
};

// The subsidy's rates, caps and categories of one year and region: data the shop may replace, since
// they differ by year and region.
struct SubsidyRules {
    int year = 0;
    QString region;
    QString basis;        // the notice they come from
    QString pageCategory; // the category "是" means on the pages' goods
    QList<SubsidyCategory> categories;

    // The category written ("是", a name or one of its words); null for one the rules do not have.
    const SubsidyCategory* category(QStringView written) const;
    // "2026年 全国"
    QString scope() const;
    bool operator==(const SubsidyRules&) const = default;
};

struct SubsidyRulesReading {
    std::optional<SubsidyRules> rules;
    QString problem; // why the file cannot be used, in the program's words
};

// The rules of a JSON text: year, region, basis, pageCategory and categories (name, words, rate as
// "15%", cap and priceCeiling in yuan, energyClass 1 to 5, condition).
SubsidyRulesReading readSubsidyRules(const QByteArray& json);

// The rules of the file at path, or why it cannot be used: missing, unreadable or not rules.
SubsidyRulesReading loadSubsidyRules(const QString& path);

// The rules the program ships with.
const SubsidyRules& builtInSubsidyRules();

// The rules price cards are read by: the built-in ones unless a shop's file was taken.
std::shared_ptr<const SubsidyRules> subsidyRulesInForce();
void setSubsidyRulesInForce(SubsidyRules rules);
// Puts the rules of the file at path in force; empty, or why the file cannot be used (the rules in
// force stay as they were).
QString useSubsidyRulesFile(const QString& path);

// "15%", "12.5%": a rate in basis points as the card and the refusals write it.
QString rateText(int basisPoints);

// A rate as written, "15%", "15" or "12.5%", in basis points; none for anything else or a rate not
// above 0 % and at most 100 %.
std::optional<int> readRate(QStringView text);

} // namespace pricecard
