#pragma once
// The playable structure of a series: seasons of episodes, in series order.

#include "core/models/media_source.h"

#include <QList>

#include <chrono>
#include <optional>

namespace vel {

class Episode {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(int seasonNumber READ seasonNumber)
    Q_PROPERTY(int episodeNumber READ episodeNumber)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(qint64 durationMs READ qmlDurationMs)
    Q_PROPERTY(QVariant artworkUrl READ qmlArtworkUrl)
    Q_PROPERTY(QVariant synopsis READ qmlSynopsis)

public:
    // The optional fields, by name: Episode(id, 1, 2, title, d, source, {.introEnd = 90s}).
    struct Extras {
        // A subtitle file among the built-in assets.
        std::optional<QString> subtitleAsset;
        // The opening titles run from introStart to introEnd; the recap ends at
        // recapEnd. Zero is a mark like any other.
        std::optional<std::chrono::microseconds> introStart;
        std::optional<std::chrono::microseconds> introEnd;
        std::optional<std::chrono::microseconds> recapEnd;
        std::optional<QString> artworkUrl;
        std::optional<QString> synopsis;

        bool operator==(const Extras &) const = default;
    };

    Episode() = default;
    Episode(QString id, int seasonNumber, int episodeNumber, QString title, std::chrono::microseconds duration,
            MediaSource source);
    Episode(QString id, int seasonNumber, int episodeNumber, QString title, std::chrono::microseconds duration,
            MediaSource source, Extras extras);

    const QString &id() const { return m_id; }
    int seasonNumber() const { return m_seasonNumber; }
    int episodeNumber() const { return m_episodeNumber; }
    const QString &title() const { return m_title; }
    std::chrono::microseconds duration() const { return m_duration; }
    const MediaSource &source() const { return m_source; }
    const std::optional<QString> &subtitleAsset() const { return m.subtitleAsset; }
    const std::optional<std::chrono::microseconds> &introStart() const { return m.introStart; }
    const std::optional<std::chrono::microseconds> &introEnd() const { return m.introEnd; }
    const std::optional<std::chrono::microseconds> &recapEnd() const { return m.recapEnd; }
    const std::optional<QString> &artworkUrl() const { return m.artworkUrl; }
    const std::optional<QString> &synopsis() const { return m.synopsis; }

    // Durations and marks in whole milliseconds ("durationMs", "introStartMs", ...);
    // optional keys only when present.
    Json toJson() const;
    static Episode fromJson(const Json &json);

    bool operator==(const Episode &) const = default;

private:
    qint64 qmlDurationMs() const;
    QVariant qmlArtworkUrl() const;
    QVariant qmlSynopsis() const;

    QString m_id;
    int m_seasonNumber = 0;
    int m_episodeNumber = 0;
    QString m_title;
    std::chrono::microseconds m_duration{0};
    MediaSource m_source;
    Extras m;
};

class Season {
public:
    Season(int number, QList<Episode> episodes);

    int number() const { return m_number; }
    const QList<Episode> &episodes() const { return m_episodes; }

    Json toJson() const;
    static Season fromJson(const Json &json);

    bool operator==(const Season &) const = default;

private:
    int m_number;
    QList<Episode> m_episodes;
};

// What series navigation walks through. Has no JSON form: its seasons are
// stored inside the series' own detail record.
class SeriesDetail {
public:
    SeriesDetail(QString seriesId, QList<Season> seasons);

    // The series' item id.
    const QString &seriesId() const { return m_seriesId; }
    const QList<Season> &seasons() const { return m_seasons; }

    bool operator==(const SeriesDetail &) const = default;

private:
    QString m_seriesId;
    QList<Season> m_seasons;
};

size_t qHash(const Episode &value, size_t seed = 0) noexcept;
size_t qHash(const Season &value, size_t seed = 0) noexcept;
size_t qHash(const SeriesDetail &value, size_t seed = 0) noexcept;
void to_json(Json &json, const Episode &value);
void to_json(Json &json, const Season &value);

} // namespace vel
