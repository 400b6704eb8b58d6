/*
 * Computes the media card's measures and composes its texts. `mediaMetaLine` formats the count and
 * date first; the shown line and the spoken meta are built from its result, where an empty string
 * marks a missing part, and the card label takes the spoken meta in turn. The button geometry is
 * separate, and its slot widths follow from the height and action count stored in it.
 */
#include "media_card_rules.h"

#include "core/format/localized.h"

#include <algorithm>
#include <cmath>

namespace vel {

qreal GlassMediaCard::heightFor(MediaShape shape, qreal textScale, qreal width) {
    // A poster 120 wide at text scale 1 is 180 + 8 + 48 + 16 + 4 = 256; a circle is 120 + 8 + 48 +
    // 0 + 4 = 180.
    return artworkHeight(shape, width) + kGap + labelBlockHeight(textScale) + metaHeight(shape, textScale) +
           kBottomSlack;
}

QString MediaMetaLine::text() const {
    if (hasViews() && hasDate()) return views + QStringLiteral(" · ") + date;
    return hasViews() ? views : date;
}

MediaMetaLine mediaMetaLine(std::optional<std::int64_t> views, std::optional<QDateTime> releasedAt,
                            const AppLocalizations &texts) {
    MediaMetaLine out;
    if (views) out.views = formatCompactCount(*views, texts);
    if (releasedAt && releasedAt->isValid()) out.date = formatReleaseDate(releasedAt->date(), texts);
    return out;
}

std::optional<QString> mediaMetaSemantics(const MediaMetaLine &meta, const AppLocalizations &texts) {
    QStringList parts;
    if (meta.hasViews()) parts << texts.kitFocusCardViews(meta.views);
    if (meta.hasDate()) parts << texts.kitFocusCardReleased(meta.date);
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

QString mediaCardSemanticLabel(const QString &title, const QString &subtitle, MediaShape shape,
                               const std::optional<QString> &metaSemantics, const AppLocalizations &texts) {
    QString label = title + texts.kitFocusCardLabelSeparator() + subtitle;
    if (shape != MediaShape::Circle && metaSemantics) label += QStringLiteral(", ") + *metaSemantics;
    return label;
}

QString mediaPlaceholderGlyph(MediaKind kind) {
    switch (kind) {
    case MediaKind::Song: return QStringLiteral("musicNote");
    case MediaKind::Album: return QStringLiteral("album");
    case MediaKind::Movie: return QStringLiteral("film");
    case MediaKind::Series: return QStringLiteral("television");
    case MediaKind::Podcast: return QStringLiteral("podcast");
    case MediaKind::Artist: return QStringLiteral("person");
    }
    return QString();
}

qreal CardActionGroupGeometry::slotWidth(int index) const {
    const qreal extra = (height - kCardActionWidth) / 2;
    qreal w = kCardActionWidth;
    // The outer slots take the hit area beyond the pill: at height 48 `extra` is 7, so two slots
    // are 41 each and fill the group's 82, while a lone slot gets both sides, 48.
    if (index == 0) w += extra;
    if (index == actions - 1) w += extra;
    return w;
}

CardActionGroupGeometry cardActionGroupGeometry(int actions, qreal artworkHeight, qreal tapTarget) {
    CardActionGroupGeometry g;
    if (actions <= 0) return g;
    g.actions = actions;
    const qreal extra = (tapTarget - kCardActionWidth) / 2;
    g.height = tapTarget;
    g.width = 2 * extra + actions * kCardActionWidth;
    g.pillWidth = actions * kCardActionWidth;
    g.pillHeight = kCardActionPillHeight;
    // The pill stays 6 px inside the artwork's corner whatever the tap target:
    // only the invisible hit area grows on a television.
    g.top = artworkHeight - kCardActionPillHeight - kCardActionInset - (tapTarget - kCardActionPillHeight) / 2;
    // Negative once the tap target passes 46: at 48 it is 6 - 7 = -1, so the group overhangs the
    // card's end edge by 1 and the pill still sits 6 inside.
    g.endInset = kCardActionInset - extra;
    return g;
}

qreal resumeFractionClamped(qreal fraction) {
    // Positive infinity draws as full; NaN is caught here because `std::clamp` would pass it
    // through.
    if (!std::isfinite(fraction)) return fraction > 0 ? 1 : 0;
    return std::clamp<qreal>(fraction, 0, 1);
}

} // namespace vel
