/*
 * Builds the two title lines for a media item and decides which previous and next episode cards
 * fit on the video surface. Titles come from the episode location, or else from the item's own
 * year and genre with the registry entry filling gaps. Placement derives a card's width from the
 * surface, its fonts and height from that width, and then compares the height with the room
 * between title block and bottom reserve. No state is kept between calls.
 */
#include "video_chrome_rules.h"

#include "core/cache/media_item_registry.h"
#include "core/format/bidi.h"
#include "core/format/digits.h"

#include <QRegularExpression>

#include <algorithm>

namespace vel {

QDebug operator<<(QDebug debug, const VideoTitleLines &lines) {
    // Restores the caller's spacing on return; without it nospace() would stay in force for
    // whatever is streamed next.
    QDebugStateSaver saver(debug);
    debug.nospace() << "VideoTitleLines(" << lines.line1 << " | " << lines.line2.value_or(QString()) << ")";
    return debug;
}

std::optional<QString> firstGenre(const std::optional<QString> &genre) {
    if (!genre)
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[,\u060C/|]"));
    // Only the first piece counts: "Drama / Comedy" gives "Drama", while ", Drama" starts with an
    // empty piece and gives none.
    const QString first = genre->split(separators).value(0).trimmed();
    if (first.isEmpty())
        return std::nullopt;
    return first;
}

VideoTitleLines videoTitleLines(const MediaItem &item, const std::optional<EpisodeLocation> &location,
                                const QString &localeName, const std::optional<MediaItem> &registered) {
    if (item.kind() == MediaKind::Series && location) {
        const auto catalog = seriesCatalogItem(location->series);
        const Episode &episode = location->episode();
        return {catalog ? catalog->title() : episode.title(),
                seasonEpisodeCode(episode.seasonNumber(), episode.episodeNumber(), localeName)};
    }
    // Year and genre fall back separately, so an item with its own year can still take its genre
    // from the registry entry.
    std::optional<int> year = item.year();
    if (!year && item.releasedAt())
        year = item.releasedAt()->date().year();
    if (!year && registered)
        year = registered->year();
    std::optional<QString> genre = firstGenre(item.genre());
    if (!genre && registered)
        genre = firstGenre(registered->genre());
    QStringList parts;
    if (year)
        parts.append(localizeDigits(QString::number(*year), localeName));
    if (genre)
        parts.append(*genre);
    const QString separator = localeName == QLatin1String("fa") ? QStringLiteral("\u060C ") : QStringLiteral(", ");
    VideoTitleLines out{item.title(), std::nullopt};
    if (!parts.isEmpty())
        out.line2 = joinIsolated(parts, separator, localeName);
    return out;
}

VideoTitleLines videoTitleLines(const MediaItem &item, const std::optional<EpisodeLocation> &location,
                                const QString &localeName) {
    return videoTitleLines(item, location, localeName, mediaItemRegistry().lookup(item.id()));
}

double EpisodeNavMiniCard::titleFontFor(double width) { return std::clamp(width * 13 / 168, 11.0, 13.0); }
double EpisodeNavMiniCard::codeFontFor(double width) { return std::clamp(width * 11 / 168, 10.0, 11.0); }
double EpisodeNavMiniCard::cardHeightFor(double scale, double width) {
    // At scale 1 and width 168 the sum is 70.56 + 6 + 16.25 + 1 + 13.75 + 7 + 2 = 116.56; only the
    // two text terms grow with the scale.
    return 0.42 * width + 6 + scale * titleFontFor(width) * 1.25 + 1 + scale * codeFontFor(width) * 1.25 + 7 + 2;
}
double EpisodeNavMiniCard::compactHeightFor(double scale) {
    return std::max(44.0, scale * 12 * 1.25 + 12 + 1 + scale * 10 * 1.25 + 2);
}

double EpisodeNavSideCards::cardWidthFor(double availableWidth) {
    return std::clamp(0.18 * availableWidth, 120.0, 168.0);
}

EpisodeNavSideCards::Placement EpisodeNavSideCards::place(double width, double height, bool hasPrevious,
                                                          bool hasNext, std::optional<double> slotReserve,
                                                          double scale, double tap) {
    Placement out;
    if (!hasPrevious && !hasNext)
        return out;
    out.top = VideoChromeMetrics::cardsTop(scale, tap);
    const double reserve = std::max(VideoChromeMetrics::bottomReserve(scale), slotReserve.value_or(0));
    const double w = cardWidthFor(width);
    const double h = EpisodeNavMiniCard::cardHeightFor(scale, w);
    const int n = int(hasPrevious) + int(hasNext);
    // Fixed spacing is 24 for one card and 48 for two. On a surface 600 wide a card is 120, so two
    // need 288 and one needs 144.
    const double needed = n * w + 24 + (n == 2 ? 24 : 0);
    const double freeHeight = height - out.top - reserve;
    if (width < needed || freeHeight < h) {
        const double chip = std::min(width - 24, 196.0);
        // Compact offers the next episode only, so a lone previous gives None. With both
        // neighbours, a width of 280 misses the 288 and gets a 196 chip, while below 144 the chip
        // drops under 120 and nothing is shown.
        if (!hasNext || chip < 120 || freeHeight < EpisodeNavMiniCard::compactHeightFor(scale))
            return Placement{Form::None, false, false, 0, 0, out.top};
        out.form = Form::Compact;
        out.showNext = true;
        out.cardWidth = chip;
        out.cardHeight = EpisodeNavMiniCard::compactHeightFor(scale);
        return out;
    }
    out.form = Form::Wide;
    out.showPrevious = hasPrevious;
    out.showNext = hasNext;
    out.cardWidth = w;
    out.cardHeight = h;
    return out;
}

} // namespace vel
