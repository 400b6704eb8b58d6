/*
 * Decides which cached values can be mirrored as JSON and converts them in both directions. The
 * register functions fill a table with rows, each joining a bucket and key test to an encode and
 * decode pair. A lookup runs matches() on each row and returns the most specific hit, whose
 * functions then do the conversion. The stored C++ type must be exactly the one the row names,
 * because encoding casts the std::any without converting it.
 */
#include "core/cache/cache_codecs.h"

#include "core/data/detail_bundles.h"
#include "core/data/explore_page.h"
#include "core/models/home_feed.h"
#include "core/models/media_item.h"

#include <QList>
#include <QStringList>

namespace vel {

bool CacheCodec::matches(const QString &bucketName, const QString &key) const {
    if (bucketName != bucket) return false;
    switch (match) {
    case Match::Exact: return key == pattern;
    case Match::Prefix: {
        if (key.startsWith(pattern)) return true;
        // The REST detail source puts its viewer scope and a bar in front of
        // the kind word ("u1:p1|track:…"); its bundles are what detail pages
        // and the offline list show after a restart without a network.
        const qsizetype bar = key.indexOf(QLatin1Char('|'));
        // In "u1:p1|track:7" the first bar is at index 5, so the test sees "track:7". Only the
        // first bar counts; a later one stays part of the remaining key.
        return bar >= 0 && QStringView(key).mid(bar + 1).startsWith(pattern);
    }
    case Match::Contains: return key.contains(pattern);
    case Match::AnyKey: return true;
    }
    return false;
}

const CacheCodec *CacheCodecTable::find(const QString &bucket, const QString &key) const {
    const CacheCodec *best = nullptr;
    // A lower rank is more specific. Exact and prefix share rank 0, so neither beats the other.
    auto rank = [](CacheCodec::Match m) {
        switch (m) {
        case CacheCodec::Match::Exact:
        case CacheCodec::Match::Prefix: return 0;
        case CacheCodec::Match::Contains: return 1;
        case CacheCodec::Match::AnyKey: return 2;
        }
        return 3;
    };
    for (const auto &row : m_rows) {
        if (!row.matches(bucket, key)) continue;
        // The strict comparison keeps the row added first when ranks are equal. The pointer refers
        // into m_rows, so a later add() may invalidate it.
        if (!best || rank(row.match) < rank(best->match)) best = &row;
    }
    return best;
}

namespace {

template<typename T, typename Write, typename Read>
CacheCodec listCodec(QString bucket, CacheCodec::Match match, QString pattern, Write write, Read read) {
    return CacheCodec{std::move(bucket), match, std::move(pattern),
                      [write](const std::any &value) {
                          Json out = Json::array();
                          // The cast to a const reference avoids copying the list, and throws
                          // std::bad_any_cast if the value is anything but a QList<T>.
                          for (const auto &element : std::any_cast<const QList<T> &>(value)) out.push_back(write(element));
                          return out;
                      },
                      [read](const Json &json) {
                          // An empty array decodes to an empty list, while anything that is not an
                          // array is an error. One element that fails to decode fails the whole
                          // list, so a shortened list is never returned.
                          if (!json.is_array()) json::throwWrongType("(list)", "array", json);
                          QList<T> out;
                          out.reserve(static_cast<qsizetype>(json.size()));
                          for (const auto &element : json) out.push_back(read(element));
                          return std::any(std::move(out));
                      }};
}

} // namespace

CacheCodec itemListCodec(QString bucket, CacheCodec::Match match, QString pattern) {
    return listCodec<MediaItem>(
        std::move(bucket), match, std::move(pattern), [](const MediaItem &item) { return item.toJson(); },
        [](const Json &element) {
            // Checked before fromJson() so that a wrong element is reported as a list element of
            // the wrong type.
            if (!element.is_object()) json::throwWrongType("(list element)", "object", element);
            return MediaItem::fromJson(element);
        });
}

CacheCodec textListCodec(QString bucket, CacheCodec::Match match, QString pattern) {
    return listCodec<QString>(
        std::move(bucket), match, std::move(pattern), [](const QString &text) { return Json(json::toStd(text)); },
        [](const Json &element) { return json::as<QString>(element, "(list element)"); });
}

CacheCodec integerListCodec(QString bucket, CacheCodec::Match match, QString pattern) {
    return listCodec<int>(
        std::move(bucket), match, std::move(pattern), [](int n) { return Json(n); },
        [](const Json &element) { return json::as<int>(element, "(list element)"); });
}

void registerModelCacheCodecs(CacheCodecTable &table) {
    using M = CacheCodec::Match;
    const QString details = QStringLiteral("details");
    const QString explore = QStringLiteral("explore");
    // matches() does not look at the pattern of an AnyKey row, so every key in the home bucket
    // must hold a HomeFeed.
    table.add(recordCodec<HomeFeed>(QStringLiteral("home"), M::AnyKey, QString()));
    table.add(recordCodec<MediaItem>(details, M::Prefix, QStringLiteral("movie:")));
    // Contains lets one row cover keys with text before the word, such as "audioRelated:7" and
    // "u1:p1|audioRelated:7". The row has rank 1, so the prefix rows of this bucket win over it
    // even though some are added later.
    table.add(itemListCodec(details, M::Contains, QStringLiteral("Related:")));
    table.add(itemListCodec(explore, M::Prefix, QStringLiteral("search:")));
    table.add(itemListCodec(explore, M::Prefix, QStringLiteral("trending#")));
    table.add(textListCodec(explore, M::Exact, QStringLiteral("categories")));
    table.add(integerListCodec(explore, M::Exact, QStringLiteral("years")));
}

void registerDataCacheCodecs(CacheCodecTable &table) {
    using M = CacheCodec::Match;
    const QString details = QStringLiteral("details");
    // Each kind word is tied to one bundle type. Changing the type stored under a word means
    // changing its row as well, or encoding throws.
    table.add(recordCodec<TrackBundle>(details, M::Prefix, QStringLiteral("track:")));
    table.add(recordCodec<AlbumBundle>(details, M::Prefix, QStringLiteral("album:")));
    table.add(recordCodec<SeriesBundle>(details, M::Prefix, QStringLiteral("series:")));
    table.add(recordCodec<PodcastBundle>(details, M::Prefix, QStringLiteral("podcast:")));
    table.add(recordCodec<ArtistBundle>(details, M::Prefix, QStringLiteral("artist:")));
    table.add(recordCodec<ExplorePage>(QStringLiteral("explore"), M::Prefix, QStringLiteral("page:")));
}

// Each call builds a new table. Rows returned by find() belong to that table, so the caller must
// keep it alive while using them.
CacheCodecTable CacheCodecTable::standard() {
    CacheCodecTable table;
    registerModelCacheCodecs(table);
    registerDataCacheCodecs(table);
    return table;
}

} // namespace vel
