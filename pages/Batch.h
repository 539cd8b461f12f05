#pragma once

#include "pages/Composition.h"
#include "pages/FormReading.h"
#include "platform/Spreadsheet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <functional>
#include <optional>

// Many wallpapers from one spreadsheet: each row is read as the page's form would be typed, and
// made by the page's own renderer, so a row gives the file the form gives for the same values.
namespace batch {

enum class Page { Desktop, Notebook };
enum class Format { Png, Jpeg, Bmp };

// "png", "jpg" (or "jpeg") and "bmp", in any case.
std::optional<Format> formatNamed(QStringView name);
// ".png", ".jpg", ".bmp": what the save dialog appends for the same file type.
QString formatExtension(Format format);

// The words the category column accepts for each page: "台式机" and "笔记本", the tabs' captions
// and each part of them.
std::optional<Page> pageNamed(QStringView text);

// One wallpaper to make: the row as the page's form, and the name of the file, unique in the run.
struct Job {
    int rowNumber = 0;
    Page page = Page::Desktop;
    DesktopForm desktop;
    NotebookForm notebook;
    QString fileName; // with the format's extension
};

// The sheet read into jobs. Rows that cannot be made are said in problems ("第 7 行，壁纸：…"), in
// row order; notices are said once for the whole sheet (columns that are not read).
struct Plan {
    QList<Job> jobs;
    QStringList problems;
    QStringList notices;
};

Plan planBatch(const platform::Sheet& sheet, Format format);

// A file name made safe and short: "/", control characters and what Windows refuses in names
// become "_"; no leading "-", ".", "_" or blank; at most maxBytes bytes of UTF-8, never cut inside a
// character. Empty when nothing is left.
QString safeFileStem(const QString& text, int maxBytes);

// The sheet staff fill in, as CSV text (UTF-8 with a byte order mark, for Excel): the header row
// and one example row per page.
enum class TemplateKind { Desktop, Notebook, All };
QString templateSheet(TemplateKind kind);

// One job done, or why not.
struct JobOutcome {
    bool made = false;
    bool existed = false; // not made because a file had the name and was not to be replaced
    QString path;
    QString problem; // "第 7 行：…"
};

struct RunOptions {
    QString folder;
    Format format = Format::Png;
    bool overwrite = false;
    int jobs = 1;
    BackgroundLoader loader; // the page's embedded backgrounds when empty
};

// Makes one job's wallpaper in options.folder. An existing file is replaced only with overwrite;
// every file is written whole or not at all.
JobOutcome makeWallpaper(const Job& job, const RunOptions& options);

struct RunSummary {
    int made = 0;
    int failed = 0;
    int notStarted = 0;   // left when stop was asked for
    int existed = 0;      // of the failed, those whose file existed
    QStringList problems; // in row order
};

// Makes every job on options.jobs threads. finished is called for each job as it ends, one call
// at a time, from the working threads. Once stop is set, no job starts; the ones in flight end.
RunSummary runBatch(const QList<Job>& jobs, const RunOptions& options, const std::atomic<bool>& stop,
                    const std::function<void(const Job&, const JobOutcome&)>& finished = {});

// The time the rest of a run will take at the pace so far, as "1:05"; the CLI's bar and the
// window's progress dialog both show it.
QString timeLeftText(qint64 elapsedMs, int done, int total);

} // namespace batch
