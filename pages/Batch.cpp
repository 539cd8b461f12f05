/*
 * Reads a spreadsheet of machine specifications into wallpaper jobs, then makes those jobs on
 * several threads. planBatch maps the header to fields and a possible page through readHeader. It
 * then walks the rows in order: each row gets a page, a theme row, the page's form fields and a
 * file name reserved in a NameBook, or else a problem line and no job. makeWallpaper hands one job
 * to the page's renderer through BatchServices, which answers the output flow's questions without
 * any dialog. runBatch shares one job counter, one summary and one mutex among its threads, and
 * templateSheet writes the CSV that planBatch reads back.
 */
#include "pages/Batch.h"

#include "imaging/OutputFlow.h"
#include "pages/DesktopWallpaper.h"
#include "pages/FormLabels.h"
#include "pages/NotebookCatalog.h"
#include "pages/NotebookWallpaper.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// name is compared with a header key after case folding both sides. hint says which page the
// column implies, and it counts only when the header's known columns imply just one page.
struct ColumnName {
    QStringView name;
    Field field;
    Hint hint;
};

// The forms' own labels, on both pages; where the pages label a field differently, either label
// reads it on either page, so that one sheet serves the whole shop.
constexpr std::array kColumnNames{
    ColumnName{u"类别", Field::Category, Hint::Either},
    ColumnName{u"文件名", Field::FileName, Hint::Either},
    ColumnName{u"壁纸", Field::Theme, Hint::Either},
    ColumnName{u"选择壁纸", Field::Theme, Hint::Notebook},
    ColumnName{u"系列", Field::Series, Hint::Desktop},
    ColumnName{u"型号", Field::Model, Hint::Either},
    ColumnName{u"选择型号", Field::Model, Hint::Notebook},
    ColumnName{u"产品名称", Field::ProductName, Hint::Notebook},
    ColumnName{kCpuLabel, Field::Cpu, Hint::Desktop},
    ColumnName{u"CPU", Field::Cpu, Hint::Notebook},
    ColumnName{kMemoryLabel, Field::Memory, Hint::Either},
    ColumnName{kDiskLabel, Field::Disk, Hint::Either},
    ColumnName{kGraphicsLabel, Field::Graphics, Hint::Either},
    ColumnName{kDisplayLabel, Field::Display, Hint::Either},
    ColumnName{kOsLabel, Field::Os, Hint::Either},
    ColumnName{kNetworkCardLabel, Field::NetworkCard, Hint::Desktop},
    ColumnName{u"价格", Field::Price, Hint::Desktop},
    ColumnName{u"推荐价格", Field::Price, Hint::Notebook},
};

// Besides the tab captions and their parts, these are the single words a category cell may hold
// for each page.
constexpr QStringView kDesktopWord = u"台式机";
constexpr QStringView kNotebookWord = u"笔记本";
// The main window's tab captions, page by page.
constexpr QStringView kDesktopCaption = u"家用台式机/一体机";
constexpr QStringView kNotebookCaption = u"消费类笔记本/商用笔记本/商用台式机";

// A header cell as staff may write it: spaces around, a colon of either width after.
QString headerKey(QString name)
{
    name = name.trimmed();
    // Trailing colons are stripped one at a time, with the blanks between them, so " 型号 ：: " gives
    // the key for 型号. Case folding lets "cpu" match "CPU".
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A))) {
        name.chop(1);
        name = name.trimmed();
    }
    return name.toCaseFolded();
}

QString lookupKey(const QString& text)
{
    // Cells and list names are compared after collapsing inner runs of whitespace to one space and
    // folding case, so "M500  Pro" finds "m500 pro".
    return text.simplified().toCaseFolded();
}

struct Columns {
    QHash<Field, qsizetype> index; // the first column of each field
    // Set only when the known columns hint at exactly one page; Either columns never decide it.
    std::optional<Page> pageByHeader;
    QString nameOf(Field field, const QStringList& header) const { return header.value(index.value(field)); }
};

// Blank header cells are passed over silently. Unmatched ones are gathered into a single notice. A
// second column for a field already seen gives its own notice naming both columns, numbered from
// 1, and only the first column is read.
Columns readHeader(const QStringList& header, QStringList& notices)
{
    Columns columns;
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
                           .arg(header[at].trimmed(), columns.nameOf(known->field, header).trimmed());
            continue;
        }
        columns.index.insert(known->field, at);
        desktopHint = desktopHint || known->hint == Hint::Desktop;
        notebookHint = notebookHint || known->hint == Hint::Notebook;
    }
    if (!unknown.isEmpty()) {
        notices << QStringLiteral("不认识的列，已忽略：%1。").arg(unknown.join(QStringLiteral("、")));
    }
    // Both kinds of hint, or neither, leave pageByHeader empty, so every row then needs its own
    // category cell.
    if (desktopHint != notebookHint) {
        columns.pageByHeader = desktopHint ? Page::Desktop : Page::Notebook;
    }
    return columns;
}

// A field with no column, or a row shorter than its column's index, reads as an empty string.
QString cellOf(const platform::Sheet::Row& row, const Columns& columns, Field field)
{
    const auto found = columns.index.constFind(field);
    return found == columns.index.constEnd() ? QString() : row.cells.value(*found);
}

// A 1-based number written in ASCII digits, else nothing.
std::optional<int> rowNumberIn(const QString& text)
{
    // The digit check runs besides toInt because toInt alone also accepts a sign. A digit string
    // too large for int fails toInt, so it is looked up as a name instead.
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

// A text of ASCII digits is always read as a number and never looked up as a name: "3" picks the
// third entry, row 2, while "0" or a number past the end is a problem. Any other text matches the
// first entry whose lookup key, or the key of its shortName, equals the cell's.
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

QStringList desktopThemeNames()
{
    QStringList names;
    for (const DesktopTheme& theme : kDesktopThemeTable) {
        names << theme.name.toString();
    }
    return names;
}

QStringList notebookThemeNames()
{
    QStringList names;
    for (const NotebookTheme& theme : kNotebookThemeTable) {
        names << theme.name.toString();
    }
    return names;
}

QStringList notebookModelNames()
{
    QStringList names;
    for (const NotebookModel& model : notebookModels()) {
        names << QString::fromUtf16(model.displayText);
    }
    return names;
}

// The catalog's names without the brand, as staff tend to write them.
QString withoutBrand(const QString& name)
{
    // A name that does not start with the brand prefix gives an empty short name. The model cells
    // this is compared with are never blank, so an empty short name never matches.
    static const QString brand = QStringLiteral("Murello ");
    return name.startsWith(brand) ? name.mid(brand.size()) : QString();
}

// Lengths are counted in UTF-8 bytes, so a CJK character counts 3 and an ASCII letter 1.
int utf8Length(QStringView text)
{
    return static_cast<int>(text.toUtf8().size());
}

bool isUnsafeInName(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph ||
           // Not allowed on the memory sticks and Windows shares the files are carried to.
           QStringView(u"/\\<>:\"|?*").contains(QChar(c));
}

// Whole file names stay within this many UTF-8 bytes, the extension and any " (n)" suffix
// included.
constexpr int kMaxNameBytes = 200;

// Reserves names within a run, ignoring case: files are carried to systems that ignore it.
class NameBook {
public:
    // The first free name wins: "Report" then "report" give "Report.png" and "report (2).png".
    // Each try cuts the stem to leave room for its own suffix and the extension, so a long stem
    // may lose characters as the counter grows.
    QString reserve(const QString& stem, const QString& extension)
    {
        const int room = kMaxNameBytes - utf8Length(extension);
        for (int copy = 1;; ++copy) {
            const QString suffix = copy == 1 ? QString() : QStringLiteral(" (%1)").arg(copy);
            const QString name = safeFileStem(stem, room - utf8Length(suffix)) + suffix + extension;
            if (!m_taken.contains(name.toCaseFolded())) {
                m_taken.insert(name.toCaseFolded());
                return name;
            }
        }
    }

private:
    QSet<QString> m_taken;
};

// With no column the line reads "第 7 行：problem"; otherwise the trimmed column name goes between
// the row and the problem.
QString rowProblem(int rowNumber, const QString& column, const QString& problem)
{
    if (column.isEmpty()) {
        return QStringLiteral("第 %1 行：%2").arg(rowNumber).arg(problem);
    }
    return QStringLiteral("第 %1 行，%2：%3").arg(rowNumber).arg(column.trimmed(), problem);
}

} // namespace

std::optional<Format> formatNamed(QStringView name)
{
    // Blanks around the name are dropped before it is compared in lower case.
    const QString key = name.trimmed().toString().toLower();
    if (key == QLatin1String("png")) {
        return Format::Png;
    }
    if (key == QLatin1String("jpg") || key == QLatin1String("jpeg")) {
        return Format::Jpeg;
    }
    if (key == QLatin1String("bmp")) {
        return Format::Bmp;
    }
    return std::nullopt;
}

QString formatExtension(Format format)
{
    switch (format) {
    case Format::Png:
        return QStringLiteral(".png");
    case Format::Jpeg:
        return QStringLiteral(".jpg");
    case Format::Bmp:
        return QStringLiteral(".bmp");
    }
    return {};
}

std::optional<Page> pageNamed(QStringView text)
{
    const QStringView word = text.trimmed();
    const auto isPartOf = [&](QStringView caption) {
        // A word matches a caption whole or any part of it between slashes. So "商用台式机" names the
        // notebook page, being a part of that caption, although it contains the desktop word.
        return word == caption || caption.split(u'/').contains(word);
    };
    if (word == kDesktopWord || isPartOf(kDesktopCaption)) {
        return Page::Desktop;
    }
    if (word == kNotebookWord || isPartOf(kNotebookCaption)) {
        return Page::Notebook;
    }
    return std::nullopt;
}

QString safeFileStem(const QString& text, int maxBytes)
{
    QString safe;
    for (const char32_t c : text.toUcs4()) {
        if (isUnsafeInName(c)) {
            safe += QLatin1Char('_');
        } else {
            safe += QString::fromUcs4(&c, 1);
        }
    }
    // A leading "-" reads as an option to the tools the file is handed to; a leading "." hides it.
    // What stood for a path's separators at the start goes with them: "../x" becomes "x".
    qsizetype start = 0;
    while (start < safe.size() && (safe[start] == QLatin1Char('-') || safe[start] == QLatin1Char('.') ||
                                   safe[start] == QLatin1Char('_') || safe[start].isSpace())) {
        ++start;
    }
    // trimmed also drops the trailing blanks that the leading loop leaves alone.
    safe = safe.mid(start).trimmed();
    // Cut between characters until it fits.
    QString cut;
    int bytes = 0;
    // Whole code points are added one at a time, so a surrogate pair is never split. With maxBytes
    // 7, "一二三" keeps two characters, 6 bytes, because the third would make 9.
    for (const char32_t c : safe.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        bytes += utf8Length(character);
        if (bytes > maxBytes) {
            break;
        }
        cut += character;
    }
    // Trimmed again, because the cut may end just after a blank.
    return cut.trimmed();
}

// Rows are taken in sheet order, so problems come out in row order. When two rows ask for the same
// name, the earlier row keeps the plain one. A row that fails any check adds one problem and no
// job, and the rows after it are still read.
Plan planBatch(const platform::Sheet& sheet, Format format)
{
    Plan plan;
    const Columns columns = readHeader(sheet.header, plan.notices);
    const QString extension = formatExtension(format);
    const QStringList desktopThemes = desktopThemeNames();
    const QStringList notebookThemes = notebookThemeNames();
    const QStringList models = notebookModelNames();
    const auto columnName = [&](Field field) {
        return columns.nameOf(field, sheet.header);
    };
    NameBook names;

    for (const platform::Sheet::Row& row : sheet.rows) {
        const auto cell = [&](Field field) {
            return cellOf(row, columns, field);
        };
        const auto fail = [&](Field field, const QString& problem) {
            plan.problems << rowProblem(row.number,
                                        columnName(field).isEmpty() ? QString() : columnName(field), problem);
        };
        Job job;
        job.rowNumber = row.number;

        // A category cell overrides the header's page. A cell that names neither page rejects the
        // row, even when the header implies a page.
        const QString category = cell(Field::Category).trimmed();
        if (!category.isEmpty()) {
            const std::optional<Page> page = pageNamed(category);
            if (!page) {
                fail(Field::Category, QStringLiteral("不认识“%1”，请填写“台式机”或“笔记本”").arg(category));
                continue;
            }
            job.page = *page;
        } else if (columns.pageByHeader) {
            job.page = *columns.pageByHeader;
        } else {
            plan.problems << rowProblem(row.number, QStringLiteral("类别"),
                                        QStringLiteral("请填写“台式机”或“笔记本”"));
            continue;
        }

        // An empty theme is the list's first, as the form opens.
        const bool desktop = job.page == Page::Desktop;
        int themeRow = 0;
        if (const QString theme = cell(Field::Theme); !theme.trimmed().isEmpty()) {
            const ListChoice choice =
                chooseFromList(theme, desktop ? desktopThemes : notebookThemes, QStringLiteral("壁纸"));
            if (choice.row < 0) {
                fail(Field::Theme, choice.problem);
                continue;
            }
            themeRow = choice.row;
        }

        QString nameSource;
        if (desktop) {
            DesktopForm& form = job.desktop;
            form.themeRow = themeRow;
            form.series = cell(Field::Series);
            form.model = cell(Field::Model);
            form.cpu = cell(Field::Cpu);
            form.memory = cell(Field::Memory);
            form.disk = cell(Field::Disk);
            form.graphics = cell(Field::Graphics);
            form.os = cell(Field::Os);
            form.networkCard = cell(Field::NetworkCard);
            form.display = cell(Field::Display);
            form.price = cell(Field::Price);
            // The file name falls back to the product name that the desktop form's record derives
            // from its fields.
            nameSource = desktopRecord(form).productName;
        } else {
            NotebookForm& form = job.notebook;
            form.themeRow = themeRow;
            const QString model = cell(Field::Model);
            if (model.trimmed().isEmpty()) {
                // The selling points come with the model: a wrong one would print another
                // machine's, so it is never guessed.
                plan.problems << rowProblem(row.number,
                                            columnName(Field::Model).isEmpty() ? QStringLiteral("型号")
                                                                               : columnName(Field::Model),
                                            QStringLiteral("请填写型号（型号列表里的名称或序号）"));
                continue;
            }
            // A model is found by its catalog name, by that name without the brand prefix, or by
            // its number in the catalog's order.
            const ListChoice choice = chooseFromList(model, models, QStringLiteral("型号"), &withoutBrand);
            if (choice.row < 0) {
                fail(Field::Model, choice.problem);
                continue;
            }
            form.modelRow = choice.row;
            form.productName = cell(Field::ProductName);
            form.price = cell(Field::Price);
            form.cpu = cell(Field::Cpu);
            form.graphics = cell(Field::Graphics);
            form.memory = cell(Field::Memory);
            form.disk = cell(Field::Disk);
            form.os = cell(Field::Os);
            form.display = cell(Field::Display);
            nameSource = notebookRecord(form).productName;
            // Without a product name, the model's catalog name names the file.
            if (nameSource.trimmed().isEmpty()) {
                nameSource = models[form.modelRow];
            }
        }

        // Only the run's own extension is stripped, in any case. With PNG, "a.PNG" becomes "a",
        // but "a.jpg" stays as it is and is saved as "a.jpg.png".
        QString stem = cell(Field::FileName).trimmed();
        if (stem.endsWith(extension, Qt::CaseInsensitive)) {
            stem.chop(extension.size());
        }
        if (stem.isEmpty()) {
            stem = nameSource;
        }
        // A stem that sanitizes to nothing, such as "..", is replaced by the row's number, so a
        // file is never named by its extension alone.
        if (safeFileStem(stem, kMaxNameBytes).isEmpty()) {
            stem = QStringLiteral("第%1行").arg(row.number);
        }
        job.fileName = names.reserve(stem, extension);
        plan.jobs << job;
    }
    return plan;
}

// The CSV begins with U+FEFF and ends every line, the last included, with CRLF. The notebook
// example uses the catalog's second model, so the catalog needs at least two entries, and each
// theme table needs at least one.
QString templateSheet(TemplateKind kind)
{
    const QString desktopModel = QStringLiteral("M500");
    const QStringList desktopHeader{
        QStringLiteral("类别"),    QStringLiteral("系列"),  QStringLiteral("型号"),
        kCpuLabel.toString(),      kMemoryLabel.toString(), kDiskLabel.toString(),
        kGraphicsLabel.toString(), kOsLabel.toString(),     kNetworkCardLabel.toString(),
        kDisplayLabel.toString(),  QStringLiteral("价格"),  QStringLiteral("壁纸"),
        QStringLiteral("文件名")};
    const QStringList desktopExample{kDesktopWord.toString(),
                                     QStringLiteral("Murello 家悦"),
                                     desktopModel,
                                     QStringLiteral("英特尔 酷睿 i5-12400"),
                                     QStringLiteral("16GB DDR4"),
                                     QStringLiteral("512GB 固态硬盘"),
                                     QStringLiteral("RTX 4060 8GB 独立显卡"),
                                     QStringLiteral("Windows 11 家庭版"),
                                     QStringLiteral("千兆网卡"),
                                     QStringLiteral("23.8 英寸 IPS"),
                                     QStringLiteral("4999"),
                                     kDesktopThemeTable[0].name.toString(),
                                     QString()};
    const QStringList notebookHeader{
        QStringLiteral("类别"),     QStringLiteral("型号"), QStringLiteral("产品名称"),
        QStringLiteral("推荐价格"), QStringLiteral("CPU"),  kDisplayLabel.toString(),
        kGraphicsLabel.toString(),  kDiskLabel.toString(),  kMemoryLabel.toString(),
        kOsLabel.toString(),        QStringLiteral("壁纸"), QStringLiteral("文件名")};
    const QStringList notebookExample{kNotebookWord.toString(),
                                      QString::fromUtf16(notebookModels()[1].displayText),
                                      QStringLiteral("Murello 轻风 14 Pro"),
                                      QStringLiteral("5299"),
                                      QStringLiteral("英特尔 酷睿 Ultra 5 125H"),
                                      QStringLiteral("14 英寸 2.8K 120Hz"),
                                      QStringLiteral("锐炬 Arc 集成显卡"),
                                      QStringLiteral("1TB 固态硬盘"),
                                      QStringLiteral("32GB LPDDR5X"),
                                      QStringLiteral("Windows 11 家庭版"),
                                      kNotebookThemeTable[0].name.toString(),
                                      QString()};

    QList<QStringList> rows;
    if (kind == TemplateKind::Desktop) {
        rows = {desktopHeader, desktopExample};
    } else if (kind == TemplateKind::Notebook) {
        rows = {notebookHeader, notebookExample};
    } else {
        // One sheet for both pages: each field once, under the desktop page's label where the
        // pages differ (both labels are read on both pages).
        QStringList header = desktopHeader;
        // 产品名称 goes right after 型号, and the desktop example row leaves it empty.
        header.insert(header.indexOf(QStringLiteral("型号")) + 1, QStringLiteral("产品名称"));
        const auto fill = [&](const QStringList& names, const QStringList& values) {
            QStringList row;
            for (const QString& column : header) {
                qsizetype at = names.indexOf(column);
                // The notebook header labels these two fields differently, so its CPU and 推荐价格
                // values are looked up to fill the desktop-labelled columns.
                if (at < 0 && column == kCpuLabel) {
                    at = names.indexOf(QStringLiteral("CPU"));
                }
                if (at < 0 && column == QStringLiteral("价格")) {
                    at = names.indexOf(QStringLiteral("推荐价格"));
                }
                row << (at < 0 ? QString() : values[at]);
            }
            return row;
        };
        rows = {header, fill(desktopHeader, desktopExample), fill(notebookHeader, notebookExample)};
    }
    QString text(QChar(0xFEFF));
    for (const QStringList& row : rows) {
        text += platform::csvLine(row) + QStringLiteral("\r\n");
    }
    return text;
}

namespace {

// The output flow's questions, answered for a batch: the file type and name are the run's, an
// existing file is replaced only when the run says so, and nothing becomes the wallpaper.
class BatchServices final : public imaging::OutputServices {
public:
    // The path comes without its extension, as a save dialog would answer it.
    BatchServices(const QString& pathWithoutExtension, Format format, bool overwrite)
        : m_path(pathWithoutExtension)
        , m_format(format)
        , m_overwrite(overwrite)
    {}

    std::optional<imaging::SaveDialogAnswer> runSaveDialog() override
    {
        // The file type goes as Format's value counted from 1 (Png 1, Jpeg 2, Bmp 3), so
        // reordering Format changes the type asked for.
        return imaging::SaveDialogAnswer{m_path, static_cast<int>(m_format) + 1};
    }
    bool confirmReplace(const QString&) override
    {
        // Recorded so makeWallpaper can tell a refused replacement from other failures. The answer
        // is the run's overwrite setting.
        m_existed = true;
        return m_overwrite;
    }
    void showWarning(const QString& text) override { m_warnings << text; }
    // Every question the flow asks is declined. No file opens in a viewer, and none becomes the
    // wallpaper.
    bool askOkCancel(const QString&) override { return false; }
    void openInViewer(const QString&) override {}
    imaging::WallpaperOutcome applyWallpaper(const QString&) override { return {}; }

    bool existed() const { return m_existed; }
    const QStringList& warnings() const { return m_warnings; }

private:
    QString m_path;
    Format m_format;
    bool m_overwrite;
    bool m_existed = false;
    QStringList m_warnings;
};

} // namespace

// The job must have been planned with options.format, because the path handed to the flow is the
// file name with that format's extension cut off. The file's full path is returned whether or not
// it was written.
JobOutcome makeWallpaper(const Job& job, const RunOptions& options)
{
    const QString extension = formatExtension(options.format);
    const QString path = QDir(options.folder).filePath(job.fileName);
    BatchServices services(path.chopped(extension.size()), options.format, options.overwrite);
    imaging::OutputResult result = imaging::OutputResult::NotWritten;
    if (job.page == Page::Desktop) {
        const DesktopWallpaperInfo info = desktopRecord(job.desktop);
        result = RenderDesktopWallpaper(services, &info, QString(), options.loader);
    } else {
        NotebookWallpaperInfo info = notebookRecord(job.notebook);
        result = RenderNotebookWallpaper(services, &info, QString(), options.loader);
    }
    if (result == imaging::OutputResult::Written) {
        return {true, false, path, {}};
    }
    QString problem;
    // A refused replacement is marked existed and worded with the file-name column. Any other
    // failure carries the flow's warnings, or a stock message when it gave none, with the file
    // name in brackets.
    if (services.existed() && !options.overwrite) {
        problem = QStringLiteral("文件名：“%1”已经存在，没有替换").arg(job.fileName);
        return {false, true, path, QStringLiteral("第 %1 行，%2").arg(job.rowNumber).arg(problem)};
    }
    problem = services.warnings().isEmpty() ? QStringLiteral("读不出这个壁纸的背景图片")
                                            : services.warnings().join(QLatin1Char(' '));
    return {false, false, path,
            rowProblem(job.rowNumber, {}, QStringLiteral("%1（%2）").arg(problem, job.fileName))};
}

// Threads claim jobs by incrementing one atomic index, so each job runs at most once, and jobs
// start in list order but may finish in any order. Counting, problem collection and the finished
// callback all run under one mutex, so a slow callback delays every thread's bookkeeping but not
// the rendering.
RunSummary runBatch(const QList<Job>& jobs, const RunOptions& options, const std::atomic<bool>& stop,
                    const std::function<void(const Job&, const JobOutcome&)>& finished)
{
    RunSummary summary;
    std::vector<std::pair<int, QString>> problems;
    std::mutex lock;
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        // stop is checked after each claim. An index claimed once stop is set is dropped and
        // counted as not started.
        for (qsizetype at = next++; at < jobs.size() && !stop.load(); at = next++) {
            const JobOutcome outcome = makeWallpaper(jobs[at], options);
            const std::scoped_lock guard(lock);
            if (outcome.made) {
                ++summary.made;
            } else {
                ++summary.failed;
                summary.existed += outcome.existed ? 1 : 0;
                problems.emplace_back(jobs[at].rowNumber, outcome.problem);
            }
            if (finished) {
                finished(jobs[at], outcome);
            }
        }
    };
    // Never fewer than one thread, nor more than there are jobs: 8 threads asked for with 3 jobs
    // gives 3, the caller's own thread being one of them. An empty list still runs the caller's
    // loop once, which ends at once.
    const int threads =
        static_cast<int>(std::clamp<qsizetype>(options.jobs, 1, std::max<qsizetype>(1, jobs.size())));
    {
        // The jthreads join when this block ends, so the summary below is read only after every
        // worker has finished.
        std::vector<std::jthread> workers;
        for (int worker = 1; worker < threads; ++worker) {
            workers.emplace_back(work);
        }
        work();
    }
    // Jobs skipped after stop are exactly those neither made nor failed.
    summary.notStarted = static_cast<int>(jobs.size()) - summary.made - summary.failed;
    // Sorted by row number because threads finish in any order.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& problem : problems) {
        summary.problems << std::move(problem.second);
    }
    return summary;
}

QString timeLeftText(qint64 elapsedMs, int done, int total)
{
    // The average time per finished job is multiplied by the jobs left. 20000 ms for 4 of 10 gives
    // 20000 × 6 / 4 / 1000 = 30 seconds, shown as "0:30". Before any job is done the text is
    // "0:00", and minutes never wrap into hours, so 3600 s is "60:00".
    const qint64 seconds = done > 0 ? elapsedMs * (total - done) / done / 1000 : 0;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace batch
