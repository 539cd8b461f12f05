/*
 * Makes the wallpapers a plan lists and tallies the run. runBatch hands jobs to worker threads one
 * index at a time, and each worker records history through its own connection. A job is composed,
 * refused if its price cannot be drawn, checked against files already there, saved, then recorded.
 * Every tally and callback goes under one lock, and problems and overflows are sorted back into
 * row order at the end. A shop picture, when given, is decoded once by readShopPictures and lent
 * out cut to each size; shownOf turns a job into the history's entry.
 */
#include "core/batch/Run.h"

#include "core/batch/FileNames.h"
#include "core/history/SalesSheet.h"
#include "core/imaging/ImageExport.h"
#include "core/imaging/ShopPicture.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/FormReading.h"
#include "core/wallpaper/Goods.h"
#include "core/wallpaper/OutputFlow.h"

#include <QDir>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace batch {
namespace {

// Uses the shop picture lent for the job's size when one was read, else the shared cache's
// background loader for the job's page and size.
CheckedWallpaper composeJob(const Job& job, const RunOptions& options, const BackgroundCache& backgrounds)
{
    const QSize size = wallpaperSizeOf(job, options.size);
    // Handed on, not copied: the wallpaper is drawn on the picture when it is the last to use it.
    std::optional<QImage> picture = options.pictures.lend(size);
    // The loader moves the lent picture out and leaves an empty image in its place, so the
    // composer holds it alone.
    const BackgroundLoader shopPicture = [&picture](QStringView) {
        return std::exchange(*picture, QImage());
    };
    return composeCheckedWallpaper(recordOf(job, options.shrinkToFit), size,
                                   picture ? shopPicture
                                           : backgrounds.loaderFor(job.page, size, options.loader));
}

// A failure that is not an existing file: made and existed keep their defaults, and the problem
// names the row and the file, e.g. "第 7 行：…（a.png）".
JobOutcome notMade(const Job& job, const QString& path, const QString& problem)
{
    JobOutcome outcome;
    outcome.path = path;
    outcome.problem = QStringLiteral("第 %1 行：%2（%3）").arg(job.rowNumber).arg(problem, job.fileName);
    return outcome;
}

} // namespace

// The row's own size first, then the run's, then the page's design size. A row with no 尺寸 in a
// 1920×1080 run gets 1920×1080.
QSize wallpaperSizeOf(const Job& job, QSize runSize)
{
    return job.size.isValid() ? job.size : runSize.isValid() ? runSize : pageEntry(job.page).designSize;
}

// An empty job list yields no pictures and no error. A file that fails the check or cannot be
// decoded gives only an error.
ShopPicturesReading readShopPictures(const QString& path, const QList<Job>& jobs, QSize runSize)
{
    ShopPicturesReading reading;
    const imaging::PictureCheck check = imaging::checkPictureFile(path);
    if (!check.error.isEmpty()) {
        reading.error = check.error;
        return reading;
    }
    // One decoding, at the size that covers every wallpaper the jobs make.
    QList<QSize> sizes;
    // How many jobs share each size, so lend knows when to give a picture away. Two 1920×1080 rows
    // and one 1366×768 give sizes [1920×1080, 1366×768] and uses [2, 1].
    QList<int> uses;
    QSize cover;
    for (const Job& job : jobs) {
        const QSize size = wallpaperSizeOf(job, runSize);
        if (const qsizetype at = sizes.indexOf(size); at >= 0) {
            ++uses[at];
        } else {
            sizes << size;
            uses << 1;
            // The cover is the widest and tallest of all sizes, taken separately. It is used only
            // to warn of a picture too small for it.
            cover = cover.expandedTo(size);
        }
    }
    if (sizes.isEmpty()) {
        return reading;
    }
    QImage decoded = imaging::loadPictureCovering(path, sizes);
    if (decoded.isNull()) {
        reading.error = QStringLiteral("读不出背景图片“%1”。").arg(path);
        return reading;
    }
    // Smaller in either side draws the notice; the pictures are still lent.
    if (check.size.width() < cover.width() || check.size.height() < cover.height()) {
        reading.notices << QStringLiteral("背景图片只有 %1×%2 像素，比壁纸的 %3×%4 小：放大后可能不清楚。")
                               .arg(check.size.width())
                               .arg(check.size.height())
                               .arg(cover.width())
                               .arg(cover.height());
    }
    // The last size takes the decoded picture itself, which is freed as soon as it is cut.
    for (qsizetype at = 0; at < sizes.size(); ++at) {
        reading.pictures.add(
            sizes[at],
            imaging::coverPicture(at + 1 == sizes.size() ? std::move(decoded) : decoded, sizes[at]),
            uses[at]);
    }
    return reading;
}

// Several sizes can each be added; lend takes the first entry matching the size.
void ShopPictures::add(QSize size, QImage picture, int uses)
{
    const std::scoped_lock guard(m_shelf->lock);
    m_shelf->pictures.push_back({size, std::move(picture), uses});
}

// Until a size's last use, each lend shares the stored picture; the last lend moves it out. With
// uses 2: the first call returns a copy and leaves 1, the second returns the picture and leaves an
// empty image with 0. A size never added gives nullopt.
std::optional<QImage> ShopPictures::lend(QSize size) const
{
    const std::scoped_lock guard(m_shelf->lock);
    for (Lent& lent : m_shelf->pictures) {
        if (lent.size == size) {
            if (lent.uses <= 1) {
                lent.uses = 0;
                return std::exchange(lent.picture, QImage());
            }
            --lent.uses;
            return lent.picture;
        }
    }
    return std::nullopt;
}

namespace {

// recorder: where this thread records what it makes, when the run keeps a history; none: the
// history's own recordPicture.
JobOutcome makeWallpaper(const Job& job, const RunOptions& options, const QSet<QString>& speltOtherwise,
                         const BackgroundCache& backgrounds, history::PriceHistory::Recorder* recorder)
{
    const QString path = QDir(options.folder).filePath(job.fileName);
    CheckedWallpaper composed = composeJob(job, options, backgrounds);
    // Checked before the picture, since a row whose price cannot be drawn is refused whatever its
    // background.
    if (!composed.undrawablePrice.isEmpty()) {
        return {false,
                false,
                path,
                QStringLiteral("第 %1 行，%2，价格画不出来，这张壁纸没有生成（%3）")
                    .arg(job.rowNumber)
                    .arg(composed.undrawablePrice, job.fileName),
                {},
                {}};
    }
    if (composed.picture.isNull()) {
        return notMade(job, path, QStringLiteral("读不出这个壁纸的背景图片"));
    }
    // The outcome of a file that is there already: not made, counted as existed.
    const auto existed = [&] {
        return JobOutcome{
            false,
            true,
            path,
            QStringLiteral("第 %1 行，文件名：“%2”已经存在，没有替换").arg(job.rowNumber).arg(job.fileName),
            {},
            {}};
    };
    // Looked at first to spare the encoding; the rename checks again, for a file put there since.
    if (!options.overwrite && (imaging::isPathTaken(path) || speltOtherwise.contains(job.fileName))) {
        return existed();
    }
    // Without overwrite the save refuses to replace, so a file that appears between the check
    // above and the write still comes back as SaveFileExists.
    const int result =
        imaging::SaveBitmapAs(std::move(composed.picture), path,
                              imaging::fileTypeEntry(options.format).mimeType, imaging::Durability::Flushed,
                              options.overwrite ? imaging::Replacing::Allowed : imaging::Replacing::Never);
    if (result == imaging::SaveFileExists) {
        return existed();
    }
    if (result != imaging::SaveOk) {
        // One line a row: the reason follows the code on it.
        return notMade(
            job, path,
            imaging::saveErrorMessage(result, path).replace(QLatin1Char('\n'), QStringLiteral("；")));
    }
    // Each overflow line is prefixed with its row, so the run's list reads on its own.
    QStringList overflows;
    for (const TextOverflow& overflow : composed.overflows) {
        overflows << QStringLiteral("第 %1 行，%2").arg(job.rowNumber).arg(overflow.line());
    }
    // Once the file stands: a wallpaper the history cannot take is made all the same.
    const QString historyProblem = !options.history ? QString()
                                   : recorder
                                       ? recorder->recordPicture(shownOf(job, options.source), path)
                                       : options.history->recordPicture(shownOf(job, options.source), path);
    return {true, false, path, {}, overflows, historyProblem};
}

} // namespace

// For one job outside a run: it reads the folder's names itself, builds a fresh background cache
// and records through the history directly.
JobOutcome makeWallpaper(const Job& job, const RunOptions& options)
{
    return makeWallpaper(job, options,
                         options.overwrite ? QSet<QString>() : namesSpeltOtherwise(options.folder),
                         BackgroundCache(), nullptr);
}

RunSummary runBatch(const QList<Job>& jobs, const RunOptions& options, const std::atomic<bool>& stop,
                    const std::function<void(const Job&, const JobOutcome&)>& finished)
{
    RunSummary summary;
    std::vector<std::pair<int, QString>> problems;
    std::vector<std::pair<int, QStringList>> overflows;
    std::mutex lock;
    // Each worker claims the next unclaimed index, so every job is made once and no worker waits
    // on another.
    std::atomic<qsizetype> next = 0;
    // Looked at once: the files this run makes are all spelt as they read.
    const QSet<QString> speltOtherwise =
        options.overwrite ? QSet<QString>() : namesSpeltOtherwise(options.folder);
    // Each theme's background made once for the run at each size, not again for every row.
    const BackgroundCache backgrounds;
    const auto work = [&] {
        // Each worker records through a connection of its own, opened once for its rows.
        std::optional<history::PriceHistory::Recorder> recorder;
        if (options.history) {
            recorder.emplace(*options.history);
        }
        // A claim made after stop is set is dropped; its job is counted as not started.
        for (qsizetype at = next++; at < jobs.size() && !stop.load(); at = next++) {
            const JobOutcome outcome = makeWallpaper(jobs[at], options, speltOtherwise, backgrounds,
                                                     recorder ? &*recorder : nullptr);
            // Guards the tallies, the lists and the finished callback, so callbacks never overlap
            // but come in finishing order, not row order.
            const std::scoped_lock guard(lock);
            if (outcome.made) {
                ++summary.made;
                // Only the first history problem to arrive is kept, with its row.
                if (summary.historyProblem.isEmpty() && !outcome.historyProblem.isEmpty()) {
                    summary.historyProblem =
                        QStringLiteral("第 %1 行：%2").arg(jobs[at].rowNumber).arg(outcome.historyProblem);
                }
                if (!outcome.overflows.isEmpty()) {
                    ++summary.overflowed;
                    overflows.emplace_back(jobs[at].rowNumber, outcome.overflows);
                }
            } else {
                ++summary.failed;
                // A file that already existed counts as failed and also as existed.
                summary.existed += outcome.existed ? 1 : 0;
                problems.emplace_back(jobs[at].rowNumber, outcome.problem);
            }
            if (finished) {
                finished(jobs[at], outcome);
            }
        }
    };
    // Between 1 and the number of jobs: options.jobs 8 with 3 jobs gives 3, and no jobs gives 1.
    const int threads =
        static_cast<int>(std::clamp<qsizetype>(options.jobs, 1, std::max<qsizetype>(1, jobs.size())));
    {
        std::vector<std::jthread> workers;
        // The calling thread is the last worker. The block ends only when every jthread has
        // joined, so the tallies below are final.
        for (int worker = 1; worker < threads; ++worker) {
            workers.emplace_back(work);
        }
        work();
    }
    // Ten jobs, stopped after 6 made and 1 failed, leave 3 not started.
    summary.notStarted = static_cast<int>(jobs.size()) - summary.made - summary.failed;
    // Workers finish out of order; sorting by row restores the sheet's order.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& problem : problems) {
        summary.problems << std::move(problem.second);
    }
    std::stable_sort(overflows.begin(), overflows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& lines : overflows) {
        summary.overflows << std::move(lines.second);
    }
    return summary;
}

// The paid price is the regular one unless a running promotion gives a positive paid amount. The
// other promotion amounts are recorded only while it runs.
history::Shown shownOf(Page page, const WallpaperTexts& texts, qint64 regularFen)
{
    history::Shown shown;
    shown.goods = goodsOf(page, texts);
    shown.regularFen = regularFen;
    shown.paidFen = regularFen;
    const pricecard::PriceCard& card = texts.card;
    const pricecard::PriceAmounts& amounts = card.amounts;
    if (card.promotionRuns) {
        shown.paidFen = amounts.paid > 0 ? amounts.paid : regularFen;
        shown.struckFen = amounts.struck;
        shown.struckBasis = amounts.struckBasis;
        shown.promotionWording = card.wording;
        shown.initialFen = amounts.initial;
        shown.merchantDiscountFen = amounts.merchantDiscount;
        shown.subsidyFen = amounts.subsidy;
        shown.finalFen = amounts.finalPrice;
    }
    // The promotion's window is kept in UTC even when the promotion is not running.
    if (amounts.promotionStart) {
        shown.promotionStart = amounts.promotionStart->toUTC();
    }
    if (amounts.promotionEnd) {
        shown.promotionEnd = amounts.promotionEnd->toUTC();
    }
    shown.instalments = card.instalments;
    // The window's source by default; the job overload replaces it.
    shown.source = history::kWindowSource.toString();
    return shown;
}

// Takes the texts and price the job's record draws, read without shrinking, and stamps them with
// the run's source and the row.
history::Shown shownOf(const Job& job, const QString& source)
{
    const WallpaperRecord record = recordOf(job, false);
    history::Shown shown = job.page == Page::Desktop
                               ? shownOf(job.page, std::get<DesktopWallpaperInfo>(record),
                                         drawnPriceFen(std::get<DesktopWallpaperInfo>(record)))
                               : shownOf(job.page, std::get<NotebookWallpaperInfo>(record),
                                         drawnPriceFen(std::get<NotebookWallpaperInfo>(record)));
    shown.source = source;
    shown.row = job.rowNumber;
    return shown;
}

QString timeLeftText(qint64 elapsedMs, int done, int total)
{
    // Remaining time is elapsed time per done row times rows left. 30 000 ms for 10 of 40 rows
    // gives 30000×30/10/1000 = 90 s, shown "1:30"; nothing done gives "0:00".
    const qint64 seconds = done > 0 ? elapsedMs * (total - done) / done / 1000 : 0;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace batch
