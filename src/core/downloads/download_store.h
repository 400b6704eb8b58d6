#pragma once
// The one owner of every download item while the process runs. Every
// download operation goes through it; it hands transfers to the engine,
// applies the engine's events and publishes a snapshot after each change.

#include "core/downloads/download_engine.h"
#include "core/downloads/download_housekeeping.h"
#include "core/downloads/download_item.h"
#include "core/downloads/download_restoration.h"
#include "core/downloads/download_source.h"
#include "core/downloads/subtitle_downloads.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vel {

class ConnectivityStatus;

using DownloadSnapshot = QList<DownloadItemPtr>;

class DownloadStore : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The user's cap in bytes, read at each eviction; 0 means none.
        std::function<std::int64_t()> storageCapBytes;
        // The source of fresh addresses; null while there is none.
        std::function<UrlProvider *()> urlProvider;
        const Clock *clock = nullptr;
        Scheduler *scheduler = nullptr;
        // Whether the service can be reached; when it comes back, the
        // downloads waiting for a timed retry are tried at once. Null: none.
        ConnectivityStatus *connectivity = nullptr;
    };

    DownloadStore(DownloadEngine &engine, Options options, QObject *parent = nullptr);
    ~DownloadStore() override;

    DownloadEngine &engine() const { return m_engine; }

    // Every item in the order its id was first stored, built anew on each read.
    DownloadSnapshot items() const;
    DownloadItemPtr item(const QString &id) const { return m_items.value(id); }
    bool isResolving(const QString &id) const;

    bool markResolving(DownloadItem item);
    void clearResolving(const QString &id);
    QCoro::Task<> enqueue(DownloadItem item, bool requiresWiFi, QList<SubtitleTrack> subtitles, QString url);
    // Throws std::invalid_argument ("urls: missing URL for batch item <id>")
    // before anything changes when an item has no URL.
    QCoro::Task<> enqueueBatch(QList<DownloadItem> items, std::optional<QString> groupId, bool requiresWiFi,
                               QHash<QString, QList<SubtitleTrack>> subtitles, QHash<QString, QString> urls);

    QCoro::Task<> pause(QString id);
    QCoro::Task<> resume(QString id);
    QCoro::Task<> cancel(QString id);
    QCoro::Task<> retry(QString id);
    QCoro::Task<> reorder(QString id, int priority);
    void markWatched(const QString &id, DownloadTime at);
    // Puts the title, artist and art of `item` into the record of `id`, kept
    // for the next start; false when the store has no such record, or it
    // still knows more of its item than its file.
    bool describe(const QString &id, const MediaItem &item);
    QCoro::Task<> del(QString id);
    QCoro::Task<> restore();

    DownloadResubmitCoordinator &resubmits() { return *m_resubmits; }
    DownloadRetryScheduler &retryScheduler() { return *m_retryScheduler; }
    StorageEvictionCoordinator &eviction() { return *m_eviction; }
    SubtitleChildCoordinator &subtitles() { return *m_subtitles; }
    DownloadCategoryMover &mover() { return *m_mover; }

signals:
    // One per change, delivered on a later event-loop turn: a listener that
    // connects after reading items() misses nothing.
    void snapshots(const vel::DownloadSnapshot &items);

private:
    void put(DownloadItem item);
    void removeItem(const QString &id);
    void emitSnapshot();
    QString filenameFor(const QString &id, const QString &url);
    QCoro::Task<bool> enqueueOne(DownloadItem item, QString url, std::optional<QString> groupId, bool requiresWiFi);
    void markFailedNoUrl(const DownloadItem &item);
    void persistMetaData(const DownloadItem &item);
    void onStatus(const EngineStatusEvent &event);
    void onProgress(const EngineProgressEvent &event);
    // No fresh address could be had for a retry: a failed attempt like a
    // failed transfer, with the next timed retry.
    void onSourceFailure(const QString &id);
    void onConnectivityChanged();
    QCoro::Task<> afterCompletion(QString id);
    DownloadStoreHooks hooks();
    void tellRegistryCompleted(const DownloadItem &item);
    void tellRegistryDeleted(const QString &id);

    DownloadEngine &m_engine;
    Options m_options;
    QList<QString> m_order;
    QHash<QString, DownloadItemPtr> m_items;
    // Task file name to the id it was given to, so two ids that clean to one
    // name never share a file.
    QHash<QString, QString> m_filenames;
    std::unique_ptr<DownloadResubmitCoordinator> m_resubmits;
    std::unique_ptr<IntegrityRetryCoordinator> m_integrity;
    std::unique_ptr<DownloadRetryScheduler> m_retryScheduler;
    std::unique_ptr<StorageEvictionCoordinator> m_eviction;
    std::unique_ptr<SubtitleChildCoordinator> m_subtitles;
    std::unique_ptr<DownloadCategoryMover> m_mover;
    QSet<QString> m_reprioritising;
    QHash<QString, DownloadItemPtr> m_beforeResolving;
    bool m_online = true;
};

// The process-wide store, created on first read; a store installed by a test
// stands in for it until uninstalled with nullptr.
DownloadStore &downloadStore();
void installDownloadStore(DownloadStore *store);
// The engine of the background transfer component the store runs over; null
// when it runs over the engine that does nothing.
DownloadEngine *downloadEngineSlot();

} // namespace vel
