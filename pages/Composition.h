#pragma once

#include <QImage>
#include <QStringView>

#include <functional>

// Loads a background by key; production reads the embedded images of the page.
using BackgroundLoader = std::function<QImage(QStringView key)>;

// The background as the surface a wallpaper is composed on: opaque, with transparent parts of the
// picture lying on black.
QImage compositionSurface(const QImage& background);
