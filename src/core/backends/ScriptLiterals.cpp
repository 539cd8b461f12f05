#include "core/backends/ScriptLiterals.h"

namespace platform {
namespace {

QString unicodeEscape(char32_t codePoint)
{
    return QStringLiteral("\\u%1").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0'));
}

} // namespace

QString gvariantStringLiteral(QStringView text)
{
    QString literal = QStringLiteral("'");
    for (const QChar character : text) {
        if (character == QLatin1Char('\\') || character == QLatin1Char('\'')) {
            literal += QLatin1Char('\\');
            literal += character;
        } else if (character.unicode() < 0x20 || character.unicode() == 0x7f) {
            literal += unicodeEscape(character.unicode());
        } else {
            literal += character;
        }
    }
    literal += QLatin1Char('\'');
    return literal;
}

std::optional<QString> parseGVariantString(QStringView text)
{
    text = text.trimmed();
    if (text.size() < 2) {
        return std::nullopt;
    }
    const QChar quote = text.front();
    // Both ends must hold the same quote, ' or ", so "'abc\"" is refused.
    if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) || text.back() != quote) {
        return std::nullopt;
    }
    QString value;
    const QStringView body = text.mid(1, text.size() - 2);
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar character = body[i];
        if (character == quote) {
            return std::nullopt; // an unescaped quote ends the string early
        }
        if (character != QLatin1Char('\\')) {
            value += character;
            continue;
        }
        // A backslash as the last character of the body has nothing to escape.
        if (++i >= body.size()) {
            return std::nullopt;
        }
        const char16_t escaped = body[i].unicode();
        switch (escaped) {
        case u'n':
            value += QLatin1Char('\n');
            break;
        case u't':
            value += QLatin1Char('\t');
            break;
        case u'r':
            value += QLatin1Char('\r');
            break;
        case u'b':
            value += QLatin1Char('\b');
            break;
        case u'f':
            value += QLatin1Char('\f');
            break;
        case u'v':
            value += QLatin1Char('\v');
            break;
        case u'a':
            value += QLatin1Char('\a');
            break;
        case u'u':
        case u'U': {
            const qsizetype digits = escaped == u'u' ? 4 : 8;
            bool ok = false;
            const uint codePoint = body.mid(i + 1, digits).toUInt(&ok, 16);
            if (!ok || i + digits >= body.size()) {
                return std::nullopt;
            }
            if (codePoint > 0x10FFFF) {
                return std::nullopt;
            }
            // One code point as it is: QString::fromUcs4 would take a leading U+FEFF for a byte
            // order mark and drop it.
            value += QChar::fromUcs4(codePoint);
            // Moves i onto the last digit; the loop's ++i steps past it.
            i += digits;
            break;
        }
        default:
            value += body[i]; // \\ \' \" and any other character stand for themselves
        }
    }
    return value;
}

QString javaScriptStringLiteral(QStringView text)
{
    QString literal = QStringLiteral("\"");
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        // Single quotes are left alone because the literal uses double quotes.
        if (code == u'\\' || code == u'"') {
            literal += QLatin1Char('\\');
            literal += character;
        } else if (code < 0x20 || code == 0x7f || code == 0x2028 || code == 0x2029 ||
                   character.isSurrogate()) {
            // Line terminators end a literal; lone surrogates are kept as escapes rather than mangled.
            literal += unicodeEscape(code);
        } else {
            literal += character;
        }
    }
    literal += QLatin1Char('"');
    return literal;
}

} // namespace platform
