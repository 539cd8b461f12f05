#pragma once

#include <QString>

#include <cstdio>

namespace cli {

// Writes text in the terminal's encoding and flushes it, so that lines from the working threads and
// the progress bar come out in the order they were said.
void print(std::FILE* stream, const QString& text);

// A parser's help with the program's name where Qt writes the path it was started by:
// "用法：murello-wallpaper batch [选项] 表格", not "用法：./build/murello-wallpaper …".
QString helpText(const QString& parserHelp, const QString& command);

// Says a command's usage is wrong and where its help is; the exit status for it, 2.
int usageError(const QString& command, const QString& text);

// Qt's own warnings and notes ("QStandardPaths: XDG_RUNTIME_DIR not set…") are for developers,
// not for the output of a command a script reads: only critical messages get through.
void keepQtNotesOffTheOutput();

} // namespace cli
