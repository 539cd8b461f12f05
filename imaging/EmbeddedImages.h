#pragma once

#include <QFont>
#include <QImage>
#include <QStringView>

namespace imaging {

// Resource types: the images of the desktop page and of the notebook page.
inline constexpr QStringView kDesktopImages = u"DESIMG";
inline constexpr QStringView kNotebookImages = u"NBIMG";

// Decodes the embedded image of key afresh on every call; a null image when the key names no
// image of the page's type, or the entry is empty or cannot be decoded.
QImage LoadDesktopImage(QStringView key);
QImage LoadNotebookImage(QStringView key);
QImage loadEmbeddedImage(QStringView type, QStringView key);

// Decodes a picture file (PNG, JPEG, BMP or any other kind Qt reads), turned upright as its
// camera recorded; a null image when it cannot be read.
QImage loadPictureFile(const QString& path);

// Style bits of CreateTextFont, combinable.
enum TextFontStyle : int {
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

// The face every wallpaper text is drawn in.
inline constexpr QStringView kTextFace = u"微软雅黑";

// The text font at emSize pixels: "微软雅黑" when installed, else the system's sans-serif face for
// Simplified Chinese at the same size and style.
QFont CreateTextFont(float emSize, int style);

// The family CreateTextFont uses; the fallback is looked up once per process.
QString textFontFamily();

// Whether Chinese can be drawn at all; without a Chinese font installed the wallpapers' Chinese
// texts would come out as empty boxes.
bool textFontHasChinese();

} // namespace imaging
