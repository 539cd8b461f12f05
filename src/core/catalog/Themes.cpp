/*
 * Looks up desktop themes by index, giving none outside the table, and lists display names: theme
 * names for either page, where any page other than Desktop gets the notebook table, and model
 * names taken from the catalog in force, not from the built-in table.
 */
#include "core/catalog/Themes.h"

#include "core/catalog/ModelCatalog.h"
#include "core/catalog/NotebookCatalog.h"

std::optional<DesktopTheme> DesktopThemeTable(int themeIndex)
{
    if (themeIndex < 0 || themeIndex >= static_cast<int>(kDesktopThemeTable.size())) {
        return std::nullopt;
    }
    return kDesktopThemeTable[static_cast<std::size_t>(themeIndex)];
}

QStringList themeNames(Page page)
{
    QStringList names;
    if (page == Page::Desktop) {
        for (const DesktopTheme& theme : kDesktopThemeTable) {
            names << theme.name.toString();
        }
    } else {
        for (const NotebookTheme& theme : kNotebookThemeTable) {
            names << theme.name.toString();
        }
    }
    return names;
}

QStringList notebookModelNames()
{
    QStringList names;
    // Reads catalogInForce, so a shop's own catalog changes this list; the shared pointer keeps
    // that catalog alive while the loop runs, even if another is set meanwhile.
    for (const catalog::Model& model : catalog::catalogInForce()->models) {
        names << model.name;
    }
    return names;
}
