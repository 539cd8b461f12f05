#pragma once

// Identifiers of the program's dialogs and controls (the icon is resources::appIcon()).
namespace rid {

inline constexpr int kMainDialog = 101;
inline constexpr int kDesktopPage = 129;
inline constexpr int kNotebookPage = 130;

inline constexpr int kCancel = 2; // the "退出" button of both pages

// Main window.
inline constexpr int kTab = 102;

// Desktop page.
inline constexpr int kDesktopPreview = 1000;
inline constexpr int kDesktopGenerate = 1001;
inline constexpr int kDesktopCpu = 1004;
inline constexpr int kDesktopMemory = 1005;
inline constexpr int kDesktopDisk = 1006;
inline constexpr int kDesktopGraphics = 1007;
inline constexpr int kDesktopPrice = 1008;
inline constexpr int kDesktopSeries = 1009;
inline constexpr int kDesktopOs = 1010;
inline constexpr int kDesktopNetworkCard = 1011;
inline constexpr int kDesktopTheme = 1012;
inline constexpr int kDesktopDisplay = 1013;
inline constexpr int kDesktopModel = 1014;

// Notebook page.
inline constexpr int kNotebookPreview = 2000;
inline constexpr int kNotebookGenerate = 2001;
inline constexpr int kNotebookProductName = 2002;
inline constexpr int kNotebookPrice = 2003;
inline constexpr int kNotebookCpu = 2004;
inline constexpr int kNotebookGraphics = 2005;
inline constexpr int kNotebookDisk = 2006;
inline constexpr int kNotebookMemory = 2007;
inline constexpr int kNotebookOs = 2008;
inline constexpr int kNotebookModel = 2009;
inline constexpr int kNotebookDisplay = 2010;
inline constexpr int kNotebookTheme = 2011;

} // namespace rid
