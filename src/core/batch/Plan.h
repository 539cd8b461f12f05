#pragma once

#include "core/imaging/FileTypes.h"
#include "core/page/Pages.h"
#include "core/pricecard/PriceChecks.h"
#include "core/sheet/Sheet.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/FormReading.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Many wallpapers from one spreadsheet: each row is read as the page's form would be typed, and
// made by the page's own renderer, so a row gives the file the form gives for the same values. A
// cell is read as a person reads it (blanks around and line breaks do not count) and a price only
// as it is written: a row whose price would be drawn otherwise is refused with the reason.
namespace batch {

// One wallpaper to make: the row as the page's form, and the name of the file, unique in the run.
struct Job {
    int rowNumber = 0;
    Page page = Page::Desktop;
    DesktopForm desktop;
    NotebookForm notebook;
    QString fileName;          // with the file type's extension
    QSize size;                // its 尺寸 cell; empty: the run's size
    pricecard::PriceCard card; // what its price card shows beyond the price, as of the run's moment
    QStringList priceNotes;    // what its crossed-out price's check warns of, or why it could not check

    bool operator==(const Job&) const = default;
};

// The record a job's wallpaper is made of: its form read by its page's rules, with its price card;
// its texts drawn smaller where they do not fit with shrinkToFit.
WallpaperRecord recordOf(const Job& job, bool shrinkToFit);

// The sheet read into jobs. Rows that cannot be made are said in problems ("第 7 行，壁纸：…"), in
// row order; notices are said once for the whole sheet (columns that are not read).
struct Plan {
    QList<Job> jobs;
    QStringList problems;
    QMap<int, QString> hostNames; // each row's 主机名 cell by row number, rows that fail too
    // Each row's 分组 and 营业时间 cells by row number, where filled, rows that fail too: what the
    // fleet groups its machines by and judges their silence against; no wallpaper shows them.
    QMap<int, QString> groups;
    QMap<int, QString> openingHours;
    QStringList notices;
    QString error;        // the sheet is no price list: nothing of it is read
    bool stopped = false; // the progress asked to stop: the plan is not whole
};

// The header is the first of the sheet's first ten rows that names two or more of the forms'
// fields; title rows above it are left out. The price cards are read as of at (invalid: now): a
// promotion outside its window there is not drawn. A crossed-out price drawn is checked as checking
// says: a row whose price may not stand fails alone; what the check warns of, or that it could not
// check, is said among the notices, once a row.
Plan planBatch(const platform::Sheet& sheet, imaging::FileType format,
               const platform::RowProgress& progress = {}, const QDateTime& at = {},
               const pricecard::PriceChecking& checking = {});

// The check of the crossed-out price a form's card draws at now, as the batch checks a row's: for
// the window, before it makes the form's wallpaper. Nothing is said where nothing is crossed out.
pricecard::PriceCheck checkFormPrices(const DesktopForm& form, const pricecard::PriceCardFields& fields,
                                      const QDateTime& now, const pricecard::PriceChecking& checking);
pricecard::PriceCheck checkFormPrices(const NotebookForm& form, const pricecard::PriceCardFields& fields,
                                      const QDateTime& now, const pricecard::PriceChecking& checking);

// Whether the sheet has such a header.
bool hasHeader(const platform::Sheet& sheet);

} // namespace batch
