#pragma once

#include <QString>

namespace platform {

// The folders of the user's own files that the XDG base directories name.
enum class UserFolderKind {
    Data,    // $XDG_DATA_HOME, else ~/.local/share
    Config,  // $XDG_CONFIG_HOME, else ~/.config
    Cache,   // $XDG_CACHE_HOME, else ~/.cache
    Runtime, // $XDG_RUNTIME_DIR, with nothing in its place
};

// A folder, or why there is none.
struct UserFolder {
    QString path;    // absolute, without a trailing slash; empty when there is none
    QString problem; // in a Chinese sentence, when there is none
};

// Where the files of kind go: the variable when it holds an absolute path (a relative one is
// ignored, as the XDG base directories have it), else under $HOME. With neither there is no such
// folder: a service or a cron job without a home would otherwise keep its files under "/".
UserFolder userFolder(UserFolderKind kind);

} // namespace platform
