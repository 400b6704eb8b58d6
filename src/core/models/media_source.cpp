/*
 * Keeps the addresses an item plays from together with its duration, and converts them for JSON
 * and QML. The duration is held in microseconds, while both outward forms give whole milliseconds.
 */
#include "core/models/media_source.h"

#include "core/models/json_fields.h"
#include "core/models/model_support.h"

namespace vel {

MediaSource::MediaSource(std::optional<QUrl> audioUrl, std::optional<QUrl> videoUrl,
                         std::chrono::microseconds duration)
    : m_audioUrl(std::move(audioUrl)), m_videoUrl(std::move(videoUrl)), m_duration(duration) {}

Json MediaSource::toJson() const {
    Json out = Json::object();
    if (m_audioUrl) out["audioUrl"] = fields::uriText(*m_audioUrl);
    if (m_videoUrl) out["videoUrl"] = fields::uriText(*m_videoUrl);
    // Written even when zero, because reading requires the key. A part finer than a millisecond is
    // lost here: 1500 microseconds cannot come back as 1500.
    out["durationMs"] = fields::wholeMillis(m_duration);
    return out;
}

MediaSource MediaSource::fromJson(const Json &in) {
    auto audioUrl = fields::optionalUri(in, "audioUrl");
    auto videoUrl = fields::optionalUri(in, "videoUrl");
    return MediaSource(std::move(audioUrl), std::move(videoUrl), fields::requiredMillis(in, "durationMs"));
}

QVariant MediaSource::qmlAudioUrl() const {
    return model::variantOf(m_audioUrl);
}

QVariant MediaSource::qmlVideoUrl() const {
    return model::variantOf(m_videoUrl);
}

qint64 MediaSource::qmlDurationMs() const {
    return fields::wholeMillis(m_duration);
}

size_t qHash(const MediaSource &value, size_t seed) noexcept {
    // Hashes the full microsecond count, as equality compares it. Two sources less than a
    // millisecond apart are therefore unequal even where their JSON is the same.
    return model::hashAll(seed, value.audioUrl(), value.videoUrl(), value.duration());
}

void to_json(Json &json, const MediaSource &value) {
    json = value.toJson();
}

} // namespace vel
