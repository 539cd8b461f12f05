/*
 * Looks pages, theme names and notebook model names up in kPages, the two theme tables and the
 * model catalog in force.
 */
#include "core/wallpaper/Pages.h"

#include "core/catalog/ModelCatalog.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookCatalog.h"

#include <algorithm>

const PageEntry& pageEntry(Page page)
{
    // The page has to be one listed in kPages; the first entry carrying it is returned.
    return *std::find_if(kPages.begin(), kPages.end(),
                         [page](const PageEntry& entry) { return entry.page == page; });
}

std::optional<Page> pageNamed(QStringView text)
{
    const QStringView word = text.trimmed();
    for (const PageEntry& entry : kPages) {
        // Blanks around text are ignored; a name matches by the entry's word, its whole caption or
        // one slash-separated piece of the caption, so a caption "A/B" answers to "B"; the first
        // match in kPages wins.
        if (word == entry.word || word == entry.caption || entry.caption.split(u'/').contains(word)) {
            return entry.page;
        }
    }
    return std::nullopt;
}

QStringList themeNames(Page page)
{
    QStringList names;
    // Desktop lists the desktop themes; every other page lists the notebook themes, in table
    // order.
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
    for (const catalog::Model& model : catalog::catalogInForce()->models) {
        names << model.name;
    }
    return names;
}
