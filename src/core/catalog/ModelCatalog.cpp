/*
 * Keeps the shop's notebook model catalog: a table of model names, three selling points each and
 * an optional suggested retail price, checked, read from a sheet, written as CSV or XLSX, and held
 * process-wide as the catalog in force. readCatalog maps header cells to columns, turns each row
 * into a Model and then runs problemsOf, which every save also passes through via catalogProblems.
 * The catalog in force is a shared_ptr snapshot behind one mutex: readers keep the snapshot they
 * got while setCatalogInForce swaps in a new one. useCatalog, useBuiltInCatalog and
 * useSavedCatalog tie the file in the data folder to the catalog in force.
 */
#include "core/catalog/ModelCatalog.h"

#include "core/catalog/NotebookCatalog.h"
#include "core/page/PriceReading.h"
#include "core/sheet/Csv.h"
#include "core/sheet/Sheet.h"
#include "core/sheet/XlsxWriter.h"
#include "core/system/AtomicFile.h"
#include "core/system/UnfinishedFiles.h"
#include "core/system/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <numeric>

namespace catalog {

namespace {

// The four columns every catalog must have, in the order they are written; readCatalog matches
// headers against them through headerKey, so they are found in any order.
constexpr std::array<QStringView, 4> kColumns{u"型号", u"卖点1", u"卖点2", u"卖点3"};
// Optional: a catalog without it is read as before.
constexpr QStringView kSuggestedColumn = u"建议零售价";

// A single priced model is enough to add the price column for every row; models without a price
// then get an empty cell there.
bool pricesIn(const Catalog& catalog)
{
    return std::any_of(catalog.models.begin(), catalog.models.end(),
                       [](const Model& model) { return model.suggestedFen.has_value(); });
}

QStringList headerOf(bool withPrices)
{
    QStringList header;
    for (const QStringView column : kColumns) {
        header << column.toString();
    }
    if (withPrices) {
        header << kSuggestedColumn.toString();
    }
    return header;
}

// Prices are written in yuan from fen: 12300 becomes "123", 12345 becomes "123.45", and 1205
// becomes "12.05", since the remainder is padded to two digits.
QStringList modelRow(const Model& model, bool withPrices)
{
    QStringList row{model.name, model.points[0], model.points[1], model.points[2]};
    if (withPrices) {
        const std::optional<qint64> fen = model.suggestedFen;
        row << (!fen ? QString()
                : *fen % 100 == 0
                    ? QString::number(*fen / 100)
                    : QStringLiteral("%1.%2").arg(*fen / 100).arg(*fen % 100, 2, 10, QLatin1Char('0')));
    }
    return row;
}

QList<QStringList> catalogRows(const Catalog& catalog)
{
    const bool withPrices = pricesIn(catalog);
    QList<QStringList> rows{headerOf(withPrices)};
    for (const Model& model : catalog.models) {
        rows << modelRow(model, withPrices);
    }
    return rows;
}

QString rowProblem(int row, const QString& problem)
{
    return QStringLiteral("第 %1 行：%2").arg(row).arg(problem);
}

// Why each model cannot stand in a catalog, each named by its row in rows.
QStringList problemsOf(const Catalog& catalog, const std::vector<int>& rows)
{
    QStringList problems;
    if (catalog.models.empty()) {
        problems << QStringLiteral("型号库里一个型号也没有");
    }
    // A sheet's rows, the title row among them, are what the reader takes at most.
    constexpr int kMaxModels = platform::kMaxSheetRows - 1;
    if (catalog.models.size() > std::size_t(kMaxModels)) {
        problems
            << QStringLiteral("型号库有 %1 个型号，最多 %2 个").arg(catalog.models.size()).arg(kMaxModels);
    }
    // Keys are trimmed, inner spaces collapsed and case-folded, so "ABC 1" and " abc  1" count as
    // the same name; the value is the first row, which the duplicate message names.
    QHash<QString, int> seen; // names as the page's list and the batch tell them apart
    // The file the catalog is kept in, as catalogCsv writes it: the reader refuses a larger one.
    const bool withPrices = pricesIn(catalog);
    // The estimate starts with 3 bytes for the UTF-8 byte order mark and 2 for each CRLF, matching
    // what catalogCsv writes, so a catalog accepted here can be read back.
    qint64 fileBytes = 3 + platform::csvLine(headerOf(withPrices)).toUtf8().size() + 2;
    bool fileTooLarge = false;
    for (std::size_t at = 0; at < catalog.models.size(); ++at) {
        const Model& model = catalog.models[at];
        const int row = rows[at];
        const QString name = model.name.trimmed();
        const QString key = name.simplified().toCaseFolded();
        // Lengths are counted in code points, not UTF-16 units, so a character outside the BMP
        // counts once.
        const qsizetype nameLength = name.toUcs4().size();
        if (name.isEmpty()) {
            problems << rowProblem(row, QStringLiteral("型号是空的"));
        } else if (nameLength > kMaxNameLength) {
            problems << rowProblem(
                row,
                QStringLiteral("型号有 %1 个字，超过 %2 个字的上限").arg(nameLength).arg(kMaxNameLength));
        } else if (const auto before = seen.constFind(key); before != seen.constEnd()) {
            problems << rowProblem(row, QStringLiteral("型号“%1”和第 %2 行重复").arg(name).arg(*before));
        } else {
            seen.insert(key, row);
        }
        fileBytes += platform::csvLine(modelRow(model, withPrices)).toUtf8().size() + 2;
        // Only the first row that crosses the limit is reported; the sum still grows for the rest
        // but adds no more problems.
        if (!fileTooLarge && fileBytes > platform::kMaxSheetFileBytes) {
            fileTooLarge = true;
            problems << rowProblem(row, QStringLiteral("型号库写到这一行就超过 %1 MB，保存后读不回来")
                                            .arg(platform::kMaxSheetFileBytes >> 20));
        }
        if (model.suggestedFen && *model.suggestedFen <= 0) {
            problems << rowProblem(row, QStringLiteral("建议零售价不能是 0 元"));
        }
        for (std::size_t point = 0; point < model.points.size(); ++point) {
            const QString text = model.points[point].trimmed();
            const qsizetype length = text.toUcs4().size();
            if (text.isEmpty()) {
                problems << rowProblem(row,
                                       QStringLiteral("卖点%1 是空的：每个型号要有三条卖点").arg(point + 1));
            } else if (length > kMaxPointLength) {
                problems << rowProblem(row, QStringLiteral("卖点%1 有 %2 个字，超过 %3 个字的上限")
                                                .arg(point + 1)
                                                .arg(length)
                                                .arg(kMaxPointLength));
            }
        }
    }
    return problems;
}

} // namespace

// Built from the compiled-in notebook models, with no suggested prices, so a catalog written from
// it has no price column.
Catalog builtInCatalog()
{
    Catalog catalog;
    for (const NotebookModel& model : notebookModels()) {
        catalog.models.push_back(
            {QString::fromUtf16(model.displayText),
             {QString::fromUtf16(model.featureLine1), QString::fromUtf16(model.featureLine2),
              QString::fromUtf16(model.featureLine3)}});
    }
    return catalog;
}

// Rows are numbered from firstRow one by one, e.g. firstRow 2 gives models 0, 1, 2 the rows 2, 3,
// 4.
QStringList catalogProblems(const Catalog& catalog, int firstRow)
{
    std::vector<int> rows(catalog.models.size());
    std::iota(rows.begin(), rows.end(), firstRow);
    return problemsOf(catalog, rows);
}

// Header problems are all gathered and returned before any row is read, since cells cannot be
// placed without a full column map. Empty header cells are skipped.
CatalogReading readCatalog(const platform::Sheet& sheet)
{
    std::array<qsizetype, kColumns.size()> columnOf{};
    columnOf.fill(-1);
    qsizetype suggestedColumn = -1;
    QStringList problems;
    for (qsizetype at = 0; at < sheet.header.size(); ++at) {
        const QString key = platform::headerKey(sheet.header[at]);
        if (key.isEmpty()) {
            continue;
        }
        if (key == platform::headerKey(kSuggestedColumn.toString())) {
            if (suggestedColumn >= 0) {
                problems << QStringLiteral("“%1”列有两个").arg(kSuggestedColumn.toString());
            }
            suggestedColumn = at;
            continue;
        }
        const auto known = std::find_if(kColumns.begin(), kColumns.end(), [&](QStringView column) {
            return platform::headerKey(column.toString()) == key;
        });
        if (known == kColumns.end()) {
            problems << QStringLiteral("不认识的列“%1”：型号库只有 型号、卖点1、卖点2、卖点3 四列和可选的 "
                                       "建议零售价 列")
                            .arg(sheet.header[at].trimmed());
            continue;
        }
        qsizetype& column = columnOf[std::size_t(known - kColumns.begin())];
        if (column >= 0) {
            problems << QStringLiteral("“%1”列有两个").arg(known->toString());
        }
        column = at;
    }
    for (std::size_t at = 0; at < kColumns.size(); ++at) {
        if (columnOf[at] < 0) {
            problems << QStringLiteral("没有“%1”列").arg(kColumns[at].toString());
        }
    }
    if (!problems.isEmpty()) {
        return {std::nullopt, problems};
    }
    Catalog catalog;
    std::vector<int> rows;
    for (const platform::Sheet::Row& row : sheet.rows) {
        // A row the sheet reader already refused is skipped whole and reported with the reader's
        // own words.
        if (!row.problem.isEmpty()) {
            problems << QStringLiteral("第 %1 行：%2").arg(row.number).arg(row.problem);
            continue;
        }
        Model model;
        bool known = true;
        // Every bad cell of a row is reported before the row is dropped, so staff see all of a
        // row's faults at once.
        for (std::size_t at = 0; at < kColumns.size(); ++at) {
            if (const auto problem = row.problems.constFind(columnOf[at]);
                problem != row.problems.constEnd()) {
                problems << QStringLiteral("第 %1 行，%2：%3")
                                .arg(row.number)
                                .arg(kColumns[at].toString(), *problem);
                known = false;
                continue;
            }
            QString& field = at == 0 ? model.name : model.points[at - 1];
            field = platform::cellText(row.cells.value(columnOf[at]));
        }
        if (suggestedColumn >= 0) {
            // Read as the notebook page reads its price: a price kept otherwise than written is refused.
            const auto problem = row.problems.constFind(suggestedColumn);
            const QString text = platform::cellText(row.cells.value(suggestedColumn));
            const WrittenPrice written = readWrittenPrice(text, Page::Notebook);
            // The first cause found wins: the reader's cell problem, then (for non-empty text) the
            // written-price problem, then a price of zero or below. An empty cell leaves the model
            // without a price and is no problem.
            const QString why = problem != row.problems.constEnd() ? *problem
                                : text.isEmpty()                   ? QString()
                                : !written.problem.isEmpty()       ? written.problem
                                : typedFen(written.typed) <= 0     ? QStringLiteral("不能是 0 元")
                                                                   : QString();
            if (!why.isEmpty()) {
                problems << QStringLiteral("第 %1 行，%2：%3")
                                .arg(row.number)
                                .arg(kSuggestedColumn.toString(), why);
                known = false;
            } else if (!text.isEmpty()) {
                model.suggestedFen = typedFen(written.typed);
            }
        }
        if (known) {
            catalog.models.push_back(std::move(model));
            rows.push_back(row.number);
        }
    }
    // problemsOf runs when some model was read or nothing failed yet; a sheet whose every row was
    // refused therefore does not also get the "no models" problem.
    if (!catalog.models.empty() || problems.isEmpty()) {
        problems << problemsOf(catalog, rows);
    }
    // Any single problem refuses the whole catalog: nothing partial is returned.
    if (!problems.isEmpty()) {
        return {std::nullopt, problems};
    }
    return {std::move(catalog), {}};
}

CatalogReading readCatalogFile(const QString& path)
{
    const platform::SheetReading reading = platform::readSheet(path);
    if (!reading.sheet) {
        // A sheet that cannot be read at all yields its one error as the only problem.
        return {std::nullopt, {reading.error}};
    }
    return readCatalog(*reading.sheet);
}

QByteArray catalogCsv(const Catalog& catalog)
{
    QString text(QChar(0xFEFF));
    for (const QStringList& row : catalogRows(catalog)) {
        text += platform::csvLine(row) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

int exportCatalog(const QString& path, const Catalog& catalog, imaging::Replacing replacing)
{
    // The format follows the extension, matched case-insensitively; any other path is written as
    // CSV.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        const std::optional<QByteArray> workbook =
            platform::xlsxWorkbook(catalogRows(catalog), QStringLiteral("型号库"));
        // A workbook that could not be built is reported as out of memory, without touching the
        // file.
        return workbook
                   ? imaging::writeFileAtomically(path, *workbook, imaging::Durability::Flushed, replacing)
                   : int(imaging::SaveOutOfMemory);
    }
    return imaging::writeFileAtomically(path, catalogCsv(catalog), imaging::Durability::Flushed, replacing);
}

QString catalogPath()
{
    const QString data = platform::dataFolder();
    // An empty path means the data folder is unknown; callers treat it as having no saved catalog.
    return data.isEmpty() ? QString() : data + QStringLiteral("/型号库.csv");
}

QString catalogFolderProblem()
{
    return platform::userFolder(platform::UserFolderKind::Data).problem;
}

LoadedCatalog loadCatalog(const QString& path)
{
    // A missing file is not a problem: the built-in catalog is used with no message, and the flag
    // stays false.
    if (path.isEmpty() || !QFile::exists(path)) {
        return {builtInCatalog(), false, {}};
    }
    const CatalogReading reading = readCatalogFile(path);
    if (!reading.catalog) {
        // Only the first three problems are quoted, joined with the Chinese semicolon, so the
        // message stays short.
        return {builtInCatalog(), false,
                QStringLiteral("门店的型号库“%1”不能用，改用内置型号库：%2")
                    .arg(path, reading.problems.mid(0, 3).join(QStringLiteral("；")))};
    }
    return {*reading.catalog, true, {}};
}

namespace {

QMutex& inForceLock()
{
    static QMutex lock;
    return lock;
}

std::shared_ptr<const Catalog>& inForce()
{
    // Starts as the built-in catalog, so readers get a catalog before any file has been loaded.
    static std::shared_ptr<const Catalog> catalog = std::make_shared<const Catalog>(builtInCatalog());
    return catalog;
}

} // namespace

std::shared_ptr<const Catalog> catalogInForce()
{
    const QMutexLocker locker(&inForceLock());
    return inForce();
}

void setCatalogInForce(Catalog catalog)
{
    // The new catalog is built before the lock is taken, so readers wait only for the pointer
    // swap; snapshots already handed out keep the old catalog alive.
    auto next = std::make_shared<const Catalog>(std::move(catalog));
    const QMutexLocker locker(&inForceLock());
    inForce() = std::move(next);
}

int saveCatalog(const QString& path, const Catalog& catalog)
{
    // A catalog with any problem is never written, so the saved file always passes readCatalog's
    // checks.
    if (path.isEmpty() || !catalogProblems(catalog).isEmpty()) {
        return imaging::SaveInvalidParameter;
    }
    return imaging::writeFileAtomically(path, catalogCsv(catalog));
}

int useCatalog(const Catalog& catalog)
{
    const QString path = catalogPath();
    if (path.isEmpty()) {
        return imaging::SaveFolderMissing;
    }
    // The folder is made if needed; a failure here shows up as the save's own error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int saved = saveCatalog(path, catalog);
    // The catalog in force changes only after the file is written, so file and memory agree.
    if (saved == imaging::SaveOk) {
        setCatalogInForce(catalog);
    }
    return saved;
}

int useBuiltInCatalog()
{
    const QString path = catalogPath();
    // Removing the file makes later loads fall back to the built-in catalog; if it cannot be
    // removed the catalog in force is left as it was.
    if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path)) {
        return imaging::SaveAccessDenied;
    }
    setCatalogInForce(builtInCatalog());
    return imaging::SaveOk;
}

QString useSavedCatalog()
{
    // With no usable data folder the built-in catalog is put in force and the reason is returned
    // for staff to see.
    if (const QString problem = catalogFolderProblem(); !problem.isEmpty()) {
        setCatalogInForce(builtInCatalog());
        return QStringLiteral("找不到门店的型号库，改用内置型号库：%1").arg(problem);
    }
    LoadedCatalog loaded = loadCatalog(catalogPath());
    setCatalogInForce(std::move(loaded.catalog));
    return loaded.problem;
}

} // namespace catalog
