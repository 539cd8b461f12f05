#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// The names of a batch's files: safe on every system the files are carried to, and unique.
namespace batch {

// The longest file name, in bytes of UTF-8: well within every file system's limit.
inline constexpr int kMaxNameBytes = 200;

// A file name made safe and short: in Unicode's composed form, without invisible and
// direction-changing characters; "/", control characters and what Windows refuses in names become "_"; no
// leading "-", ".", "_" or blank; at most maxBytes bytes of UTF-8, never cut inside a character; a name
// Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to 9, LPT1 to 9, with any extension, in any case) gets
// a "_". Empty when nothing is left.
QString safeFileStem(const QString& text, int maxBytes);

// Reserves names within a run, ignoring case: files are carried to systems that ignore it.
class NameBook {
public:
    // The stem made safe with the extension, or with " (2)", " (3)"… before it when taken.
    QString reserve(const QString& stem, const QString& extension);

private:
    QSet<QString> m_taken;          // case-folded
    QHash<QString, int> m_nextCopy; // by the name asked for, case-folded: the copy to try next
};

// The names in folder that read as another name: spelt in bytes that are not UTF-8, or not in
// Unicode's composed form. Each is given as it reads (decoded and composed), so that a file name of
// ours that reads the same counts as taken: staff could not tell the two files apart.
QSet<QString> namesSpeltOtherwise(const QString& folder);

} // namespace batch
