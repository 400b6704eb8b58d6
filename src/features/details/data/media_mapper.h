#pragma once
// The one reading of the service's detail answers (GET /media/{id}?type=…,
// /albums/{id}/tracks, /podcasts/{id}). Pure functions of one decoded object.
// Identifying values are read strictly (a wrong JSON type throws JsonError and
// fails the fetch); optional ones leniently (a wrong type reads as absent).

#include "core/models/artist_profile.h"
#include "core/models/content_rating.h"
#include "core/models/media_item.h"
#include "core/models/series_models.h"
#include "core/utils/json.h"
#include "core/models/artist_facts.h"

#include <QList>

#include <optional>

namespace vel {

MediaItem songItemFromJson(const Json &object);
MediaItem albumItemFromJson(const Json &object);
// One entry of an artist's "albums".
MediaItem albumSummaryFromJson(const Json &object);
MediaItem artistItemFromJson(const Json &object);
MediaItem movieItemFromJson(const Json &object);
MediaItem seriesItemFromJson(const Json &object);
MediaItem podcastItemFromJson(const Json &object);
// One item per "recent_episodes" entry, seeded from the podcast's own seed.
QList<MediaItem> podcastEpisodeItemsFromJson(const Json &object, const MediaItem &podcast);
Season seasonFromJson(const Json &object);
Episode episodeFromJson(const Json &object);
// None unless "content_rating" holds an object.
std::optional<ContentRating> contentRatingFromJson(const Json &object);
// Never fails but on a "followers_count" that is present and not a number.
ArtistFacts artistFactsFromJson(const Json &object);

// The artist named beside a track or album: only when "artist_id" is a
// non-empty text.
std::optional<MediaItem> artistStubFromJson(const Json &object);
// The profile of an artist answer: bio from the artist's description,
// "monthly_listeners" (strict number), the ids of its songs and albums.
ArtistProfile artistProfileFromJson(const Json &object, const MediaItem &artist, const QList<MediaItem> &topSongs,
                                    const QList<MediaItem> &albums);

// The entries of a strict list: absent or null is empty, anything but a list
// throws, and every entry must be an object.
QList<Json> strictObjectList(const Json &object, const char *key);

} // namespace vel
