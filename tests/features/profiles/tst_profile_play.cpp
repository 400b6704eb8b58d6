// The profile-gated play entry on the simulated engine: the verdict of the
// first item, the play-method choice for films and the hand-over to the gate.

#include "../../core/playback/control/fake_playback_service.h"
#include "core/l10n/app_language.h"
#include "core/network/active_profile.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile_play.h"
#include "features/profiles/profile_prompts.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

MediaItem film(const QString &id, bool mature = false) {
    MediaItem::Extras e;
    e.source = MediaSource(QUrl(QStringLiteral("https://own.example/%1-audio.m4a").arg(id)),
                           QUrl(QStringLiteral("https://own.example/%1.mp4").arg(id)), 5400s);
    if (mature) e.contentRating = ContentRating({.isAdultOnly = true});
    return MediaItem(id, id, QString(), MediaKind::Movie, 1, e);
}

MediaItem song(const QString &id) {
    MediaItem::Extras e;
    e.source = MediaSource(QUrl(QStringLiteral("https://own.example/%1.m4a").arg(id)), std::nullopt, 180s);
    return MediaItem(id, id, QString(), MediaKind::Song, 1, e);
}

class FakeOverlay final : public PlayerOverlaySwitch {
public:
    bool open_ = false;
    int opens = 0;
    bool isOpen() const override { return open_; }
    QCoro::Task<> open() override {
        open_ = true;
        ++opens;
        co_return;
    }
    void close() override { open_ = false; }
};

struct Rig {
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    test::FakePlaybackService service;
    SettingsService settings{[] { return QLocale::English; }};
    FakeOverlay overlay;
    std::unique_ptr<PlaybackController> playback;
    QStringList toasts;

    Rig() {
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        deps.service = &service;
        deps.settings = &settings;
        deps.maturityCheck = [](const MediaItem &item) { return appActiveProfileCache().isBlocked(item); };
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
            co_return std::nullopt;
        };
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        playback = std::make_unique<PlaybackController>(std::move(deps));
        installPlayerOverlay(&overlay);
    }
    ~Rig() { installPlayerOverlay(nullptr); }

    std::shared_ptr<test::Pending<void>> play(QList<MediaItem> items, ProfilePlayOptions options = {}) {
        options.playback = playback.get();
        options.settings = &settings;
        PlayGateContext context;
        context.showToast = [this](const QString &text, bool) { toasts << text; };
        return test::launch(playGatedForProfile(std::move(context), std::move(items), std::move(options)));
    }
    bool finish(const std::shared_ptr<test::Pending<void>> &p) {
        return QTest::qWaitFor([&] {
            scheduler.runDue();
            return p->done;
        }, 5000);
    }
};

} // namespace

class TestProfilePlay : public QObject {
    Q_OBJECT

    QStringList m_asked;
    QVariant m_methodAnswer;

private slots:
    void init() {
        appLanguage().setCode(QStringLiteral("en"));
        demoProfileRepository().reset();
        appActiveProfileCache().reset();
        appActiveProfileCache().setGuestTest([] { return false; });
        activeProfileId().setValue(QStringLiteral("p1"));
        m_asked.clear();
        m_methodAnswer = QVariant();
        profilePrompts().setAutoAnswer([this](const QString &kind) {
            m_asked << kind;
            return m_methodAnswer;
        });
    }
    void cleanup() { profilePrompts().setAutoAnswer({}); }

    void emptyListSettlesTheCallersPlay() {
        Rig rig;
        const PendingPlay pending = PendingPlay::begin(*rig.playback, &rig.overlay, song(QStringLiteral("s")), true);
        ProfilePlayOptions options;
        options.pendingPlay = pending;
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::requested);
        QVERIFY(rig.finish(rig.play({}, options)));
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::idle);
        QVERIFY(rig.toasts.isEmpty());
    }

    void kidsNeverReachAMatureFilm() {
        Rig rig;
        activeProfileId().setValue(QStringLiteral("p3"));
        const auto done = rig.play({film(QStringLiteral("adult-film"), true)});
        QVERIFY(rig.finish(done));
        QCOMPARE(rig.toasts, QStringList{QStringLiteral("Not available on this profile")});
        QVERIFY2(m_asked.isEmpty(), "no method sheet for a blocked item");
        QVERIFY(!rig.overlay.isOpen());
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::idle);
        QVERIFY(rig.playback->currentItem().id() != QLatin1String("adult-film"));
        // The controller's own check keeps the mature item out of a queue too.
        QVERIFY(appActiveProfileCache().isBlocked(film(QStringLiteral("adult-film"), true)));
    }

    void unverifiedProfileStaysLocked() {
        Rig rig;
        activeProfileId().setValue(QStringLiteral("ghost"));
        QVERIFY(rig.finish(rig.play({film(QStringLiteral("adult-film"), true)})));
        QCOMPARE(rig.toasts.size(), 1);
        QVERIFY(rig.toasts.first().startsWith(QStringLiteral("Couldn't check your profile")));
    }

    void askEveryTime() {
        Rig rig;
        rig.settings.setPlayMethod(PlayMethod::askEveryTime);
        const MediaItem f = film(QStringLiteral("m1"));
        QVERIFY(!opensPlayerOnTap(f, *rig.playback, rig.settings));
        QVERIFY(opensPlayerOnTap(song(QStringLiteral("s")), *rig.playback, rig.settings));
        QVERIFY(rig.finish(rig.play({f})));
        QCOMPARE(m_asked, QStringList{QStringLiteral("playMethod")});
        QCOMPARE(rig.overlay.opens, 0);
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::idle); // a dismissed sheet plays nothing
        QVERIFY(rig.playback->currentItem().id() != QLatin1String("m1"));
        m_methodAnswer = QVariantMap{{QStringLiteral("value"), int(PlayMethod::builtIn)}, {QStringLiteral("remember"), true}};
        QVERIFY(rig.finish(rig.play({f})));
        QCOMPARE(rig.settings.playMethod(), PlayMethod::builtIn);
        QVERIFY(opensPlayerOnTap(f, *rig.playback, rig.settings));
    }

    void songsNeverAsk() {
        Rig rig;
        rig.settings.setPlayMethod(PlayMethod::askEveryTime);
        QVERIFY(rig.finish(rig.play({song(QStringLiteral("s1"))})));
        QVERIFY(m_asked.isEmpty());
    }

    void newerPlayWins() {
        Rig rig;
        const auto first = rig.play({song(QStringLiteral("a"))});
        const auto second = rig.play({song(QStringLiteral("b"))});
        QVERIFY(rig.finish(first));
        QVERIFY(rig.finish(second));
        QVERIFY(rig.toasts.isEmpty());
    }
};

VEL_TEST_MAIN_CORE(TestProfilePlay)
#include "tst_profile_play.moc"
