#pragma once

#include <QString>

#include <optional>

namespace platform {

enum class DirectoryAccess {
    Find,   // only an existing directory
    Create, // create it when missing
};

// A temporary directory that only the current user can enter: under $XDG_RUNTIME_DIR when that is
// a private directory of ours, else under the system temporary directory. A directory at that path
// that is not ours, not private or not a real directory is refused, never used.
std::optional<QString> privateTempDirectory(DirectoryAccess access);

// Why privateTempDirectory(Create) gives nothing, in a few Chinese words that name the directory
// and what is wrong with it; empty when it gives a directory.
QString privateTempDirectoryProblem();

// True when path is a directory itself (not a link to one), owned by the effective user and closed
// to everybody else.
bool isPrivateDirectory(const QString& path);

} // namespace platform
