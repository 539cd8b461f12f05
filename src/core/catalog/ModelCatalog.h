#pragma once

#include "core/system/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
struct Sheet;
}

// The notebook models the page lists and the three selling points each prints: the program's own
// catalog, or the shop's, kept as a sheet in the user's data folder.
namespace catalog {

// The longest selling point, in characters: a card's box holds no more.
inline constexpr int kMaxPointLength = 52;
// The longest model name, in characters: a line of the page's model list, and a batch's file name.
inline constexpr int kMaxNameLength = 64;

struct Model {
    QString name;
    std::array<QString, 3> points;
    // The maker's suggested retail price, in fen, where the shop keeps it: what a crossed-out price
    // marked 厂商建议零售价 must be.
    std::optional<qint64> suggestedFen = std::nullopt;

    bool operator==(const Model&) const = default;
};

struct Catalog {
    std::vector<Model> models;

    bool operator==(const Catalog&) const = default;
};

// The catalog built into the program, its rows in their order.
Catalog builtInCatalog();

// Why each model cannot stand in a catalog, one line a problem naming its row (the first model
// on firstRow, as a sheet numbers it); empty when every one can. What stands is what the catalog's
// reader reads back whole: names and points within their lengths, the file within a sheet's
// limits.
QStringList catalogProblems(const Catalog& catalog, int firstRow = 2);

// A catalog read, or every reason it could not be, each naming its row.
struct CatalogReading {
    std::optional<Catalog> catalog;
    QStringList problems;
};

// A sheet with the columns 型号, 卖点1, 卖点2 and 卖点3, a model a row, and optionally 建议零售价.
CatalogReading readCatalog(const platform::Sheet& sheet);
// The same of a CSV or XLSX file, read as the batch reads its sheets.
CatalogReading readCatalogFile(const QString& path);

// The catalog as a CSV text (UTF-8 with a byte order mark, as spreadsheet programs open it); the
// 建议零售价 column only where a model has one, so that a catalog without prices stays as it was.
QByteArray catalogCsv(const Catalog& catalog);

// The catalog written to path, as a workbook when its name ends in .xlsx, else as CSV: whole or
// not at all; a SaveResult (SaveFileExists when a file is there and replacing is Never).
int exportCatalog(const QString& path, const Catalog& catalog,
                  imaging::Replacing replacing = imaging::Replacing::Allowed);

// Where the shop's own catalog is kept; empty when there is no data folder, and then
// catalogFolderProblem() says why.
QString catalogPath();
QString catalogFolderProblem();

// The catalog in force: the shop's own when it is there and whole, else the built-in one, with
// why the shop's could not be used.
struct LoadedCatalog {
    Catalog catalog;
    bool own = false;
    QString problem;
};
LoadedCatalog loadCatalog(const QString& path);

// The catalog this process draws with: the page's model list, every notebook wallpaper and the
// batch look models up in it. The built-in one until another is set; safe from any thread, and a
// drawing keeps the catalog it began with.
std::shared_ptr<const Catalog> catalogInForce();
void setCatalogInForce(Catalog catalog);

// Writes catalog to path whole or not at all; a SaveResult. Refused (SaveInvalidParameter) when
// catalogProblems has anything to say.
int saveCatalog(const QString& path, const Catalog& catalog);

// The shop's own catalog put in force (and kept) in place of the built-in one, or the built-in one
// back; a SaveResult. Nothing changes when it fails.
int useCatalog(const Catalog& catalog);
int useBuiltInCatalog();
// At start: the catalog in catalogPath() put in force, and why it could not be, to be said once.
QString useSavedCatalog();

} // namespace catalog
