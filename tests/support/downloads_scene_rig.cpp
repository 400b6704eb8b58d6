/*
 * Sets a real DownloadStore and its controller on top of a fake engine, so a scene gets fixed
 * items without a network or files. populate() hands its list to the engine as restored state,
 * lets the store load it, adds one more item through the store and then refreshes the controller.
 * The controller is made on first use and asks for network type and offline items through
 * callbacks, so it sees the rig's fields as they are at each call.
 */
#include "support/downloads_scene_rig.h"

#include "core/data/demo_catalog.h"
#include "core/l10n/l10n_support.h"
#include <QCoro/QCoroTask>

#include <QQmlEngine>

namespace vel::test {

namespace {

DownloadItem sample(const QString &id, const QString &title, MediaKind kind, DownloadItemStatus status,
                    std::int64_t received, std::int64_t total) {
    DownloadItem item;
    item.id = item.mediaId = id;
    item.title = title;
    item.kind = kind;
    item.status = status;
    item.receivedBytes = received;
    item.totalBytes = total;
    // The remainder keeps the seed between 0 and 39, and the same id gives the same seed within a
    // run.
    item.artSeed = std::int64_t(qHash(id) % 40);
    return item;
}

} // namespace

// The header declares engine, store and controller in that order, so the engine exists before the
// store is built on it and outlives both at destruction.
DownloadsSceneRig::DownloadsSceneRig(QObject *parent)
    : QObject(parent), m_store(std::make_unique<DownloadStore>(m_engine, DownloadStore::Options{})) {}

DownloadsSceneRig::~DownloadsSceneRig() = default;

DownloadsController *DownloadsSceneRig::controller() {
    if (!m_controller) {
        m_controller = std::make_unique<DownloadsController>(DownloadsController::Deps{
            .store = m_store.get(),
            .wifiProbe = [this]() -> std::optional<bool> {
                if (m_wifi < 0) return std::nullopt;
                return m_wifi == 1;
            },
            .offlineItems = [this] {
                QList<MediaItem> out;
                // Before populate() has run the list is empty, whatever withOffline says.
                if (!m_withOffline || !m_populated) return out;
                const auto &items = demoCatalogOnlyItems();
                for (qsizetype i = 0; i < std::min<qsizetype>(2, items.size()); ++i) out.append(items.at(i));
                return out;
            },
            .watchProgress = [] { return QHash<QString, double>{{QStringLiteral("ep1"), 0.5}}; },
            .texts = []() -> const AppLocalizations & { return currentLocalizations(); }});
        // The unique_ptr owns the controller, so the QML engine must not garbage-collect it.
        QQmlEngine::setObjectOwnership(m_controller.get(), QQmlEngine::CppOwnership);
    }
    return m_controller.get();
}

void DownloadsSceneRig::setWifi(int value) {
    if (m_wifi == value) return;
    m_wifi = value;
    emit wifiChanged();
    if (m_controller) m_controller->refreshHistory();
}

void DownloadsSceneRig::populate() {
    using S = DownloadItemStatus;
    const std::int64_t mb = 1024 * 1024;
    QList<DownloadItem> items;
    auto episode = [&](const char *id, const char *title, S status, std::int64_t received, std::int64_t total) {
        DownloadItem item = sample(QString::fromLatin1(id), QString::fromUtf8(title), MediaKind::Series, status,
                                   received, total);
        item.seriesId = QStringLiteral("sr1");
        item.subtitle = QStringLiteral("Northern Lights");
        return item;
    };
    // The id ep1 matches the key in the controller's watchProgress callback, so this finished
    // episode counts as half watched (0.5).
    DownloadItem watched = episode("ep1", "Episode 1", S::done, 420 * mb, 420 * mb);
    watched.filePath = QStringLiteral("/nonexistent/ep1.mp4");
    items << watched << episode("ep2", "Episode 2", S::downloading, 160 * mb, 400 * mb);
    DownloadItem wifi = episode("ep3", "Episode 3", S::queued, 0, 380 * mb);
    wifi.requiresWiFi = true;
    items << wifi;
    auto track = [&](const char *id, const char *title, S status) {
        // A finished track has all 8 MB; any other status shows 3 of 8 MB.
        DownloadItem item = sample(QString::fromLatin1(id), QString::fromUtf8(title), MediaKind::Song, status,
                                   status == S::done ? 8 * mb : 3 * mb, 8 * mb);
        item.albumId = QStringLiteral("al1");
        item.subtitle = QStringLiteral("Quiet Harbour");
        return item;
    };
    items << track("t1", "Morning Tide", S::done) << track("t2", "Salt Wind", S::paused);
    items << sample(QStringLiteral("m2"), QStringLiteral("The Long Road"), MediaKind::Movie, S::failed, 0, 900 * mb)
          << sample(QStringLiteral("m3"), QStringLiteral("Glass City"), MediaKind::Movie, S::integrityFailed, 0, 0)
          << sample(QStringLiteral("m4"), QStringLiteral("Paper Moons"), MediaKind::Movie, S::canceled, 0, 0)
          << sample(QStringLiteral("p1"), QStringLiteral("Tech Talk 12"), MediaKind::Podcast, S::queued, 0, 45 * mb)
          << sample(QStringLiteral("s9"), QString(), MediaKind::Song, S::done, 5 * mb, 5 * mb);
    // The list must be in the engine before restore(), which reads it from there, and m_populated
    // must be set before the refresh below, because the offline callback checks it.
    m_engine.restored.items = items;
    m_populated = true;
    // The fake engine answers at once and never throws.
    QCoro::waitFor(m_store->restore());
    m_store->markResolving(sample(QStringLiteral("m1"), QStringLiteral("Harbour Lights"), MediaKind::Movie,
                                  S::queued, 0, 0));
    // Going through controller() creates the controller if no view has read the property yet.
    controller()->refreshHistory();
}

void DownloadsSceneRig::progress(const QString &id, qint64 received, qint64 total) {
    m_engine.sendProgress(id, received, total);
}

void registerDownloadsSceneRig() {
    // Must run before QML that imports VelnoriaTest is loaded.
    qmlRegisterType<DownloadsSceneRig>("VelnoriaTest", 1, 0, "DownloadsSceneRig");
}

} // namespace vel::test
