#pragma once
// The profile part of an artist page, and the track order of an album.

#include "core/utils/json.h"

#include <QObject>
#include <QStringList>

namespace vel {

class ArtistProfile {
    Q_GADGET
    Q_PROPERTY(QString artistItemId READ artistItemId)
    Q_PROPERTY(QString bio READ bio)
    Q_PROPERTY(qint64 listeners READ listeners)
    Q_PROPERTY(QStringList topSongIds READ topSongIds)
    Q_PROPERTY(QStringList albumIds READ albumIds)

public:
    ArtistProfile() = default;
    ArtistProfile(QString artistItemId, QString bio, std::int64_t listeners, QStringList topSongIds,
                  QStringList albumIds);

    const QString &artistItemId() const { return m_artistItemId; }
    const QString &bio() const { return m_bio; }
    std::int64_t listeners() const { return m_listeners; }
    const QStringList &topSongIds() const { return m_topSongIds; }
    const QStringList &albumIds() const { return m_albumIds; }

    // Every key is required and always written.
    Json toJson() const;
    static ArtistProfile fromJson(const Json &json);

    bool operator==(const ArtistProfile &) const = default;

private:
    QString m_artistItemId;
    QString m_bio;
    std::int64_t m_listeners = 0;
    QStringList m_topSongIds;
    QStringList m_albumIds;
};

// Built in code only; has no JSON form.
class AlbumDetail {
public:
    AlbumDetail(QString albumId, QStringList trackIds);

    const QString &albumId() const { return m_albumId; }
    // In track order.
    const QStringList &trackIds() const { return m_trackIds; }

    bool operator==(const AlbumDetail &) const = default;

private:
    QString m_albumId;
    QStringList m_trackIds;
};

size_t qHash(const ArtistProfile &value, size_t seed = 0) noexcept;
size_t qHash(const AlbumDetail &value, size_t seed = 0) noexcept;
void to_json(Json &json, const ArtistProfile &value);

} // namespace vel
