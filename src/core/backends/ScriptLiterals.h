#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace platform {

// A string as GVariant text ('...'), the form gsettings' command line parses a value in.
QString gvariantStringLiteral(QStringView text);

// The string a GVariant text of type s stands for: '...' or "..." with GVariant's escapes.
std::optional<QString> parseGVariantString(QStringView text);

// A string as a JavaScript literal ("..."), safe inside a script whatever the text holds.
QString javaScriptStringLiteral(QStringView text);

} // namespace platform
