// The home and explore endpoints over the sample catalog, in the service's
// compact content-item form:
//   GET /api/v1/feed/home                   featured, sliders, sections (with ids)
//   GET /api/v1/recommendations/{bucket}    "more_like_this" (films), "fans_also_like"
//                                           (series); any other bucket 404
//   GET /api/v1/search                      one page: items (with "you_source" on the
//                                           "you" tab), total, page, page_size,
//                                           meta.available_sorts; on the podcasts
//                                           tab also the sample podcasts' episodes
//                                           ("kind": "podcast_episode") whose title
//                                           holds the query
//   GET /api/v1/search/facets?tab=          the facets of a tab
//   GET /api/v1/search/suggest?q=&limit=    suggestions
//   GET /api/v1/explore/rails               rails in all four layouts
//
// Test hooks, not part of the service's API:
//   GET    /api/v1/_test/home/requests  the last 1,000 requests to the endpoints
//          above: {"data":[{"method","path" (path and query as sent),"profile",
//          "authorized"}]}
//   PUT    /api/v1/_test/home/answers {"endpoint","status","body","code",
//          "retry_after","delay_ms","count"}  the next `count` (default 1)
//          requests to `endpoint` ("/search", "/recommendations", …; a prefix
//          that ends at a segment) answer `status` after `delay_ms`, with
//          `body` as raw text when given, else {"code": code}; `retry_after`
//          becomes the Retry-After header
//   DELETE /api/v1/_test/home  forgets the requests and the scripted answers
//
// The state lives in this process, so the plain and the TLS listener share it.

#include "emulator_http.h"
#include "emulator_routes.h"
#include "covers.h"

#include "core/data/demo_catalog.h"
#include "features/explore/explore_repository.h"
#include "features/explore/explore_results_filter.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/search_results_repository.h"
#include "features/explore/suggest_repository.h"

#include <QHttpServer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <deque>
#include <memory>

namespace vel::emulator {
namespace {

constexpr std::size_t kHomeLoggedRequests = 1000;

struct HomeState {
    std::deque<Json> requests;
    QList<ArmedAnswer> answers;
};

HomeState &homeState() {
    static HomeState s;
    return s;
}

QString apiPathOf(const QHttpServerRequest &request) {
    return request.url().path(QUrl::FullyEncoded).mid(QStringLiteral("/api/v1").size());
}

void recordHome(const QHttpServerRequest &request) {
    Json entry = Json::object();
    entry["method"] = "GET";
    QString path = request.url().path(QUrl::FullyEncoded);
    const QString query = request.url().query(QUrl::FullyEncoded);
    if (!query.isEmpty()) path += QLatin1Char('?') + query;
    entry["path"] = path.toStdString();
    entry["profile"] = headerValue(request, "X-Viewing-Profile-Id").toStdString();
    entry["authorized"] = !headerValue(request, "Authorization").isEmpty();
    homeState().requests.push_back(std::move(entry));
    if (homeState().requests.size() > kHomeLoggedRequests) homeState().requests.pop_front();
}

std::optional<ArmedAnswer> takeScripted(const QString &apiPath) {
    return takeArmedAnswer(homeState().answers, apiPath);
}

// Every item carries this emulator's cover; a film or series also its wide
// backdrop, which a hero slide shows.
Json contentItem(const QHttpServerRequest &request, const MediaItem &item) {
    Json j = Json::object();
    j["id"] = item.id().toStdString();
    j["content_type"] = std::string(mediaKindName(item.kind()));
    if (item.isPodcastEpisode()) j["kind"] = "podcast_episode";
    j["title"] = item.title().toStdString();
    j["subtitle"] = item.subtitle().toStdString();
    if (item.source()) {
        const auto &s = *item.source();
        const auto url = s.videoUrl() ? s.videoUrl() : s.audioUrl();
        if (url) j["stream_url"] = url->toString(QUrl::FullyEncoded).toStdString();
        j["duration_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(s.duration()).count();
    }
    if (item.kind() == MediaKind::Song && item.albumId()) j["parent_id"] = item.albumId()->toStdString();
    if (item.kind() == MediaKind::Album && item.artistId()) j["parent_id"] = item.artistId()->toStdString();
    j["artwork_url"] = coverUrlOf(request, item);
    if (item.kind() == MediaKind::Movie || item.kind() == MediaKind::Series)
        j["backdrop_url"] = coverUrlOf(request, item, CoverShape::Wide);
    if (item.artistName()) j["artist_name"] = item.artistName()->toStdString();
    if (item.albumName()) j["album_name"] = item.albumName()->toStdString();
    if (item.views()) j["views"] = *item.views();
    if (item.releasedAt()) j["released_at"] = json::formatDateTime(*item.releasedAt());
    else if (item.year()) j["released_at"] = QStringLiteral("%1-01-01").arg(*item.year(), 4, 10, QLatin1Char('0')).toStdString();
    return j;
}

Json contentItems(const QHttpServerRequest &request, const QList<MediaItem> &items) {
    Json out = Json::array();
    for (const MediaItem &item : items) out.push_back(contentItem(request, item));
    return out;
}

// A slide's picture is its wide cover at the slide's own size.
Json slideItem(const QHttpServerRequest &request, const MediaItem &item) {
    Json j = contentItem(request, item);
    j["backdrop_url"] = coverUrlOf(request, item, CoverShape::Wide);
    return j;
}

Json homeFeed(const QHttpServerRequest &request) {
    const HomeFeed &feed = demoHomeFeed();
    Json body = Json::object();
    if (!feed.featured().isEmpty()) body["featured"] = contentItem(request, feed.featured().first());
    Json sliders = Json::array();
    for (const SliderItem &slide : feed.sliders()) {
        const auto known = slide.itemId() ? demoCatalogById().constFind(*slide.itemId()) : demoCatalogById().cend();
        if (slide.item()) sliders.push_back(slideItem(request, *slide.item()));
        else if (known != demoCatalogById().cend()) sliders.push_back(slideItem(request, *known));
        else sliders.push_back({{"id", slide.itemId().value_or(slide.title()).toStdString()},
                                {"title", slide.title().toStdString()},
                                {"subtitle", slide.subtitle().toStdString()}});
    }
    body["sliders"] = std::move(sliders);
    Json sections = Json::array();
    for (const MediaSection &section : feed.sections())
        sections.push_back({{"id", section.id().toStdString()},
                            {"title", section.title().toStdString()},
                            {"items", contentItems(request, section.items())}});
    body["sections"] = std::move(sections);
    return body;
}

std::optional<Json> bucket(const QHttpServerRequest &request, const QString &name) {
    std::optional<MediaKind> kind;
    if (name == QLatin1String("more_like_this")) kind = MediaKind::Movie;
    else if (name == QLatin1String("fans_also_like")) kind = MediaKind::Series;
    else return std::nullopt;
    return Json{{"items", contentItems(request, exploreItems(kind, QString()).mid(0, 10))}};
}

// Episodes are no catalog items: the sample podcasts' recent episodes are
// found by their own titles, on the first page of the podcasts tab, after
// whatever the catalog gave.
QList<MediaItem> foundEpisodes(const ExploreResultsFilter &filter, int page) {
    QList<MediaItem> out;
    const QString q = filter.q.trimmed();
    if (filter.tab != QLatin1String("podcasts") || q.isEmpty() || page != 1) return out;
    for (const MediaItem &podcast : allCatalogItems()) {
        if (podcast.kind() != MediaKind::Podcast) continue;
        for (const MediaItem &episode : samplePodcastEpisodes(podcast))
            if (episode.title().contains(q, Qt::CaseInsensitive)) out.push_back(episode);
    }
    return out;
}

Json search(const QHttpServerRequest &request) {
    const QUrlQuery query(request.url());
    // The service's query is the location's plus page and page_size.
    const ExploreResultsFilter filter =
        ExploreResultsFilter::fromUri(QStringLiteral("/explore?") + request.url().query(QUrl::FullyEncoded));
    bool ok = false;
    int page = query.queryItemValue(QStringLiteral("page")).toInt(&ok);
    if (!ok || page < 1) page = 1;
    int size = query.queryItemValue(QStringLiteral("page_size")).toInt(&ok);
    if (!ok || size < 1) size = 20;
    const SearchResultsPage result = SearchResultsRepository::searchNow(filter, page, size);
    Json items = Json::array();
    for (const MediaItem &item : result.items) {
        Json j = contentItem(request, item);
        if (auto source = result.youSources.constFind(item.id()); source != result.youSources.cend())
            j["you_source"] = source->toStdString();
        items.push_back(std::move(j));
    }
    const QList<MediaItem> episodes = foundEpisodes(filter, page);
    for (const MediaItem &episode : episodes) items.push_back(contentItem(request, episode));
    Json sorts = Json::array();
    for (const QString &s : result.availableSorts) sorts.push_back(s.toStdString());
    return Json{{"items", std::move(items)},
                {"total", result.total + int(episodes.size())},
                {"page", result.page},
                {"page_size", result.pageSize},
                {"meta", {{"available_sorts", std::move(sorts)}}}};
}

Json facets(const QHttpServerRequest &request) {
    const QString tab = QUrlQuery(request.url()).queryItemValue(QStringLiteral("tab"), QUrl::FullyDecoded);
    Json out = Json::array();
    for (const SearchFacet &f : SearchFacetsRepository::facetsNow(tab))
        out.push_back({{"key", f.key.toStdString()},
                       {"label", f.label.toStdString()},
                       {"control", f.control.toStdString()},
                       {"searchable", f.searchable},
                       {"multi", f.multi},
                       {"param", f.param.toStdString()},
                       {"options", f.options}});
    return Json{{"facets", std::move(out)}};
}

Json suggest(const QHttpServerRequest &request) {
    const QUrlQuery query(request.url());
    const QString q = formDecode(query.queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded));
    bool ok = false;
    int limit = query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
    if (!ok || limit < 0) limit = SuggestRepository::kLimit;
    static const char *const kTypes[] = {"history", "media", "person", "genre"};
    Json out = Json::array();
    for (const SuggestItem &s : SuggestRepository::suggestNow(q).mid(0, limit))
        out.push_back({{"id", s.id.toStdString()},
                       {"kind", s.kind.toStdString()},
                       {"title", s.title.toStdString()},
                       {"subtitle", s.subtitle.toStdString()},
                       {"suggest_type", kTypes[static_cast<int>(s.type)]}});
    return Json{{"suggestions", std::move(out)}};
}

Json rails(const QHttpServerRequest &request) {
    Json out = Json::array();
    for (const Rail &rail : ExploreRepository::sampleRails(true)) {
        Json items = Json::array();
        if (rail.layout == RailLayout::Chips) {
            for (const RailChipItem &c : rail.chips)
                items.push_back({{"slug", c.slug.toStdString()}, {"title", c.title.toStdString()}, {"count", c.count}});
        } else {
            items = contentItems(request, rail.items);
        }
        out.push_back({{"key", rail.key.toStdString()},
                       {"title", rail.title.toStdString()},
                       {"layout", railLayoutName(rail.layout).toStdString()},
                       {"items", std::move(items)}});
    }
    return Json{{"rails", std::move(out)}};
}

using Answer = std::function<std::optional<Json>(const QHttpServerRequest &)>;

// Records the request, then answers with a scripted answer when one is due
// (after its delay), else with `answer` (null: 404).
void serve(const QHttpServerRequest &request, QHttpServerResponder &&responder, const Answer &answer) {
    recordHome(request);
    const std::optional<ArmedAnswer> scripted = takeScripted(apiPathOf(request));
    if (!scripted) {
        const std::optional<Json> body = answer(request);
        if (!body) {
            writeResponse(responder, request, StatusCode::NotFound, {{"Content-Type", "application/json"}},
                          json::dumpBytes(Json{{"code", "NOT_FOUND"}, {"message", "no such bucket"}}));
            return;
        }
        writeResponse(responder, request, StatusCode::Ok, {{"Content-Type", "application/json"}}, json::dumpBytes(*body));
        return;
    }
    Headers headers{{"Content-Type", "application/json"}};
    if (!scripted->retryAfter.isEmpty()) headers.push_back({"Retry-After", scripted->retryAfter});
    const QByteArray body =
        scripted->body ? *scripted->body : json::dumpBytes(Json{{"code", scripted->code}, {"message", "scripted"}});
    const auto status = static_cast<StatusCode>(scripted->status);
    if (scripted->delayMs <= 0) {
        writeResponse(responder, request, status, headers, body);
        return;
    }
    // The answer goes out later, from the event loop; the request object does
    // not outlive this call, the responder (and its socket) may. A client that
    // gave up meanwhile has taken the socket with it: the responder then
    // points at freed memory, so it is neither used nor destroyed.
    auto *held = new QHttpServerResponder(std::move(responder));
    QPointer<QTcpSocket> socket(held->socket());
    QTimer::singleShot(scripted->delayMs, [held, socket, status, headers, body] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
        held->writeStatusLine(status);
        for (const auto &[name, value] : headers) held->writeHeader(name, value);
        held->writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(body.size()));
        held->writeBody(body);
        delete held;
    });
}

std::optional<Json> bucketOf(const QHttpServerRequest &request) {
    const QStringList segments = request.url().path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    return bucket(request, QUrl::fromPercentEncoding(segments.last().toUtf8()));
}

void route(QHttpServer &server, const QString &path, Answer answer) {
    server.route(path, QHttpServerRequest::Method::Get,
                 [answer](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     serve(request, std::move(responder), answer);
                 });
}

} // namespace

bool serveUnroutedHomeExploreRequest(const QHttpServerRequest &request, QHttpServerResponder &responder) {
    const QStringList segments = request.url().path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // "", "api", "v1", "recommendations", the bucket
    if (request.method() != QHttpServerRequest::Method::Get || segments.size() != 5 ||
        segments[1] != QLatin1String("api") || segments[2] != QLatin1String("v1") ||
        segments[3] != QLatin1String("recommendations"))
        return false;
    serve(request, std::move(responder), &bucketOf);
    return true;
}

void registerHomeExploreRoutes(QHttpServer &server, EmulatorContext & /*context*/) {
    route(server, QStringLiteral("/api/v1/feed/home"), [](const QHttpServerRequest &r) { return homeFeed(r); });
    server.route(QStringLiteral("/api/v1/recommendations/<arg>"), QHttpServerRequest::Method::Get,
                 [](const QString &, const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     serve(request, std::move(responder), &bucketOf);
                 });
    route(server, QStringLiteral("/api/v1/search"), [](const QHttpServerRequest &r) { return search(r); });
    route(server, QStringLiteral("/api/v1/search/facets"), [](const QHttpServerRequest &r) { return facets(r); });
    route(server, QStringLiteral("/api/v1/search/suggest"), [](const QHttpServerRequest &r) { return suggest(r); });
    route(server, QStringLiteral("/api/v1/explore/rails"), [](const QHttpServerRequest &r) { return rails(r); });

    server.route(QStringLiteral("/api/v1/_test/home/requests"), QHttpServerRequest::Method::Get, [] {
        Json data = Json::array();
        for (const Json &entry : homeState().requests) data.push_back(entry);
        return jsonResponse(Json{{"data", std::move(data)}});
    });
    server.route(QStringLiteral("/api/v1/_test/home/answers"), QHttpServerRequest::Method::Put,
                 [](const QHttpServerRequest &request) {
                     auto a = readArmedAnswer(request.body(), "endpoint");
                     if (!a) return errorResponse(StatusCode::BadRequest, "bad_request");
                     homeState().answers.push_back(std::move(*a));
                     return QHttpServerResponse(StatusCode::NoContent);
                 });
    server.route(QStringLiteral("/api/v1/_test/home"), QHttpServerRequest::Method::Delete, [] {
        homeState() = HomeState();
        return QHttpServerResponse(StatusCode::NoContent);
    });
}

} // namespace vel::emulator
