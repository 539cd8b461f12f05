#pragma once

#include "core/system/PrivateTempDir.h"

#include <QString>
#include <QStringView>

namespace imaging {

inline constexpr QStringView kPreviewFileName = u"wallpapertmp.png";

// Path of the preview file in the user's private temporary directory; empty when there is no such
// directory (with DirectoryAccess::Find: none was made yet, or the one there was refused).
QString previewFilePath(platform::DirectoryAccess access);

// Deletes the preview file when there is one. A link planted at that name is removed itself, its
// target is left alone; a failure is ignored.
void removePreviewFile();

} // namespace imaging
