#include "core/batch/TemplateSheet.h"

#include "core/catalog/ModelCatalog.h"
#include "core/catalog/NotebookCatalog.h"
#include "core/catalog/Themes.h"
#include "core/page/PageFields.h"
#include "core/sheet/Csv.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace batch {
namespace {

// A model of the catalog in force, so that the example row can be made as it stands.
QString exampleModel()
{
    const std::shared_ptr<const catalog::Catalog> models = catalog::catalogInForce();
    return models->models.empty() ? QString()
                                  : models->models[std::min<std::size_t>(1, models->models.size() - 1)].name;
}

// The page's columns in its template's order.
std::vector<const PageField*> templateFields(Page page)
{
    std::vector<const PageField*> columns;
    for (const PageField& field : kPageFields) {
        if (field.on(page).templateColumn >= 0) {
            columns.push_back(&field);
        }
    }
    std::sort(columns.begin(), columns.end(), [page](const PageField* a, const PageField* b) {
        return a->on(page).templateColumn < b->on(page).templateColumn;
    });
    return columns;
}

// The example row's cell of field on page: one that can be made as it stands.
QString exampleCell(const PageField& field, Page page)
{
    switch (field.key) {
    case FieldKey::Category:
        return pageEntry(page).word.toString();
    case FieldKey::Theme:
        return (page == Page::Desktop ? kDesktopThemeTable[0] : kNotebookThemeTable[0]).name.toString();
    case FieldKey::Model:
        if (page == Page::Notebook) {
            return exampleModel();
        }
        break;
    default:
        break;
    }
    return field.on(page).example.toString();
}

// The columns' names as page writes them, and the other page's for a field page does not have.
QStringList headerOf(const std::vector<const PageField*>& columns, Page page)
{
    QStringList header;
    for (const PageField* const field : columns) {
        const FieldOnPage& named = field->on(page).present()
                                       ? field->on(page)
                                       : field->on(page == Page::Desktop ? Page::Notebook : Page::Desktop);
        header << named.sheetName().toString();
    }
    return header;
}

// The example row of page under columns; empty where the page's template has no such column.
QStringList exampleRow(const std::vector<const PageField*>& columns, Page page)
{
    QStringList row;
    for (const PageField* const field : columns) {
        row << (field->on(page).templateColumn >= 0 ? exampleCell(*field, page) : QString());
    }
    return row;
}

// One sheet for both pages: each field once, in the desktop page's order under its label where the
// pages differ (both labels are read on both pages); a field only the notebook page has after the
// one it follows there.
QList<QStringList> bothPages()
{
    std::vector<const PageField*> columns = templateFields(Page::Desktop);
    const std::vector<const PageField*> notebook = templateFields(Page::Notebook);
    for (std::size_t at = 0; at < notebook.size(); ++at) {
        if (std::find(columns.begin(), columns.end(), notebook[at]) != columns.end()) {
            continue;
        }
        const auto after =
            at == 0 ? columns.end() : std::find(columns.begin(), columns.end(), notebook[at - 1]);
        columns.insert(after == columns.end() ? columns.end() : after + 1, notebook[at]);
    }
    return {headerOf(columns, Page::Desktop), exampleRow(columns, Page::Desktop),
            exampleRow(columns, Page::Notebook)};
}

} // namespace

QString templateSheet(std::optional<Page> page)
{
    QList<QStringList> rows;
    if (!page) {
        rows = bothPages();
    } else {
        const std::vector<const PageField*> columns = templateFields(*page);
        rows = {headerOf(columns, *page), exampleRow(columns, *page)};
    }
    QString text(QChar(0xFEFF));
    for (const QStringList& row : rows) {
        text += platform::csvLine(row) + QStringLiteral("\r\n");
    }
    return text;
}

} // namespace batch
