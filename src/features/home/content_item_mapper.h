#pragma once
// The one reader of the service's compact content item, the form every list
// answer (home feed, search, rails, recommendation buckets, related items,
// artist catalog pages) carries its items in.

#include "core/models/json_fields.h"
#include "core/models/media_item.h"
#include "core/utils/json.h"

#include <QList>

#include <cstdint>

namespace vel {

// Throws JsonError when a strict key ("content_type", "kind", "id", "ref_id",
// "stream_url", "parent_id", "title", "subtitle": text or null; "views":
// number or null) has another type. Every other key is read leniently.
MediaItem mediaItemFromJson(const Json &object);

// Null is the empty list; elements that are not objects are skipped. Any item
// that fails fails the whole list, and a value that is neither a list nor null
// throws JsonError.
QList<MediaItem> mediaItemListFromJson(const Json &value);

} // namespace vel
