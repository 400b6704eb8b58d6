#pragma once
// The ordered list around the item that plays: the items left behind, the
// current one, the ones to come, and the order the list was first given in
// (kept so shuffle can be undone and a finished list can start again). Pure
// state: no input or output, no timers, no notifications; its one owner (the
// playback controller) notifies and saves after every change.

#include "core/models/media_item.h"
#include "core/playback/queue/queue_enums.h"

#include <QList>
#include <QRandomGenerator>

#include <optional>

namespace vel {

class PlaybackQueue {
public:
    // The first item becomes current, the rest upcoming. Throws
    // std::invalid_argument for an empty list: a queue always has a current item.
    explicit PlaybackQueue(QList<MediaItem> items);
    // The same, with the shuffle order drawn from a generator seeded with `seed`.
    PlaybackQueue(QList<MediaItem> items, quint32 seed);

    const MediaItem &currentItem() const { return m_current; }
    // Replaces the current item in place (the same entry with a resolved
    // source, say); history and upcoming stay as they are.
    void setCurrentItem(MediaItem item) { m_current = std::move(item); }
    // Oldest first.
    const QList<MediaItem> &history() const { return m_history; }
    // A copy: the list itself changes only through the operations below.
    QList<MediaItem> upcoming() const { return m_upcoming; }
    const QList<MediaItem> &originalOrder() const { return m_originalOrder; }

    RepeatMode repeatMode() const { return m_repeatMode; }
    void setRepeatMode(RepeatMode mode) { m_repeatMode = mode; }
    bool shuffleEnabled() const { return m_shuffleEnabled; }
    bool autoQueueEnabled() const { return m_autoQueueEnabled; }
    void setAutoQueueEnabled(bool enabled) { m_autoQueueEnabled = enabled; }

    // Adds at the end of both the upcoming list and the original order, which
    // must grow together for shuffle-off and repeat-all to find the item.
    void append(const MediaItem &item);
    void append(const QList<MediaItem> &items);

    // Moves on and gives the new current item; nothing when there is nothing
    // to move to. `autoplay`: caused by the end of the item or by recovery
    // rather than by the user (repeat-one then stays on the item).
    std::optional<MediaItem> advance(bool autoplay);
    // Steps back into the history; nothing when it is empty.
    std::optional<MediaItem> back();
    // Makes `item` current, dropping its entries (by id) from the upcoming list.
    void jumpTo(const MediaItem &item);
    // Makes `item` the whole queue; the three settings stay.
    void resetTo(const MediaItem &item);
    // On shuffles the upcoming list; off puts it back in the original order.
    void setShuffle(bool on);
    // Removes that upcoming entry and the first equal entry of the original
    // order. False, and nothing changes, for an index outside the list.
    bool removeAt(qsizetype index);
    void seedOriginalOrder(QList<MediaItem> items);
    // Empties the upcoming list; the original order becomes the current item.
    void clearUpcoming();
    // Takes over a persisted queue. The upcoming list keeps its given order even
    // with shuffle on, and becomes the original order after `current`.
    void restoreFrom(bool autoQueueEnabled, MediaItem current, QList<MediaItem> history, RepeatMode repeatMode,
                     bool shuffleEnabled, QList<MediaItem> upcoming);

private:
    void shuffleUpcoming();

    MediaItem m_current;
    QList<MediaItem> m_history;
    QList<MediaItem> m_upcoming;
    QList<MediaItem> m_originalOrder;
    RepeatMode m_repeatMode = RepeatMode::off;
    bool m_autoQueueEnabled = true;
    bool m_shuffleEnabled = false;
    QRandomGenerator m_random;
};

} // namespace vel
