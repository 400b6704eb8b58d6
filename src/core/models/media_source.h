#pragma once
// Where an item can be played from.

#include "core/utils/json.h"

#include <QObject>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <optional>

namespace vel {

class MediaSource {
    Q_GADGET
    Q_PROPERTY(QVariant audioUrl READ qmlAudioUrl)
    Q_PROPERTY(QVariant videoUrl READ qmlVideoUrl)
    Q_PROPERTY(qint64 durationMs READ qmlDurationMs)

public:
    // Qt's variant machinery needs an empty value; it is no playable source.
    MediaSource() = default;
    MediaSource(std::optional<QUrl> audioUrl, std::optional<QUrl> videoUrl, std::chrono::microseconds duration);

    const std::optional<QUrl> &audioUrl() const { return m_audioUrl; }
    const std::optional<QUrl> &videoUrl() const { return m_videoUrl; }
    std::chrono::microseconds duration() const { return m_duration; }

    // {"audioUrl"?, "videoUrl"?, "durationMs"}; the duration in whole milliseconds.
    Json toJson() const;
    // Throws JsonError when "durationMs" is not an integer or an address is not a URI.
    static MediaSource fromJson(const Json &json);

    bool operator==(const MediaSource &) const = default;

private:
    QVariant qmlAudioUrl() const;
    QVariant qmlVideoUrl() const;
    qint64 qmlDurationMs() const;

    std::optional<QUrl> m_audioUrl;
    std::optional<QUrl> m_videoUrl;
    std::chrono::microseconds m_duration{0};
};

size_t qHash(const MediaSource &value, size_t seed = 0) noexcept;
void to_json(Json &json, const MediaSource &value);

} // namespace vel
