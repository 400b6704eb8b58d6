/*
 * Writes the open player into a page location, removes it again, and reads the requested start
 * time. playerLocation first drops the old player keys and then adds those of the item, so
 * repeated calls replace them instead of piling up.
 */
#include "player_location.h"

#include <QUrl>
#include <QUrlQuery>

#include <limits>

namespace vel {

QString playerKindName(const MediaItem &item) {
    if (item.isPodcastEpisode()) return QStringLiteral("podcast_episode");
    const auto name = mediaKindName(item.kind());
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString playerLocation(const QString &location, const std::optional<MediaItem> &item) {
    // Split by hand rather than through QUrl so the path keeps exactly the
    // encoding the router wrote.
    const qsizetype hash = location.indexOf(u'#');
    // The fragment goes first, so a question mark inside it is not taken for the query. With no
    // item, "/a?x=1&player=7#top" becomes "/a?x=1".
    const QString withoutFragment = hash < 0 ? location : location.left(hash);
    const qsizetype mark = withoutFragment.indexOf(u'?');
    const QString path = mark < 0 ? withoutFragment : withoutFragment.left(mark);
    QUrlQuery query(mark < 0 ? QString() : withoutFragment.mid(mark + 1));

    for (const char *key : {kPlayerQueryKey, kPlayerKindQueryKey, kPlayerStartQueryKey})
        query.removeAllQueryItems(QString::fromLatin1(key));
    if (item) {
        query.addQueryItem(QString::fromLatin1(kPlayerQueryKey), item->id());
        query.addQueryItem(QString::fromLatin1(kPlayerKindQueryKey), playerKindName(*item));
    }
    if (query.isEmpty()) return path;
    return path + u'?' + query.toString(QUrl::FullyEncoded);
}

std::optional<Micros> parsePlayerStart(const std::optional<QString> &seconds) {
    if (!seconds) return std::nullopt;
    bool ok = false;
    const qint64 value = seconds->trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    if (value <= 0) return Micros(0);
    // Beyond this the microsecond count would overflow; no item is that long.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1'000'000;
    // The conversion to Micros multiplies by 1000000, so the cap of 9223372036854 seconds is
    // applied before it. An input of " 90 " gives 90000000 microseconds.
    return std::chrono::seconds(std::min(value, limit));
}

} // namespace vel
