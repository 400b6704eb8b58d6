/*
 * Holds the lyrics and kind state behind the audio body's properties; the setters return early on
 * an equal value, so changed() is emitted only for real changes.
 */
#include "audio_body_model.h"

namespace vel {

void AudioBodyModel::setItemId(const QString &id) {
    if (id == m_itemId)
        return;
    m_itemId = id;
    // A new item brings its artwork back.
    m_showLyrics = false;
    emit changed();
}

void AudioBodyModel::setKind(int kind) {
    if (MediaKind(kind) == m_kind)
        return;
    m_kind = MediaKind(kind);
    emit changed();
}

// Leaves m_showLyrics alone: if the lines of an item go and come back, lyricsShown() is true again
// without another toggle.
void AudioBodyModel::setHasLyrics(bool has) {
    if (has == m_hasLyrics)
        return;
    m_hasLyrics = has;
    emit changed();
}

void AudioBodyModel::toggleLyrics() {
    m_showLyrics = !m_showLyrics;
    emit changed();
}

RepeatMode AudioBodyModel::nextRepeatMode(RepeatMode mode) {
    switch (mode) {
    case RepeatMode::off:
        return RepeatMode::all;
    case RepeatMode::all:
        return RepeatMode::one;
    case RepeatMode::one:
        break;
    }
    return RepeatMode::off;
}

} // namespace vel
