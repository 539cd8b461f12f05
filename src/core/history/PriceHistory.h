#pragma once

#include "core/history/PriceEvidence.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What this shop's wallpapers showed and what its customers paid, kept in one SQLite file, so that
// a crossed-out price can be weighed against the prices of the days before it.
namespace history {

// One wallpaper as it was made: what it showed and where it came from.
struct Shown {
    QDateTime at; // UTC, the moment the file was written
    QString host; // the machine that made it
    Goods goods;
    qint64 paidFen = 0;              // the price shown as the one paid
    qint64 regularFen = 0;           // the page's own price, without a promotion
    std::optional<qint64> struckFen; // the crossed-out price
    QString struckBasis;             // 划线价说明, empty without one
    QString promotionWording;        // 促销语
    std::optional<QDateTime> promotionStart, promotionEnd;
    // The national subsidy's amounts, where the card shows them.
    std::optional<qint64> initialFen, merchantDiscountFen, subsidyFen, finalFen;
    QString instalments; // as drawn: "12 期免息 每期 499.92 元"
    QString source;      // kWindowSource, or the sheet's path or URL
    int row = 0;         // the sheet's row; 0 for the window
    QString sha256;      // of the picture's file, in hex
    // Set as this machine's wallpaper (follow's), on the monitor named, or on every monitor when
    // empty; none for a file that was only made.
    std::optional<QString> monitor;
    QByteArray thumbnail; // a small JPEG of the picture, for a wallpaper set; empty without one

    bool operator==(const Shown&) const = default;
};

// The SHA-256 of the file at path in lowercase hex; empty when it cannot be read.
QString fileSha256(const QString& path);

// What the window's own wallpapers give as their source.
inline constexpr QStringView kWindowSource = u"窗口";

// One sale at the till, as the shop's own records give it. A sale may leave its page open (its
// sheet had no 类别) and its configuration empty (it named the model alone).
struct Sale {
    std::optional<Page> page;
    QString model;
    QString configuration;
    qint64 fen = 0;
    QDateTime at;   // UTC
    QString source; // the file it was imported from
    int row = 0;    // its row there

    bool operator==(const Sale&) const = default;
};

// Goods are the same goods when they are on the same page and their models are equal once blanks
// are taken out and letter case is ignored ("ThinkPad X1 " is "thinkpad x1"); their configurations
// are compared the same way. A sale matches goods of its page (of either page without one), and,
// where it gives a configuration, the goods each of whose parts it names ("i5-12400 / 16GB" is of
// "i5-12400 / 16GB / 512GB 固态硬盘 / 集成显卡"); without one, every configuration of the model.
QString goodsKey(QStringView text);

// What was recorded between two moments, each side open when invalid.
struct Records {
    QList<Shown> shown; // oldest first
    QList<Sale> sales;  // oldest first
    QString problem;    // why they could not be read; empty when they were
};

// How many of the sales handed to addSales were new, and how many were there already.
struct SalesAdding {
    int added = 0;
    int already = 0;
    QString problem; // nothing was added
};

// The history in one file. Every write is a transaction of its own on a connection of its own, made
// in the thread that writes and closed after: any thread may record, and writers in other
// processes (a follow beside the window, two batches) wait for each other instead of losing a record.
class PriceHistory {
public:
    // The file the program keeps it in, under the user's data folder; empty without one.
    static QString defaultPath();

    struct Opening {
        std::shared_ptr<const PriceHistory> history; // none when it cannot be used
        QString problem;                             // why not, naming the file; the file is left as it is
        // A damaged file set aside and a new one begun, in a sentence naming both.
        QString notice;
    };
    // Opens the file at path (made when missing; empty: defaultPath(), its folder made too),
    // checking it first. A file that is not a
    // database, or a damaged one, is renamed beside itself with the time
    // ("price-history.sqlite.损坏-20261218-0312") and a new one is begun; one that cannot be
    // opened (no permission, no folder) is said and left alone.
    static Opening open(const QString& path);

    QString path() const { return m_path; }

    // Adds what one wallpaper showed; empty, or why it was not recorded.
    QString record(const Shown& shown) const;
    // The same for the wallpaper just written at picturePath: at now, on this machine, with the
    // file's SHA-256. What the window's Generate, the batch and follow call once the file stands.
    // A moment or a host already in shown is kept: follow gives every picture of one setting the
    // same moment, and the name it follows the sheet as.
    QString recordPicture(Shown shown, const QString& picturePath) const;

    // recordPicture for many wallpapers one after another in one thread (a batch's worker), through
    // one connection kept open for them instead of opening the file for each. Made, used and dropped
    // in that thread; each record is still a transaction of its own.
    class Recorder {
    public:
        explicit Recorder(const PriceHistory& history);
        ~Recorder();
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;

        QString recordPicture(Shown shown, const QString& picturePath);

    private:
        struct Kept;
        const PriceHistory& m_history;
        std::unique_ptr<Kept> m_kept;
    };
    // Adds the sales that are not there yet: a sale is there when the same goods were sold at the
    // same price at the same moment as often as among those handed over before it, so that one
    // file imported twice adds nothing twice while two machines sold in one minute stay two.
    SalesAdding addSales(const QList<Sale>& sales) const;
    Records records(const QDateTime& from = {}, const QDateTime& to = {}) const;

    // The wallpapers set on machines (those with a monitor), oldest first.
    struct Settings {
        QList<Shown> shown;
        QStringList hosts; // every machine a wallpaper was ever set on, by name (shownAt)
        QString problem;   // why they could not be read
    };
    // What each machine (or the one named host, letter case aside) showed at the moment at: the
    // pictures of its last setting at or before it, one for each monitor, by host.
    Settings shownAt(const QDateTime& at, const QString& host = {}) const;
    // Every wallpaper set on host from from on, up to and with to, oldest first.
    Settings setOn(const QString& host, const QDateTime& from, const QDateTime& to) const;

    // What the history knows before a crossed-out price of struckFen for goods is compared, as
    // PriceEvidence says; at now where neither the promotion's start nor a first showing of that
    // price is known. Where the file cannot be read, nothing is known and problem (when given)
    // says why.
    PriceEvidence evidence(const Goods& goods, std::optional<QDateTime> promotionStart, qint64 struckFen,
                           const QDateTime& now, QString* problem = nullptr) const;

private:
    explicit PriceHistory(QString path)
        : m_path(std::move(path))
    {}

    QString m_path;
};

// records as a sheet: a header, then a row for each wallpaper shown (记录 展示) and each sale
// (记录 成交), by time; times in this machine's time zone, amounts in yuan with two decimals.
QList<QStringList> recordRows(const Records& records);

} // namespace history
