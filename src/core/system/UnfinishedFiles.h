#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The program's own data folder ($XDG_DATA_HOME/murello-wallpaper); empty when there is no home
// (userFolder(UserFolderKind::Data) says why).
QString dataFolder();

// A temporary file name beside a file being saved, noted in the data folder for as long as this
// object lives. A process killed while the name exists leaves the note behind, and a later start
// removes the file by it (removeAbandonedFiles). Without a data folder nothing is noted.
class UnfinishedFileNote {
public:
    explicit UnfinishedFileNote(const QByteArray& nativePath);
    ~UnfinishedFileNote();
    UnfinishedFileNote(const UnfinishedFileNote&) = delete;
    UnfinishedFileNote& operator=(const UnfinishedFileNote&) = delete;

private:
    QByteArray m_note;
};

// The prefix of every such temporary name; nothing without it is ever removed by a note.
inline constexpr char kUnfinishedPrefix[] = ".murello-";

// Removes the temporary files whose noting process has ended (in this boot or an earlier one),
// and their notes. Files of processes still running are left alone.
void removeAbandonedFiles();

} // namespace platform
