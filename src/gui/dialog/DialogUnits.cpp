#include "gui/dialog/DialogUnits.h"

#include "core/text/FontSubstitute.h"

#include <QFontMetrics>
#include <QHash>
#include <QStringLiteral>

#include <cstdint>

namespace platform {

int mulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = (c > 0 ? c : -c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

DialogUnits DialogUnits::fromFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    // Average width of the 52 Latin letters, rounded the way Windows' dialog manager rounds it.
    const int alphabetWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits{(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const
{
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height));
}

QFont dialogFont(const QString& face, int pointSize)
{
    // Every template names the same face; the font configuration is asked once per face.
    static QHash<QString, QString> substitutes;
    auto found = substitutes.find(face);
    if (found == substitutes.end()) {
        found = substitutes.insert(face, substituteFamily(face));
    }
    QFont font(*found);
    font.setPixelSize(mulDiv(pointSize, kTemplateDpi, 72));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

} // namespace platform
