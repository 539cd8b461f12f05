// The texts that carry a path into another program's language, checked against that program's own
// parser: GLib's GVariant text both ways (what gsettings reads, and what it prints), a JavaScript
// string literal through a JSON parser (JSON's strings are JavaScript's, escapes and all), and the
// plain names that sway gets through glibc's wordexp, with which it expands them.
#include "FuzzSupport.h"
#include "core/backends/PlainAlias.h"
#include "core/backends/ScriptLiterals.h"

#include <glib.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <wordexp.h>

namespace {

bool isWholeUnicode(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate() || text[i].unicode() == 0) {
            return false; // no C string or UTF-8 holds these
        }
    }
    return true;
}

void checkGVariant(const QString& text)
{
    const QByteArray literal = platform::gvariantStringLiteral(text).toUtf8();
    GError* error = nullptr;
    GVariant* const parsed =
        g_variant_parse(G_VARIANT_TYPE_STRING, literal.constData(), nullptr, nullptr, &error);
    if (parsed == nullptr) {
        g_error_free(error);
        __builtin_trap(); // our literal is not GVariant text
    }
    // Compared as bytes: QString::fromUtf8 would drop a leading U+FEFF as a byte order mark.
    const bool same = QByteArray(g_variant_get_string(parsed, nullptr)) == text.toUtf8();
    g_variant_unref(parsed);
    if (!same) {
        __builtin_trap();
    }

    const QByteArray utf8 = text.toUtf8();
    GVariant* const value = g_variant_ref_sink(g_variant_new_string(utf8.constData()));
    gchar* const printed = g_variant_print(value, FALSE);
    const std::optional<QString> read = platform::parseGVariantString(QString::fromUtf8(printed));
    g_free(printed);
    g_variant_unref(value);
    if (read != text) {
        __builtin_trap(); // what gsettings prints does not read back
    }
}

void checkJavaScript(const QString& path)
{
    // Qt's JSON reader drops a U+FEFF that opens a string, as a byte order mark; a JavaScript
    // engine keeps it. A letter in front keeps the two alike.
    const QString text = QLatin1Char('x') + path;
    const QByteArray array = '[' + platform::javaScriptStringLiteral(text).toUtf8() + ']';
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(array, &error);
    if (error.error != QJsonParseError::NoError || document.array().at(0).toString() != text) {
        __builtin_trap();
    }
}

void checkPlainPath(const QString& text)
{
    if (!platform::isPlainPath(text)) {
        return;
    }
    wordexp_t expanded{};
    const int result = ::wordexp(text.toUtf8().constData(), &expanded, WRDE_NOCMD | WRDE_UNDEF);
    const bool same =
        result == 0 && expanded.we_wordc == 1 && QByteArray(expanded.we_wordv[0]) == text.toUtf8();
    if (result == 0) {
        ::wordfree(&expanded);
    }
    if (!same) {
        __builtin_trap(); // a plain name that the shell's rules change
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const QString text = data.ConsumeBool() ? QString::fromUtf8(data.ConsumeRemainingBytesAsString().c_str())
                                            : fuzzing::consumeText(data, 300);
    if (!isWholeUnicode(text)) {
        return 0;
    }
    checkGVariant(text);
    checkJavaScript(text);
    checkPlainPath(text);
    return 0;
}
