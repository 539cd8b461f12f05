#include "core/batch/Plan.h"

#include "core/batch/FileNames.h"
#include "core/wallpaper/FormLabels.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace batch {
namespace {

// The columns a row is read from.
enum class Field {
    Category,
    FileName,
    Theme,
    Series,
    Model,
    ProductName,
    Cpu,
    Memory,
    Disk,
    Graphics,
    Display,
    Os,
    NetworkCard,
    Price,
};

// Which page a column's name belongs to when the sheet does not say it per row.
enum class Hint { Either, Desktop, Notebook };

struct ColumnName {
    QStringView name;
    Field field;
    Hint hint;
};

// The forms' own labels, on both pages; where the pages label a field differently, either label
// reads it on either page, so that one sheet serves the whole shop.
constexpr std::array kColumnNames{
    ColumnName{kCategoryLabel, Field::Category, Hint::Either},
    ColumnName{kFileNameLabel, Field::FileName, Hint::Either},
    ColumnName{kThemeLabel, Field::Theme, Hint::Either},
    ColumnName{kNotebookThemeLabel, Field::Theme, Hint::Notebook},
    ColumnName{kSeriesLabel, Field::Series, Hint::Desktop},
    ColumnName{kModelLabel, Field::Model, Hint::Either},
    ColumnName{kNotebookModelLabel, Field::Model, Hint::Notebook},
    ColumnName{kProductNameLabel, Field::ProductName, Hint::Notebook},
    ColumnName{kCpuLabel, Field::Cpu, Hint::Desktop},
    ColumnName{kNotebookCpuLabel, Field::Cpu, Hint::Notebook},
    ColumnName{kMemoryLabel, Field::Memory, Hint::Either},
    ColumnName{kDiskLabel, Field::Disk, Hint::Either},
    ColumnName{kGraphicsLabel, Field::Graphics, Hint::Either},
    ColumnName{kDisplayLabel, Field::Display, Hint::Either},
    ColumnName{kOsLabel, Field::Os, Hint::Either},
    ColumnName{kNetworkCardLabel, Field::NetworkCard, Hint::Desktop},
    ColumnName{kPriceLabel, Field::Price, Hint::Desktop},
    ColumnName{kNotebookPriceLabel, Field::Price, Hint::Notebook},
};

// A header cell as staff may write it: spaces around, a colon of either width after.
QString headerKey(QString name)
{
    name = name.trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A))) {
        name.chop(1);
        name = name.trimmed();
    }
    return name.toCaseFolded();
}

QString lookupKey(const QString& text)
{
    return text.simplified().toCaseFolded();
}

// Where each field stands in the sheet.
struct Columns {
    QHash<Field, qsizetype> index; // the first column of each field
    QStringList header;
    std::optional<Page> pageByHeader;

    // The column's name as the sheet writes it; empty when the sheet has no such column.
    QString nameOf(Field field) const
    {
        const auto found = index.constFind(field);
        return found == index.constEnd() ? QString() : header.value(*found);
    }
    QString cell(const platform::Sheet::Row& row, Field field) const
    {
        const auto found = index.constFind(field);
        return found == index.constEnd() ? QString() : row.cells.value(*found);
    }
};

Columns readHeader(const QStringList& header, QStringList& notices)
{
    Columns columns;
    columns.header = header;
    bool desktopHint = false;
    bool notebookHint = false;
    QStringList unknown;
    for (qsizetype at = 0; at < header.size(); ++at) {
        const QString key = headerKey(header[at]);
        if (key.isEmpty()) {
            continue;
        }
        const auto known =
            std::find_if(kColumnNames.begin(), kColumnNames.end(), [&](const ColumnName& column) {
                return column.name.toString().toCaseFolded() == key;
            });
        if (known == kColumnNames.end()) {
            unknown << QStringLiteral("“%1”").arg(header[at].trimmed());
            continue;
        }
        if (columns.index.contains(known->field)) {
            notices << QStringLiteral("第 %1 列“%2”与前面的“%3”是同一栏，只读前面那一列。")
                           .arg(at + 1)
                           .arg(header[at].trimmed(), columns.nameOf(known->field).trimmed());
            continue;
        }
        columns.index.insert(known->field, at);
        desktopHint = desktopHint || known->hint == Hint::Desktop;
        notebookHint = notebookHint || known->hint == Hint::Notebook;
    }
    if (!unknown.isEmpty()) {
        notices << QStringLiteral("不认识的列，已忽略：%1。").arg(unknown.join(QStringLiteral("、")));
    }
    if (desktopHint != notebookHint) {
        columns.pageByHeader = desktopHint ? Page::Desktop : Page::Notebook;
    }
    return columns;
}

// A 1-based number written in ASCII digits, else nothing.
std::optional<int> rowNumberIn(const QString& text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        })) {
        return std::nullopt;
    }
    return number;
}

// The row of a list, by its 1-based number or by a name; or the words that say why not.
struct ListChoice {
    int row = -1;
    QString problem;
};

ListChoice chooseFromList(const QString& cell, const QStringList& names, const QString& what,
                          const std::function<QString(const QString&)>& shortName = {})
{
    const QString text = cell.trimmed();
    if (const std::optional<int> number = rowNumberIn(text)) {
        if (*number >= 1 && *number <= names.size()) {
            return {*number - 1, {}};
        }
        return {-1, QStringLiteral("没有第 %1 个%2（共 %3 个）").arg(text, what).arg(names.size())};
    }
    const QString key = lookupKey(text);
    for (qsizetype row = 0; row < names.size(); ++row) {
        if (lookupKey(names[row]) == key || (shortName && lookupKey(shortName(names[row])) == key)) {
            return {static_cast<int>(row), {}};
        }
    }
    return {-1, QStringLiteral("没有名为“%1”的%2").arg(text, what)};
}

// The catalog's names without the brand, as staff tend to write them.
QString withoutBrand(const QString& name)
{
    static const QString brand = QStringLiteral("Murello ");
    return name.startsWith(brand) ? name.mid(brand.size()) : QString();
}

QString rowProblem(int rowNumber, const QString& column, const QString& problem)
{
    if (column.isEmpty()) {
        return QStringLiteral("第 %1 行：%2").arg(rowNumber).arg(problem);
    }
    return QStringLiteral("第 %1 行，%2：%3").arg(rowNumber).arg(column.trimmed(), problem);
}

// One row read as a page's form: the job and the text its file is named after when 文件名 is empty,
// or the problem that keeps it from being made.
struct RowReading {
    std::optional<Job> job;
    QString nameSource;
    QString problem;
};

// Reads rows by the sheet's columns and the forms' lists.
class RowReader {
public:
    explicit RowReader(Columns columns)
        : m_columns(std::move(columns))
        , m_desktopThemes(themeNames(Page::Desktop))
        , m_notebookThemes(themeNames(Page::Notebook))
        , m_models(notebookModelNames())
    {}

    RowReading read(const platform::Sheet::Row& row) const
    {
        Job job;
        job.rowNumber = row.number;
        const PageChoice page = pageOf(row);
        if (!page.page) {
            return {std::nullopt, {}, page.problem};
        }
        job.page = *page.page;
        // An empty theme is the list's first, as the form opens.
        int themeRow = 0;
        if (const QString theme = cell(row, Field::Theme); !theme.trimmed().isEmpty()) {
            const ListChoice choice =
                chooseFromList(theme, job.page == Page::Desktop ? m_desktopThemes : m_notebookThemes,
                               kThemeLabel.toString());
            if (choice.row < 0) {
                return failed(Field::Theme, choice.problem, row);
            }
            themeRow = choice.row;
        }
        return job.page == Page::Desktop ? readDesktop(row, std::move(job), themeRow)
                                         : readNotebook(row, std::move(job), themeRow);
    }

    QString cell(const platform::Sheet::Row& row, Field field) const { return m_columns.cell(row, field); }

private:
    // The row's page by its category cell, else by the header; or why it has none.
    struct PageChoice {
        std::optional<Page> page;
        QString problem;
    };
    PageChoice pageOf(const platform::Sheet::Row& row) const
    {
        const QString category = cell(row, Field::Category).trimmed();
        if (category.isEmpty() && m_columns.pageByHeader) {
            return {m_columns.pageByHeader, {}};
        }
        if (category.isEmpty()) {
            return {std::nullopt, rowProblem(row.number, kCategoryLabel.toString(),
                                             QStringLiteral("请填写“台式机”或“笔记本”"))};
        }
        if (const std::optional<Page> page = pageNamed(category)) {
            return {page, {}};
        }
        return {std::nullopt,
                problemIn(Field::Category,
                          QStringLiteral("不认识“%1”，请填写“台式机”或“笔记本”").arg(category), row)};
    }

    RowReading readDesktop(const platform::Sheet::Row& row, Job job, int themeRow) const
    {
        DesktopForm& form = job.desktop;
        form.themeRow = themeRow;
        form.series = cell(row, Field::Series);
        form.model = cell(row, Field::Model);
        form.cpu = cell(row, Field::Cpu);
        form.memory = cell(row, Field::Memory);
        form.disk = cell(row, Field::Disk);
        form.graphics = cell(row, Field::Graphics);
        form.os = cell(row, Field::Os);
        form.networkCard = cell(row, Field::NetworkCard);
        form.display = cell(row, Field::Display);
        form.price = cell(row, Field::Price);
        QString nameSource = desktopRecord(form).productName;
        return {std::move(job), std::move(nameSource), {}};
    }

    RowReading readNotebook(const platform::Sheet::Row& row, Job job, int themeRow) const
    {
        NotebookForm& form = job.notebook;
        form.themeRow = themeRow;
        const QString model = cell(row, Field::Model);
        if (model.trimmed().isEmpty()) {
            // The selling points come with the model: a wrong one would print another machine's,
            // so it is never guessed.
            const QString column = m_columns.nameOf(Field::Model);
            return {std::nullopt,
                    {},
                    rowProblem(row.number, column.isEmpty() ? kModelLabel.toString() : column,
                               QStringLiteral("请填写型号（型号列表里的名称或序号）"))};
        }
        const ListChoice choice = chooseFromList(model, m_models, kModelLabel.toString(), &withoutBrand);
        if (choice.row < 0) {
            return failed(Field::Model, choice.problem, row);
        }
        form.modelRow = choice.row;
        form.productName = cell(row, Field::ProductName);
        form.price = cell(row, Field::Price);
        form.cpu = cell(row, Field::Cpu);
        form.graphics = cell(row, Field::Graphics);
        form.memory = cell(row, Field::Memory);
        form.disk = cell(row, Field::Disk);
        form.os = cell(row, Field::Os);
        form.display = cell(row, Field::Display);
        QString nameSource = notebookRecord(form).productName;
        if (nameSource.trimmed().isEmpty()) {
            nameSource = m_models[form.modelRow];
        }
        return {std::move(job), std::move(nameSource), {}};
    }

    RowReading failed(Field field, const QString& problem, const platform::Sheet::Row& row) const
    {
        return {std::nullopt, {}, problemIn(field, problem, row)};
    }
    QString problemIn(Field field, const QString& problem, const platform::Sheet::Row& row) const
    {
        return rowProblem(row.number, m_columns.nameOf(field), problem);
    }

    Columns m_columns;
    QStringList m_desktopThemes;
    QStringList m_notebookThemes;
    QStringList m_models;
};

} // namespace

Plan planBatch(const platform::Sheet& sheet, imaging::FileType format)
{
    Plan plan;
    const RowReader reader(readHeader(sheet.header, plan.notices));
    const QString extension = imaging::fileTypeEntry(format).extension.toString();
    NameBook names;
    for (const platform::Sheet::Row& row : sheet.rows) {
        RowReading reading = reader.read(row);
        if (!reading.job) {
            plan.problems << reading.problem;
            continue;
        }
        // Named by 文件名 (its extension may be written or not), else by the product.
        QString stem = reader.cell(row, Field::FileName).trimmed();
        if (stem.endsWith(extension, Qt::CaseInsensitive)) {
            stem.chop(extension.size());
        }
        if (stem.isEmpty()) {
            stem = reading.nameSource;
        }
        if (safeFileStem(stem, kMaxNameBytes).isEmpty()) {
            stem = QStringLiteral("第%1行").arg(row.number);
        }
        reading.job->fileName = names.reserve(stem, extension);
        plan.jobs << *reading.job;
    }
    return plan;
}

} // namespace batch
