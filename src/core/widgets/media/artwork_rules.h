#pragma once
// Which image address to download for the size an artwork is shown at, how
// large to decode it, and the gradient drawn until (or instead of) the image.

#include <QColor>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>

namespace vel {

// The widths the service renders media-file images at, in device pixels.
inline constexpr std::array<int, 4> kArtworkWidths{256, 440, 768, 1280};

// The first table width at or above target, never above cap; cap when the
// table runs out or passes cap first.
int snapArtworkWidth(int cap, qreal targetPixelWidth);

// The address to download for an artwork `logicalWidth` wide on a screen of
// `devicePixelRatio`: the w parameter of a media-file address snapped to a
// table width (never raised to 1280 unless it asked for 1280 or more); any
// other address unchanged.
QString artworkUrlForSize(const QString &url, qreal logicalWidth, qreal devicePixelRatio);

// Only web addresses are fetched; anything else (file:, qrc:, data:, blank)
// shows the placeholder, so service data can never read local files.
bool isFetchableArtworkUrl(const QString &url);

// The decode limit for a shown size: only the larger side is limited (0 for
// the other), so the image keeps its aspect ratio; (0, 0) for no limit.
QSize artworkDecodeSize(QSizeF logicalSize, qreal devicePixelRatio);

// The placeholder gradient's row: the seed modulo 8 as a non-negative value.
int artworkGradientIndex(std::int64_t artSeed);
// The two ends of the placeholder gradient of a seed on the theme's brightness.
std::pair<QColor, QColor> artworkGradient(std::int64_t artSeed, bool dark);
// Even seeds run top left to bottom right, odd ones bottom left to top right.
inline bool artworkGradientRises(std::int64_t artSeed) { return artSeed % 2 != 0; }

// The glyph drawn over an empty artwork: white on dark, black on light.
QColor artworkGlyphColor(bool dark);

} // namespace vel
