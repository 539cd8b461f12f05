#pragma once

#include <QStringList>

// "murello-wallpaper follow …": this machine draws its own row of the shop's sheet at its screen's
// size and sets it as the wallpaper; or says what it shows. arguments are the program's without the
// word "follow"; returns the exit status: 0 when the wallpaper was set (or the status printed), 1
// when it was not and the one shown stays, 2 when the usage is wrong or there is no desktop.
int runFollowCommand(const QStringList& arguments);

// Whether the arguments (without "follow") only ask for the status, which needs no display.
bool followNeedsNoDisplay(const QStringList& arguments);
