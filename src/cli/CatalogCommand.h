#pragma once

#include <QStringList>

// "murello-wallpaper catalog …": the shop's model catalog imported, exported or set back to the
// built-in one, without a display. arguments are the program's without the word "catalog"; returns
// the exit status: 0 done, 1 refused (nothing changed), 2 the usage is wrong.
int runCatalogCommand(const QStringList& arguments);
