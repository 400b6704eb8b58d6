#pragma once
// The sizes and texts of the media card: the height every row and grid of
// cards is given, the meta line under the title, the card's spoken label and
// where the play and download buttons sit on the artwork.

#include "core/models/media_kind.h"

#include <QDateTime>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

namespace vel {

class AppLocalizations;

// The card itself is drawn in QML (GlassMediaCard.qml); its sizes live here.
class GlassMediaCard {
public:
    static constexpr qreal kGap = 8;            // artwork to text column
    static constexpr qreal kTextBlock = 40;     // two lines, before text scaling
    static constexpr qreal kLabelSlack = 8;
    static constexpr qreal kMeta = 16;          // meta line, before text scaling
    static constexpr qreal kBottomSlack = 4;
    static constexpr qreal kCornerRadius = 14;
    static constexpr qreal kTitleSubtitleGap = 2;

    static qreal artworkHeight(MediaShape shape, qreal width) {
        return shape == MediaShape::Poster ? 1.5 * width : width;
    }
    static qreal textColumnHeight(qreal textScale) { return kTextBlock * textScale; }
    static qreal labelBlockHeight(qreal textScale) { return kTextBlock * textScale + kLabelSlack; }
    // Circle (artist) cards have no meta line.
    static qreal metaHeight(MediaShape shape, qreal textScale) {
        return shape == MediaShape::Circle ? 0 : kMeta * textScale;
    }
    // The height a row gives a card of this shape and width; it leaves 12 px
    // below the card, so focus frames and shadows are not cut by the row.
    static qreal heightFor(MediaShape shape, qreal textScale, qreal width);
};

// The view count and release date under a card's title.
struct MediaMetaLine {
    QString views;    // compact count, "" when the item has none
    QString date;     // release date, "" when the item has none
    bool hasViews() const { return !views.isEmpty(); }
    bool hasDate() const { return !date.isEmpty(); }
    bool isEmpty() const { return views.isEmpty() && date.isEmpty(); }
    // The two parts as shown, joined by " · ".
    QString text() const;
};

MediaMetaLine mediaMetaLine(std::optional<std::int64_t> views, std::optional<QDateTime> releasedAt,
                            const AppLocalizations &texts);

// The meta line as spoken: "1.2K views, Released 3 May 2024"; nothing when the
// item has neither.
std::optional<QString> mediaMetaSemantics(const MediaMetaLine &meta, const AppLocalizations &texts);

// Title, subtitle and (except for circle cards) the spoken meta line.
QString mediaCardSemanticLabel(const QString &title, const QString &subtitle, MediaShape shape,
                               const std::optional<QString> &metaSemantics, const AppLocalizations &texts);

// The glyph name drawn over an artwork without image, by kind.
QString mediaPlaceholderGlyph(MediaKind kind);

// The play and quick-download buttons over the artwork's bottom end corner.
struct CardActionGroupGeometry {
    int actions = 0;
    qreal width = 0;        // whole group, hit areas included
    qreal height = 0;       // = tap target
    qreal pillWidth = 0;    // visible pill
    qreal pillHeight = 30;
    qreal slotWidth(int index) const;
    // From the card's top edge to the group's top edge.
    qreal top = 0;
    // From the card's end edge (right, left in right-to-left) to the group's.
    qreal endInset = 0;
    bool divider() const { return actions == 2; }
};

inline constexpr qreal kCardActionWidth = 34;
inline constexpr qreal kCardActionPillHeight = 30;
inline constexpr qreal kCardActionInset = 6;
CardActionGroupGeometry cardActionGroupGeometry(int actions, qreal artworkHeight, qreal tapTarget);

// A watched fraction as drawn: clamped to 0..1, 0 for anything not a number.
qreal resumeFractionClamped(qreal fraction);

} // namespace vel
