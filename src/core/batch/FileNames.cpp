#include "core/batch/FileNames.h"

#include "core/system/NativePath.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>

#include <dirent.h>

namespace batch {
namespace {

int utf8Length(QStringView text)
{
    return static_cast<int>(text.toUtf8().size());
}

bool isUnsafeInName(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph ||
           // Not allowed on the memory sticks and Windows shares the files are carried to.
           QStringView(u"/\\<>:\"|?*").contains(QChar(c));
}

// Names Windows keeps for its devices, whatever follows a dot: a USB stick written on Linux takes
// "CON.png", and no Windows machine can open or delete it.
bool isReservedOnWindows(const QString& name)
{
    static const QStringList kDevices{QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"),
                                      QStringLiteral("nul")};
    const QString device = name.section(QLatin1Char('.'), 0, 0).trimmed().toLower();
    if (kDevices.contains(device)) {
        return true;
    }
    return device.size() == 4 &&
           (device.startsWith(QLatin1String("com")) || device.startsWith(QLatin1String("lpt"))) &&
           device[3] >= QLatin1Char('1') && device[3] <= QLatin1Char('9');
}

} // namespace

QString safeFileStem(const QString& text, int maxBytes)
{
    QString safe;
    // One spelling of each name ("café" typed or pasted), and nothing that cannot be seen or that
    // turns the text around: a name in a folder reads as it is.
    for (const char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (QChar::category(c) == QChar::Other_Format) {
            continue;
        }
        if (isUnsafeInName(c)) {
            safe += QLatin1Char('_');
        } else {
            safe += QString::fromUcs4(&c, 1);
        }
    }
    // What stood between a letter and its accent is gone: they make one character again.
    safe = safe.normalized(QString::NormalizationForm_C);
    // A leading "-" reads as an option to the tools the file is handed to; a leading "." hides it.
    // What stood for a path's separators at the start goes with them: "../x" becomes "x".
    qsizetype start = 0;
    while (start < safe.size() && (safe[start] == QLatin1Char('-') || safe[start] == QLatin1Char('.') ||
                                   safe[start] == QLatin1Char('_') || safe[start].isSpace())) {
        ++start;
    }
    safe = safe.mid(start).trimmed();
    // Cut between characters until it fits.
    QString cut;
    int bytes = 0;
    for (const char32_t c : safe.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        bytes += utf8Length(character);
        if (bytes > maxBytes) {
            break;
        }
        cut += character;
    }
    cut = cut.trimmed();
    if (isReservedOnWindows(cut)) {
        // "CON" becomes "CON_", "lpt1.backup" "lpt1_.backup".
        const qsizetype dot = cut.indexOf(QLatin1Char('.'));
        cut.insert(dot < 0 ? cut.size() : dot, QLatin1Char('_'));
        while (utf8Length(cut) > maxBytes) {
            cut.chop(cut.back().isLowSurrogate() && cut.size() > 1 ? 2 : 1); // a whole character
        }
    }
    return cut;
}

QString NameBook::reserve(const QString& stem, const QString& extension)
{
    const int room = kMaxNameBytes - utf8Length(extension);
    const QString name = safeFileStem(stem, room) + extension;
    // Where this name was taken before, the copies up to the last one given are taken too: a
    // thousand rows of one product cost a thousand looks, not half a million.
    int& next = m_nextCopy[name.toCaseFolded()];
    for (int copy = std::max(next, 1);; ++copy) {
        const QString suffix = copy == 1 ? QString() : QStringLiteral(" (%1)").arg(copy);
        const QString candidate =
            copy == 1 ? name : safeFileStem(stem, room - utf8Length(suffix)) + suffix + extension;
        if (!m_taken.contains(candidate.toCaseFolded())) {
            m_taken.insert(candidate.toCaseFolded());
            next = copy + 1;
            return candidate;
        }
    }
}

QSet<QString> namesSpeltOtherwise(const QString& folder)
{
    QSet<QString> names;
    const std::optional<QByteArray> native = platform::nativePath(QDir(folder).absolutePath());
    if (!native) {
        return names;
    }
    struct Closer {
        void operator()(DIR* folderListing) const { closedir(folderListing); }
    };
    const std::unique_ptr<DIR, Closer> listing(opendir(native->constData()));
    if (!listing) {
        return names;
    }
    while (const dirent* entry = readdir(listing.get())) {
        const QByteArray raw(entry->d_name);
        const QString reads = QFile::decodeName(raw).normalized(QString::NormalizationForm_C);
        if (QFile::encodeName(reads) != raw) {
            names.insert(reads);
        }
    }
    return names;
}

} // namespace batch
