#pragma once

#include <QImage>

#include <cstddef>

// The themes' backgrounds, drawn: the field and its lights, the brand, the machine, the tagline,
// and the frames the texts go in (from the design's boxes), with a fine grain against banding.
// They are the pictures the program embeds.
namespace artwork {

inline constexpr std::size_t kDesktopBackgrounds = 6;
inline constexpr std::size_t kNotebookBackgrounds = 8;

// The background of the page's theme (from 0), at the page's design size; null past the last.
QImage drawDesktopBackground(std::size_t theme);
QImage drawNotebookBackground(std::size_t theme);

} // namespace artwork
