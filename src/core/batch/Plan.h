#pragma once

#include "core/imaging/FileTypes.h"
#include "core/page/Pages.h"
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
    QStringList notices;
    QString error;        // the sheet is no price list: nothing of it is read
    bool stopped = false; // the progress asked to stop: the plan is not whole
};

// The header is the first of the sheet's first ten rows that names two or more of the forms'
// fields; title rows above it are left out. The price cards are read as of at (invalid: now): a
// promotion outside its window there is not drawn.
Plan planBatch(const platform::Sheet& sheet, imaging::FileType format,
               const platform::RowProgress& progress = {}, const QDateTime& at = {});

// Whether the sheet has such a header.
bool hasHeader(const platform::Sheet& sheet);

} // namespace batch
