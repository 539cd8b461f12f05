#pragma once

#include "core/page/Pages.h"

#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// A row of a page's theme table.
struct WallpaperTheme {
    QStringView name;
    QStringView backgroundKey;
    bool darkText; // black texts, else white
};

using DesktopTheme = WallpaperTheme;

inline constexpr std::array<DesktopTheme, 6> kDesktopThemeTable{{
    {u"桌面主题一", u"DESKTOP_THEME1", false},
    {u"桌面主题二", u"DESKTOP_THEME2", false},
    {u"桌面主题三", u"DESKTOP_THEME3", false},
    {u"桌面主题四", u"DESKTOP_THEME4", true},
    {u"桌面主题五", u"DESKTOP_THEME5", false},
    {u"桌面主题六", u"DESKTOP_THEME6", true},
}};

// The theme of a row of the theme list; none outside 0 to 5.
std::optional<DesktopTheme> DesktopThemeTable(int themeIndex);

// The notebook page's themes and models are in NotebookCatalog.h.
// The names of the page's theme list, and of the notebook page's model list, in list order: what
// the lists show and what a sheet may name.
QStringList themeNames(Page page);
QStringList notebookModelNames();
