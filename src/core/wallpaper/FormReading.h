#pragma once

#include <array>

#include "core/page/PageFields.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <QString>

// What a page's form holds as typed: its edits' texts and the rows chosen in its lists (-1 for
// none). The window's pages and the batch from a spreadsheet fill their records from it by the same
// rules, so that the same values give the same wallpaper.
struct DesktopForm {
    int themeRow = -1;
    QString series, model, cpu, memory, disk, graphics, os, networkCard, display, price;
    bool operator==(const DesktopForm&) const = default;
};
struct NotebookForm {
    int themeRow = -1;
    int modelRow = -1;
    QString productName, price, cpu, graphics, memory, disk, os, display;
    std::array<QString, 3> points; // a row's own selling points; empty ones are the model's
    bool operator==(const NotebookForm&) const = default;
};

// The form's text of key, where the page's edit and a sheet's cell put it; null for a field the form
// holds no text of (its lists, the fields the page lacks).
QString* formText(DesktopForm& form, FieldKey key);
QString* formText(NotebookForm& form, FieldKey key);

// The record the page's Preview and Generate use: the product name joined and cut, each text cut to
// the record's length, the price read by the page's own rules. A text that cannot be drawn as typed
// (a control character) is said in the record's textProblems, and nothing is made of it while there
// is one; what a person cannot see is taken out, said in its textNotes.
DesktopWallpaperInfo desktopRecord(const DesktopForm& form);
NotebookWallpaperInfo notebookRecord(const NotebookForm& form);

// The price a record draws, in fen: what a price card's prices are weighed against.
qint64 drawnPriceFen(const DesktopWallpaperInfo& info);
qint64 drawnPriceFen(const NotebookWallpaperInfo& info);
