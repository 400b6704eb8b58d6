// The warm window around the current item and the episode prefetch runner.
#include "core/playback/coordinators/download_store_seam.h"
#include "core/playback/coordinators/prefetch_runner.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/playback/coordinators/warm_window.h"
#include "fake_playback_service.h"
#include "support/fake_clock.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// Gives each item a 42 s duration and no address, so a 42 s duration on a warm entry can only have
// come from the item; the manifest below sets none.
MediaItem item(const char *id, MediaKind kind) {
    return MediaItem(QString::fromLatin1(id), QString(), QString(), kind, 1,
                     {.source = MediaSource(std::nullopt, std::nullopt, 42s)});
}

// Builds a manifest with one variant. The mime type matters most here: burstLeadsToOneResolution
// expects video/mp4 to fill the video address of the entry and audio/mpeg the audio address.
PlaybackManifestPtr manifest(const char *url, const char *mime, std::optional<QDateTime> expiresAt = {}) {
    auto m = std::make_shared<PlaybackManifest>();
    PlaybackVariant v;
    v.url = QUrl(QString::fromLatin1(url));
    v.quality = QStringLiteral("hd");
    v.mimeType = QString::fromLatin1(mime);
    v.height = 720;
    m->variants = {v};
    m->expiresAt = expiresAt;
    return m;
}

// Member order matters: members are initialised in declaration order, and the scheduler needs the
// clock while the coordinator needs the clock, the scheduler and the service. The offline lambda
// captures this, so a Rig has to stay where it was built.
struct Rig {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    test::FakePlaybackService service;
    QStringList downloaded;
    WarmWindowCoordinator warm{service,
                               {.offlineDecision = [this](const MediaItem &m) -> OfflinePlaybackDecision {
                                    // The list is read at call time, so a test may fill it after
                                    // the Rig is built. An id that is not in it counts as
                                    // unavailable offline.
                                    if (!downloaded.contains(m.id())) return OfflineUnavailable{};
                                    return OfflinePlayable{
                                        m.copyWith({.source = MediaSource(std::nullopt, QUrl(QStringLiteral("file:///d")), 1s)}),
                                        std::make_shared<PlaybackManifest>()};
                                },
                                .streamingQuality = [] { return StreamQuality::hd; },
                                .preferCellularAudio = [] { return false; }},
                               clock,
                               scheduler};
};

} // namespace

class TstWarmWindow : public QObject {
    Q_OBJECT

private slots:
    // Refreshes come at 0, 200 and 400 ms. Each one restarts the 500 ms wait, so nothing has been
    // sent at 899 ms and a single batch leaves at 900 ms, built from the last call only; item x is
    // never requested.
    void burstLeadsToOneResolution() {
        Rig rig;
        rig.service.manifests.insert(QStringLiteral("f1"), manifest("https://h/f1.mp4", "video/mp4"));
        rig.service.manifests.insert(QStringLiteral("s1"), manifest("https://h/s1.mp3", "audio/mpeg"));
        rig.warm.refresh({}, std::nullopt, item("x", MediaKind::Movie));
        rig.scheduler.advance(200ms);
        rig.warm.refresh({item("s1", MediaKind::Song)}, std::nullopt, item("f1", MediaKind::Movie));
        rig.scheduler.advance(200ms);
        // The current item is the last argument and leads the batch. f1 is also passed as the
        // second argument yet is requested once, and of the three items in the list only s1 and n2
        // make it in.
        rig.warm.refresh({item("s1", MediaKind::Song), item("n2", MediaKind::Movie), item("n3", MediaKind::Movie)},
                         item("f1", MediaKind::Movie), item("f1", MediaKind::Movie));
        rig.scheduler.advance(499ms);
        QVERIFY(rig.service.batches.isEmpty());
        rig.scheduler.advance(1ms);
        QCOMPARE(rig.service.batches, (QList<QStringList>{{"f1", "s1", "n2"}}));
        const auto film = rig.warm.entryFor(QStringLiteral("f1"));
        QVERIFY(film);
        QCOMPARE(film->source.videoUrl(), std::optional<QUrl>(QUrl(QStringLiteral("https://h/f1.mp4"))));
        QVERIFY(!film->source.audioUrl());
        QCOMPARE(film->source.duration(), Micros(42s));
        QCOMPARE(film->tier, WarmTier::url);
        const auto song = rig.warm.entryFor(QStringLiteral("s1"));
        QVERIFY(song && song->source.audioUrl() && !song->source.videoUrl());
        // n2 was requested, but the fake holds no manifest for it, so no entry appears.
        QVERIFY(!rig.warm.entryFor(QStringLiteral("n2")));
    }

    // An entry is reused until its manifest expires. The first refresh asks for cur and f1; the
    // second asks for cur alone, because f1 is still live and cur, having no manifest in the fake,
    // gained no entry.
    void keepsLiveEntriesAndRefetchesExpired() {
        Rig rig;
        rig.service.manifests.insert(QStringLiteral("f1"),
                                     manifest("https://h/f1.mp4", "video/mp4", rig.clock.now().addSecs(60)));
        const auto refreshWith = [&] {
            rig.warm.refresh({item("f1", MediaKind::Movie)}, std::nullopt, item("cur", MediaKind::Movie));
            rig.scheduler.advance(500ms);
        };
        refreshWith();
        refreshWith();
        QCOMPARE(rig.service.batches, (QList<QStringList>{{"cur", "f1"}, {"cur"}}));
        // The two refreshes used up 1 s, so this brings the clock to 61 s, past the expiry set at
        // 60 s. The entry is then no longer handed out, and the next refresh requests f1 again.
        rig.scheduler.advance(60s);
        QVERIFY(!rig.warm.entryFor(QStringLiteral("f1")));
        refreshWith();
        QCOMPARE(rig.service.batches.last(), (QStringList{"cur", "f1"}));
    }

    // The gate holds the first batch open. The waits for b and c both run out meanwhile without
    // starting a second batch, and once the first ends only the latest window, c, is resolved.
    void refreshesDuringResolutionCollapse() {
        Rig rig;
        rig.service.gate.emplace();
        rig.warm.refresh({}, std::nullopt, item("a", MediaKind::Movie));
        rig.scheduler.advance(500ms);
        QVERIFY(rig.warm.isResolving());
        rig.warm.refresh({}, std::nullopt, item("b", MediaKind::Movie));
        rig.scheduler.advance(500ms);
        rig.warm.refresh({}, std::nullopt, item("c", MediaKind::Movie));
        rig.scheduler.advance(500ms);
        QCOMPARE(rig.service.batches.size(), 1);
        // Keep a copy of the future before the optional is emptied, and empty it before completing
        // the future. Otherwise the follow-up batch for c could still find a gate in place.
        SharedFuture<void> first = *rig.service.gate;
        rig.service.gate.reset();
        first.setValue();
        QTRY_VERIFY(!rig.warm.isResolving());
        QCOMPARE(rig.service.batches, (QList<QStringList>{{"a"}, {"c"}}));
    }

    // A positive offline decision is enough for a ready entry of tier bytes: the batch list stays
    // empty even after the full 500 ms wait.
    void downloadedItemIsReadyWithoutRequest() {
        Rig rig;
        rig.downloaded = {QStringLiteral("d1")};
        rig.warm.refresh({}, std::nullopt, item("d1", MediaKind::Movie));
        rig.scheduler.advance(500ms);
        QVERIFY(rig.service.batches.isEmpty());
        const auto entry = rig.warm.entryFor(QStringLiteral("d1"));
        QVERIFY(entry && entry->ready && entry->tier == WarmTier::bytes);
    }

    void prefetchesFollowingEpisodes() {
        QList<Episode> episodes;
        for (int i = 1; i <= 10; ++i) {
            episodes.append(Episode(QStringLiteral("tpf-e%1").arg(i), 1, i, QStringLiteral("E%1").arg(i), 1s, MediaSource()));
        }
        // The runner is given only an episode id, so the series has to be registered first for it
        // to find what follows tpf-e3.
        registerLiveSeries(SeriesDetail(QStringLiteral("tpf"), {Season(1, episodes)}));
        test::FakeDownloadEngine engine;
        engine.restored.items = {DownloadItem{.id = QStringLiteral("tpf-e4"), .seriesId = QStringLiteral("tpf"),
                                              .status = DownloadItemStatus::done, .totalBytes = 10}};
        DownloadStore store(engine, {});
        // Wait for the restore before the runner asks the store, or tpf-e4 would not yet be known
        // as downloaded.
        test::waitForOrThrow(store.restore());
        auto enqueuedIds = [&] {
            QStringList ids;
            for (const auto &r : engine.enqueued) ids.append(r.taskId);
            return ids;
        };
        LocalHeuristicPolicy policy;
        // Both values are captured by reference, so changing them later in the test reaches the
        // same runner.
        std::int64_t count = 2;
        bool wifi = true;
        PrefetchRunner runner({.prefetchCount = [&] { return count; },
                               .storageCapBytes = [] { return std::int64_t(0); },
                               .downloadQuality = [] { return StreamQuality::hd; },
                               .onWifi = [&] { return wifi; },
                               .downloadStore = [&] { return &store; },
                               .policy = [&] { return &policy; },
                               .resolveSource = [](MediaItem m, StreamQuality) -> QCoro::Task<ResolvedDownloadSource> {
                                   ResolvedDownloadSource r{.url = QStringLiteral("https://d/") + m.id(), .sizeBytes = 5};
                                   co_return r;
                               }});
        // After e3 comes e4, which is already downloaded and does not use up the count of 2, so e5
        // and e6 are queued.
        test::waitForOrThrow(runner.maybePrefetchAfter(QStringLiteral("tpf-e3")));
        QCOMPARE(enqueuedIds(), (QStringList{"tpf-e5", "tpf-e6"}));
        QVERIFY(engine.enqueued[0].requiresWiFi && engine.enqueued[1].requiresWiFi);
        QCOMPARE(store.item(QStringLiteral("tpf-e5"))->expectedBytes, std::int64_t(5));
        // Each condition is tried by itself: first no Wi-Fi with a count of 2, then Wi-Fi with a
        // count of 0. Neither adds to the two requests already made.
        wifi = false;
        test::waitForOrThrow(runner.maybePrefetchAfter(QStringLiteral("tpf-e3")));
        count = 0;
        wifi = true;
        test::waitForOrThrow(runner.maybePrefetchAfter(QStringLiteral("tpf-e3")));
        QCOMPARE(engine.enqueued.size(), 2);
    }

    void freeStorage() {
        // A cap of 0 means no limit, not no room, and yields a fixed large figure. The runner
        // above relies on this, as its cap is 0 and it still queues episodes.
        QCOMPARE(PrefetchRunner::freeStorage(0, {}), std::int64_t(1125899906842624));
        // Only the finished item counts against the cap: 100 - 30 = 70, with the 50 bytes of the
        // queued one left out.
        const QList<DownloadItem> d{DownloadItem{.status = DownloadItemStatus::done, .totalBytes = 30},
                                    DownloadItem{.status = DownloadItemStatus::queued, .totalBytes = 50}};
        QCOMPARE(PrefetchRunner::freeStorage(100, d), std::int64_t(70));
    }
};

VEL_TEST_MAIN_CORE(TstWarmWindow)
#include "tst_warm_window.moc"
