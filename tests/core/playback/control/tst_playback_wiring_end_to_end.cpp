// Episode advance and watch history on real libmpv (no audio device) against
// the service emulator: an episode played to its end hands over to the next
// one, and the progress posts reach the service; an item whose manifest
// answer is malformed plays its own source; a queue step plays what the warm
// window's batch answered. The controller's timers run on a fake scheduler,
// so the 10 s heartbeat takes no real time.
#include "core/history/watch_history.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/network/identity_change.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/playback/data/remote_playback_service.h"
#include "core/playback/mpv_engine.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

#include <clocale>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 20000;

// Two episodes whose ids are the emulator's ten-second sample videos.
SeriesDetail sampleSeries() {
    const auto episode = [](const QString &id, int number) {
        // The source is a stand-in: the manifest from the emulator replaces it.
        const MediaSource placeholder(std::nullopt, QUrl(QStringLiteral("https://unused.example/x.mp4")), 10s);
        return Episode(id, 1, number, id, 10s, placeholder);
    };
    return SeriesDetail(QStringLiteral("e2e-series"),
                        {Season(1, {episode(QStringLiteral("m2"), 1), episode(QStringLiteral("short-1"), 2)})});
}

// The controller over the emulator: real libmpv without an audio device, the
// playback service signed in ("tok-1", profile "p1"), timers on a fake
// scheduler.
struct EmulatorPlayback {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    ApiClient client;
    RemotePlaybackService service;
    SettingsService settings{[] { return QLocale::English; }};
    std::unique_ptr<PlaybackController> playback;

    EmulatorPlayback(const QString &apiBase, QList<MediaItem> initialQueue)
        : client([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); }, apiBase, {}, {},
                 [] { return QStringLiteral("p1"); }),
          service(client, [] {}, clock, scheduler) {
        client.setTimeSource(clock, scheduler);
        MpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<MpvEngine>(options);
        deps.service = &service;
        deps.settings = &settings;
        deps.catalogItems = [] { return QList<MediaItem>(); };
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
            co_return std::nullopt;
        };
        deps.initialQueue = std::move(initialQueue);
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        playback = std::make_unique<PlaybackController>(std::move(deps));
    }
};

} // namespace

class TstPlaybackWiringEndToEnd : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    QNetworkAccessManager m_network;

    QByteArray hook(const QByteArray &verb, const QString &path, const Json &body = nullptr) {
        QNetworkRequest request(QUrl(m_emulator.apiBase() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply =
            m_network.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : json::dumpBytes(body));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs)) qFatal("emulator hook timed out");
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }

    // "POST media/<id>/<endpoint>" for every playback request the emulator saw.
    QStringList requestLog() {
        const Json log = json::parse(hook("GET", QStringLiteral("/_test/playback/requests")));
        QStringList out;
        for (const Json &entry : log["data"]) {
            const QString path = QString::fromStdString(entry["path"].get<std::string>());
            out << QString::fromStdString(entry["method"].get<std::string>()) + u' ' +
                       path.section(QLatin1Char('/'), 3);
        }
        return out;
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
        // The app's own API client, pointed at this emulator before anything
        // builds it; the app's playback service over it, as start-up installs it.
        QVERIFY2(ApiConfig::applyRemoteBaseUrl(m_emulator.tlsBaseUrl(), QStringLiteral("v1")),
                 qPrintable(m_emulator.tlsBaseUrl()));
        initAppPlaybackRepository();
        QVERIFY(installedPlaybackService());
    }
    void cleanup() { clearLiveSeriesForTests(); }

    void episodeEndStartsTheNextAndPostsProgress() {
        const SeriesDetail series = sampleSeries();
        registerLiveSeries(series);
        const MediaItem first = episodeMediaItem(series, series.seasons().at(0).episodes().at(0));
        EmulatorPlayback rig(m_emulator.apiBase(), {first});
        FakeClock &clock = rig.clock;
        FakeScheduler &scheduler = rig.scheduler;
        PlaybackController &playback = *rig.playback;
        hook("DELETE", QStringLiteral("/_test/playback"));
        Json frozen = Json::object();
        frozen["now"] = json::formatDateTime(clock.now());
        hook("PUT", QStringLiteral("/_test/playback/clock"), frozen);

        rig.settings.setAutoplayNextEpisode(true);
        auto prefs = PreferencesStore::inMemory();
        WatchHistoryStore history(*prefs, clock);
        playback.wireHistory(&history, QStringLiteral("p1"));

        // Starts two seconds before the end of the ten-second first episode.
        fireAndForget(playback.play(first, 8s), QStringLiteral("test play: "));
        QVERIFY(QTest::qWaitFor([&] { return playback.isPlaying() && playback.position() > 8s; }, kWaitMs));
        QCOMPARE(playback.currentItem().id(), QStringLiteral("m2"));

        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return playback.currentItem().id() == QStringLiteral("short-1") &&
                                playback.loadedItemId() == QStringLiteral("short-1") && playback.isPlaying() &&
                                playback.position() > 500ms;
                     },
                     kWaitMs),
                 "the second episode plays");
        QVERIFY(!playback.errorMessage());

        // One heartbeat, in steps short enough that the stall watch keeps
        // seeing the real position move.
        for (int i = 0; i < 10; ++i) {
            scheduler.advance(1s);
            QTest::qWait(20);
        }
        const QStringList expected{QStringLiteral("GET media/m2/playback"), QStringLiteral("POST media/m2/view"),
                                   QStringLiteral("POST media/m2/progress"),
                                   QStringLiteral("GET media/short-1/playback"),
                                   QStringLiteral("POST media/short-1/view"),
                                   QStringLiteral("POST media/short-1/progress")};
        QStringList log;
        const bool arrived = QTest::qWaitFor(
            [&] {
                log = requestLog();
                for (const QString &entry : expected)
                    if (!log.contains(entry)) return false;
                return true;
            },
            kWaitMs);
        QVERIFY2(arrived, qPrintable(log.join(QStringLiteral(", "))));
        QCOMPARE(playback.currentItem().id(), QStringLiteral("short-1"));
        QCOMPARE(history.loadAll(QStringLiteral("p1")).size(), 2);
    }

    // A step to the next item loads the stream the warm window's batch
    // answered for it, without asking for its manifest again; an entry whose
    // addresses expired, or a batch that failed, leaves the step to fetch the
    // manifest. The controller as start-up builds it (its default
    // dependencies over the installed playback service, signed out); only
    // what plays and what times it are the test's.
    void stepPlaysTheWarmEntry_data() {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<int>("fetchesOnStep");
        QTest::newRow("answered") << QStringLiteral("answered") << 0;
        QTest::newRow("expired") << QStringLiteral("expired") << 1;
        QTest::newRow("failed") << QStringLiteral("failed") << 1;
    }
    void stepPlaysTheWarmEntry() {
        QFETCH(QString, batch);
        QFETCH(int, fetchesOnStep);
        FakeClock clock;
        FakeScheduler scheduler{clock};
        hook("DELETE", QStringLiteral("/_test/playback"));
        const auto freezeEmulatorClock = [&] {
            Json frozen = Json::object();
            frozen["now"] = json::formatDateTime(clock.now());
            hook("PUT", QStringLiteral("/_test/playback/clock"), frozen);
        };
        freezeEmulatorClock();
        if (batch == QLatin1String("failed")) {
            hook("PUT", QStringLiteral("/_test/playback/failures"),
                 Json{{"id", "short-1"}, {"count", 1}, {"status", 500}, {"code", "INTERNAL_ERROR"}});
        }
        // Two films; their own addresses are stand-ins the manifests replace.
        const auto film = [](const QString &id) {
            return MediaItem(id, id, QString(), MediaKind::Movie, 1,
                             {.source = MediaSource(std::nullopt, QUrl(QStringLiteral("https://unused.example/x.mp4")), 10s)});
        };
        PlaybackController::Dependencies deps = PlaybackController::defaultDependencies();
        QVERIFY(deps.serviceSlot && deps.serviceSlot());
        MpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        deps.engine = std::make_unique<MpvEngine>(options);
        deps.initialQueue = {film(QStringLiteral("m2"))};
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        PlaybackController playback(std::move(deps));

        fireAndForget(playback.play(film(QStringLiteral("m2"))), QStringLiteral("test play: "));
        QVERIFY2(QTest::qWaitFor([&] { return playback.isPlaying() && playback.position() > 200ms; }, kWaitMs),
                 qPrintable(playback.errorMessage().value_or(QStringLiteral("not playing"))));
        playback.addToQueue(film(QStringLiteral("short-1")));
        // The window resolves 500 ms after the last change of the queue.
        scheduler.advance(500ms);
        WarmWindowCoordinator *window = playback.warmWindow();
        QVERIFY(window);
        const QString batchRequest = QStringLiteral("POST media/playback-batch");
        QVERIFY2(QTest::qWaitFor([&] { return requestLog().contains(batchRequest) && !window->isResolving(); }, kWaitMs),
                 qPrintable(requestLog().join(QStringLiteral(", "))));
        QCOMPARE(window->entryFor(QStringLiteral("short-1")).has_value(), batch != QLatin1String("failed"));
        if (batch == QLatin1String("expired")) {
            // short-1's addresses are signed for 240 s.
            clock.shiftWall(241s);
            freezeEmulatorClock();
            QVERIFY(!window->entryFor(QStringLiteral("short-1")));
        }
        const std::optional<WarmEntry> warm = window->entryFor(QStringLiteral("short-1"));

        playback.next();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return playback.loadedItemId() == QStringLiteral("short-1") && playback.isPlaying() &&
                                playback.position() > 200ms;
                     },
                     kWaitMs),
                 qPrintable(playback.errorMessage().value_or(QStringLiteral("short-1 does not play"))));
        QVERIFY(!playback.errorMessage());
        QCOMPARE(requestLog().count(QStringLiteral("GET media/short-1/playback")), fetchesOnStep);
        // The film plays a stream of its manifest, known as the current variant.
        QVERIFY(playback.resolvedManifest());
        QVERIFY(playback.currentVariant());
        QCOMPARE(playback.currentItem().source()->videoUrl(), std::optional(playback.currentVariant()->url));
        if (warm) {
            QCOMPARE(playback.resolvedManifest(), warm->manifest);
            QCOMPARE(playback.currentItem().source()->videoUrl(), warm->source.videoUrl());
        }
    }

    // The warm window's ready streams were signed for the account that asked
    // for them: a change of identity leaves none behind, and the item the
    // next one plays fetches its own manifest.
    void aChangeOfIdentityDropsTheWarmEntries() {
        FakeClock clock;
        FakeScheduler scheduler{clock};
        hook("DELETE", QStringLiteral("/_test/playback"));
        Json frozen = Json::object();
        frozen["now"] = json::formatDateTime(clock.now());
        hook("PUT", QStringLiteral("/_test/playback/clock"), frozen);
        const auto film = [](const QString &id) {
            return MediaItem(id, id, QString(), MediaKind::Movie, 1,
                             {.source = MediaSource(std::nullopt, QUrl(QStringLiteral("https://unused.example/x.mp4")), 10s)});
        };
        PlaybackController::Dependencies deps = PlaybackController::defaultDependencies();
        MpvEngine::Options options;
        options.audioOutput = QStringLiteral("null");
        deps.engine = std::make_unique<MpvEngine>(options);
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        PlaybackController playback(std::move(deps));
        IdentityChange change;
        followIdentityChanges(playback, change, nullptr);

        fireAndForget(playback.play(film(QStringLiteral("m2"))), QStringLiteral("test play: "));
        QVERIFY2(QTest::qWaitFor([&] { return playback.isPlaying(); }, kWaitMs),
                 qPrintable(playback.errorMessage().value_or(QStringLiteral("not playing"))));
        playback.addToQueue(film(QStringLiteral("short-1")));
        scheduler.advance(500ms);
        WarmWindowCoordinator *window = playback.warmWindow();
        QVERIFY2(QTest::qWaitFor([&] { return window->entryFor(QStringLiteral("short-1")).has_value(); }, kWaitMs),
                 qPrintable(requestLog().join(QStringLiteral(", "))));

        change.changeAccount(QStringLiteral("someone-else"));
        QCOMPARE(window->entryCount(), 0);
        QVERIFY(!window->entryFor(QStringLiteral("short-1")));
        QVERIFY(!window->isResolving());

        // The one who comes plays the same item: from a manifest of its own.
        fireAndForget(playback.play(film(QStringLiteral("short-1"))), QStringLiteral("test play: "));
        QVERIFY2(QTest::qWaitFor([&] { return playback.loadedItemId() == QStringLiteral("short-1") && playback.isPlaying(); },
                                 kWaitMs),
                 qPrintable(playback.errorMessage().value_or(QStringLiteral("short-1 does not play"))));
        QCOMPARE(requestLog().count(QStringLiteral("GET media/short-1/playback")), 1);
    }

    // A manifest that is not JSON, or whose "variants" is a text, is no
    // manifest: the song plays from its own address.
    void malformedManifestPlaysTheOwnSource_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("not JSON") << QStringLiteral("malformed-1");
        QTest::newRow("wrong type") << QStringLiteral("badtype-1");
    }
    void malformedManifestPlaysTheOwnSource() {
        QFETCH(QString, id);
        hook("DELETE", QStringLiteral("/_test/playback"));
        const QUrl own(m_emulator.baseUrl() + QStringLiteral("/media/track1.m4a"));
        const MediaItem item(id, id, QString(), MediaKind::Song, 1, {.source = MediaSource(own, std::nullopt, 10s)});
        EmulatorPlayback rig(m_emulator.apiBase(), {});
        PlaybackController &playback = *rig.playback;

        fireAndForget(playback.play(item), QStringLiteral("test play: "));
        QVERIFY2(QTest::qWaitFor([&] { return playback.isPlaying() && playback.position() > 200ms; }, kWaitMs),
                 qPrintable(playback.errorMessage().value_or(QStringLiteral("not playing"))));
        QVERIFY(!playback.errorMessage());
        QCOMPARE(playback.currentItem().source()->audioUrl(), std::optional(own));
        QVERIFY(!playback.resolvedManifest());
        QVERIFY(requestLog().contains(QStringLiteral("GET media/") + id + QStringLiteral("/playback")));
    }
};

VEL_TEST_MAIN_CORE(TstPlaybackWiringEndToEnd)
#include "tst_playback_wiring_end_to_end.moc"
