/*
 * Reads a shop's sales sheet into Sale records. readSales first finds a header naming the model,
 * price and moment columns: the sheet's own header, or else one of the rows just below it. It then
 * reads each later row through the column places placesIn found. Each row either becomes a Sale,
 * with its moment in UTC and its price in fen from fenOfPrice, or adds one line to problems naming
 * its row number and the first reason it was refused. Without such a header only error is set.
 */
#include "core/history/SalesSheet.h"

#include "core/page/FormLabels.h"
#include "core/page/PriceReading.h"

#include <array>
#include <utility>

namespace history {
namespace {

// The sheet's own header counts as the first of these rows, so at most nine rows under it are
// tried as a header.
constexpr int kHeaderRowsLooked = 10;

// The header's names for each column read; the empty ones are none.
struct Column {
    // Up to three names a column; a shorter list leaves the rest empty, and placesIn skips empty
    // names.
    std::array<QStringView, 3> names;
};
// Col indexes both kColumns and Places; ColumnCount must stay last, since it sizes both arrays.
enum Col { Category, Series, Model, Cpu, Memory, Disk, Graphics, Price, Moment, ColumnCount };
constexpr std::array<Column, ColumnCount> kColumns{{
    {{kCategoryLabel}},
    {{kSeriesLabel}},
    {{kModelLabel, kProductNameLabel}},
    {{kCpuLabel, kNotebookCpuLabel}},
    {{kMemoryLabel}},
    {{kDiskLabel}},
    {{kGraphicsLabel}},
    {{u"成交价", u"成交价格", u"成交金额"}},
    {{u"成交时间", u"成交日期"}},
}};

using Places = std::array<qsizetype, ColumnCount>;

// For each column, the index of the leftmost header cell whose headerKey equals any of its names,
// or -1; once a column is placed, later cells cannot move it.
Places placesIn(const QStringList& header)
{
    Places places;
    places.fill(-1);
    for (qsizetype at = 0; at < header.size(); ++at) {
        const QString key = platform::headerKey(header[at]);
        for (int column = 0; column < ColumnCount; ++column) {
            for (const QStringView name : kColumns[column].names) {
                if (places[column] < 0 && !name.isEmpty() && key == platform::headerKey(name.toString())) {
                    places[column] = at;
                }
            }
        }
    }
    return places;
}

// Only model, price and moment are required; a column not found reads as empty in every row.
bool complete(const Places& places)
{
    return places[Model] >= 0 && places[Price] >= 0 && places[Moment] >= 0;
}

} // namespace

std::optional<qint64> fenOfPrice(QStringView text)
{
    // Read as the notebook page reads a price: whole yuan or two decimals.
    const WrittenPrice written = readWrittenPrice(text, Page::Notebook);
    if (!written.problem.isEmpty() || written.typed.isEmpty()) {
        return std::nullopt;
    }
    // Worked through typed "5299.5": whole 5299, fraction "5" padded to "50", giving 529950 fen;
    // typed "4599" has no point and gives 459900.
    const qsizetype point = written.typed.indexOf(QLatin1Char('.'));
    const qint64 whole = written.typed.left(point < 0 ? written.typed.size() : point).toLongLong();
    const QString fraction =
        point < 0 ? QString() : written.typed.mid(point + 1).leftJustified(2, QLatin1Char('0'));
    return whole * 100 + fraction.toLongLong();
}

SalesReading readSales(const platform::Sheet& sheet, const QString& source, const MomentReader& readMoment)
{
    SalesReading reading;
    // The header, or a row under a title above it, which the cells are then counted by.
    platform::Sheet split;
    // When the sheet's own header lacks a required column, the first of the following rows that
    // has all three becomes the header, and the rows below it become the data.
    const platform::Sheet* found = complete(placesIn(sheet.header)) ? &sheet : nullptr;
    for (qsizetype at = 0; found == nullptr && at < sheet.rows.size() && at < kHeaderRowsLooked - 1; ++at) {
        if (complete(placesIn(sheet.rows[at].cells))) {
            split.header = sheet.rows[at].cells;
            // Trailing blank cells are dropped, so the header ends at its last written cell before
            // checkCellCounts measures the rows against it.
            while (!split.header.isEmpty() && split.header.back().trimmed().isEmpty()) {
                split.header.removeLast();
            }
            // The rows keep the sheet's own numbers, so refusals name the rows as the file numbers
            // them.
            split.headerRow = sheet.rows[at].number;
            split.rows = sheet.rows.mid(at + 1);
            split.delimited = sheet.delimited;
            platform::checkCellCounts(split);
            found = &split;
        }
    }
    // The message lists what the sheet's own header lacks, not what any row below it lacks.
    if (found == nullptr) {
        const Places places = placesIn(sheet.header);
        QStringList missing;
        if (places[Model] < 0) {
            missing << QStringLiteral("“型号”或“产品名称”");
        }
        if (places[Price] < 0) {
            missing << QStringLiteral("“成交价”");
        }
        if (places[Moment] < 0) {
            missing << QStringLiteral("“成交时间”");
        }
        reading.error = QStringLiteral("“%1”前 %2 行里没有成交记录的标题行：缺少%3一栏")
                            .arg(source)
                            .arg(kHeaderRowsLooked)
                            .arg(missing.join(QStringLiteral("、")));
        return reading;
    }
    const platform::Sheet& table = *found;
    // Places are taken again from the chosen header, so they index the cells of the rows beneath
    // it.
    const Places places = placesIn(table.header);

    for (const platform::Sheet::Row& row : table.rows) {
        const auto refuse = [&](const QString& why) {
            reading.problems << QStringLiteral("第 %1 行：%2").arg(row.number).arg(why);
        };
        // A row the sheet reader already flagged is refused with its own problem, before any of
        // its cells is read.
        if (!row.problem.isEmpty()) {
            refuse(row.problem);
            continue;
        }
        QString cellProblem;
        // Gives the simplified text of a column, or empty when the header has no such column. It
        // keeps only the first cell problem met, so a row is refused for it after all its cells
        // have been read.
        const auto cell = [&](int column) {
            const qsizetype place = places[column];
            if (place < 0) {
                return QString();
            }
            if (row.problems.contains(place) && cellProblem.isEmpty()) {
                cellProblem =
                    QStringLiteral("%1：%2").arg(table.header.value(place), row.problems.value(place));
            }
            return platform::cellText(row.cells.value(place)).simplified();
        };
        Sale sale;
        sale.source = source;
        sale.row = row.number;
        const QString category = cell(Category);
        // Series and model are joined by a blank, and simplified drops that blank when the series
        // is empty: "ThinkPad" and "X1" give "ThinkPad X1", "" and "X1" give "X1".
        sale.model = QStringList{cell(Series), cell(Model)}.join(QLatin1Char(' ')).simplified();
        QStringList parts;
        for (const int column : {Cpu, Memory, Disk, Graphics}) {
            if (const QString part = cell(column); !part.isEmpty()) {
                parts << part;
            }
        }
        // Joined as the wallpaper's goods are, so that the two compare.
        sale.configuration = parts.join(QStringLiteral(" / "));
        const QString price = cell(Price);
        const QString moment = cell(Moment);
        // Cell problems are checked before the content checks, so they are reported in place of an
        // unknown category or an empty model.
        if (!cellProblem.isEmpty()) {
            refuse(cellProblem);
            continue;
        }
        // An empty category leaves page unset rather than refusing the row.
        if (!category.isEmpty()) {
            sale.page = pageNamed(category);
            if (!sale.page) {
                refuse(QStringLiteral("类别：不认识“%1”，请填写“台式机”或“笔记本”").arg(category));
                continue;
            }
        }
        // Checked on the model column alone: a row with a series but no model is refused even
        // though sale.model is not empty.
        if (cell(Model).isEmpty()) {
            refuse(QStringLiteral("没有填写型号"));
            continue;
        }
        if (price.isEmpty()) {
            refuse(QStringLiteral("没有填写成交价"));
            continue;
        }
        // The price is read here for its problem, which fenOfPrice drops when it returns none.
        if (const WrittenPrice written = readWrittenPrice(price, Page::Notebook);
            !written.problem.isEmpty()) {
            refuse(QStringLiteral("成交价：%1").arg(written.problem));
            continue;
        }
        // A price read without a problem but giving no fen, or zero, is refused as 0 元.
        sale.fen = fenOfPrice(price).value_or(0);
        if (sale.fen <= 0) {
            refuse(QStringLiteral("成交价是 0 元"));
            continue;
        }
        if (moment.isEmpty()) {
            refuse(QStringLiteral("没有填写成交时间"));
            continue;
        }
        // The caller's reader decides the date format. A result without a moment, or with an
        // invalid one, is refused with the reader's own problem when it gave one.
        const MomentRead when = readMoment(moment);
        if (!when.at || !when.at->isValid()) {
            refuse(
                QStringLiteral("成交时间：%1")
                    .arg(when.problem.isEmpty() ? QStringLiteral("“%1”不是日期").arg(moment) : when.problem));
            continue;
        }
        sale.at = when.at->toUTC();
        reading.sales << std::move(sale);
    }
    return reading;
}

} // namespace history
