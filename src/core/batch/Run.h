#pragma once

#include "core/batch/Plan.h"
#include "core/history/PriceHistory.h"
#include "core/imaging/FileTypes.h"
#include "core/wallpaper/Composition.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace batch {

// One job done, or why not.
struct JobOutcome {
    bool made = false;
    bool existed = false; // not made because a file had the name and was not to be replaced
    QString path;
    QString problem; // "第 7 行：…"
    // The texts of a made wallpaper that run out of their boxes, in the preview's words:
    // "第 7 行，CPU：超出边框 86 像素".
    QStringList overflows;
    // Why the made wallpaper was not recorded in the price history; empty when it was, or when
    // the run keeps none.
    QString historyProblem;
};

// A shop's own background for the run, made once at each size the jobs are made at; none: the
// themes' own. Each size's picture is lent to as many wallpapers as the run makes at that size; the
// last of them takes it, so that it is drawn on where it lies rather than copied: a run at one size
// holds one frame of it, not two. Copies share what is lent.
class ShopPictures {
public:
    void add(QSize size, QImage picture, int uses);
    // The picture for a wallpaper of size, none when the run has none at that size; a null image
    // once it has been lent as many times as it was added for.
    std::optional<QImage> lend(QSize size) const;

private:
    struct Lent {
        QSize size;
        QImage picture;
        int uses = 0;
    };
    struct Shelf {
        std::mutex lock;
        std::vector<Lent> pictures;
    };
    std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
};

// The picture at path read once for the pages the jobs use, or, in a few Chinese words, why not;
// notices says once what staff should know (a picture smaller than the wallpaper).
struct ShopPicturesReading {
    ShopPictures pictures;
    QString error;
    QStringList notices;
};
ShopPicturesReading readShopPictures(const QString& path, const QList<Job>& jobs, QSize runSize);

// The size a job's wallpaper is made at: its own, else the run's, else its page's design size.
QSize wallpaperSizeOf(const Job& job, QSize runSize);

struct RunOptions {
    QString folder;
    imaging::FileType format = imaging::FileType::Png;
    bool overwrite = false;
    int jobs = 1;
    bool shrinkToFit = false; // as the window's "自动缩小超长文字"
    BackgroundLoader loader;  // the page's embedded backgrounds when empty
    ShopPictures pictures;    // before the loader, for a size that has one
    QSize size;               // of every wallpaper without one of its own; empty: the design's
    // Where each wallpaper made is recorded, with source (the sheet's path or URL); none: nowhere.
    std::shared_ptr<const history::PriceHistory> history;
    QString source;
};

// Makes one job's wallpaper in options.folder. An existing file is replaced only with overwrite;
// without it, a file whose name reads as the job's (in other bytes) counts as existing too. Every
// file is written whole or not at all.
JobOutcome makeWallpaper(const Job& job, const RunOptions& options);

struct RunSummary {
    int made = 0;
    int failed = 0;
    int notStarted = 0;    // left when stop was asked for
    int existed = 0;       // of the failed, those whose file existed
    int overflowed = 0;    // of the made, those with a text that runs out of its box
    QStringList problems;  // in row order
    QStringList overflows; // in row order
    // The first wallpaper that could not be recorded in the price history, and why: said once, as
    // the rest fail alike; empty when all were recorded.
    QString historyProblem;
};

// Makes every job on options.jobs threads. finished is called for each job as it ends, one call
// at a time, from the working threads. Once stop is set, no job starts; the ones in flight end.
RunSummary runBatch(const QList<Job>& jobs, const RunOptions& options, const std::atomic<bool>& stop,
                    const std::function<void(const Job&, const JobOutcome&)>& finished = {});

// What a wallpaper of page with texts and the page's price regularFen shows, as the price history
// keeps it: the goods, the price paid and the one crossed out as its card draws them, from the
// window. The window records a wallpaper it wrote at path with
//   history->recordPicture(batch::shownOf(page, info, drawnPriceFen(info)), path)
// on the history it opened once (PriceHistory::open({})), which adds the moment, the machine and
// the picture's SHA-256.
history::Shown shownOf(Page page, const WallpaperTexts& texts, qint64 regularFen);
// The same of a job's wallpaper, from sheet source.
history::Shown shownOf(const Job& job, const QString& source);

// The time the rest of a run will take at the pace so far, as "1:05"; the CLI's bar and the
// window's progress dialog both show it.
QString timeLeftText(qint64 elapsedMs, int done, int total);

} // namespace batch
