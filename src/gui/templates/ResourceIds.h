/*
 * Gives every dialog and control a fixed integer id that the templates, the pages' click handlers
 * and their data binding share. Field controls are not numbered by hand: their ids come from
 * fieldResourceId for a page and a field key. The pages' DoDataExchange calls the same function,
 * so the template and the binding cannot drift apart.
 */
#pragma once

#include "core/page/PageFields.h"

// Identifiers of the program's dialogs and controls (the icon is resources::appIcon()); a form
// field's control is its id in the pages' fields.
namespace rid {

// These dialog ids are the ones noted beside the template accessors.
inline constexpr int kMainDialog = 101;
inline constexpr int kDesktopPage = 129;
inline constexpr int kNotebookPage = 130;

// Both page templates give their exit button this same id.
inline constexpr int kCancel = 2; // the "退出" button of both pages

// Main window.
inline constexpr int kTab = 102;

// Desktop page.
inline constexpr int kDesktopPreview = 1000;
// Buttons are numbered by hand, from 1000 upward here and from 2000 upward on the notebook page.
inline constexpr int kDesktopGenerate = 1001;
// Each of these is evaluated at compile time, so fieldResourceId has to stay usable in a constant
// expression.
inline constexpr int kDesktopCpu = fieldResourceId(Page::Desktop, FieldKey::Cpu);
inline constexpr int kDesktopMemory = fieldResourceId(Page::Desktop, FieldKey::Memory);
inline constexpr int kDesktopDisk = fieldResourceId(Page::Desktop, FieldKey::Disk);
inline constexpr int kDesktopGraphics = fieldResourceId(Page::Desktop, FieldKey::Graphics);
inline constexpr int kDesktopPrice = fieldResourceId(Page::Desktop, FieldKey::Price);
inline constexpr int kDesktopSeries = fieldResourceId(Page::Desktop, FieldKey::Series);
inline constexpr int kDesktopOs = fieldResourceId(Page::Desktop, FieldKey::Os);
inline constexpr int kDesktopNetworkCard = fieldResourceId(Page::Desktop, FieldKey::NetworkCard);
inline constexpr int kDesktopTheme = fieldResourceId(Page::Desktop, FieldKey::Theme);
inline constexpr int kDesktopDisplay = fieldResourceId(Page::Desktop, FieldKey::Monitor);
inline constexpr int kDesktopModel = fieldResourceId(Page::Desktop, FieldKey::Model);

// Notebook page.
inline constexpr int kNotebookPreview = 2000;
inline constexpr int kNotebookGenerate = 2001;
// These are listed for the template; the page itself reaches the same values through its controls
// table.
inline constexpr int kNotebookProductName = fieldResourceId(Page::Notebook, FieldKey::ProductName);
inline constexpr int kNotebookPrice = fieldResourceId(Page::Notebook, FieldKey::Price);
inline constexpr int kNotebookCpu = fieldResourceId(Page::Notebook, FieldKey::Cpu);
inline constexpr int kNotebookGraphics = fieldResourceId(Page::Notebook, FieldKey::Graphics);
inline constexpr int kNotebookDisk = fieldResourceId(Page::Notebook, FieldKey::Disk);
inline constexpr int kNotebookMemory = fieldResourceId(Page::Notebook, FieldKey::Memory);
inline constexpr int kNotebookOs = fieldResourceId(Page::Notebook, FieldKey::Os);
inline constexpr int kNotebookModel = fieldResourceId(Page::Notebook, FieldKey::Model);
inline constexpr int kNotebookDisplay = fieldResourceId(Page::Notebook, FieldKey::Monitor);
inline constexpr int kNotebookTheme = fieldResourceId(Page::Notebook, FieldKey::Theme);

} // namespace rid
