#pragma once

#include "gui/dialog/DialogTemplate.h"

#include <QIcon>

namespace resources {

const platform::DialogTemplate& mainDialogTemplate();   // 101
const platform::DialogTemplate& desktopPageTemplate();  // 129
const platform::DialogTemplate& notebookPageTemplate(); // 130

// Icon 128: the program's icon, drawn at every size a desktop asks for.
QIcon appIcon();

// The sizes it is drawn at, in pixels; the resource ":/icons/<size>.png" holds each.
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

} // namespace resources
