#pragma once

#include <QStringList>

// "murello-wallpaper batch …": wallpapers for every row of a spreadsheet, or the sheet to fill in.
// arguments are the program's without the word "batch"; returns the exit status: 0 when every row
// was made, 1 when some were not, 2 when nothing could be read or the usage is wrong.
int runBatchCommand(const QStringList& arguments);
