// The full player's model over real libmpv (no audio device) and the service
// emulator over HTTP: the sample film shows the pending body and then the
// video body with its manifest's qualities and subtitles; a film whose stream
// answers 404 ends on the error banner after the automatic retries; a film
// whose service goes away mid-stream plays on from where it stopped, by
// itself or by the banner's Retry.
#include "../../core/playback/control/fake_playback_service.h"

#include "core/data/demo_catalog.h"
#include "core/network/api_client.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/data/remote_playback_service.h"
#include "core/playback/mpv_engine.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "features/player/overlay/player_overlay_model.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/outage_media_server.h"
#include "support/test_paths.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

#include <clocale>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {
constexpr int kWaitMs = vel::test::kRealWaitMs;
// The sample film's header ends here; about 33 kB of it make one second.
constexpr qint64 kFilmHeaderBytes = 201495;
}

class TstPlayerEndToEnd : public QObject {
    Q_OBJECT

    Emulator m_emulator;

    struct Rig {
        FakeClock clock;
        FakeScheduler scheduler{clock};
        std::unique_ptr<ApiClient> client;
        std::unique_ptr<RemotePlaybackService> service;
        SettingsService settings{[] { return QLocale::English; }};
        std::unique_ptr<PlaybackController> playback;
        std::unique_ptr<PlayerOverlayModel> model;

        explicit Rig(const QString &apiBase) {
            client = std::make_unique<ApiClient>(
                []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); }, apiBase,
                std::function<void()>{}, ApiClient::SessionScopeFn{}, [] { return QStringLiteral("p1"); });
            client->setTimeSource(clock, scheduler);
            service = std::make_unique<RemotePlaybackService>(*client, [] {}, clock, scheduler);
            MpvEngine::Options options;
            options.audioOutput = QStringLiteral("null");
            PlaybackController::Dependencies deps;
            deps.engine = std::make_unique<MpvEngine>(options);
            deps.service = service.get();
            deps.settings = &settings;
            deps.catalogItems = [] { return QList<MediaItem>(); };
            deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
                co_return std::nullopt;
            };
            deps.clock = &clock;
            deps.scheduler = &scheduler;
            playback = std::make_unique<PlaybackController>(std::move(deps));
            PlayerOverlayModel::Dependencies modelDeps;
            modelDeps.playback = playback.get();
            modelDeps.settings = &settings;
            modelDeps.scheduler = &scheduler;
            modelDeps.localeName = [] { return QStringLiteral("en"); };
            model = std::make_unique<PlayerOverlayModel>(std::move(modelDeps));
        }
    };

    // A film streamed from a server the test takes away and brings back, with
    // a playback service that is down while the server is: the app's own
    // service answers the manifests and serves the media alike.
    struct OutageRig {
        FakeClock clock;
        FakeScheduler scheduler{clock};
        FakePlaybackService service;
        OutageMediaServer server{mediaPath()};
        SettingsService settings{[] { return QLocale::English; }};
        std::unique_ptr<PlaybackController> playback;
        std::unique_ptr<PlayerOverlayModel> model;
        MediaItem film;
        bool serverStarted = false;
        Micros stoppedAt{0};
        // The positions shown from the moment the service went away.
        QList<Micros> shown;

        OutageRig() {
            serverStarted = server.start();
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
            deps.clock = &clock;
            deps.scheduler = &scheduler;
            playback = std::make_unique<PlaybackController>(std::move(deps));
            PlayerOverlayModel::Dependencies modelDeps;
            modelDeps.playback = playback.get();
            modelDeps.settings = &settings;
            modelDeps.scheduler = &scheduler;
            modelDeps.localeName = [] { return QStringLiteral("en"); };
            model = std::make_unique<PlayerOverlayModel>(std::move(modelDeps));
            QObject::connect(playback.get(), &PlaybackController::positionChanged, playback.get(), [this] {
                if (!server.isUp() || !shown.isEmpty()) shown.append(playback->position());
            });
            MediaItem::Extras extras;
            extras.source = MediaSource(std::nullopt, QUrl(QStringLiteral("https://unused.example/f.mp4")), 240s);
            film = MediaItem(QStringLiteral("outage-film"), QStringLiteral("Outage"), QString(), MediaKind::Movie, 7,
                             extras);
            PlaybackManifest manifest;
            manifest.variants.append(
                {server.url(QStringLiteral("film.mp4")), QStringLiteral("sd"), QStringLiteral("video/mp4"), 1280, 720,
                 256, QStringLiteral("h264"), 8});
            service.manifests.insert(film.id(), std::make_shared<const PlaybackManifest>(manifest));
        }

        // Plays the film until it runs dry a few seconds in, then takes the
        // service away, and waits until libmpv gave up and the first
        // automatic retry waits for its 2 s.
        bool playUntilTheServiceIsGone() {
            if (!serverStarted) return fail("the media server did not start");
            server.holdFrom(kFilmHeaderBytes + 100 * 1024);
            fireAndForget(playback->play(film), QStringLiteral("test play: "));
            if (!waitUntil([&] { return playback->isPlaying() && playback->isBuffering() && playback->position() > 1s; }))
                return fail("the film never ran dry");
            stoppedAt = playback->position();
            server.goDown();
            service.failures.insert(film.id(), std::make_exception_ptr(std::runtime_error("service unreachable")));
            if (!waitUntil([&] { return playback->errors().hasPendingRetry(); }))
                return fail("the lost stream never reached the automatic retries");
            return true;
        }
        void serviceComesBack() {
            QVERIFY(server.comeBack());
            service.failures.remove(film.id());
        }
        // The film plays again, past where it stopped.
        bool playsOn() {
            return waitUntil([&] { return playback->isPlaying() && playback->position() > stoppedAt + 1s; });
        }
        // Nothing went back to the start meanwhile.
        Micros lowestShown() const {
            return shown.isEmpty() ? stoppedAt : *std::min_element(shown.cbegin(), shown.cend());
        }
        static bool fail(const char *why) {
            qWarning("%s", why);
            return false;
        }
    };

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
    }

    void sampleFilmShowsPendingThenVideo() {
        Rig rig(m_emulator.apiBase());
        QList<PlayerOverlayModel::Body> bodies;
        connect(rig.model.get(), &PlayerOverlayModel::changed, rig.model.get(),
                [&] { if (bodies.isEmpty() || bodies.last() != rig.model->body()) bodies.append(rig.model->body()); });
        const MediaItem film = demoCatalogById().value(QStringLiteral("mv1"));
        // As the player's deep link does: a play request that shows as pending until it plays.
        const PlayRequestPtr request = rig.playback->beginPlayRequest(film);
        fireAndForget(rig.playback->playAll({film}, false, request, false, 5s, 0), QStringLiteral("test play: "));
        QVERIFY(QTest::qWaitFor([&] { return rig.playback->isPlaying() && rig.playback->position() > 5s; }, kWaitMs));
        QVERIFY(bodies.contains(PlayerOverlayModel::Body::Pending));
        QCOMPARE(rig.model->body(), PlayerOverlayModel::Body::Video);
        QCOMPARE(rig.model->qualityOptions().size(), 3);
        // The manifest's "en" and "fa" tracks, named in the interface language.
        QCOMPARE(rig.model->subtitleOptions(), (QVariantList{QStringLiteral("English"), QStringLiteral("Persian")}));
        QVERIFY(rig.model->videoController() != nullptr);
        QVERIFY(!rig.model->showError());
        // The English subtitle's line reaches the view as text; libmpv does not draw it.
        rig.model->selectSubtitle(0);
        auto *video = qobject_cast<MpvVideoController *>(rig.model->videoController());
        QVERIFY(QTest::qWaitFor([&] { return video->subtitleText() == QStringLiteral("Sample subtitle 2"); }, kWaitMs));
    }

    void missingStreamEndsOnTheErrorBanner() {
        Rig rig(m_emulator.apiBase());
        MediaItem::Extras extras;
        extras.source = MediaSource(std::nullopt, QUrl(QStringLiteral("https://unused.example/x.mp4")), 60s);
        const MediaItem film(QStringLiteral("mv-missing"), QStringLiteral("Missing"), QString(), MediaKind::Movie, 7,
                             extras);
        fireAndForget(rig.playback->play(film), QStringLiteral("test play: "));
        const bool shown = QTest::qWaitFor(
            [&] {
                rig.scheduler.advance(500ms);
                return rig.model->showError();
            },
            60000);
        QVERIFY(shown);
        QCOMPARE(rig.model->notice(), PlaybackNotice::Error);
        QVERIFY(!rig.model->errorMessage().isEmpty());
        // Dismissed: hidden for this occurrence only.
        rig.model->dismissError();
        QVERIFY(!rig.model->showError());
    }

    // The service is back before the first automatic retry: the retry
    // reloads the film where it stopped and it plays on, with no banner.
    void shortOutagePlaysOnWhereItStopped() {
        OutageRig rig;
        QVERIFY(rig.playUntilTheServiceIsGone());
        QVERIFY(!rig.model->showError());
        rig.serviceComesBack();
        rig.scheduler.advance(2s);
        QVERIFY2(rig.playsOn(), "the film did not play on after the service came back");
        QVERIFY(!rig.model->showError());
        QVERIFY2(rig.lowestShown() > rig.stoppedAt - 1s,
                 qPrintable(QStringLiteral("went back to %1 ms").arg(rig.lowestShown().count() / 1000)));
    }

    // The service stays away through the three automatic retries, 2 s apart:
    // the banner shows the failure, and its Retry, once the service is back,
    // plays the film on from where it stopped.
    void longOutageShowsTheBannerAndRetryPlaysOn() {
        OutageRig rig;
        QVERIFY(rig.playUntilTheServiceIsGone());
        for (int retry = 1; retry <= 3; ++retry) {
            QCOMPARE(rig.playback->errors().retryCount(), retry);
            QVERIFY(!rig.model->showError());
            rig.scheduler.advance(2s);
            const bool next = waitUntil([&] {
                return rig.model->showError() || rig.playback->errors().retryCount() > retry;
            });
            QVERIFY2(next, qPrintable(QStringLiteral("retry %1 never failed").arg(retry)));
        }
        QVERIFY(rig.model->showError());
        QCOMPARE(rig.model->notice(), PlaybackNotice::Error);
        QVERIFY(!rig.model->errorMessage().isEmpty());
        QCOMPARE(*rig.playback->errorCode(), PlaybackErrorCode::network);
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::failed);
        QVERIFY(!rig.playback->isPlaying());

        rig.serviceComesBack();
        rig.model->retry();
        QVERIFY(rig.model->retrying());
        QVERIFY2(rig.playsOn(), "Retry did not play the film on");
        QVERIFY(waitUntil([&] { return !rig.model->retrying(); }));
        QVERIFY(!rig.model->showError());
        QVERIFY2(rig.lowestShown() > rig.stoppedAt - 1s,
                 qPrintable(QStringLiteral("went back to %1 ms").arg(rig.lowestShown().count() / 1000)));
    }
};

VEL_TEST_MAIN_CORE(TstPlayerEndToEnd)
#include "tst_player_end_to_end.moc"
