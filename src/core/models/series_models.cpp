/*
 * Builds episodes, groups them into seasons and gives a series its list of seasons. JSON
 * conversion nests the same way: a season converts its episodes, and an episode hands its source
 * to MediaSource. Reading takes the required fields before the optional ones and constructs the
 * object last, so a failure on the way leaves no partly filled episode. The hashes cover the same
 * fields as the defaulted equality operators.
 */
#include "core/models/series_models.h"

#include "core/models/json_fields.h"
#include "core/models/model_support.h"

namespace vel {

// Delegates with an empty Extras, so an episode made this way has all its optional fields absent.
Episode::Episode(QString id, int seasonNumber, int episodeNumber, QString title, std::chrono::microseconds duration,
                 MediaSource source)
    : Episode(std::move(id), seasonNumber, episodeNumber, std::move(title), duration, std::move(source), Extras{}) {}

Episode::Episode(QString id, int seasonNumber, int episodeNumber, QString title, std::chrono::microseconds duration,
                 MediaSource source, Extras extras)
    : m_id(std::move(id)), m_seasonNumber(seasonNumber), m_episodeNumber(episodeNumber), m_title(std::move(title)),
      m_duration(duration), m_source(std::move(source)), m(std::move(extras)) {}

Json Episode::toJson() const {
    Json out = Json::object();
    out["id"] = fields::text(m_id);
    out["seasonNumber"] = m_seasonNumber;
    out["episodeNumber"] = m_episodeNumber;
    out["title"] = fields::text(m_title);
    // The episode's own duration, kept apart from the one inside "source", which has its own
    // "durationMs" key. Nothing here compares the two, so a change to one must be carried to the
    // other by the caller.
    out["durationMs"] = fields::wholeMillis(m_duration);
    out["source"] = m_source.toJson();
    if (m.subtitleAsset) out["subtitleAsset"] = fields::text(*m.subtitleAsset);
    // Tests presence, not value: an intro that starts at 0 is written as "introStartMs": 0, while
    // an absent mark gets no key. Testing the number instead would drop a mark at the very
    // beginning.
    if (m.introStart) out["introStartMs"] = fields::wholeMillis(*m.introStart);
    if (m.introEnd) out["introEndMs"] = fields::wholeMillis(*m.introEnd);
    if (m.recapEnd) out["recapEndMs"] = fields::wholeMillis(*m.recapEnd);
    if (m.artworkUrl) out["artworkUrl"] = fields::text(*m.artworkUrl);
    if (m.synopsis) out["synopsis"] = fields::text(*m.synopsis);
    return out;
}

Episode Episode::fromJson(const Json &in) {
    auto id = json::required<QString>(in, "id");
    const auto seasonNumber = json::required<int>(in, "seasonNumber");
    const auto episodeNumber = json::required<int>(in, "episodeNumber");
    auto title = json::required<QString>(in, "title");
    const auto duration = fields::requiredMillis(in, "durationMs");
    // An episode cannot be read without its source object, and an error thrown while parsing that
    // object passes straight on to the caller.
    auto source = MediaSource::fromJson(json::requiredObject(in, "source"));
    Extras x;
    x.subtitleAsset = json::optional<QString>(in, "subtitleAsset");
    // The three marks are read independently. Their order is not checked, so an intro end may come
    // without a start, or lie before it.
    x.introStart = fields::optionalMillis(in, "introStartMs");
    x.introEnd = fields::optionalMillis(in, "introEndMs");
    x.recapEnd = fields::optionalMillis(in, "recapEndMs");
    x.artworkUrl = json::optional<QString>(in, "artworkUrl");
    x.synopsis = json::optional<QString>(in, "synopsis");
    return Episode(std::move(id), seasonNumber, episodeNumber, std::move(title), duration, std::move(source),
                   std::move(x));
}

qint64 Episode::qmlDurationMs() const {
    return fields::wholeMillis(m_duration);
}

QVariant Episode::qmlArtworkUrl() const {
    return model::variantOf(m.artworkUrl);
}

QVariant Episode::qmlSynopsis() const {
    return model::variantOf(m.synopsis);
}

Season::Season(int number, QList<Episode> episodes) : m_number(number), m_episodes(std::move(episodes)) {}

Json Season::toJson() const {
    Json out = Json::object();
    // Stored beside the seasonNumber of each episode and not compared with it, so whoever builds a
    // season keeps the two in agreement.
    out["number"] = m_number;
    out["episodes"] = fields::records(m_episodes);
    return out;
}

Season Season::fromJson(const Json &in) {
    const auto number = json::required<int>(in, "number");
    return Season(number, fields::requiredRecords<Episode>(in, "episodes"));
}

// Keeps the seasons in the order given, without sorting them or looking for repeated numbers.
SeriesDetail::SeriesDetail(QString seriesId, QList<Season> seasons)
    : m_seriesId(std::move(seriesId)), m_seasons(std::move(seasons)) {}

size_t qHash(const Episode &v, size_t seed) noexcept {
    // A field added to Episode or its Extras belongs in this list too; left out, episodes
    // differing only there would compare unequal yet share a hash. Each value is mixed into the
    // running seed, so position counts: swapping the intro start and end normally gives another
    // hash.
    return model::hashAll(seed, v.id(), v.seasonNumber(), v.episodeNumber(), v.title(), v.duration(), v.source(),
                          v.subtitleAsset(), v.introStart(), v.introEnd(), v.recapEnd(), v.artworkUrl(), v.synopsis());
}

size_t qHash(const Season &value, size_t seed) noexcept {
    return model::hashAll(seed, value.number(), value.episodes());
}

size_t qHash(const SeriesDetail &value, size_t seed) noexcept {
    return model::hashAll(seed, value.seriesId(), value.seasons());
}

// Forwards to the member function, so an episode has a single written form whichever way it is
// converted.
void to_json(Json &json, const Episode &value) {
    json = value.toJson();
}

void to_json(Json &json, const Season &value) {
    json = value.toJson();
}

} // namespace vel
