#pragma once

#include "core/batch/Plan.h"
#include "core/batch/Run.h"

#include <QString>
#include <QStringList>

// What the command line and the window both do around a run: read the sheet and make the folder
// before it, count what came of it after.
namespace batch {

// The plan of a sheet, with the folder ready for its files; or, in a few Chinese words, why not.
// The plan's notices stand even when there is nothing to make.
struct Preparation {
    Plan plan;
    QString error;
    bool stopped = false; // the progress asked to stop: nothing was made or written

    bool ready() const { return error.isEmpty() && !stopped; }
};

// Reads the sheet (the workbook's sheet named sheetName, else its first), makes the folder if it is
// not there, and plans the files, the price cards as of at (invalid: now). A sheet without a row to
// make is an error. progress is told of the rows read (total 0), then of the rows planned. Crossed-out
// prices are checked as checking says.
Preparation prepareBatch(const QString& sheetPath, const QString& sheetName, const QString& folder,
                         imaging::FileType format, const platform::RowProgress& progress = {},
                         const QDateTime& at = {}, const pricecard::PriceChecking& checking = {});

// A run as a whole: rows the plan refused and rows that failed count alike.
struct Totals {
    int made = 0;
    int failed = 0;
    int notStarted = 0;
    int existed = 0;
    int overflowed = 0;    // rows made with a text that runs out of its box
    QStringList problems;  // the plan's, then the run's
    QStringList overflows; // in the preview's words, row by row

    // Whether every row of the sheet was made.
    bool complete() const { return failed == 0 && notStarted == 0; }
};

Totals totalsOf(const Plan& plan, const RunSummary& run);

} // namespace batch
