#pragma once

#include <QImage>
#include <QSize>

#include <cstddef>

// The themes' backgrounds, drawn: the field and its lights, the brand, the machine, the tagline,
// and the frames the texts go in (from the design's boxes), with a fine grain against banding.
// They are the pictures the program embeds.
namespace artwork {

inline constexpr std::size_t kDesktopBackgrounds = 6;
inline constexpr std::size_t kNotebookBackgrounds = 8;

// The background of the page's theme (from 0), at size: the design scaled as a whole and each part
// held against its sides (see Stage), the field and its lights over the whole picture, every edge
// and text drawn at size's own pixels. At the design size (1920 x 1080, 1920 x 1200) it is the
// embedded picture. Null past the last theme.
QImage drawDesktopBackground(std::size_t theme, QSize size = QSize(1920, 1080));
QImage drawNotebookBackground(std::size_t theme, QSize size = QSize(1920, 1200));

} // namespace artwork
