/*
 * Keeps one queue snapshot per scope in the preferences, and decides when the live queue is
 * written there. Changes call scheduleSave, which waits for a pause before saveNow takes a
 * snapshot and stores it. To change scope, seal captures an unsaved change, writeSealed stores it
 * under the old scope, and rescope then moves on; in another order the captured snapshot would be
 * lost. After seal or clearPersisted nothing more is saved until wire or rescope opens the
 * coordinator again.
 */
#include "core/playback/queue/queue_store.h"

#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

namespace vel {

namespace {
const QString kSavePrefix = QStringLiteral("[queue] save failed: ");

QStringList idsOf(const QList<MediaItem> &items) {
    QStringList ids;
    ids.reserve(items.size());
    for (const auto &item : items) ids.append(item.id());
    return ids;
}
} // namespace

QueueStore::QueueStore(PreferencesStore &preferences, const Clock &clock)
    : m_preferences(&preferences), m_clock(&clock) {}

QString QueueStore::keyFor(const QString &scope) { return QStringLiteral("queue.") + scope; }

void QueueStore::save(const QString &scope, const QueueSnapshot &snapshot) {
    m_preferences->setString(keyFor(scope), QString::fromStdString(json::dump(snapshot.toJson())));
}

// A missing, unreadable or expired record all give nothing, so the caller simply starts without a
// stored queue.
std::optional<QueueSnapshot> QueueStore::load(const QString &scope) const {
    const auto text = m_preferences->getString(keyFor(scope));
    if (!text) return std::nullopt;
    const auto document = json::tryParse(json::toStd(*text));
    if (!document || !document->is_object()) return std::nullopt;
    QueueSnapshot snapshot;
    try {
        snapshot = QueueSnapshot::fromJson(*document);
    } catch (const QueueSnapshotFormatError &) {
        return std::nullopt;
    }
    const auto age = epochMicrosOf(m_clock->now()) - snapshot.savedAt;
    // An age of exactly kValidity still counts as valid. A snapshot stamped later than now, as
    // after the clock was set back, has a negative age and is accepted.
    if (age > std::chrono::duration_cast<Micros>(kValidity)) return std::nullopt;
    return snapshot;
}

void QueueStore::clear(const QString &scope) { m_preferences->remove(keyFor(scope)); }

bool QueueStore::flush() { return m_preferences->flush(); }

bool restoreQueueFromSnapshot(PlaybackQueue &queue, const QueueSnapshot &snapshot,
                              const QHash<QString, MediaItem> &catalog) {
    std::optional<MediaItem> current = snapshot.currentItem;
    if (!current) {
        // Without a current item there is nothing to restore, so this returns before the queue is
        // touched. Unknown ids in the other two lists are merely skipped.
        const auto it = catalog.constFind(snapshot.currentId);
        if (it == catalog.cend()) return false;
        current = *it;
    }
    queue.restoreFrom(snapshot.autoQueueEnabled, std::move(*current), snapshot.resolveHistory(catalog),
                      snapshot.repeatMode, snapshot.shuffleEnabled, snapshot.resolveUpcoming(catalog));
    return true;
}

QueuePersistenceCoordinator::QueuePersistenceCoordinator(const PlaybackQueue &queue, PositionGetter position,
                                                         IntentGetter intent, Scheduler &scheduler)
    : m_queue(queue), m_position(std::move(position)), m_intent(std::move(intent)), m_scheduler(scheduler) {}

// The timer's callback holds a bare this, so it must not outlive the object. A save still waiting
// is dropped here; flushForQuit is what writes it.
QueuePersistenceCoordinator::~QueuePersistenceCoordinator() { m_timer.cancel(); }

std::optional<QueueSnapshot> QueuePersistenceCoordinator::wire(QueueStore store, QString scope) {
    m_store = store;
    m_scope = std::move(scope);
    m_closed = false;
    return m_store->load(m_scope);
}

void QueuePersistenceCoordinator::scheduleSave() {
    if (m_closed || !m_store) return;
    m_timer.cancel();
    // Each call restarts the delay, so a burst of changes ends in one write. The snapshot is taken
    // when the timer fires and so holds the latest state.
    m_timer = m_scheduler.singleShot(kSaveDelay, [this] { saveNow(); });
}

void QueuePersistenceCoordinator::saveNow() {
    // An empty queue (unloaded at a change of identity) never replaces what
    // its owner saved.
    if (m_closed || !m_store || m_queue.currentItem().id().isEmpty()) return;
    try {
        m_store->save(m_scope, takeSnapshot());
    } catch (...) {
        // Logged and not rethrown: this also runs from the timer, where no caller could handle it.
        printWithPrefix(kSavePrefix, describeException(std::current_exception()));
    }
}

bool QueuePersistenceCoordinator::cancelDebounce() {
    // Read before the cancel, which would lose the answer.
    const bool pending = m_timer.isActive();
    m_timer.cancel();
    return pending;
}

void QueuePersistenceCoordinator::clearPersisted() {
    m_timer.cancel();
    // Closed before the removal, so that no later save brings the record back.
    m_closed = true;
    if (m_store) m_store->clear(m_scope);
}

void QueuePersistenceCoordinator::seal() {
    // A snapshot is needed only if a save was waiting. cancelDebounce stands first in the
    // condition so that the timer stops even when the other checks fail.
    if (cancelDebounce() && !m_closed && m_store) m_sealed = takeSnapshot();
    m_closed = true;
}

void QueuePersistenceCoordinator::writeSealed() {
    // Taken out before the write, so a second call writes nothing. m_closed is not checked,
    // because seal has already set it.
    const std::optional<QueueSnapshot> sealed = std::exchange(m_sealed, std::nullopt);
    if (!sealed || !m_store || sealed->currentId.isEmpty()) return;
    try {
        m_store->save(m_scope, *sealed);
    } catch (...) {
        printWithPrefix(kSavePrefix, describeException(std::current_exception()));
    }
}

void QueuePersistenceCoordinator::rescope(QString scope) {
    m_timer.cancel();
    // A snapshot sealed for the old scope must not be written under the new one.
    m_sealed.reset();
    m_scope = std::move(scope);
    m_closed = false;
}

void QueuePersistenceCoordinator::flushForQuit() {
    // Writes only if a change was waiting. saveNow catches its own failures, so the flush below
    // runs in either case.
    if (cancelDebounce()) saveNow();
    if (m_store && !m_store->flush())
        printWithPrefix(kSavePrefix, QStringLiteral("the preferences file refused the write"));
}

QueueSnapshot QueuePersistenceCoordinator::takeSnapshot() const {
    QueueSnapshot s;
    const QList<MediaItem> upcoming = m_queue.upcoming();
    s.currentId = m_queue.currentItem().id();
    s.upcomingIds = idsOf(upcoming);
    s.historyIds = idsOf(m_queue.history());
    s.repeatMode = m_queue.repeatMode();
    s.shuffleEnabled = m_queue.shuffleEnabled();
    s.autoQueueEnabled = m_queue.autoQueueEnabled();
    // Stamped by the store's own clock, the one load measures the age against.
    s.savedAt = epochMicrosOf(m_store ? m_store->clock().now() : systemClock().now());
    // The count is divided down to milliseconds, dropping the remainder: 61500999 becomes 61500.
    s.positionMs = m_position ? m_position().count() / 1000 : 0;
    s.intent = m_intent ? m_intent() : PlaybackIntent::stopped;
    s.currentItem = m_queue.currentItem();
    s.upcomingItems = upcoming;
    s.historyItems = m_queue.history();
    return s;
}

} // namespace vel
