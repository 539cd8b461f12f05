#include "imaging/EmbeddedImages.h"

#include "imaging/PngDecoder.h"
#include "platform/FontSubstitute.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QResource>

#include <cmath>

namespace imaging {
namespace {

QImage decodeBytes(QByteArray& bytes, bool autoTransform)
{
    if (QImage fast = decodePng(bytes); !fast.isNull()) {
        return fast;
    }
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer);
    reader.setAutoTransform(autoTransform);
    return reader.read();
}

} // namespace

QImage loadEmbeddedImage(QStringView type, QStringView key)
{
    // A key is one name within its type, never a path into another.
    if (key.isEmpty() || key.contains(QLatin1Char('/'))) {
        return {};
    }
    const QResource resource(QStringLiteral(":/%1/%2").arg(type, key));
    if (!resource.isValid() || resource.size() <= 0) {
        return {};
    }
    // Uncompressed entries are read in place; compressed ones are inflated into a temporary copy.
    QByteArray bytes = resource.uncompressedData();
    return decodeBytes(bytes, false);
}

QImage loadPictureFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        if (QImage fast = decodePngReusing(bytes); !fast.isNull()) {
            return fast;
        }
        // The fast decoder may have rearranged the bytes it could not decode: the general reader
        // gets them afresh.
        if (!file.seek(0)) {
            return {};
        }
        bytes = file.readAll();
    }
    file.close();
    return decodeBytes(bytes, true);
}

QImage LoadDesktopImage(QStringView key)
{
    return loadEmbeddedImage(kDesktopImages, key);
}

QImage LoadNotebookImage(QStringView key)
{
    return loadEmbeddedImage(kNotebookImages, key);
}

QString textFontFamily()
{
    // Asked of the font configuration once per run: every text of every wallpaper needs it.
    static const QString family = platform::isFamilyInstalled(kTextFace.toString())
                                      ? kTextFace.toString()
                                      : platform::substituteFamily(QStringLiteral("sans-serif"));
    return family;
}

bool textFontHasChinese()
{
    // Whichever face draws, Qt falls back to any installed font that has the glyph.
    return platform::anyFontCovers(QStringLiteral("桌面壁纸价格元推荐处理器"));
}

QFont CreateTextFont(float emSize, int style)
{
    QFont font(textFontFamily());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(emSize))));
    font.setBold((style & FontStyleBold) != 0);
    font.setItalic((style & FontStyleItalic) != 0);
    font.setUnderline((style & FontStyleUnderline) != 0);
    font.setStrikeOut((style & FontStyleStrikeout) != 0);
    // Wallpapers are viewed on any screen: grey antialiasing, never colour fringes.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

} // namespace imaging
