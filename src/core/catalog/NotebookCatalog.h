#pragma once

#include "core/catalog/Themes.h"

#include <QStringView>

#include <array>

using NotebookTheme = WallpaperTheme;

inline constexpr std::array<NotebookTheme, 8> kNotebookThemeTable{{
    {u"笔记本主题一", u"GENERAL_THEME1", false},
    {u"笔记本主题二", u"GENERAL_THEME2", false},
    {u"笔记本主题三", u"GENERAL_THEME3", true},
    {u"笔记本主题四", u"GENERAL_THEME4", false},
    {u"笔记本主题五", u"GENERAL_THEME5", true},
    {u"笔记本主题六", u"GENERAL_THEME6", true},
    {u"笔记本主题七", u"GENERAL_THEME7", true},
    {u"笔记本主题八", u"GENERAL_THEME8", true},
}};

// The theme of a row of the theme list; any index outside 0 to 7 gives row 6.
const NotebookTheme& NotebookThemeTable(int themeIndex);

// A row of the model list: its text, and its three selling points. The points are constant texts
// stored once and shared between rows, so rows that say the same thing point at the same text.
struct NotebookModel {
    const char16_t* displayText;
    const char16_t* featureLine1;
    const char16_t* featureLine2;
    const char16_t* featureLine3;
};

inline constexpr int kNotebookModelCount = 55;

// Every row, in list order.
const std::array<NotebookModel, kNotebookModelCount>& notebookModels();

// The row of a model; null for an index outside 0 to 54.
const NotebookModel* NotebookModelCatalog(int modelIndex);
