/*
 * Moves items between the history, the current item and the upcoming list, and keeps the original
 * order beside them. Going forward puts the current item at the end of the history and takes the
 * head of the upcoming list; going back does the reverse. Shuffle reorders only the upcoming list,
 * so the original order can rebuild it when shuffle goes off and refill it under repeat-all.
 */
#include "core/playback/queue/playback_queue.h"

#include <algorithm>
#include <stdexcept>

namespace vel {

namespace {
MediaItem firstOf(const QList<MediaItem> &items) {
    if (items.isEmpty()) throw std::invalid_argument("PlaybackQueue needs at least one item");
    return items.first();
}
} // namespace

PlaybackQueue::PlaybackQueue(QList<MediaItem> items)
    : PlaybackQueue(std::move(items), QRandomGenerator::global()->generate()) {}

// Members initialise in declaration order, so the current item and the rest are read from the list
// before it is moved into the original order. Declaring m_originalOrder earlier would leave them
// an emptied list.
PlaybackQueue::PlaybackQueue(QList<MediaItem> items, quint32 seed)
    : m_current(firstOf(items)), m_upcoming(items.mid(1)), m_originalOrder(std::move(items)), m_random(seed) {}

void PlaybackQueue::append(const MediaItem &item) {
    m_upcoming.append(item);
    m_originalOrder.append(item);
}

void PlaybackQueue::append(const QList<MediaItem> &items) {
    m_upcoming.append(items);
    m_originalOrder.append(items);
}

std::optional<MediaItem> PlaybackQueue::advance(bool autoplay) {
    if (autoplay && m_repeatMode == RepeatMode::one) return m_current;
    if (m_upcoming.isEmpty() && m_repeatMode == RepeatMode::all) {
        // The refill includes the item that just ended: A, B, C finished on C goes on with A, and
        // a single item plays again.
        m_upcoming = m_originalOrder;
        if (m_shuffleEnabled) shuffleUpcoming();
    }
    if (m_upcoming.isEmpty()) return std::nullopt;
    m_history.append(m_current);
    m_current = m_upcoming.takeFirst();
    return m_current;
}

std::optional<MediaItem> PlaybackQueue::back() {
    if (m_history.isEmpty()) return std::nullopt;
    // Back at the head, so the next advance returns to this item.
    m_upcoming.prepend(m_current);
    m_current = m_history.takeLast();
    return m_current;
}

void PlaybackQueue::jumpTo(const MediaItem &item) {
    if (item.id() == m_current.id()) return;
    m_history.append(m_current);
    // Entries jumped over stay: with B, C, D upcoming, a jump to C leaves B, D.
    m_upcoming.removeIf([&](const MediaItem &e) { return e.id() == item.id(); });
    m_current = item;
}

void PlaybackQueue::resetTo(const MediaItem &item) {
    m_upcoming.clear();
    m_history.clear();
    m_originalOrder = {item};
    m_current = item;
}

void PlaybackQueue::setShuffle(bool on) {
    m_shuffleEnabled = on;
    if (on) {
        shuffleUpcoming();
        return;
    }
    QList<MediaItem> restored;
    // Walking the original order gives the result its order: original A, B, C, D with D, B
    // upcoming becomes B, D.
    for (const auto &item : std::as_const(m_originalOrder)) {
        if (m_upcoming.contains(item)) restored.append(item);
    }
    m_upcoming = std::move(restored);
}

bool PlaybackQueue::removeAt(qsizetype index) {
    if (index < 0 || index >= m_upcoming.size()) return false;
    const MediaItem removed = m_upcoming.takeAt(index);
    // Looked up by equality, since played items and shuffling make the two lists' indexes differ.
    const auto at = m_originalOrder.indexOf(removed);
    if (at >= 0) m_originalOrder.removeAt(at);
    return true;
}

void PlaybackQueue::seedOriginalOrder(QList<MediaItem> items) {
    m_originalOrder = std::move(items);
}

void PlaybackQueue::clearUpcoming() {
    m_upcoming.clear();
    m_originalOrder = {m_current};
}

void PlaybackQueue::restoreFrom(bool autoQueueEnabled, MediaItem current, QList<MediaItem> history,
                                RepeatMode repeatMode, bool shuffleEnabled, QList<MediaItem> upcoming) {
    // Built first, because the next two lines move from both parameters.
    m_originalOrder = QList<MediaItem>{current} + upcoming;
    m_current = std::move(current);
    m_upcoming = std::move(upcoming);
    m_history = std::move(history);
    m_autoQueueEnabled = autoQueueEnabled;
    m_repeatMode = repeatMode;
    m_shuffleEnabled = shuffleEnabled;
}

void PlaybackQueue::shuffleUpcoming() {
    std::shuffle(m_upcoming.begin(), m_upcoming.end(), m_random);
}

} // namespace vel
