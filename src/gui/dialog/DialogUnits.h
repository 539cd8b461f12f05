#pragma once

#include <QFont>
#include <QRect>
#include <QString>

namespace platform {

// a * b / c rounded half away from zero, without intermediate overflow.
int mulDiv(int a, int b, int c);

// Horizontal and vertical base units of a dialog font: dialog units scale by a quarter of the
// average character width and an eighth of the character height.
struct DialogUnits {
    int baseX = 0;
    int baseY = 0;

    static DialogUnits fromFont(const QFont& font);

    int toPixelsX(int dlu) const { return mulDiv(dlu, baseX, 4); }
    int toPixelsY(int dlu) const { return mulDiv(dlu, baseY, 8); }
    QRect toPixels(int x, int y, int width, int height) const;
};

// Logical pixels per inch that fonts given in points are laid out for: templates describe a
// 1x screen, and Qt scales logical pixels to the device.
inline constexpr int kTemplateDpi = 96;

// The font a template names, at its point size. A face that is not installed is replaced by what
// the system substitutes for it in Simplified Chinese, so that the captions render.
QFont dialogFont(const QString& face, int pointSize);

} // namespace platform
