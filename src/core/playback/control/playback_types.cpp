/*
 * Builds phase values through factories that fill in the fields their kind uses, and formats
 * requests and samples as text.
 */
#include "playback_types.h"

namespace vel {

QString PlayRequest::toString() const {
    return QStringLiteral("PlayRequest#%1(%2)").arg(id).arg(item.id());
}

PlaybackPhase PlaybackPhase::requested(PlayRequestPtr request) {
    PlaybackPhase phase(PlaybackPhaseKind::requested);
    phase.m_request = std::move(request);
    return phase;
}

PlaybackPhase PlaybackPhase::preparing(PlayRequestPtr request) {
    PlaybackPhase phase(PlaybackPhaseKind::preparing);
    phase.m_request = std::move(request);
    return phase;
}

PlaybackPhase PlaybackPhase::failed(MediaItem item, std::optional<PlaybackErrorCode> code, int occurrence) {
    PlaybackPhase phase(PlaybackPhaseKind::failed);
    phase.m_item = std::move(item);
    phase.m_code = code;
    // The occurrence takes part in the defaulted equality, so a repeat of the same failure on the
    // same item still compares as a new phase.
    phase.m_occurrence = occurrence;
    return phase;
}

std::optional<MediaItem> PlaybackPhase::pendingItem() const {
    if (m_request) return m_request->item;
    return std::nullopt;
}

bool PlaybackPhase::holds(const PlayRequestPtr &request) const {
    // Compares pointers: another request with equal id and item does not match, and a null
    // argument does not match a phase without a request.
    return m_request && request && m_request == request;
}

QString PlaybackStartSample::toString() const {
    // The cast truncates, so 1999 microseconds print as 1 ms.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return QStringLiteral("PlaybackStartSample(%1, %2 ms, cold: %3)")
        .arg(item.id())
        .arg(ms)
        .arg(cold ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace vel
