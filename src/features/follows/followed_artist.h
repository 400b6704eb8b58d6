#pragma once
// One page of the followed artists as the service lists them.

#include "core/models/media_item.h"
#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace vel {

struct FollowedArtist {
    QString id;
    QString name;
    std::optional<QString> imageUrl;
    std::optional<qint64> followersCount;

    // Text members are read as text, numbers as decimal text, anything else
    // as empty; a present "followers_count" that is neither a number nor null
    // makes the answer unreadable (JsonError).
    static FollowedArtist fromJson(const Json &json);
    // Objects only, and only those with an id.
    static QList<FollowedArtist> listFromJson(const Json &data);
    MediaItem toMediaItem() const;
    bool operator==(const FollowedArtist &) const = default;
};

struct FollowsPage {
    static constexpr int kPageSize = 50;
    QList<FollowedArtist> artists;
    qint64 total = 0;
    qint64 page = 1;
    qint64 pageSize = kPageSize;

    static FollowsPage fromJson(const Json &body, qint64 askedPage);
    // Whether a page after this one exists; a page size below 1 reads as the
    // default, so a broken answer cannot make a caller ask forever.
    bool hasMore() const;
};

} // namespace vel
