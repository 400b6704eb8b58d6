/*
 * Derives the three wash colours of a detail page from an artwork seed or a cover colour and
 * exposes them as QML properties. A DetailTint setter stores its input and calls recompute(),
 * which runs detailTintColors() over all the held inputs. DetailPaletteScope sends both of its
 * setters through update() and works out its pair when asked instead of storing it.
 */
#include "features/details/controllers/detail_tint.h"

#include "core/widgets/media/artwork_rules.h"
#include "features/details/controllers/cover_palette.h"

namespace vel {

namespace {
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}
} // namespace

std::array<QColor, 3> detailTintColors(std::int64_t artSeed, bool dark, std::optional<QColor> cover,
                                       const QColor &background, const QColor &text) {
    // An invalid colour is treated like no cover, so hasCover set before coverColor still gives
    // the seed wash.
    if (cover && cover->isValid()) {
        const QColor tint = coverTint(*cover, background, text);
        return {withAlpha(tint, 0.85), withAlpha(tint, 0.30), withAlpha(tint, 0.0)};
    }
    const auto [first, second] = artworkGradient(artSeed, dark);
    // The gradient's second colour goes on top and its first in the middle, both fainter than a
    // cover's tint: 0.32 against 0.85 at the top.
    return {withAlpha(second, 0.32), withAlpha(first, 0.10), QColor(0, 0, 0, 0)};
}

void DetailPaletteScope::setArtSeed(qint64 seed) { update(seed, m_dark); }
void DetailPaletteScope::setDark(bool dark) { update(m_artSeed, dark); }

void DetailPaletteScope::update(qint64 seed, bool dark) {
    if (seed == m_artSeed && dark == m_dark) return;
    // The old pair must be taken before the members change, or the comparison below would never
    // see a difference.
    const auto before = artworkGradient(m_artSeed, m_dark);
    m_artSeed = seed;
    m_dark = dark;
    emit inputsChanged();
    if (artworkGradient(m_artSeed, m_dark) != before) emit seedPairChanged();
}

QVariantList DetailPaletteScope::seedPair() const {
    const auto [first, second] = artworkGradient(m_artSeed, m_dark);
    return {first, second};
}

// Fills m_colors from the default inputs, so the colours can be read before any setter runs.
DetailTint::DetailTint(QObject *parent) : QObject(parent) { recompute(); }

#define VEL_TINT_SETTER(name, member)                                                                                  \
    if (member == v) return;                                                                                           \
    member = v;                                                                                                        \
    recompute();

void DetailTint::setArtSeed(qint64 v) { VEL_TINT_SETTER(artSeed, m_artSeed) }
void DetailTint::setDark(bool v) { VEL_TINT_SETTER(dark, m_dark) }
void DetailTint::setHasCover(bool v) { VEL_TINT_SETTER(hasCover, m_hasCover) }
void DetailTint::setCoverColor(const QColor &v) { VEL_TINT_SETTER(coverColor, m_cover) }
void DetailTint::setBackground(const QColor &v) { VEL_TINT_SETTER(background, m_background) }
void DetailTint::setText(const QColor &v) { VEL_TINT_SETTER(text, m_text) }

#undef VEL_TINT_SETTER

void DetailTint::recompute() {
    const auto colors = detailTintColors(m_artSeed, m_dark, m_hasCover ? std::optional<QColor>(m_cover) : std::nullopt,
                                         m_background, m_text);
    if (colors == m_colors) return;
    m_colors = colors;
    emit changed();
}

} // namespace vel
