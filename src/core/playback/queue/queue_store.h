#pragma once
// One queue snapshot per scope (the viewing profile that played it) in the
// preferences, and the coordinator that turns the controller's many small
// changes into at most one write every 2 seconds.

#include "core/playback/queue/playback_queue.h"
#include "core/playback/queue/queue_snapshot.h"
#include "core/utils/clock.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace vel {

class PreferencesStore;

// A light handle over the preferences: copies write to the same store.
class QueueStore {
public:
    static constexpr std::chrono::days kValidity{7};

    explicit QueueStore(PreferencesStore &preferences, const Clock &clock = systemClock());

    // "queue." followed by the scope.
    static QString keyFor(const QString &scope);

    void save(const QString &scope, const QueueSnapshot &snapshot);
    // The scope's snapshot when one is stored, reads and was saved at most
    // 7 days ago (a time in the future counts as fresh); otherwise nothing.
    // Unreadable text stays in place: the next save overwrites it.
    std::optional<QueueSnapshot> load(const QString &scope) const;
    void clear(const QString &scope);
    // Commits the preference writes now rather than on the next event-loop
    // turn, which may never come during quit. False when the file refused them.
    bool flush();

    const Clock &clock() const { return *m_clock; }

private:
    PreferencesStore *m_preferences;
    const Clock *m_clock;
};

// Restores `queue` from `snapshot`, completing items from `catalog`. False,
// and the queue untouched, when neither the stored item nor the catalog gives
// a current item.
bool restoreQueueFromSnapshot(PlaybackQueue &queue, const QueueSnapshot &snapshot,
                              const QHash<QString, MediaItem> &catalog);

class QueuePersistenceCoordinator {
public:
    static constexpr Millis kSaveDelay{2000};
    using PositionGetter = std::function<Micros()>;
    using IntentGetter = std::function<PlaybackIntent()>;

    // `queue` must outlive the coordinator (both belong to the controller).
    QueuePersistenceCoordinator(const PlaybackQueue &queue, PositionGetter position, IntentGetter intent,
                                Scheduler &scheduler = systemScheduler());
    ~QueuePersistenceCoordinator();
    QueuePersistenceCoordinator(const QueuePersistenceCoordinator &) = delete;
    QueuePersistenceCoordinator &operator=(const QueuePersistenceCoordinator &) = delete;

    // Remembers the store and scope, reopens, and gives the stored snapshot.
    std::optional<QueueSnapshot> wire(QueueStore store, QString scope);
    // When open and wired: (re)starts the one 2 s timer that saves.
    void scheduleSave();
    // When open and wired: writes a snapshot of the queue now.
    void saveNow();
    // Stops the pending timer; true when a save was pending.
    bool cancelDebounce();
    void reopen() { m_closed = false; }
    // Stops saving until reopen() and removes the scope's snapshot.
    void clearPersisted();
    // A change of identity: a pending save is taken now, as the queue stands,
    // and nothing more is saved until rescope() or reopen().
    void seal();
    // Writes what seal() took, under the scope in force (the one that leaves).
    void writeSealed();
    // Saves go to `scope` from now on.
    void rescope(QString scope);
    // For application quit: writes a pending save at once and commits the
    // preferences synchronously, so the last change is not lost with the
    // event loop. Save failures are printed, never thrown.
    void flushForQuit();

    bool isWired() const { return m_store.has_value(); }
    bool isClosed() const { return m_closed; }
    bool hasPendingSave() const { return m_timer.isActive(); }
    const QString &scope() const { return m_scope; }

    QueueSnapshot takeSnapshot() const;

private:
    const PlaybackQueue &m_queue;
    PositionGetter m_position;
    IntentGetter m_intent;
    Scheduler &m_scheduler;
    std::optional<QueueStore> m_store;
    QString m_scope;
    TimerHandle m_timer;
    bool m_closed = false;
    std::optional<QueueSnapshot> m_sealed;
};

} // namespace vel
