/*
 * Finds a page's entry and reads a category cell as a page.
 */
#include "core/page/Pages.h"

#include <algorithm>

const PageEntry& pageEntry(Page page)
{
    return *std::find_if(kPages.begin(), kPages.end(),
                         [page](const PageEntry& entry) { return entry.page == page; });
}

std::optional<Page> pageNamed(QStringView text)
{
    const QStringView word = text.trimmed();
    for (const PageEntry& entry : kPages) {
        // "商用台式机" names the notebook page through its caption split at "/"; the first matching
        // entry wins.
        if (word == entry.word || word == entry.caption || entry.caption.split(u'/').contains(word)) {
            return entry.page;
        }
    }
    return std::nullopt;
}
