/*
 * Converts an artist profile to and from JSON and hashes both the profile and an album's track
 * list. Reading gathers all the values into locals first and builds the profile last, so a failed
 * read leaves no half-filled object behind. The key names in the writer and the reader have to
 * stay the same, or a stored profile no longer loads.
 */
#include "core/models/artist_profile.h"

#include "core/models/json_fields.h"
#include "core/models/model_support.h"

namespace vel {

ArtistProfile::ArtistProfile(QString artistItemId, QString bio, std::int64_t listeners, QStringList topSongIds,
                             QStringList albumIds)
    : m_artistItemId(std::move(artistItemId)), m_bio(std::move(bio)), m_listeners(listeners),
      m_topSongIds(std::move(topSongIds)), m_albumIds(std::move(albumIds)) {}

Json ArtistProfile::toJson() const {
    Json out = Json::object();
    out["artistItemId"] = fields::text(m_artistItemId);
    out["bio"] = fields::text(m_bio);
    out["listeners"] = m_listeners;
    out["topSongIds"] = fields::texts(m_topSongIds);
    out["albumIds"] = fields::texts(m_albumIds);
    return out;
}

ArtistProfile ArtistProfile::fromJson(const Json &in) {
    auto artistItemId = json::required<QString>(in, "artistItemId");
    auto bio = json::required<QString>(in, "bio");
    const auto listeners = json::required<std::int64_t>(in, "listeners");
    auto topSongIds = json::required<QStringList>(in, "topSongIds");
    auto albumIds = json::required<QStringList>(in, "albumIds");
    return ArtistProfile(std::move(artistItemId), std::move(bio), listeners, std::move(topSongIds),
                         std::move(albumIds));
}

AlbumDetail::AlbumDetail(QString albumId, QStringList trackIds)
    : m_albumId(std::move(albumId)), m_trackIds(std::move(trackIds)) {}

// Covers the same five fields as the defaulted operator==, so equal profiles get equal hashes. A
// field that is hashed but not compared would break lookups in hashed containers.
size_t qHash(const ArtistProfile &value, size_t seed) noexcept {
    return model::hashAll(seed, value.artistItemId(), value.bio(), value.listeners(), value.topSongIds(),
                          value.albumIds());
}

size_t qHash(const AlbumDetail &value, size_t seed) noexcept {
    return model::hashAll(seed, value.albumId(), value.trackIds());
}

void to_json(Json &json, const ArtistProfile &value) {
    json = value.toJson();
}

} // namespace vel
