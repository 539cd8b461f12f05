#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace platform {

// The bytes of the file name that an absolute path stands for. Qt reads file names as UTF-8, so a
// folder whose name is not valid UTF-8 reaches the program with U+FFFD in place of each bad
// sequence, and its name encoded again names nothing. Such a part of the path is matched against
// the entries of the folder above it: the one entry that reads the same gives its real bytes.
// Nothing when several entries read the same, so that no other folder is taken by mistake.
std::optional<QByteArray> nativePath(const QString& absolutePath);

// What stands at a path in place of a regular file, in a word for people: "文件夹",
// "命名管道（FIFO）", "字符设备", "块设备", "套接字" or "特殊文件".
QString kindOfFile(mode_t mode);

} // namespace platform
