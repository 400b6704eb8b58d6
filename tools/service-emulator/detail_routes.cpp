// The catalog detail endpoints over the sample catalog, in the service's
// detail forms:
//   GET /api/v1/media/{id}?type=track|album|artist|movie|series
//   GET /api/v1/media/{id}/related?strategy=&limit=   same-kind items; the item
//       itself comes first, as the service sometimes sends it
//   GET /api/v1/albums/{id}/tracks   {"data":[…]}; album "al2" answers a bare list
//   GET /api/v1/artists/{id}/media?type=&sort=&page=&page_size=   one catalog
//       page; besides the sample artists, "ar-500" has 500 songs and "ar-60" 60
//   GET /api/v1/podcasts/{id}        the podcast with three recent episodes
//   GET /api/v1/episode/{id}         {"id","series_id"} of a sample episode
//   GET /covers/{id}.png             a generated cover, the colour picked by the
//       id's art seed; the detail answers point their artwork at it
// Unknown ids and a type that does not match answer 404 {"code":"NOT_FOUND"}.
// Ids arrive as one percent-encoded segment, so these are served from the
// missing-route handler, which sees the path as sent.
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/details/requests  {"data":[{"method","path" (path and
//          query as sent),"profile" (X-Viewing-Profile-Id),"authorized"}]}
//   PUT    /api/v1/_test/details/failures {"path","count","status","code",
//          "retry_after","body","delay_ms"}: the next `count` (default 1)
//          requests whose encoded path equals `path` (or starts with it and a
//          "/") answer `status` after `delay_ms`, with `body` as raw text when
//          given, else {"code": code}
//   GET    /api/v1/_test/details/covers    {"data":[path and query of every
//          cover asked for, in order]}
//   DELETE /api/v1/_test/details  forgets the logs and the failures

#include "emulator_http.h"
#include "emulator_routes.h"
#include "covers.h"

#include "core/data/demo_catalog.h"
#include "core/utils/text_hash.h"
#include "features/details/data/artist_catalog.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <QHttpServer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <deque>

namespace vel::emulator {
namespace {

// Answers GET requests for catalog details from the sample catalog and keeps logs that tests can
// read back. serveUnroutedDetailRequest splits the path, picks a builder such as mediaAnswer or
// relatedAnswer, and passes its optional Json to answer, which logs the request, plays an armed
// failure if one matches, and otherwise writes 200 or, for an empty optional, 404. The cover route
// and the test hooks are ordinary routes set up by registerDetailRoutes. Both sides share one
// DetailState, so a failure armed through a hook takes effect on the next matching detail request.
constexpr std::size_t kDetailLoggedRequests = 1000;

// Everything the test hooks can read or change. It is default-constructed as the empty state, and
// the reset hook relies on that when it assigns a fresh one.
struct DetailState {
    std::deque<Json> requests;
    // The path and query of every cover asked for, in order.
    std::deque<std::string> covers;
    // Failures wait here in the order they were armed, until takeArmedAnswer picks one for a
    // request.
    QList<ArmedAnswer> failures;
};

// One state for the whole process, built on first use. Nothing locks it, so it relies on the
// handlers running one after another on the server's thread.
DetailState &detailState() {
    static DetailState s;
    return s;
}

// Json text has to be UTF-8, which is what toStdString produces from a QString.
std::string str(const QString &s) {
    return s.toStdString();
}

// The sample file of an item's source, served by this emulator's /media route.
std::optional<std::string> streamUrl(const QHttpServerRequest &request, const MediaItem &item) {
    // An item without a source, or with a source that has neither address, gives nullopt, and
    // callers then leave stream_url out altogether instead of sending an empty one.
    if (!item.source()) return std::nullopt;
    // Video wins over audio when a source has both.
    const auto &url = item.source()->videoUrl() ? item.source()->videoUrl() : item.source()->audioUrl();
    if (!url) return std::nullopt;
    // Starting from the request's own URL keeps the host and port the client used, so the link
    // works however the emulator was reached. A request for /api/v1/media/x?type=track with a
    // sample file a.mp4 becomes /media/a.mp4.
    QUrl origin = request.url();
    origin.setPath(QStringLiteral("/media/") + url->fileName());
    // Without this the query of the detail request, such as type=track, would be carried over into
    // the media address.
    origin.setQuery(QString());
    return str(origin.toString(QUrl::FullyEncoded));
}

qint64 durationMs(const MediaItem &item) {
    // An item without a source counts as 0 ms, so duration_ms can be present while stream_url is
    // missing.
    return item.source() ? std::chrono::duration_cast<std::chrono::milliseconds>(item.source()->duration()).count() : 0;
}

// Finds an item by id and accepts it only when its kind matches. This is what turns a request for
// an album id with type=movie into a 404, since the empty result travels up through the builders
// to answer.
std::optional<MediaItem> itemOf(const QString &id, MediaKind kind) {
    const auto it = demoCatalogById().constFind(id);
    if (it == demoCatalogById().cend() || it->kind() != kind) return std::nullopt;
    return *it;
}

QString artistNameOf(const MediaItem &item) {
    // The name stored on the item comes first; only without one is the artist looked up by id.
    // When both fail the result is an empty string, so an album's artist_name is sent but blank.
    if (item.artistName()) return *item.artistName();
    if (item.artistId())
        if (auto artist = itemOf(*item.artistId(), MediaKind::Artist)) return artist->title();
    return QString();
}

// The form of a song shared by the track answer, the album's songs, the album track list and the
// artist's songs, so a key added here shows up in all four. Optional ids are left out when absent.
Json songJson(const QHttpServerRequest &request, const MediaItem &song) {
    Json j{{"id", str(song.id())}, {"title", str(song.title())}, {"subtitle", str(song.subtitle())}};
    if (auto url = streamUrl(request, song)) j["stream_url"] = *url;
    j["duration_ms"] = durationMs(song);
    if (song.artistId()) j["artist_id"] = str(*song.artistId());
    if (song.albumId()) j["album_id"] = str(*song.albumId());
    j["artwork_url"] = coverUrlOf(request, song);
    return j;
}

// Turns ids into items in the order given. Ids the catalog does not know are skipped without a
// sign, so the result can be shorter than the input.
QList<MediaItem> resolve(const QStringList &ids) {
    QList<MediaItem> out;
    for (const QString &id : ids)
        if (auto it = demoCatalogById().constFind(id); it != demoCatalogById().cend()) out.push_back(*it);
    return out;
}

QList<MediaItem> albumTracks(const QString &albumId) {
    const auto it = demoAlbumDetails().constFind(albumId);
    // An album without a details entry gives an empty list, the same as an unknown album. Callers
    // therefore check with itemOf first, so that only the unknown one becomes a 404.
    return it == demoAlbumDetails().cend() ? QList<MediaItem>() : resolve(it->trackIds());
}

Json songsJson(const QHttpServerRequest &request, const QList<MediaItem> &songs) {
    Json out = Json::array();
    for (const MediaItem &s : songs) out.push_back(songJson(request, s));
    return out;
}

// Adds the keys movies and series have in common to an object that already holds id and title.
// Missing optional values leave their key out.
void putVideoKeys(const QHttpServerRequest &request, Json &j, const MediaItem &item) {
    if (item.genre()) j["genre"] = str(*item.genre());
    if (item.year()) j["year"] = *item.year();
    if (item.rating()) j["rating"] = *item.rating();
    if (item.description()) j["description"] = str(*item.description());
    // Unlike the optional keys above, content_advisory is sent even when there is nothing in it,
    // as an empty array.
    Json advisories = Json::array();
    for (const QString &a : item.advisories()) advisories.push_back(str(a));
    j["content_advisory"] = std::move(advisories);
    j["artwork_url"] = coverUrlOf(request, item);
    j["backdrop_url"] = coverUrlOf(request, item, CoverShape::Wide);
    if (item.contentRating()) j["content_rating"] = item.contentRating()->toJson();
}

// Builds the detail object for one kind of item. The type decides both the form and the kind the
// id must have; an absent or unlisted type reaches the last return and ends as a 404, even when
// the id exists.
std::optional<Json> mediaAnswer(const QHttpServerRequest &request, const QString &id, const QString &type) {
    if (type == QLatin1String("track")) {
        const auto song = itemOf(id, MediaKind::Song);
        if (!song) return std::nullopt;
        Json j = songJson(request, *song);
        // Added here and not in songJson, so songs nested in albums and artists carry artist_id
        // but no artist_name.
        if (song->artistId()) j["artist_name"] = str(artistNameOf(*song));
        return j;
    }
    if (type == QLatin1String("album")) {
        const auto album = itemOf(id, MediaKind::Album);
        if (!album) return std::nullopt;
        Json j{{"id", str(album->id())}, {"title", str(album->title())}, {"artist_name", str(artistNameOf(*album))}};
        if (album->genre()) j["genre_slug"] = str(*album->genre());
        if (album->year()) j["year"] = *album->year();
        if (album->artistId()) j["artist_id"] = str(*album->artistId());
        j["artwork_url"] = coverUrlOf(request, *album);
        // The songs are embedded in full, each built by songJson, so an album page needs no second
        // request for its tracks.
        j["songs"] = songsJson(request, albumTracks(id));
        return j;
    }
    if (type == QLatin1String("artist")) {
        const auto artist = itemOf(id, MediaKind::Artist);
        if (!artist) return std::nullopt;
        Json j{{"id", str(artist->id())}, {"name", str(artist->title())}, {"genre", str(artist->genre().value_or(QString()))},
               {"image_url", coverUrlOf(request, *artist)}};
        // Both lists stay empty for an artist without a profile. The answer then has no bio or
        // monthly_listeners, but songs and albums are still there as empty arrays.
        QList<MediaItem> songs, albums;
        if (auto p = demoArtistProfiles().constFind(id); p != demoArtistProfiles().cend()) {
            j["bio"] = str(p->bio());
            j["monthly_listeners"] = p->listeners();
            songs = resolve(p->topSongIds());
            albums = resolve(p->albumIds());
        }
        j["songs"] = songsJson(request, songs);
        Json albumList = Json::array();
        for (const MediaItem &a : albums) {
            Json e{{"id", str(a.id())}, {"title", str(a.title())}};
            if (a.year()) e["year"] = *a.year();
            albumList.push_back(std::move(e));
        }
        j["albums"] = std::move(albumList);
        j["type"] = "person";
        if (artist->genre()) j["genres"] = Json::array({str(*artist->genre())});
        // A made-up value derived from the id, so it is stable and differs per artist: "ar-1"
        // gives "mb-ar-1".
        j["external_ids"] = {{"musicbrainz", "mb-" + str(id)}};
        return j;
    }
    if (type == QLatin1String("movie")) {
        const auto movie = itemOf(id, MediaKind::Movie);
        if (!movie) return std::nullopt;
        Json j{{"id", str(movie->id())}, {"title", str(movie->title())}};
        putVideoKeys(request, j, *movie);
        if (auto url = streamUrl(request, *movie)) j["stream_url"] = *url;
        j["duration_ms"] = durationMs(*movie);
        return j;
    }
    if (type == QLatin1String("series")) {
        const auto series = itemOf(id, MediaKind::Series);
        if (!series) return std::nullopt;
        Json j{{"id", str(series->id())}, {"title", str(series->title())}};
        putVideoKeys(request, j, *series);
        // Seasons starts as an empty array, so a series without a details entry answers 200 with
        // no seasons instead of a 404.
        Json seasons = Json::array();
        if (auto d = demoSeriesDetails().constFind(id); d != demoSeriesDetails().cend())
            for (const Season &season : d->seasons()) {
                Json episodes = Json::array();
                for (const Episode &e : season.episodes()) {
                    Json ej{{"id", str(e.id())}, {"number", e.episodeNumber()}, {"title", str(e.title())},
                            {"duration_ms", std::chrono::duration_cast<std::chrono::milliseconds>(e.duration()).count()}};
                    if (e.source().videoUrl()) {
                        // The same rewriting as in streamUrl, repeated because an Episode is not a
                        // MediaItem; a change to the media address has to be made in both places.
                        QUrl origin = request.url();
                        origin.setPath(QStringLiteral("/media/") + e.source().videoUrl()->fileName());
                        origin.setQuery(QString());
                        ej["stream_url"] = str(origin.toString(QUrl::FullyEncoded));
                    }
                    if (e.synopsis()) ej["synopsis"] = str(*e.synopsis());
                    episodes.push_back(std::move(ej));
                }
                seasons.push_back({{"number", season.number()}, {"episodes", std::move(episodes)}});
            }
        j["seasons"] = std::move(seasons);
        return j;
    }
    return std::nullopt;
}

// The general list form, used by related items and the artist catalog, where kinds can be mixed
// and content_type tells them apart. Here duration_ms is sent only together with stream_url,
// unlike in songJson.
Json contentItem(const QHttpServerRequest &request, const MediaItem &item) {
    Json j{{"id", str(item.id())},
           {"content_type", std::string(mediaKindName(item.kind()))},
           {"title", str(item.title())},
           {"subtitle", str(item.subtitle())}};
    if (auto url = streamUrl(request, item)) {
        j["stream_url"] = *url;
        j["duration_ms"] = durationMs(item);
    }
    if (item.views()) j["views"] = *item.views();
    // Only the year is known, so the first of January stands in for the date. Padding to four
    // digits keeps the date form for small years: 2019 gives "2019-01-01" and 987 gives
    // "0987-01-01".
    if (item.year()) j["released_at"] = str(QStringLiteral("%1-01-01").arg(*item.year(), 4, 10, QLatin1Char('0')));
    j["artwork_url"] = coverUrlOf(request, item);
    return j;
}

// The item's own rating, else one made of its advisories; none for an item
// with neither.
std::optional<ContentRating> ratingOf(const MediaItem &item) {
    if (item.contentRating()) return item.contentRating();
    if (item.advisories().isEmpty()) return std::nullopt;
    return ContentRating({.contentAdvisory = item.advisories()});
}

// The artists made only for paging: many songs, each with its own views.
QList<MediaItem> generatedArtistSongs(const QString &artistId) {
    // The count stays 0 for other artists, and the empty list that follows tells
    // artistCatalogAnswer to use the sample catalog instead. Views fall as the number rises, from
    // 999 for song 1 to 500 for song 500, so no two songs tie when sorted by views.
    int n = 0;
    if (artistId == QLatin1String("ar-500")) n = 500;
    else if (artistId == QLatin1String("ar-60")) n = 60;
    QList<MediaItem> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(MediaItem(QStringLiteral("%1-s%2").arg(artistId).arg(i), QStringLiteral("Song %1").arg(i),
                                artistId, MediaKind::Song, i, {.views = std::int64_t(1000 - i)}));
    return out;
}

std::optional<Json> artistCatalogAnswer(const QHttpServerRequest &request, const QString &artistId) {
    // The generated artists are tried first because they need no catalog entry; checking itemOf
    // before this could turn them into a 404.
    QList<MediaItem> items = generatedArtistSongs(artistId);
    if (items.isEmpty()) {
        if (!itemOf(artistId, MediaKind::Artist)) return std::nullopt;
        items = demoArtistCatalog(artistId);
    }
    const QUrlQuery query(request.url());
    // An absent or unrecognised type keeps All, so a bad filter widens the list and is not
    // refused.
    ArtistCatalogType type = ArtistCatalogType::All;
    for (auto t : {ArtistCatalogType::Track, ArtistCatalogType::Album, ArtistCatalogType::Movie, ArtistCatalogType::Series})
        if (query.queryItemValue(QStringLiteral("type")) == artistCatalogTypeWire(t)) type = t;
    // Popular is missing from the loop because it is the fallback: no sort, an unknown sort and a
    // request for Popular all end up here.
    ArtistCatalogSort sort = ArtistCatalogSort::Popular;
    for (auto s : {ArtistCatalogSort::Newest, ArtistCatalogSort::Oldest, ArtistCatalogSort::Title})
        if (query.queryItemValue(QStringLiteral("sort")) == artistCatalogSortWire(s)) sort = s;
    bool ok = false;
    // toInt clears ok for absent or non-numeric text, which selects page 1. Numbers outside the
    // usable range are passed on as they are to pageArtistCatalog.
    int page = query.queryItemValue(QStringLiteral("page")).toInt(&ok);
    if (!ok) page = 1;
    int size = query.queryItemValue(QStringLiteral("page_size")).toInt(&ok);
    if (!ok) size = ArtistCatalogPage::kDefaultPageSize;
    const ArtistCatalogPage result = pageArtistCatalog(items, page, size, sort, type);
    Json list = Json::array();
    for (const MediaItem &item : result.items) {
        Json entry = contentItem(request, item);
        // The catalog's items carry their rating, so that a restricted
        // profile's page can leave the mature ones out.
        if (const auto rating = ratingOf(item)) entry["content_rating"] = rating->toJson();
        list.push_back(std::move(entry));
    }
    Json counts = Json::object();
    for (auto it = result.counts.cbegin(); it != result.counts.cend(); ++it)
        counts[str(artistCatalogTypeWire(it.key()))] = *it;
    // Page and page_size come from the result, not from the query, so the client sees the values
    // pageArtistCatalog reports.
    return Json{{"items", std::move(list)}, {"page", result.page}, {"page_size", result.pageSize},
                {"total", result.total}, {"counts", std::move(counts)}};
}

std::optional<Json> podcastAnswer(const QHttpServerRequest &request, const QString &id) {
    const auto podcast = itemOf(id, MediaKind::Podcast);
    if (!podcast) return std::nullopt;
    // A podcast has no field for its author here; the subtitle is sent as author.
    Json j{{"id", str(podcast->id())}, {"title", str(podcast->title())}, {"author", str(podcast->subtitle())}};
    if (podcast->genre()) j["genre"] = str(*podcast->genre());
    if (podcast->description()) j["description"] = str(*podcast->description());
    j["artwork_url"] = coverUrlOf(request, *podcast);
    Json episodes = Json::array();
    // Episodes are made on the fly from the podcast. They share its source, so where it has one,
    // all three carry the same stream_url and duration.
    for (const MediaItem &episode : samplePodcastEpisodes(*podcast)) {
        Json e{{"id", str(episode.id())}, {"title", str(episode.title())}, {"duration_ms", durationMs(episode)}};
        if (auto url = streamUrl(request, episode)) e["stream_url"] = *url;
        episodes.push_back(std::move(e));
    }
    j["recent_episodes"] = std::move(episodes);
    return j;
}

std::optional<Json> relatedAnswer(const QHttpServerRequest &request, const QString &id) {
    const auto it = demoCatalogById().constFind(id);
    if (it == demoCatalogById().cend()) return std::nullopt;
    bool ok = false;
    int limit = QUrlQuery(request.url()).queryItemValue(QStringLiteral("limit")).toInt(&ok);
    // An absent, unreadable or negative limit becomes 12. The limit counts the item itself:
    // limit=3 gives the item and up to two others of its kind.
    if (!ok || limit < 0) limit = 12;
    Json items = Json::array({contentItem(request, *it)});
    for (const MediaItem &other : allCatalogItems()) {
        if (static_cast<int>(items.size()) >= limit) break;
        // The item is already at the front, so it is skipped here to keep it from appearing twice.
        if (other.kind() == it->kind() && other.id() != id) items.push_back(contentItem(request, other));
    }
    return Json{{"items", std::move(items)}};
}

// Walks every season of every sample series and stops at the first episode with this id. It needs
// no request because the answer holds no addresses.
std::optional<Json> episodeAnswer(const QString &id) {
    for (const SeriesDetail &series : demoSeriesDetails())
        for (const Season &season : series.seasons())
            for (const Episode &e : season.episodes())
                if (e.id() == id) return Json{{"id", str(id)}, {"series_id", str(series.seriesId())}};
    return std::nullopt;
}

void record(const QHttpServerRequest &request) {
    // The encoded form keeps escapes as they were sent, so a test can tell "a%2Fb" from "a/b" in
    // the log.
    QString path = request.url().path(QUrl::FullyEncoded);
    const QString query = request.url().query(QUrl::FullyEncoded);
    if (!query.isEmpty()) path += QLatin1Char('?') + query;
    // The method is a fixed text because serveUnroutedDetailRequest turns away everything but GET
    // before this is reached.
    detailState().requests.push_back({{"method", "GET"},
                                      {"path", str(path)},
                                      {"profile", headerValue(request, "X-Viewing-Profile-Id").toStdString()},
                                      {"authorized", !headerValue(request, "Authorization").isEmpty()}});
    // Once the log is full, each new entry pushes out the oldest, so tests see the latest 1000
    // requests.
    if (detailState().requests.size() > kDetailLoggedRequests) detailState().requests.pop_front();
}

std::optional<ArmedAnswer> takeFailure(const QString &apiPath) {
    return takeArmedAnswer(detailState().failures, apiPath);
}

void answer(const QHttpServerRequest &request, QHttpServerResponder &responder, const QString &apiPath,
            const std::optional<Json> &body) {
    // Logging comes first so that requests answered by an armed failure or a 404 are in the log
    // too.
    record(request);
    // The failure is checked before the body, so one can be armed for an id that does not exist
    // and will replace the 404. The body has already been built by then and is simply not used.
    if (const auto failure = takeFailure(apiPath)) {
        Headers headers{{"Content-Type", "application/json"}};
        if (!failure->retryAfter.isEmpty()) headers.push_back({"Retry-After", failure->retryAfter});
        // A scripted raw body goes out unchanged, even if it is not valid JSON, though the content
        // type still says JSON. That lets tests try the client's handling of broken answers.
        const QByteArray text =
            failure->body ? *failure->body : json::dumpBytes(Json{{"code", failure->code}, {"message", "scripted"}});
        const auto status = static_cast<StatusCode>(failure->status);
        if (failure->delayMs <= 0) {
            writeResponse(responder, request, status, headers, text);
            return;
        }
        // The request object does not outlive this call; the responder and its
        // socket may, unless the client gave up meanwhile.
        auto *held = new QHttpServerResponder(std::move(responder));
        // Taken before the timer starts; a QPointer turns null when the socket is destroyed, so
        // the timer can tell that the client has gone without touching a dead object.
        QPointer<QTcpSocket> socket(held->socket());
        // Status, headers and text are captured by value because the locals of this call are gone
        // when the timer fires. It needs a running event loop, and other requests are served
        // during the wait.
        QTimer::singleShot(failure->delayMs, [held, socket, status, headers, text] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
            // writeResponse wants the request, which no longer exists, so the answer is written
            // piece by piece. The order is fixed by HTTP: status line, headers, then body.
            held->writeStatusLine(status);
            for (const auto &[name, value] : headers) held->writeHeader(name, value);
            // Needed because these low-level calls are used directly; the length tells the client
            // where the body ends on a connection that stays open.
            held->writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(text.size()));
            held->writeBody(text);
            delete held;
        });
        return;
    }
    if (!body) {
        writeResponse(responder, request, StatusCode::NotFound, {{"Content-Type", "application/json"}},
                      json::dumpBytes(Json{{"code", "NOT_FOUND"}, {"message", "no such item"}}));
        return;
    }
    writeResponse(responder, request, StatusCode::Ok, {{"Content-Type", "application/json"}}, json::dumpBytes(*body));
}

} // namespace

// Makes three episodes whose ids follow from the podcast's: "p1" gives "p1-ep1" to "p1-ep3". The
// same podcast therefore gives the same ids on each call.
QList<MediaItem> samplePodcastEpisodes(const MediaItem &podcast) {
    QList<MediaItem> out;
    for (int i = 1; i <= 3; ++i) {
        MediaItem::Extras extras;
        extras.source = podcast.source();
        extras.genre = podcast.genre();
        // Episodes have the kind Podcast like their show, so this flag is what tells the two
        // apart.
        extras.isPodcastEpisode = true;
        out.push_back(MediaItem(podcast.id() + QStringLiteral("-ep") + QString::number(i),
                                QStringLiteral("Episode ") + QString::number(i), podcast.title(), MediaKind::Podcast,
                                podcast.artSeed() + i, std::move(extras)));
    }
    return out;
}

// Returns false without writing or logging anything when the path is not one of these endpoints,
// so the caller can still answer it. After true the responder has been used and must not be
// written to again.
bool serveUnroutedDetailRequest(const QHttpServerRequest &request, QHttpServerResponder &responder) {
    if (request.method() != QHttpServerRequest::Method::Get) return false;
    const QString encoded = request.url().path(QUrl::FullyEncoded);
    // Splitting happens before decoding so that an escaped slash stays inside its id:
    // "/api/v1/media/a%2Fb" gives five segments, and only then does the last become "a/b".
    const QStringList segments = encoded.split(QLatin1Char('/'));
    // "", "api", "v1", the resource, the id, …
    if (segments.size() < 5 || segments[1] != QLatin1String("api") || segments[2] != QLatin1String("v1")) return false;
    const QString resource = segments[3];
    const QString id = QUrl::fromPercentEncoding(segments[4].toUtf8());
    // Armed failures are matched against this form: without the "/api/v1" prefix and the query,
    // and still encoded. "/api/v1/media/x?type=track" is matched as "/media/x".
    const QString apiPath = encoded.mid(QStringLiteral("/api/v1").size());
    const QString type = QUrlQuery(request.url()).queryItemValue(QStringLiteral("type"));
    if (resource == QLatin1String("media") && segments.size() == 5) {
        answer(request, responder, apiPath, mediaAnswer(request, id, type));
    } else if (resource == QLatin1String("media") && segments.size() == 6 && segments[5] == QLatin1String("related")) {
        answer(request, responder, apiPath, relatedAnswer(request, id));
    } else if (resource == QLatin1String("albums") && segments.size() == 6 && segments[5] == QLatin1String("tracks")) {
        // Stays empty when the album is unknown, which answer turns into a 404; a known album
        // without tracks gives an empty list with 200.
        std::optional<Json> body;
        if (itemOf(id, MediaKind::Album)) {
            Json songs = songsJson(request, albumTracks(id));
            body = id == QLatin1String("al2") ? songs : Json{{"data", std::move(songs)}};
        }
        answer(request, responder, apiPath, body);
    } else if (resource == QLatin1String("artists") && segments.size() == 6 && segments[5] == QLatin1String("media")) {
        answer(request, responder, apiPath, artistCatalogAnswer(request, id));
    } else if (resource == QLatin1String("podcasts") && segments.size() == 5) {
        answer(request, responder, apiPath, podcastAnswer(request, id));
    } else if (resource == QLatin1String("episode") && segments.size() == 5) {
        answer(request, responder, apiPath, episodeAnswer(id));
    } else {
        return false;
    }
    return true;
}

// Sets up only the covers and the test hooks. The API paths themselves are deliberately not routed
// here; they arrive through serveUnroutedDetailRequest.
void registerDetailRoutes(QHttpServer &server, EmulatorContext & /*context*/) {
    server.route(QStringLiteral("/covers/<arg>"), QHttpServerRequest::Method::Get,
                 [](const QString &name, const QHttpServerRequest &request) {
        // Logged before the name is checked, so requests that end in a 404 are listed as well.
        // Scheme and host are dropped, leaving text such as "/covers/al1.png?w=200".
        detailState().covers.push_back(request.url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority |
                                                              QUrl::FullyEncoded).toStdString());
        if (!name.endsWith(QLatin1String(".png"))) return errorResponse(StatusCode::NotFound, "not_found");
        // Cuts the four characters of ".png", which the check above has made sure are there.
        const QString id = QUrl::fromPercentEncoding(name.chopped(4).toUtf8());
        const QUrlQuery query(request.url());
        bool ok = false;
        // Width is settled first because height falls back to it: w=300 alone gives 300 by 300,
        // h=200 alone gives 512 by 200, and neither gives 512 by 512.
        int width = query.queryItemValue(QStringLiteral("w")).toInt(&ok);
        if (!ok) width = 512;
        int height = query.queryItemValue(QStringLiteral("h")).toInt(&ok);
        if (!ok) height = width;
        return QHttpServerResponse(QByteArrayLiteral("image/png"), coverPng(id, width, height));
    });
    server.route(QStringLiteral("/api/v1/_test/details/requests"), QHttpServerRequest::Method::Get, [] {
        Json data = Json::array();
        for (const Json &entry : detailState().requests) data.push_back(entry);
        return jsonResponse(Json{{"data", std::move(data)}});
    });
    server.route(QStringLiteral("/api/v1/_test/details/covers"), QHttpServerRequest::Method::Get, [] {
        Json data = Json::array();
        for (const std::string &path : detailState().covers) data.push_back(path);
        return jsonResponse(Json{{"data", std::move(data)}});
    });
    server.route(QStringLiteral("/api/v1/_test/details/failures"), QHttpServerRequest::Method::Put,
                 [](const QHttpServerRequest &request) {
                     auto f = readArmedAnswer(request.body(), "path");
                     if (!f) return errorResponse(StatusCode::BadRequest, "bad_request");
                     detailState().failures.push_back(std::move(*f));
                     return QHttpServerResponse(StatusCode::NoContent);
                 });
    server.route(QStringLiteral("/api/v1/_test/details"), QHttpServerRequest::Method::Delete, [] {
        // Replacing the whole state clears both logs and the armed failures in one step, so a
        // field added to DetailState is reset as well.
        detailState() = DetailState();
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
