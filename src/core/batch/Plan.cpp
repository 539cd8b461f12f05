#include "core/batch/Plan.h"

#include "core/batch/FileNames.h"
#include "core/catalog/ModelCatalog.h"
#include "core/catalog/Themes.h"
#include "core/page/FormLabels.h"
#include "core/page/PageFields.h"
#include "core/page/PriceReading.h"
#include "core/text/DrawableText.h"
#include "core/wallpaper/Goods.h"
#include "core/wallpaper/WallpaperSize.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace batch {
namespace {

// The columns a row is read from.
using Field = FieldKey;

// Which page a column's name belongs to when the sheet does not say it per row.
enum class Hint { Either, Desktop, Notebook };

struct ColumnName {
    QStringView name;
    Field field;
    Hint hint;
};

// The names a sheet's columns are read by, from the pages' fields: each page's column for the
// field, and its form's own label where that differs. A name both pages give the field says no
// page; where the pages name it differently, either name reads it on either page, so that one sheet
// serves the whole shop.
std::vector<ColumnName> columnNames()
{
    std::vector<ColumnName> names;
    const auto add = [&](QStringView name, Field field, Hint hint) {
        if (!name.isEmpty() && std::none_of(names.begin(), names.end(), [&](const ColumnName& known) {
                return known.name == name && known.field == field;
            })) {
            names.push_back({name, field, hint});
        }
    };
    for (const PageField& field : kPageFields) {
        const QStringView desktop = field.desktop.present() ? field.desktop.sheetName() : QStringView();
        const QStringView notebook = field.notebook.present() ? field.notebook.sheetName() : QStringView();
        if (desktop == notebook) {
            add(desktop, field.key, Hint::Either);
        } else {
            add(desktop, field.key, Hint::Desktop);
            add(notebook, field.key, Hint::Notebook);
        }
        if (field.desktop.label != desktop) {
            add(field.desktop.label, field.key, Hint::Desktop);
        }
        if (field.notebook.label != notebook) {
            add(field.notebook.label, field.key, Hint::Notebook);
        }
    }
    return names;
}

const std::vector<ColumnName> kColumnNames = columnNames();

const ColumnName* columnNamed(const QString& header)
{
    const QString key = platform::headerKey(header);
    if (key.isEmpty()) {
        return nullptr;
    }
    const auto known = std::find_if(kColumnNames.begin(), kColumnNames.end(), [&](const ColumnName& column) {
        return column.name.toString().toCaseFolded() == key;
    });
    return known == kColumnNames.end() ? nullptr : &*known;
}

QString lookupKey(const QString& text)
{
    return text.simplified().toCaseFolded();
}

QString rowProblem(int rowNumber, const QString& column, const QString& problem);

// What a row says for a field, or why it cannot be known; column names the column it stands in.
struct CellReading {
    QString text;
    QString problem;
    QString column;
};

// Where each field stands in the sheet: one column, or two where the pages' two labels of a field
// are both there.
struct Columns {
    QHash<Field, QList<qsizetype>> index;
    QStringList header;
    std::optional<Page> pageByHeader;
    mutable QStringList takenOut; // what read cells lost unseen, row by row

    // The (first) column's name as the sheet writes it; empty when the sheet has no such column.
    QString nameOf(Field field) const
    {
        const auto found = index.constFind(field);
        return found == index.constEnd() ? QString() : header.value(found->constFirst()).trimmed();
    }
    bool has(Field field) const { return index.contains(field); }

    // The filled one of the field's columns; two filled differently is a problem, and so is a
    // formula whose result the file does not hold.
    CellReading read(const platform::Sheet::Row& row, Field field) const
    {
        CellReading reading{{}, {}, nameOf(field)};
        qsizetype readAt = -1;
        for (const qsizetype column : index.value(field)) {
            const QString name = header.value(column).trimmed();
            if (const auto problem = row.problems.constFind(column); problem != row.problems.constEnd()) {
                return {{}, *problem, name};
            }
            // A text drawn that hides or turns round what it shows is refused; what nobody sees goes.
            // The sheet's own columns are never drawn: a file name is made safe as it is.
            const QString cell = platform::cellText(row.cells.value(column));
            const bool drawn = pageField(field).drawn;
            const DrawableText drawable = drawn ? checkDrawableText(cell, {}) : DrawableText{cell, {}, {}};
            if (!drawable.problem.isEmpty()) {
                return {{}, drawable.problem, name};
            }
            for (const QString& note : drawable.notes) {
                if (const QString line = rowProblem(row.number, name, note); !takenOut.contains(line)) {
                    takenOut << line;
                }
            }
            const QString text = drawable.text;
            if (text.isEmpty()) {
                continue;
            }
            if (!reading.text.isEmpty() && text != reading.text) {
                // Two columns of one name are told apart by where they stand.
                if (platform::headerKey(reading.column) == platform::headerKey(name)) {
                    return {{},
                            QStringLiteral("第 %1 列和第 %2 列填的不一样（“%3”和“%4”），请只填一列")
                                .arg(readAt + 1)
                                .arg(column + 1)
                                .arg(reading.text, text),
                            reading.column};
                }
                return {{},
                        QStringLiteral("“%1”列和“%2”列填的不一样（“%3”和“%4”），请只填一列")
                            .arg(reading.column, name, reading.text, text),
                        reading.column + QStringLiteral(" / ") + name};
            }
            reading.text = text;
            reading.column = name;
            readAt = column;
        }
        return reading;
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
        const ColumnName* const known = columnNamed(header[at]);
        if (known == nullptr) {
            if (!platform::headerKey(header[at]).isEmpty()) {
                unknown << QStringLiteral("“%1”").arg(header[at].trimmed());
            }
            continue;
        }
        // A label written twice (an old column kept hidden beside the current one) is read as the
        // pages' two labels of a field are: the filled one, and two filled differently is a problem.
        columns.index[known->field] << at;
        desktopHint = desktopHint || known->hint == Hint::Desktop;
        notebookHint = notebookHint || known->hint == Hint::Notebook;
    }
    if (!unknown.isEmpty()) {
        // A few names say what is meant; a sheet of thousands of columns needs no list of them.
        constexpr qsizetype kNamed = 10;
        QString named = unknown.mid(0, kNamed).join(QStringLiteral("、"));
        if (unknown.size() > kNamed) {
            named += QStringLiteral(" 等 %1 列").arg(unknown.size());
        }
        notices << QStringLiteral("不认识的列，已忽略：%1。").arg(named);
    }
    if (desktopHint != notebookHint) {
        columns.pageByHeader = desktopHint ? Page::Desktop : Page::Notebook;
    }
    return columns;
}

// How many of the forms' labels a row holds.
int labelsIn(const QStringList& cells)
{
    QSet<const ColumnName*> labels;
    for (const QString& cell : cells) {
        if (const ColumnName* const known = columnNamed(cell)) {
            labels.insert(known);
        }
    }
    return static_cast<int>(labels.size());
}

pricecard::PriceCheck notebookCheck(const NotebookForm& form, const pricecard::PriceCardFields& fields,
                                    const QDateTime& now, const pricecard::PriceChecking& checking,
                                    const catalog::Catalog& models)
{
    const NotebookWallpaperInfo info = notebookRecord(form);
    const std::optional<qint64> suggested =
        form.modelRow >= 0 && std::size_t(form.modelRow) < models.models.size()
            ? models.models[std::size_t(form.modelRow)].suggestedFen
            : std::nullopt;
    return pricecard::checkCardPrices(fields, Page::Notebook, drawnPriceFen(info), now,
                                      goodsOf(Page::Notebook, info), suggested, checking);
}

// A 1-based number written in digits of any width, else nothing.
std::optional<int> rowNumberIn(const QString& text)
{
    if (text.isEmpty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    int number = 0;
    for (const QChar c : text) {
        number = number * 10 + c.digitValue();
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

// A price of 0 in a shop's sheet is a lookup that found nothing (VLOOKUP's empty result), never a
// price to put on a screen.
QString zeroPriceProblem(const QString& text, Page page)
{
    const WrittenPrice written = readWrittenPrice(text, page);
    if (!written.problem.isEmpty() || written.typed != QLatin1String("0")) {
        return {};
    }
    return QStringLiteral("“%1”是 0 元，表格里的 0 多半是查找没有找到，请填写实际价格").arg(text);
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
    RowReader(Columns columns, QDateTime at, pricecard::PriceChecking checking)
        : m_columns(std::move(columns))
        , m_at(std::move(at))
        , m_checking(std::move(checking))
        , m_desktopThemes(themeNames(Page::Desktop))
        , m_notebookThemes(themeNames(Page::Notebook))
        , m_models(notebookModelNames())
    {}

    RowReading read(const platform::Sheet::Row& row) const
    {
        if (!row.problem.isEmpty()) {
            return {std::nullopt, {}, rowProblem(row.number, {}, row.problem)};
        }
        Job job;
        job.rowNumber = row.number;
        const PageChoice page = pageOf(row);
        if (!page.page) {
            return {std::nullopt, {}, page.problem};
        }
        job.page = *page.page;
        // An empty theme is the list's first, as the form opens.
        int themeRow = 0;
        const CellReading theme = m_columns.read(row, Field::Theme);
        if (!theme.problem.isEmpty()) {
            return failed(row, theme);
        }
        if (!theme.text.isEmpty()) {
            const ListChoice choice =
                chooseFromList(theme.text, job.page == Page::Desktop ? m_desktopThemes : m_notebookThemes,
                               kThemeLabel.toString());
            if (choice.row < 0) {
                return failed(row, {{}, choice.problem, theme.column});
            }
            themeRow = choice.row;
        }
        // A display machine's own screen; empty: the run's size.
        const CellReading size = m_columns.read(row, Field::Size);
        if (!size.problem.isEmpty()) {
            return failed(row, size);
        }
        if (!size.text.isEmpty()) {
            const SizeReading reading = readWallpaperSize(size.text);
            if (!reading.size) {
                return failed(row, {{}, reading.error, size.column});
            }
            job.size = *reading.size;
        }
        RowReading reading = job.page == Page::Desktop ? readDesktop(row, std::move(job), themeRow)
                                                       : readNotebook(row, std::move(job), themeRow);
        if (reading.job) {
            readPrice(row, reading);
        }
        if (reading.job) {
            readPriceCard(row, reading);
        }
        return reading;
    }

    CellReading cell(const platform::Sheet::Row& row, Field field) const
    {
        return m_columns.read(row, field);
    }

    // Whether the row leaves empty every column that says which machine it is: a row of the list
    // names one, even when it fails.
    bool namesNoMachine(const platform::Sheet::Row& row) const
    {
        return std::all_of(kMachineFields.begin(), kMachineFields.end(), [&](Field field) {
            const CellReading reading = m_columns.read(row, field);
            return reading.text.isEmpty() && reading.problem.isEmpty();
        });
    }
    QStringList takenOut() const { return m_columns.takenOut; }

private:
    static constexpr std::array kMachineFields{Field::Category,    Field::Series,   Field::Model,
                                               Field::ProductName, Field::HostName, Field::FileName};

    // The row's page by its category cell, else by the header; or why it has none.
    struct PageChoice {
        std::optional<Page> page;
        QString problem;
    };
    PageChoice pageOf(const platform::Sheet::Row& row) const
    {
        const CellReading category = m_columns.read(row, Field::Category);
        if (!category.problem.isEmpty()) {
            return {std::nullopt, rowProblem(row.number, category.column, category.problem)};
        }
        if (category.text.isEmpty() && m_columns.pageByHeader) {
            return {m_columns.pageByHeader, {}};
        }
        if (category.text.isEmpty()) {
            return {std::nullopt, rowProblem(row.number, kCategoryLabel.toString(),
                                             QStringLiteral("请填写“台式机”或“笔记本”"))};
        }
        if (const std::optional<Page> page = pageNamed(category.text)) {
            return {page, {}};
        }
        return {std::nullopt,
                rowProblem(row.number, category.column,
                           QStringLiteral("不认识“%1”，请填写“台式机”或“笔记本”").arg(category.text))};
    }

    // The texts a row fills target with, each where textOf puts it: the form's in the page's reading
    // order, the price card's in the fields' order. The first that cannot be known is the row's
    // problem.
    template <class Target, class TextOf>
    std::optional<CellReading> readTexts(const platform::Sheet::Row& row, const std::vector<FieldKey>& fields,
                                         Target& target, TextOf textOf) const
    {
        for (const FieldKey field : fields) {
            QString* const text = textOf(target, field);
            if (text == nullptr) {
                continue;
            }
            const CellReading reading = m_columns.read(row, field);
            if (!reading.problem.isEmpty()) {
                return reading;
            }
            *text = reading.text;
        }
        return std::nullopt;
    }

    RowReading readDesktop(const platform::Sheet::Row& row, Job job, int themeRow) const
    {
        DesktopForm& form = job.desktop;
        form.themeRow = themeRow;
        static const std::vector<FieldKey> kTexts = formTextsInReadingOrder(Page::Desktop);
        if (const auto problem = readTexts(row, kTexts, form,
                                           [](DesktopForm& to, FieldKey key) { return formText(to, key); })) {
            return failed(row, *problem);
        }
        QString nameSource = desktopRecord(form).productName;
        return {std::move(job), std::move(nameSource), {}};
    }

    RowReading readNotebook(const platform::Sheet::Row& row, Job job, int themeRow) const
    {
        NotebookForm& form = job.notebook;
        form.themeRow = themeRow;
        const CellReading model = m_columns.read(row, Field::Model);
        if (!model.problem.isEmpty()) {
            return failed(row, model);
        }
        if (model.text.isEmpty()) {
            // The selling points come with the model: a wrong one would print another machine's,
            // so it is never guessed.
            return failed(row, {{},
                                QStringLiteral("请填写型号（型号列表里的名称或序号）"),
                                model.column.isEmpty() ? kModelLabel.toString() : model.column});
        }
        const ListChoice choice = chooseFromList(model.text, m_models, kModelLabel.toString(), &withoutBrand);
        if (choice.row < 0) {
            return failed(row, {{}, choice.problem, model.column});
        }
        form.modelRow = choice.row;
        static const std::vector<FieldKey> kTexts = formTextsInReadingOrder(Page::Notebook);
        if (const auto problem = readTexts(
                row, kTexts, form, [](NotebookForm& to, FieldKey key) { return formText(to, key); })) {
            return failed(row, *problem);
        }
        // A row's own selling point is held to what the model catalog holds.
        for (std::size_t at = 0; at < form.points.size(); ++at) {
            if (const qsizetype length = form.points[at].toUcs4().size(); length > catalog::kMaxPointLength) {
                const Field field = at == 0 ? Field::Point1 : at == 1 ? Field::Point2 : Field::Point3;
                return failed(row, {{},
                                    QStringLiteral("有 %1 个字，超过 %2 个字的上限")
                                        .arg(length)
                                        .arg(catalog::kMaxPointLength),
                                    m_columns.nameOf(field)});
            }
        }
        QString nameSource = notebookRecord(form).productName;
        if (nameSource.trimmed().isEmpty()) {
            nameSource = m_models[form.modelRow];
        }
        return {std::move(job), std::move(nameSource), {}};
    }

    // The price as the cell writes it, or the row fails: it is never drawn otherwise.
    void readPrice(const platform::Sheet::Row& row, RowReading& reading) const
    {
        Job& job = *reading.job;
        const QString label = fieldLabel(job.page, Field::Price);
        if (!m_columns.has(Field::Price)) {
            reading = failed(row, {{}, QStringLiteral("表格里没有这一列，请加上“%1”列").arg(label), label});
            return;
        }
        const CellReading price = m_columns.read(row, Field::Price);
        if (!price.problem.isEmpty()) {
            reading = failed(row, price);
            return;
        }
        const WrittenPrice written = readWrittenPrice(price.text, job.page);
        if (!written.problem.isEmpty()) {
            reading = failed(row, {{}, written.problem, price.column});
            return;
        }
        if (const QString zero = zeroPriceProblem(price.text, job.page); !zero.isEmpty()) {
            reading = failed(row, {{}, zero, price.column});
            return;
        }
        (job.page == Page::Desktop ? job.desktop.price : job.notebook.price) = written.typed;
    }

    // The price card's columns, read as of the run's moment; a value that cannot be drawn as written
    // fails the row, as a price does.
    void readPriceCard(const platform::Sheet::Row& row, RowReading& reading) const
    {
        pricecard::PriceCardFields fields;
        static const std::vector<FieldKey> kTexts = [] {
            std::vector<FieldKey> keys;
            for (const PageField& field : kPageFields) {
                keys.push_back(field.key);
            }
            return keys;
        }();
        if (const auto problem =
                readTexts(row, kTexts, fields, [](pricecard::PriceCardFields& to, FieldKey key) {
                    return pricecard::cardText(to, key);
                })) {
            reading = failed(row, *problem);
            return;
        }
        if (fields.isEmpty()) {
            return;
        }
        Job& job = *reading.job;
        // In its window the promotion's price is the one drawn: a 0 there is refused as the price is.
        if (const QString zero = zeroPriceProblem(fields.promotionPrice, job.page); !zero.isEmpty()) {
            reading = failed(row, {{}, zero, m_columns.nameOf(Field::PromotionPrice)});
            return;
        }
        const qint64 price = job.page == Page::Desktop ? drawnPriceFen(desktopRecord(job.desktop))
                                                       : drawnPriceFen(notebookRecord(job.notebook));
        const pricecard::PriceCardReading card = pricecard::readPriceCard(fields, job.page, price, m_at);
        if (!card.problems.isEmpty()) {
            const pricecard::FieldProblem& first = card.problems.front();
            reading = failed(row, {{}, first.problem, first.field});
            return;
        }
        job.card = card.card;
        if (job.card.struckPrice.isEmpty()) {
            return;
        }
        // The model's row counts only in the catalog the models were listed from.
        const bool listed = job.page == Page::Notebook && job.notebook.modelRow >= 0 &&
                            std::size_t(job.notebook.modelRow) < m_catalog->models.size() &&
                            m_catalog->models[std::size_t(job.notebook.modelRow)].name ==
                                m_models.value(job.notebook.modelRow);
        static const catalog::Catalog kUnlisted;
        const pricecard::PriceCheck check =
            job.page == Page::Desktop
                ? checkFormPrices(job.desktop, fields, m_at, m_checking)
                : notebookCheck(job.notebook, fields, m_at, m_checking, listed ? *m_catalog : kUnlisted);
        if (check.refused()) {
            reading = failed(row, {{}, check.problem, {}});
            return;
        }
        job.priceNotes = check.notes;
    }

    RowReading failed(const platform::Sheet::Row& row, const CellReading& cell) const
    {
        return {std::nullopt, {}, rowProblem(row.number, cell.column, cell.problem)};
    }

    Columns m_columns;
    QDateTime m_at;
    pricecard::PriceChecking m_checking;
    // The catalog the models were listed from: their suggested prices are looked up in it.
    std::shared_ptr<const catalog::Catalog> m_catalog = catalog::catalogInForce();
    QStringList m_desktopThemes;
    QStringList m_notebookThemes;
    QStringList m_models;
};

// The sheet split at its header: the first of its first ten rows that holds two or more of the
// forms' labels. Title rows above it are left out.
std::optional<platform::Sheet> atHeader(const platform::Sheet& sheet)
{
    constexpr int kRowsLooked = 10;
    if (labelsIn(sheet.header) >= 2) {
        return sheet;
    }
    for (qsizetype at = 0; at < sheet.rows.size() && at < kRowsLooked - 1; ++at) {
        if (labelsIn(sheet.rows[at].cells) >= 2) {
            platform::Sheet split;
            split.header = sheet.rows[at].cells;
            while (!split.header.isEmpty() && split.header.back().trimmed().isEmpty()) {
                split.header.removeLast();
            }
            for (QString& name : split.header) {
                name = name.trimmed();
            }
            split.headerRow = sheet.rows[at].number;
            split.rows = sheet.rows.mid(at + 1);
            split.delimited = sheet.delimited;
            platform::checkCellCounts(split); // by this header, not the title row above it
            return split;
        }
    }
    return std::nullopt;
}

// The texts a row holds, each once and at most the first most of them: a footnote merged across
// the row is one text.
QStringList textsIn(const platform::Sheet::Row& row, qsizetype most = platform::kMaxSheetColumns)
{
    QStringList texts;
    for (const QString& cell : row.cells) {
        if (const QString text = platform::cellText(cell); !text.isEmpty() && !texts.contains(text)) {
            texts << text;
            if (texts.size() == most) {
                break;
            }
        }
    }
    return texts;
}

// A row that only words fill: no number anywhere (a row of a price list has its price, its model,
// its size), no page named, no formula. Under the header, naming no machine, it is the header's
// second row ("(元)", "含税").
bool holdsOnlyWords(const platform::Sheet::Row& row)
{
    if (!row.problems.isEmpty()) {
        return false;
    }
    return std::none_of(row.cells.begin(), row.cells.end(), [](const QString& cell) {
        const QString text = platform::cellText(cell);
        return pageNamed(text).has_value() ||
               std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    });
}

// A line of a few of many: the first ones named, the rest counted.
QString fewOf(const QStringList& items, const QString& separator, const QString& counted)
{
    constexpr qsizetype kNamed = 10;
    QString line = items.mid(0, kNamed).join(separator);
    if (items.size() > kNamed) {
        line += counted.arg(items.size());
    }
    return line;
}

QString rowNumbers(const QList<int>& rows)
{
    QStringList numbers;
    for (const int row : rows) {
        numbers << QString::number(row);
    }
    return QStringLiteral("第 %1 行").arg(fewOf(numbers, QStringLiteral("、"), QStringLiteral(" 等 %1 行")));
}

QString quoted(const QString& text)
{
    constexpr qsizetype kShown = 40;
    return QStringLiteral("“%1”").arg(text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text);
}

// The promotions whose dates were written without a year, in the full dates they were read as,
// once for the rows that share them: "第 2、3 行的促销日期没写年份，读作：促销 2026年12月25日 至
// 2027年1月3日".
QStringList windowNotes(const QList<Job>& jobs)
{
    QStringList windows;
    QList<QStringList> rows;
    for (const Job& job : jobs) {
        if (job.card.window.isEmpty()) {
            continue;
        }
        qsizetype at = windows.indexOf(job.card.window);
        if (at < 0) {
            at = windows.size();
            windows << job.card.window;
            rows << QStringList();
        }
        rows[at] << QString::number(job.rowNumber);
    }
    QStringList notes;
    for (qsizetype at = 0; at < windows.size(); ++at) {
        notes << QStringLiteral("第 %1 行的促销日期没写年份，读作：%2")
                     .arg(rows[at].join(QStringLiteral("、")), windows[at]);
    }
    return notes;
}

} // namespace

pricecard::PriceCheck checkFormPrices(const DesktopForm& form, const pricecard::PriceCardFields& fields,
                                      const QDateTime& now, const pricecard::PriceChecking& checking)
{
    const DesktopWallpaperInfo info = desktopRecord(form);
    return pricecard::checkCardPrices(fields, Page::Desktop, drawnPriceFen(info), now,
                                      goodsOf(Page::Desktop, info), std::nullopt, checking);
}

pricecard::PriceCheck checkFormPrices(const NotebookForm& form, const pricecard::PriceCardFields& fields,
                                      const QDateTime& now, const pricecard::PriceChecking& checking)
{
    return notebookCheck(form, fields, now, checking, *catalog::catalogInForce());
}

bool hasHeader(const platform::Sheet& sheet)
{
    return atHeader(sheet).has_value();
}

WallpaperRecord recordOf(const Job& job, bool shrinkToFit)
{
    const auto filled = [&](auto info) {
        info.shrinkToFit = shrinkToFit;
        info.card = job.card;
        return WallpaperRecord(std::move(info));
    };
    return job.page == Page::Desktop ? filled(desktopRecord(job.desktop))
                                     : filled(notebookRecord(job.notebook));
}

Plan planBatch(const platform::Sheet& sheet, imaging::FileType format, const platform::RowProgress& progress,
               const QDateTime& at, const pricecard::PriceChecking& checking)
{
    Plan plan;
    const std::optional<platform::Sheet> found = atHeader(sheet);
    if (!found) {
        plan.error = QStringLiteral(
            "找不到标题行：前 10 行里没有一行写着两个或更多的栏目名称（如“类别”“型号”“价格”），"
            "这不像是价目表");
        return plan;
    }
    const RowReader reader(readHeader(found->header, plan.notices),
                           at.isValid() ? at : QDateTime::currentDateTime(), checking);
    const QString extension = imaging::fileTypeEntry(format).extension.toString();
    NameBook names;
    const int total = int(found->rows.size());
    int done = 0;
    // Rows not made, by their place in the sheet: whether one is a note is known only once the
    // last row of the list is.
    struct NotMade {
        qsizetype at;
        QString problem;
        bool subLabels; // the header's second row
    };
    std::vector<NotMade> notMade;
    qsizetype lastListRow = -1; // made, or more than one text: a row of the list
    QList<int> unnamedNotebooks;
    for (qsizetype place = 0; place < found->rows.size(); ++place) {
        const platform::Sheet::Row& row = found->rows[place];
        if (progress && ++done % platform::kRowsBetweenProgress == 0 && !progress(done, total)) {
            plan.stopped = true;
            return plan;
        }
        // Each row's machine, whether the row can be made or not: a machine whose row fails is told why.
        if (const CellReading host = reader.cell(row, Field::HostName); !host.text.isEmpty()) {
            plan.hostNames.insert(row.number, host.text);
        }
        if (const CellReading group = reader.cell(row, Field::Group); !group.text.isEmpty()) {
            plan.groups.insert(row.number, group.text);
        }
        if (const CellReading hours = reader.cell(row, Field::OpeningHours); !hours.text.isEmpty()) {
            plan.openingHours.insert(row.number, hours.text);
        }
        RowReading reading = reader.read(row);
        if (!reading.job) {
            const bool subLabels = place == 0 && row.number == found->headerRow + 1 && holdsOnlyWords(row) &&
                                   reader.namesNoMachine(row);
            if (!subLabels && (!row.problems.isEmpty() || textsIn(row, 2).size() > 1)) {
                lastListRow = place;
            }
            notMade.push_back({place, std::move(reading.problem), subLabels});
            continue;
        }
        lastListRow = place;
        if (reading.job->page == Page::Notebook &&
            notebookRecord(reading.job->notebook).productName.isEmpty()) {
            unnamedNotebooks << row.number;
        }
        // Named by 文件名 (its extension may be written or not), else by the product.
        const CellReading fileName = reader.cell(row, Field::FileName);
        QString stem = fileName.problem.isEmpty() ? fileName.text : QString();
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
    // The header's second row and the footnotes under the list are part of a shop's sheet, not
    // rows left out: said once, beside the columns. A row among the list's rows stays its failure.
    QStringList subLabels;
    int subLabelRow = 0;
    QList<int> footnoteRows;
    QString footnote;
    for (NotMade& row : notMade) {
        const platform::Sheet::Row& cells = found->rows[row.at];
        const QStringList texts = textsIn(cells, row.subLabels ? platform::kMaxSheetColumns : 2);
        if (row.subLabels) {
            subLabelRow = cells.number;
            for (const QString& text : texts) {
                subLabels << quoted(text);
            }
            continue;
        }
        // A lone number after the list is a row begun, not a note.
        if (lastListRow >= 0 && row.at > lastListRow && cells.problems.isEmpty() && texts.size() == 1 &&
            !readWrittenPrice(texts.front(), Page::Notebook).problem.isEmpty()) {
            footnoteRows << cells.number;
            footnote = footnote.isEmpty() ? texts.front() : footnote;
            continue;
        }
        plan.problems << std::move(row.problem);
    }
    if (subLabelRow > 0) {
        plan.notices << QStringLiteral("第 %1 行当作标题行的第二行（%2），不生成壁纸。")
                            .arg(subLabelRow)
                            .arg(fewOf(subLabels, QStringLiteral("、"), QStringLiteral(" 等 %1 格")));
    }
    if (!footnoteRows.isEmpty()) {
        plan.notices << QStringLiteral("表格末尾的%1只有一段文字（%2%3），当作说明，不生成壁纸。")
                            .arg(rowNumbers(footnoteRows), quoted(footnote),
                                 footnoteRows.size() > 1 ? QStringLiteral("等") : QString());
    }
    if (!unnamedNotebooks.isEmpty()) {
        plan.notices << QStringLiteral("%1是笔记本，没有填写产品名称：壁纸上不写产品名称。")
                            .arg(rowNumbers(unnamedNotebooks));
    }
    plan.notices << reader.takenOut() << windowNotes(plan.jobs);
    for (const Job& job : std::as_const(plan.jobs)) {
        for (const QString& note : job.priceNotes) {
            plan.notices << QStringLiteral("第 %1 行：%2").arg(job.rowNumber).arg(note);
        }
    }
    return plan;
}

} // namespace batch
