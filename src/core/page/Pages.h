#pragma once

#include <QSize>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// The two wallpaper pages, in the order of the main window's tabs.
enum class Page { Notebook, Desktop };

struct PageEntry {
    Page page;
    QStringView word;    // what a sheet's category column says
    QStringView caption; // the main window's tab
    QSize designSize;    // of its backgrounds, and so of its wallpapers
};

inline constexpr std::array<PageEntry, 2> kPages{{
    {Page::Notebook, u"笔记本", u"消费类笔记本/商用笔记本/商用台式机", QSize(1920, 1200)},
    {Page::Desktop, u"台式机", u"家用台式机/一体机", QSize(1920, 1080)},
}};

const PageEntry& pageEntry(Page page);

// The page a category cell names: its word, its tab's caption or any part of the caption between
// the "/"; blanks around are ignored.
std::optional<Page> pageNamed(QStringView text);
