/*
 * Keeps the in-memory list of downloads and turns engine events into item changes, published as
 * whole snapshots. An enqueue makes room, stores the item as queued, remembers its request and
 * hands it to the engine; from then on status and progress events move the item forward. Helpers
 * for resubmission, timed retries, integrity checks, subtitles, filing and eviction share that
 * list through the hooks the store gives them. Awaited calls may outlive the store, so the code
 * holds a guarded pointer and rereads items after waiting. The end of the code builds the
 * process-wide store and its engine.
 */
#include "core/downloads/download_store.h"

#include "core/downloads/download_registry_sync.h"
#include "core/downloads/found_downloads.h"

#include "core/downloads/background_downloader_engine.h"
#include "core/downloads/download_restoration.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/sync/connectivity.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>

#include <stdexcept>

namespace vel {

namespace {

// For hosts without a background transfer component: nothing is ever
// transferred, and every answer says so.
class NoopDownloadEngine final : public DownloadEngine {
public:
    // A false answer here makes enqueueOne mark the item failed, so a request on such a host does
    // not stay queued for good.
    QCoro::Task<bool> enqueue(EngineDownloadRequest) override { co_return false; }
    QCoro::Task<bool> cancel(QString) override { co_return false; }
    QCoro::Task<bool> pause(QString) override { co_return false; }
    QCoro::Task<bool> resume(QString) override { co_return false; }
    QCoro::Task<> deleteFile(QString) override { co_return; }
    QCoro::Task<std::optional<std::int64_t>> statFile(QString) override { co_return std::nullopt; }
    QCoro::Task<QString> transportFor(QString) override { co_return builtInTransportName(); }
    QCoro::Task<> updateMetaData(QString, QString) override { co_return; }
    QCoro::Task<std::optional<QString>> moveToSharedStorage(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<RestoredDownloads> restoredItems() override { co_return RestoredDownloads{}; }
};

// Translates engine states into item states. A task the engine no longer finds counts as failed,
// which leaves the item open to a retry; the return after the switch answers for a value outside
// the enumeration.
DownloadItemStatus itemStatusFor(EngineTaskStatus status) {
    switch (status) {
    case EngineTaskStatus::enqueued: return DownloadItemStatus::queued;
    case EngineTaskStatus::running: return DownloadItemStatus::downloading;
    case EngineTaskStatus::complete: return DownloadItemStatus::done;
    case EngineTaskStatus::failed: return DownloadItemStatus::failed;
    case EngineTaskStatus::canceled: return DownloadItemStatus::canceled;
    case EngineTaskStatus::paused: return DownloadItemStatus::paused;
    case EngineTaskStatus::notFound: return DownloadItemStatus::failed;
    }
    return DownloadItemStatus::failed;
}

// Hands out the static pointer itself by reference, so that createDownloadStore can assign through
// it. It stays null until then.
DownloadEngine *&engineSlot() {
    static DownloadEngine *slot = nullptr;
    return slot;
}

} // namespace

// The order of construction matters: the retry scheduler and the integrity callback both use the
// resubmit coordinator, so that one is made first. The helpers capture this store and are owned by
// it.
DownloadStore::DownloadStore(DownloadEngine &engine, Options options, QObject *parent)
    : QObject(parent), m_engine(engine), m_options(std::move(options)) {
    // A caller may leave clock and scheduler null; the system ones fill in before the retry
    // scheduler binds references to them.
    if (!m_options.clock) m_options.clock = &systemClock();
    if (!m_options.scheduler) m_options.scheduler = &systemScheduler();
    m_resubmits = std::make_unique<DownloadResubmitCoordinator>(m_engine, hooks(), m_options.urlProvider);
    m_retryScheduler =
        std::make_unique<DownloadRetryScheduler>(hooks(), *m_resubmits, *m_options.clock, *m_options.scheduler);
    m_integrity = std::make_unique<IntegrityRetryCoordinator>(
        m_engine, hooks(), [this](QString id) { return m_resubmits->resubmitWithFreshSource(std::move(id)); });
    m_subtitles = std::make_unique<SubtitleChildCoordinator>(m_engine, hooks());
    m_mover = std::make_unique<DownloadCategoryMover>(m_engine, hooks());
    m_eviction = std::make_unique<StorageEvictionCoordinator>(
        m_engine, StorageEvictionCoordinator::Hooks{
                      .capBytes = [this] { return m_options.storageCapBytes ? m_options.storageCapBytes() : 0; },
                      .items = [this] { return items(); },
                      .removeChildrenOf = [this](DownloadItem parent) { return m_subtitles->removeChildrenOf(std::move(parent)); },
                      .removeItem =
                          [this](const QString &id) {
                              // Removing the item publishes nothing by itself; eviction has the
                              // separate publish hook for that, so several removals can share one
                              // snapshot.
                              removeItem(id);
                              tellRegistryDeleted(id);
                          },
                      .forgetRequest = [this](const QString &id) { m_resubmits->forgetRequest(id); },
                      .publish = [this] { emitSnapshot(); }});
    // Qt does not support exceptions leaving a slot, so whatever onStatus throws is logged here
    // and goes no further into the event loop.
    connect(&m_engine, &DownloadEngine::statusUpdate, this, [this](const EngineStatusEvent &event) {
        try {
            onStatus(event);
        } catch (...) {
            printWithPrefix(QStringLiteral("download status update failed: "),
                            describeException(std::current_exception()));
        }
    });
    connect(&m_engine, &DownloadEngine::progressUpdate, this, &DownloadStore::onProgress);
    m_resubmits->setOnSourceFailure([this](const QString &id) { onSourceFailure(id); });
    if (ConnectivityStatus *connectivity = m_options.connectivity) {
        // The starting state is read before any change arrives, so the first signal is compared
        // with the real state and not with an assumed one.
        m_online = connectivity->isOnline();
        connect(connectivity, &ConnectivityStatus::changed, this, &DownloadStore::onConnectivityChanged);
    }
}

DownloadStore::~DownloadStore() = default;

DownloadStoreHooks DownloadStore::hooks() {
    return {.item = [this](const QString &id) { return item(id); },
            .put = [this](DownloadItem value) { put(std::move(value)); },
            .publish = [this] { emitSnapshot(); },
            .filename = [this](const QString &id, const QString &url) { return filenameFor(id, url); }};
}

// Returns the items in the order their ids were first stored. The list holds shared pointers to
// constant items, so a snapshot stays unchanged when put later replaces an entry.
DownloadSnapshot DownloadStore::items() const {
    DownloadSnapshot out;
    out.reserve(m_order.size());
    for (const auto &id : m_order) out.append(m_items.value(id));
    return out;
}

bool DownloadStore::isResolving(const QString &id) const {
    const auto current = item(id);
    return current && current->status == DownloadItemStatus::resolving;
}

// Inserts or replaces an item without publishing; callers follow with emitSnapshot. A replaced
// item keeps its place in the order, and the id is copied first because the value is moved from
// afterwards.
void DownloadStore::put(DownloadItem value) {
    const QString id = value.id;
    if (!m_items.contains(id)) m_order.append(id);
    m_items.insert(id, std::make_shared<const DownloadItem>(std::move(value)));
}

// Forgets the item and each file name reserved for it, so another id can use those names. Files on
// disk are not touched, and the caller publishes.
void DownloadStore::removeItem(const QString &id) {
    if (m_items.remove(id)) m_order.removeOne(id);
    for (auto it = m_filenames.begin(); it != m_filenames.end();) {
        it = *it == id ? m_filenames.erase(it) : std::next(it);
    }
}

// The list is copied now but delivered from the event loop, so a listener that calls back into the
// store never runs in the middle of a change. With the store as context object, a pending delivery
// is dropped if the store is destroyed.
void DownloadStore::emitSnapshot() {
    const DownloadSnapshot copy = items();
    QMetaObject::invokeMethod(this, [this, copy] { emit snapshots(copy); }, Qt::QueuedConnection);
}

// Reserves a task file name for an id. If another id already holds the plain name, eight hex
// digits of this id's hash are added, so the same id gets the same tag each time. With stem
// "film", name "film.mp4" and a hash of 0x2a, the result is "film-0000002a.mp4".
QString DownloadStore::filenameFor(const QString &id, const QString &url) {
    QString name = downloadFilename(id, url);
    const auto holder = m_filenames.constFind(name);
    if (holder != m_filenames.constEnd() && *holder != id) {
        const QString tag = QStringLiteral("-%1").arg(std::uint32_t(stableTextHash(id)), 8, 16, QLatin1Char('0'));
        // The tag goes before the extension the URL added; a point inside the
        // cleaned id is part of the name. A shortened name has its extension
        // after the hash.
        const QString stem = downloadFilename(id, QString());
        // Cutting at the stem's length keeps a point inside the id where it is: stem "a.b" and
        // name "a.b.mp4" give "a.b", the tag, then ".mp4".
        if (name.startsWith(stem)) {
            name = stem + tag + name.mid(stem.size());
        } else {
            // Reached when the name does not begin with the stem. A point at position 0 is not
            // taken for an extension, so the tag then goes at the end.
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            name = dot > 0 ? name.left(dot) + tag + name.mid(dot) : name + tag;
        }
    }
    m_filenames.insert(name, id);
    return name;
}

// Shows an item as resolving while its address is looked up. Only a new, failed, canceled or
// already resolving id is accepted; for any other state, such as paused or done, it returns false
// and changes nothing.
bool DownloadStore::markResolving(DownloadItem value) {
    const DownloadItemPtr current = item(value.id);
    if (current && current->status != DownloadItemStatus::failed && current->status != DownloadItemStatus::canceled
        && current->status != DownloadItemStatus::resolving) {
        return false;
    }
    // Remembers what clearResolving should bring back. A second call while still resolving leaves
    // the first memory alone, or the placeholder would replace the real earlier item; a new id
    // drops any leftover entry.
    if (current && current->status != DownloadItemStatus::resolving) {
        m_beforeResolving.insert(value.id, current);
    } else if (!current) {
        m_beforeResolving.remove(value.id);
    }
    put(value.copyWith({.status = DownloadItemStatus::resolving}));
    emitSnapshot();
    return true;
}

// Undoes markResolving: the earlier failed or canceled item returns, and an id that was new
// disappears. Once the item has moved on to another state, such as queued, this does nothing.
void DownloadStore::clearResolving(const QString &id) {
    if (!isResolving(id)) return;
    if (const DownloadItemPtr before = m_beforeResolving.take(id)) {
        // Written straight into the map, since the resolving item already has its place in the
        // order.
        m_items.insert(id, before);
    } else {
        removeItem(id);
    }
    emitSnapshot();
}

void DownloadStore::markFailedNoUrl(const DownloadItem &value) {
    put(value.copyWith({.status = DownloadItemStatus::failed, .error = QStringLiteral("no download url")}));
    emitSnapshot();
}

// Parameters are taken by value because they must survive the suspensions. Room is made before the
// transfer is handed over, and subtitles follow only if the engine accepted the main file.
QCoro::Task<> DownloadStore::enqueue(DownloadItem value, bool requiresWiFi, QList<SubtitleTrack> subtitles,
                                     QString url) {
    if (url.trimmed().isEmpty()) {
        markFailedNoUrl(value);
        co_return;
    }
    // The store can be destroyed while the coroutine is suspended. The guarded pointer turns null
    // then, and each check after an await returns before a member is touched.
    const QPointer<DownloadStore> self(this);
    co_await m_eviction->evictForIncoming(value);
    if (!self) co_return;
    const bool accepted = co_await enqueueOne(value, url, std::nullopt, requiresWiFi);
    if (!self) co_return;
    if (accepted && !subtitles.isEmpty()) {
        // Events may have changed the item during the wait, so the subtitles get the stored state;
        // the passed value serves only if the item is gone.
        const DownloadItemPtr parent = item(value.id);
        co_await m_subtitles->enqueueChildren(parent ? *parent : value, subtitles, std::nullopt, requiresWiFi);
    }
}

QCoro::Task<> DownloadStore::enqueueBatch(QList<DownloadItem> batch, std::optional<QString> groupId,
                                          bool requiresWiFi, QHash<QString, QList<SubtitleTrack>> subtitles,
                                          QHash<QString, QString> urls) {
    // Each id must have an entry in the URL map, and this is checked before anything changes, so a
    // bad call leaves no half-queued batch. The exception reaches the caller through the task. A
    // blank URL passes here and fails just its own item later.
    for (const auto &value : batch) {
        if (!urls.contains(value.id)) {
            throw std::invalid_argument("urls: missing URL for batch item " + value.id.toStdString());
        }
    }
    if (batch.isEmpty()) co_return;
    std::int64_t bytes = 0;
    for (const auto &value : batch) {
        // Items without an address will not be fetched, so no room is cleared for them. For the
        // others the known total counts, or the expected size if the total is below 1: totals 500
        // and 0 with an expected 700 for the second ask for 1200 bytes.
        if (urls.value(value.id).trimmed().isEmpty()) continue;
        bytes += value.totalBytes >= 1 ? value.totalBytes : value.expectedBytes;
    }
    const QPointer<DownloadStore> self(this);
    co_await m_eviction->evictForIncomingBytes(bytes);
    if (!self) co_return;
    // One group serves the whole batch: the first item's series, else the caller's group, else a
    // name made from the first id, so "m1" gives "batch-m1".
    const QString group = batch.first().seriesId ? *batch.first().seriesId
                          : groupId              ? *groupId
                                                 : QStringLiteral("batch-") + batch.first().id;
    for (const auto &value : batch) {
        const bool accepted = co_await enqueueOne(value, urls.value(value.id), group, requiresWiFi);
        if (!self) co_return;
        const QList<SubtitleTrack> tracks = subtitles.value(value.id);
        // A refused item skips only its own subtitles; the loop goes on with the rest.
        if (!accepted || tracks.isEmpty()) continue;
        const DownloadItemPtr parent = item(value.id);
        co_await m_subtitles->enqueueChildren(parent ? *parent : value, tracks, group, requiresWiFi);
        if (!self) co_return;
    }
}

// The common path for single and batch requests. It stores the item as queued before asking the
// engine, so events that arrive during the await find an item to update, and it returns whether
// the engine accepted.
QCoro::Task<bool> DownloadStore::enqueueOne(DownloadItem value, QString url, std::optional<QString> groupId,
                                            bool requiresWiFi) {
    if (url.trimmed().isEmpty()) {
        markFailedNoUrl(value);
        co_return false;
    }
    const QString id = value.id;
    // A finished file filed away from the task folder would be left behind
    // by the new task under the same id: it goes with its record first.
    DownloadItemPtr previous = item(id);
    // The resolving entry was built from the caller's new value and need not carry the old file
    // path, so the item remembered by markResolving is asked instead.
    if (previous && previous->status == DownloadItemStatus::resolving) previous = m_beforeResolving.value(id);
    const QPointer<DownloadStore> self(this);
    if (previous && previous->filePath) {
        co_await m_engine.deleteFile(id);
        if (!self) co_return false;
    }
    // The host is set before the metadata text is made below, so both come from the same stored
    // item.
    DownloadItem stored = value.copyWith({.status = DownloadItemStatus::queued, .requiresWiFi = requiresWiFi});
    stored.sourceHost = downloadUrlHost(url);
    put(stored);
    // A request made afresh must not inherit retries or an address refresh already used up by an
    // earlier attempt under this id.
    m_integrity->reset(id);
    m_resubmits->resetAuthBudget(id);
    m_retryScheduler->reset(id);
    emitSnapshot();
    const EngineDownloadRequest request{.taskId = id,
                                        .url = url,
                                        .filename = filenameFor(id, url),
                                        .metaData = stored.metaDataText(),
                                        .groupId = groupId,
                                        .requiresWiFi = requiresWiFi,
                                        .priority = stored.priority};
    // Remembered before the engine answers, so retry can submit it again even if the engine
    // refuses it now.
    m_resubmits->remember(id, request);
    const bool accepted = co_await m_engine.enqueue(request);
    if (!self) co_return false;
    if (!accepted) {
        // The item is read again because it may have been removed during the await; a removed item
        // must not come back as failed.
        if (const DownloadItemPtr current = item(id)) {
            put(current->copyWith({.status = DownloadItemStatus::failed}));
            emitSnapshot();
        }
    }
    co_return accepted;
}

// Neither pause nor resume changes the item. Its state follows from the status event the engine
// sends, so a refused call leaves the list as it was.
QCoro::Task<> DownloadStore::pause(QString id) { (void)co_await m_engine.pause(id); }
QCoro::Task<> DownloadStore::resume(QString id) { (void)co_await m_engine.resume(id); }

QCoro::Task<> DownloadStore::cancel(QString id) {
    // If the mark from a running reorder stayed, onStatus would swallow the canceled event of this
    // cancel and the item would go on looking queued.
    m_reprioritising.remove(id);
    (void)co_await m_engine.cancel(id);
}

// A retry asked for by hand starts with all allowances reset. Requests are held in memory only, so
// a restored item has none and its request must be rebuilt from a fresh lookup.
QCoro::Task<> DownloadStore::retry(QString id) {
    m_integrity->reset(id);
    m_resubmits->resetAuthBudget(id);
    m_retryScheduler->reset(id);
    if (m_resubmits->hasRequest(id)) {
        co_await m_resubmits->resubmit(id);
    } else {
        co_await m_resubmits->rebuildRequestAndResubmit(id);
    }
}

// Stores the new priority for an item in any state, but only a queued one is withdrawn and
// submitted again; a running transfer is not interrupted.
QCoro::Task<> DownloadStore::reorder(QString id, int priority) {
    const DownloadItemPtr current = item(id);
    if (!current) co_return;
    const bool wasQueued = current->status == DownloadItemStatus::queued;
    const DownloadItem updated = current->copyWith({.priority = priority});
    put(updated);
    emitSnapshot();
    persistMetaData(updated);
    if (!wasQueued) co_return;
    // Set before the cancel, since its canceled event may arrive during the await. onStatus uses
    // up the mark and ignores that event, which would otherwise show the item as canceled.
    m_reprioritising.insert(id);
    const QPointer<DownloadStore> self(this);
    (void)co_await m_engine.cancel(id);
    if (!self) co_return;
    if (m_resubmits->hasRequest(id)) {
        co_await m_resubmits->resubmit(id);
    } else {
        co_await m_resubmits->rebuildRequestAndResubmit(id);
    }
}

void DownloadStore::markWatched(const QString &id, DownloadTime at) {
    const DownloadItemPtr current = item(id);
    if (!current) return;
    const DownloadItem updated = current->copyWith({.watchedAt = at});
    put(updated);
    emitSnapshot();
    persistMetaData(updated);
}

// Fills in title, subtitle and artwork for an item that knows nothing beyond its file. Any other
// item is left alone and the answer is false, so richer details are not overwritten. Path, status
// and sizes stay as they were.
bool DownloadStore::describe(const QString &id, const MediaItem &described) {
    const DownloadItemPtr current = item(id);
    if (!current || !knowsOnlyItsFile(*current)) return false;
    DownloadItem updated = *current;
    updated.title = described.title();
    updated.subtitle = described.subtitle();
    updated.artSeed = described.artSeed();
    updated.artUrl = mediaItemToDownloadItem(described).artUrl;
    put(updated);
    emitSnapshot();
    persistMetaData(updated);
    return true;
}

void DownloadStore::persistMetaData(const DownloadItem &value) {
    // The lambda captures nothing on purpose: a coroutine keeps its parameters in its own frame,
    // while captures would vanish with the closure when this method returns. The engine is held by
    // reference and must outlive the write.
    auto write = [](DownloadEngine &engine, QString id, QString text) -> QCoro::Task<> {
        try {
            co_await engine.updateMetaData(id, text);
        } catch (...) {
            // The record keeps its older metadata; the item in memory is right.
        }
    };
    fireAndForget(write(m_engine, value.id, value.metaDataText()), QStringLiteral("download metadata write failed: "));
}

QCoro::Task<> DownloadStore::del(QString id) {
    // Over a folder that cannot be written the file and its record stay:
    // dropping the item would only hide it until the next start.
    if (!m_engine.canWrite()) {
        printWithPrefix(QStringLiteral("[downloads] "), QStringLiteral("not deleted, the data folder cannot be written: ") + id);
        co_return;
    }
    // This pointer keeps the parent's data alive through the awaits, so its subtitles can still be
    // removed even if the list changes meanwhile.
    const DownloadItemPtr current = item(id);
    const QPointer<DownloadStore> self(this);
    (void)co_await m_engine.cancel(id);
    if (!self) co_return;
    // The transfer is canceled first so that it does not go on writing to the file being deleted.
    // The item leaves the list only after file and subtitles are dealt with.
    co_await m_engine.deleteFile(id);
    if (!self) co_return;
    if (current) co_await m_subtitles->removeChildrenOf(*current);
    if (!self) co_return;
    removeItem(id);
    tellRegistryDeleted(id);
    // Request, retry state and reorder mark go with the item; a retry left pending could otherwise
    // start the deleted download again.
    m_resubmits->forgetRequest(id);
    m_retryScheduler->reset(id);
    m_reprioritising.remove(id);
    emitSnapshot();
}

// Merges what the engine kept from earlier runs into the list, with a single snapshot at the end,
// and none if nothing was added.
QCoro::Task<> DownloadStore::restore() {
    const QPointer<DownloadStore> self(this);
    const RestoredDownloads restored = co_await m_engine.restoredItems();
    if (!self) co_return;
    bool added = false;
    for (const auto &value : restored.items) {
        // An item already in memory is newer than its stored record and wins. This also makes a
        // second call harmless to running downloads.
        if (m_items.contains(value.id)) continue;
        put(value);
        added = true;
        // A record an earlier version kept finished beside its verdict: its
        // file loses the finished mark too.
        if (value.status == DownloadItemStatus::integrityFailed && m_engine.canWrite())
            fireAndForget(m_engine.rejectFile(value.id, value.metaDataText()), QStringLiteral("download verdict write failed: "));
    }
    for (const auto &child : restored.pendingSubtitleChildren) m_subtitles->registerRestored(child);
    if (added) emitSnapshot();
}

// Applies one engine event, and the order of the checks matters: subtitles leave first, then the
// cancel that belongs to a reorder, then an authorization failure that a fresh address may cure.
// Only what remains changes the item's visible state.
void DownloadStore::onStatus(const EngineStatusEvent &event) {
    // Subtitle transfers never become items and never reach the retries.
    if (m_subtitles->handleStatus(event.taskId, event.status, event.filePath)) return;
    const QString &id = event.taskId;
    DownloadItemPtr current = item(id);
    if (!current) return;
    if (event.status == EngineTaskStatus::canceled && m_reprioritising.remove(id)) return;
    // When the coordinator takes on the refresh it answers true, and the item is neither marked
    // failed nor given a timed retry. Otherwise the event continues as an ordinary failure.
    if (event.status == EngineTaskStatus::failed && event.authError
        && m_resubmits->tryRefreshOnAuthError(id, *current)) {
        return;
    }
    if (event.status == EngineTaskStatus::failed) {
        m_retryScheduler->schedule(id, *current);
        // Scheduling can store a changed item through the hooks. Going on with the older copy
        // would overwrite that change in the put below.
        current = item(id);
        if (!current) return;
    }
    const DownloadItemStatus status = itemStatusFor(event.status);
    // A finished transfer told again (the paths handed on at start) is the
    // same file that already failed its check: it stays failed, and is not
    // fetched again unasked.
    if (status == DownloadItemStatus::done && current->status == DownloadItemStatus::integrityFailed) {
        if (event.filePath && event.filePath != current->filePath) {
            put(current->copyWith({.filePath = event.filePath}));
            emitSnapshot();
        }
        return;
    }
    // Worked out against the old state, before put replaces it, because afterwards a first
    // completion looks the same as a repeated one.
    const bool completes = status == DownloadItemStatus::done && current->status != DownloadItemStatus::done;
    DownloadItem updated = current->copyWith({.status = status});
    if (event.status == EngineTaskStatus::failed) {
        updated.lastHttpStatus = event.statusCode;
        // The reason of this failure; a full disk that an earlier one met
        // says nothing about this one.
        if (event.error) updated.error = event.error;
        else if (updated.error == diskFullError()) updated.error.reset();
    }
    // The last progress event may stop short of the end: 980 of 1000 bytes becomes 1000 of 1000.
    // With an unknown total the received count stays.
    if (status == DownloadItemStatus::done && updated.totalBytes > 0) updated.receivedBytes = updated.totalBytes;
    if (event.filePath) updated.filePath = event.filePath;
    put(updated);
    emitSnapshot();
    // A completion the engine delivers again (after a restart) is registered once.
    if (completes) tellRegistryCompleted(updated);
    if (status == DownloadItemStatus::done) {
        m_resubmits->resetAuthBudget(id);
        // Checking and filing run on after this handler returns, so listeners may see the item as
        // done before its check has finished.
        fireAndForget(afterCompletion(id), QStringLiteral("download completion check failed: "));
    }
}

void DownloadStore::onSourceFailure(const QString &id) {
    const DownloadItemPtr current = item(id);
    if (!current) return;
    // The back-off goes on as after a failed transfer; once its retries are
    // used up the item stays failed for the person to retry.
    m_retryScheduler->schedule(id, *current);
    // Read again for the same reason as in onStatus: the scheduler may have stored a newer item,
    // and the failed state is laid over that one.
    if (const DownloadItemPtr scheduled = item(id)) {
        put(scheduled->copyWith({.status = DownloadItemStatus::failed}));
        emitSnapshot();
    }
}

// Connected only when a connectivity object was given, so the pointer is set here. Only a change
// from offline to online triggers the retries; a repeated online signal does not.
void DownloadStore::onConnectivityChanged() {
    const bool online = m_options.connectivity->isOnline();
    const bool back = online && !m_online;
    m_online = online;
    // Whatever failed while the service was out of reach need not wait out
    // the rest of its back-off.
    if (back) m_retryScheduler->retryWaitingNow();
}

void DownloadStore::onProgress(const EngineProgressEvent &event) {
    const DownloadItemPtr current = item(event.taskId);
    if (!current) return;
    // Some events carry no usable total. With a stored total of 1000, an event total of 0 or -1
    // keeps the 1000. The status is not touched here.
    put(current->copyWith({.receivedBytes = event.receivedBytes,
                           .totalBytes = event.totalBytes >= 1 ? event.totalBytes : current->totalBytes}));
    emitSnapshot();
}

// Runs the integrity check and then files the finished download. The check can change the item, so
// it is read again, and only one still marked done is moved; a file that failed stays where it is.
QCoro::Task<> DownloadStore::afterCompletion(QString id) {
    const QPointer<DownloadStore> self(this);
    co_await m_integrity->verify(id);
    if (!self) co_return;
    const DownloadItemPtr current = item(id);
    if (current && current->status == DownloadItemStatus::done) co_await m_mover->moveIfNeeded(*current);
}

// Without an installed registry sync these calls do nothing.
void DownloadStore::tellRegistryCompleted(const DownloadItem &value) {
    if (DownloadRegistrySync *sync = downloadRegistrySync()) {
        fireAndForget(sync->onCompleted(value), QStringLiteral("DownloadRegistrySync: "));
    }
}

void DownloadStore::tellRegistryDeleted(const QString &id) {
    if (DownloadRegistrySync *sync = downloadRegistrySync()) {
        fireAndForget(sync->onDeleted(id, sync->deviceId()), QStringLiteral("DownloadRegistrySync: "));
    }
}

// Gives the background engine for callers that need it directly. The result is null before the
// default store is built, and also on a host that got the engine that does nothing.
DownloadEngine *downloadEngineSlot() { return engineSlot(); }

namespace {
DownloadStore *&installedStore() {
    static DownloadStore *store = nullptr;
    return store;
}
} // namespace

// Replaces the store that downloadStore returns. Ownership stays with the caller, who must install
// null before destroying the store; null brings back the default one.
void installDownloadStore(DownloadStore *store) { installedStore() = store; }

namespace {

// The desktop build always has the background transfer component; a host
// without one (no application object to own its thread) gets the engine that
// does nothing.
DownloadStore *createDownloadStore() {
    DownloadEngine *engine = nullptr;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // Wi-Fi-only transfers follow the platform's network type.
        networkTypeSignal().attach();
        // Owned by the application, so its thread stops before the process ends.
        auto *component = new TransferService(
            TransferService::Options{
                .baseDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                .downloadLocation = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                .networkType = &networkTypeSignal(),
                .foundFilesGroup = downloadTaskGroup(),
                .foundFileMetaData = foundDownloadMetaData},
            app);
        auto *background = new BackgroundDownloaderEngine(*component, {}, component);
        // Lives as long as the engine it publishes on.
        auto restoration = std::make_shared<DownloadRestorationCoordinator>(
            DownloadRestorationCoordinator::portOver(*component),
            [background](const EngineStatusEvent &event) { emit background->statusUpdate(event); });
        // Both callbacks share one coordinator and are set before the store exists, so the first
        // restore already finds them.
        background->setRestoration([restoration] { return restoration->restoredItems(); });
        background->setBackfill([restoration] { return restoration->backfillCompletedFilePaths(); });
        engineSlot() = background;
        engine = background;
    } else {
        engine = new NoopDownloadEngine;
    }
    // The store has no parent and is not deleted, so it lasts for the process. Cap and URL
    // provider are passed as functions and read when needed, so a changed storage cap applies
    // without a rebuild.
    return new DownloadStore(*engine,
                             DownloadStore::Options{.storageCapBytes = [] { return demoSettings().storageCapBytes(); },
                                                    .urlProvider = [] { return &appDownloadUrlProvider(); },
                                                    .connectivity = &demoConnectivity()});
}

} // namespace

// An installed store is looked up on every call and comes first. The default is built once, on the
// first call without one; if no application object exists at that moment, the engine that does
// nothing is kept for the whole process.
DownloadStore &downloadStore() {
    if (DownloadStore *installed = installedStore()) return *installed;
    static DownloadStore *store = createDownloadStore();
    return *store;
}

} // namespace vel
