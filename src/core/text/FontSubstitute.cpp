/*
 * Answers font questions from fontconfig's current configuration: which family a Simplified
 * Chinese request resolves to, whether a family is installed, and whether any font covers a text.
 * When no installed font writes Chinese, it also adds a folder of fonts to this process's
 * configuration. Each query builds a pattern (and, where needed, an object set, character set and
 * font set), each held by a unique_ptr with the library's destroy function so that every early
 * return frees it. useFontsWhereNoneWritesChinese asks anyFontCovers before it changes anything,
 * and the queries run after it see the added fonts.
 */
#include "core/text/FontSubstitute.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace platform {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

} // namespace

QString substituteFamily(const QString& family)
{
    const PatternPtr pattern(FcPatternCreate());
    if (!pattern) {
        return {};
    }
    const QByteArray familyUtf8 = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.constData()));
    // The language steers the configured substitution rules toward faces set up for Simplified
    // Chinese, so the answer is the Chinese-text substitute for the family.
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    // Configuration rules run first, then the defaults fill in whatever the pattern still lacks;
    // FcFontMatch expects a pattern prepared in this order.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    const PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch) {
        return {};
    }
    FcChar8* matched = nullptr;
    // Index 0 is the first family name of the matched font; a font carrying several names answers
    // with that one.
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch || matched == nullptr) {
        return {};
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(matched));
}

bool isFamilyInstalled(const QString& family)
{
    const PatternPtr pattern(FcPatternCreate());
    if (!pattern) {
        return false;
    }
    const QByteArray familyUtf8 = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.constData()));
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> properties(
        FcObjectSetBuild(FC_FAMILY, nullptr), &FcObjectSetDestroy);
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(nullptr, pattern.get(), properties.get()), &FcFontSetDestroy);
    // A null set from a failing list call counts the same as no font: not installed.
    return fonts && fonts->nfont > 0;
}

bool anyFontCovers(const QString& text)
{
    const std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> characters(FcCharSetCreate(),
                                                                             &FcCharSetDestroy);
    const PatternPtr pattern(FcPatternCreate());
    if (!characters || !pattern) {
        return false;
    }
    // toUcs4 joins surrogate pairs, so characters above the basic plane are looked for as single
    // code points.
    for (const char32_t character : text.toUcs4()) {
        FcCharSetAddChar(characters.get(), character);
    }
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, characters.get());
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> properties(
        FcObjectSetBuild(FC_FAMILY, nullptr), &FcObjectSetDestroy);
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(nullptr, pattern.get(), properties.get()), &FcFontSetDestroy);
    return fonts && fonts->nfont > 0;
}

bool useFontsWhereNoneWritesChinese(const QString& folder)
{
    // Looked at first, so that an install without the folder never starts fontconfig this early.
    if (!QFileInfo(folder).isDir() || anyFontCovers(QStringLiteral("展示机壁纸价格"))) {
        return false;
    }
    // The fonts go into the current configuration only; if adding fails, nothing is changed and
    // false is returned.
    if (FcConfigAppFontAddDir(
            nullptr, reinterpret_cast<const FcChar8*>(QFile::encodeName(folder).constData())) != FcTrue) {
        return false;
    }
    // The rules that come with the fonts (which face of a collection Chinese text takes), as a
    // system's own font package would have installed them.
    const QString rules = folder + QStringLiteral("/fonts.conf");
    if (QFileInfo::exists(rules)) {
        // Its result is not checked: rules that fail to load leave the fonts added, and true is
        // still returned.
        FcConfigParseAndLoad(FcConfigGetCurrent(),
                             reinterpret_cast<const FcChar8*>(QFile::encodeName(rules).constData()), FcFalse);
    }
    return true;
}

} // namespace platform
