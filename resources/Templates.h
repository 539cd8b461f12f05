/*
 * Declares the dialog templates of the main window and its two pages, and the resource path of the
 * application icon.
 */
#pragma once

#include "platform/DialogTemplate.h"

#include <QString>

namespace resources {

const platform::DialogTemplate& mainDialogTemplate();   // 101
const platform::DialogTemplate& desktopPageTemplate();  // 129
const platform::DialogTemplate& notebookPageTemplate(); // 130

// Resource path of icon 128.
QString appIconPath();

} // namespace resources
