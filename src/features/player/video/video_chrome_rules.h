#pragma once
// Sizes and texts of the video chrome: the title lines, the chrome's layout
// metrics, the previous/next episode cards and their placement. Pure
// functions, so the placement rules are checked without a window.

#include "core/models/media_item.h"
#include "core/playback/coordinators/series_navigation.h"

#include <QDebug>
#include <QString>

#include <optional>

namespace vel {

struct VideoTitleLines {
    QString line1;
    std::optional<QString> line2;
    bool operator==(const VideoTitleLines &) const = default;
};
QDebug operator<<(QDebug debug, const VideoTitleLines &lines);

// The first piece of a genre list ("Drama/Comedy" → "Drama"); none when empty.
std::optional<QString> firstGenre(const std::optional<QString> &genre);
// `registered`: the media item registry's entry for the item, when any.
VideoTitleLines videoTitleLines(const MediaItem &item, const std::optional<EpisodeLocation> &location,
                                const QString &localeName, const std::optional<MediaItem> &registered);
// The same, with the process-wide registry.
VideoTitleLines videoTitleLines(const MediaItem &item, const std::optional<EpisodeLocation> &location,
                                const QString &localeName);

// `scale` is the text scaler; `tap` the minimum tap target (44, 48 on TV).
struct VideoChromeMetrics {
    static double topBarHeight(double tap = 44) { return tap + 24; }
    static double titleBlockHeight(double scale = 1.0) { return 17 * scale * 1.25 + 2 + 13 * scale * 1.25 + 6; }
    static double cardsTop(double scale = 1.0, double tap = 44) {
        return topBarHeight(tap) + titleBlockHeight(scale) + 8;
    }
    static double bottomReserve(double scale = 1.0) { return 11 * scale * 1.6 + 140 + 24; }
};

struct EpisodeNavMiniCard {
    static double titleFontFor(double width);
    static double codeFontFor(double width);
    static double cardHeightFor(double scale, double width);
    static double compactHeightFor(double scale);
};

struct EpisodeNavSideCards {
    static double cardWidthFor(double availableWidth);

    enum class Form { None, Wide, Compact };
    struct Placement {
        Form form = Form::None;
        bool showPrevious = false;
        bool showNext = false;
        double cardWidth = 0;
        double cardHeight = 0;
        double top = 0;
        bool operator==(const Placement &) const = default;
    };
    // Left to right in every language: previous at the left edge, next at the right.
    static Placement place(double width, double height, bool hasPrevious, bool hasNext,
                           std::optional<double> slotReserve, double scale = 1.0, double tap = 44);
};

} // namespace vel
