// The full player's model over real libmpv (no audio device) and the service
// emulator over HTTP: the sample film shows the pending body and then the
// video body with its manifest's qualities and subtitles; a film whose stream
// answers 404 ends on the error banner after the automatic retries.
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
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

#include <clocale>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {
constexpr int kWaitMs = vel::test::kRealWaitMs;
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
};

VEL_TEST_MAIN_CORE(TstPlayerEndToEnd)
#include "tst_player_end_to_end.moc"
