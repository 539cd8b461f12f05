/*
 * Looks up kFileTypes by type, or by the name the command line takes.
 */
#include "core/imaging/FileTypes.h"

#include <QString>

#include <algorithm>

namespace imaging {

// Every FileType must have an entry in kFileTypes, since find_if's result is dereferenced
// unchecked.
const FileTypeEntry& fileTypeEntry(FileType type)
{
    return *std::find_if(kFileTypes.begin(), kFileTypes.end(),
                         [type](const FileTypeEntry& entry) { return entry.type == type; });
}

std::optional<FileType> fileTypeNamed(QStringView name)
{
    const QStringView key = name.trimmed();
    // "jpeg" is taken besides the table's own "jpg".
    if (key.compare(u"jpeg", Qt::CaseInsensitive) == 0) {
        return FileType::Jpeg;
    }
    for (const FileTypeEntry& entry : kFileTypes) {
        if (key.compare(entry.name, Qt::CaseInsensitive) == 0) {
            return entry.type;
        }
    }
    return std::nullopt;
}

} // namespace imaging
