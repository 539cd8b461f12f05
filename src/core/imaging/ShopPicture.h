#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// A shop's own picture as a wallpaper's background: looked at before it is decoded, decoded once
// at the size the wallpapers need, and laid over each wallpaper whole.
namespace imaging {

// Past these a picture is refused before it is decoded: a camera's largest photos are well inside
// them, and a picture bomb of a few kilobytes is not.
inline constexpr qint64 kMaxPictureFileBytes = qint64(100) << 20;
inline constexpr qint64 kMaxPicturePixels = 200'000'000;

// What the picture's header says, upright as its camera recorded it; or, in a few Chinese words,
// why it will not be decoded.
struct PictureCheck {
    QSize size;
    QString error;
};
PictureCheck checkPictureFile(const QString& path);

// The picture decoded no larger than it must be for coverPicture to fill each of sizes with its own
// pixels: scaled down while decoding where the format allows it, never up; upright. A null image
// when it cannot be read.
QImage loadPictureCovering(const QString& path, const QList<QSize>& sizes);

// The middle of the picture in the shape of size, scaled to it: the picture covers size without
// distortion and is cut about its centre. The picture itself when it already has that size. A cut
// that needs no scaling is not copied where no other image shares the picture: it keeps the
// picture's pixels (and the picture's memory) and is drawn on where it lies.
QImage coverPicture(QImage picture, QSize size);

} // namespace imaging
