#include "core/text/DrawableText.h"

#include <QList>

#include <utility>

namespace {

bool isRefused(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F)          // C0, DEL and C1 controls
           || (c >= 0x202A && c <= 0x202E)               // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069)               // isolates
           || c == 0x200E || c == 0x200F || c == 0x061C; // direction marks
}

bool isUnseen(char32_t c)
{
    return c == 0x200B || c == 0x2060 || c == 0xFEFF; // zero-width space, word joiner, BOM
}

QString codeName(char32_t c)
{
    return QStringLiteral("U+%1").arg(QString::number(c, 16).toUpper(), 4, QLatin1Char('0'));
}

// "U+202E", "U+001B、U+0007", a few and then "等": a text full of them needs no list.
QString codeNames(const QList<char32_t>& codes)
{
    constexpr qsizetype kNamed = 3;
    QStringList names;
    for (qsizetype at = 0; at < codes.size() && at < kNamed; ++at) {
        names << codeName(codes[at]);
    }
    return names.join(QStringLiteral("、")) + (codes.size() > kNamed ? QStringLiteral(" 等") : QString());
}

} // namespace

DrawableText checkDrawableText(const QString& text, QStringView field)
{
    const QString prefix = field.isEmpty() ? QString() : field.toString() + QStringLiteral("：");
    DrawableText checked;
    checked.text = text;
    // A line break at the end is what a pasted line or a cell's last Enter leaves: nobody sees it.
    qsizetype keep = text.size();
    while (keep > 0 && (text[keep - 1] == u'\n' || text[keep - 1] == u'\r')) {
        --keep;
    }
    if (keep < text.size()) {
        checked.text.truncate(keep);
        checked.notes << prefix + QStringLiteral("去掉了末尾的换行");
    }
    QList<char32_t> refused;
    QList<char32_t> unseen;
    // Every character looked for is in the basic plane: the units are read as they are, which
    // costs a sheet of many cells nothing.
    for (const QChar unit : std::as_const(checked.text)) {
        const char32_t c = unit.unicode();
        if (isRefused(c) && !refused.contains(c)) {
            refused << c;
        } else if (isUnseen(c) && !unseen.contains(c)) {
            unseen << c;
        }
    }
    if (!refused.isEmpty()) {
        checked.problem =
            prefix + QStringLiteral("含有看不见的控制字符 %1，请删除后重新输入").arg(codeNames(refused));
        return checked;
    }
    if (!unseen.isEmpty()) {
        for (const char32_t c : unseen) {
            checked.text.remove(QChar(char16_t(c)));
        }
        checked.notes << prefix + QStringLiteral("去掉了看不见的字符 %1").arg(codeNames(unseen));
    }
    return checked;
}
