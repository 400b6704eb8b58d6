// The controller's phases, play requests, the playback gate and the start
// probe, on the simulated engine and a fake clock.
#include "app_localizations.h"
#include "core/playback/control/pending_play.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "fake_playback_service.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// Expected texts are looked up in this locale. The rig builds its settings with an English locale
// too, so the controller's messages can be compared with them word for word.
const QString kEn = QStringLiteral("en");

// Uses the id as the title as well. The default address sits on a different host from the ones
// audioManifest gives, so a test can tell from the loaded address whether the item's own source or
// the manifest was used. Without a source the item has no address at all, which is how tests reach
// the noUrl failure.
MediaItem song(const QString &id, bool withSource = true, std::optional<QUrl> url = std::nullopt) {
    MediaItem::Extras extras;
    // The url argument only counts inside this branch: with withSource false it is ignored.
    if (withSource)
        extras.source = MediaSource(url.value_or(QUrl(QStringLiteral("https://own.example/%1.m4a").arg(id))),
                                    std::nullopt, 180s);
    return MediaItem(id, id, QString(), MediaKind::Song, 1, extras);
}

// Unlike song, the source carries an audio and a video address, so tests can check which of the
// two decides the current variant.
MediaItem film(const QString &id) {
    return MediaItem(id, id, QString(), MediaKind::Movie, 1,
                     {.source = MediaSource(QUrl(QStringLiteral("https://own.example/%1-audio.m4a").arg(id)),
                                            QUrl(QStringLiteral("https://own.example/%1.mp4").arg(id)), 5400s)});
}

// Sets only the address, quality and type; the other fields of the variant keep their defaults.
PlaybackVariant variant(const QString &url, const QString &quality, const QString &mime) {
    PlaybackVariant v;
    v.url = QUrl(url);
    v.quality = quality;
    v.mimeType = mime;
    return v;
}

// A manifest with a single audio variant and no expiry set. Tests that need an expiry or several
// variants build their own.
PlaybackManifestPtr audioManifest(const QString &id) {
    auto m = std::make_shared<PlaybackManifest>();
    m->variants = {variant(QStringLiteral("https://m.example/%1.m4a").arg(id), QStringLiteral("fhd"),
                           QStringLiteral("audio/mp4"))};
    return m;
}

// Stands in for the player overlay and counts calls. open() has no suspension point, so a caller
// that awaits it goes on without a trip through the event loop.
class FakeOverlay final : public PlayerOverlaySwitch {
public:
    bool open_ = false;
    int opens = 0;
    // Counts every call, even one made while the overlay is already closed, so a comparison with 1
    // also catches a double close.
    int closes = 0;
    bool isOpen() const override { return open_; }
    QCoro::Task<> open() override {
        open_ = true;
        ++opens;
        co_return;
    }
    void close() override {
        open_ = false;
        ++closes;
    }
};

// One controller on the simulated engine, with the test's clock, service
// and maturity check.
struct Rig {
    // Declaration order matters here. The scheduler takes the clock, and the controller receives
    // pointers or references to the clock, scheduler, service and settings. Members are destroyed
    // in reverse, so declaring these before playback keeps them alive until the controller is
    // gone.
    test::FakeClock clock;
    test::FakeScheduler scheduler{clock};
    test::FakePlaybackService service;
    SettingsService settings{[] { return QLocale::English; }};
    // Ids the maturity check refuses. The check reads this set each time it is called, so a test
    // can block an item after it has been queued.
    QSet<QString> blocked;
    FakeOverlay overlay;
    // Held by pointer so that a test can destroy the controller early, while a gate is still
    // running.
    std::unique_ptr<PlaybackController> playback;
    // Phases in the order they were seen, with consecutive repeats folded into one. The idle phase
    // at construction is not recorded, because entries are added only when changed is emitted.
    QList<PlaybackPhaseKind> phases;
    QList<std::pair<QString, bool>> toasts;

    // Without a service the controller gets a null pointer and items play from their own source.
    // An empty initial list does not mean an empty queue: startsIdle finds the sample item h1 as
    // the current one.
    explicit Rig(bool withService, QList<MediaItem> initial = {}) {
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        deps.service = withService ? &service : nullptr;
        deps.settings = &settings;
        // The lambdas here capture this, so a Rig has to stay where it was built; moving or
        // copying one would leave them pointing at the old object.
        deps.maturityCheck = [this](const MediaItem &item) { return blocked.contains(item.id()); };
        // Answers that no item has an offline copy, so the addresses the tests compare come from
        // the item or the manifest.
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
            co_return std::nullopt;
        };
        deps.initialQueue = std::move(initial);
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        playback = std::make_unique<PlaybackController>(std::move(deps));
        QObject::connect(playback.get(), &PlaybackController::changed, [this] {
            const PlaybackPhaseKind kind = playback->phaseKind();
            // changed is also emitted for things other than a phase change, so only a kind that
            // differs from the last one is kept. This lets phaseTransitions compare the whole list
            // exactly.
            if (phases.isEmpty() || phases.last() != kind) phases.push_back(kind);
        });
        QObject::connect(playback.get(), &PlaybackController::toastRequested,
                         [this](const QString &text, bool isError) { toasts.push_back({text, isError}); });
    }

    // Alternates between the Qt event loop and the scheduler, because work finished in one can
    // queue more in the other; ten rounds let such chains run out. The clock does not move here,
    // so a test that waits for a timeout has to call scheduler.advance first.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            scheduler.runDue();
        }
    }

    // Starts the gate with the rig's controller and settings and returns at once with a handle
    // whose done and error the test reads after settling. Options are taken by value, so a
    // startIndex or pendingPlay set by the caller is kept and the caller's copy stays unchanged.
    std::shared_ptr<test::Pending<void>> gate(QList<MediaItem> items, PlayGateOptions options = {},
                                              PlayGateContext context = {}) {
        options.playback = playback.get();
        options.settings = &settings;
        // An overlay chosen by the caller wins; the rig's own is only the fallback.
        if (!options.overlay) options.overlay = &overlay;
        return test::launch(playGated(std::move(context), std::move(items), std::move(options)));
    }

    // Lists what comes after the current item; the current item itself is not part of it.
    QStringList upcomingIds() const {
        QStringList ids;
        for (const MediaItem &item : playback->upcomingQueue()) ids << item.id();
        return ids;
    }
};

} // namespace

// Qt Test runs each private slot as a test, apart from init, which runs before every one of them,
// and the _data slots, which supply rows to the test of the same name.
class TstPlaybackController : public QObject {
    Q_OBJECT

private slots:
    // The logger is process-wide and startProbeReportsColdThenWarm installs one that refers to its
    // local list. A failed QCOMPARE returns before that test clears it, so it is cleared here
    // before the next test can call it.
    void init() { playbackDefaults().playbackStartedLogger = nullptr; }

    // A current item exists although nothing has been loaded. Progress must come out as 0.0 even
    // though the duration is zero.
    void startsIdle() {
        Rig rig(false);
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::idle);
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("h1")); // the sample continue-watching list
        QCOMPARE(rig.playback->position(), Micros(0));
        QCOMPARE(rig.playback->duration(), Micros(0));
        QCOMPARE(rig.playback->progress(), 0.0);
        QCOMPARE(rig.playback->intent(), PlaybackIntent::stopped);
        QVERIFY(!rig.playback->nativeVideoController());
    }

    // The limit itself counts as muted: 0.0001 is muted, while 0.00011, just above it, is not.
    void mutedAtTheThreshold() {
        Rig rig(false);
        rig.playback->engine().setVolume(0.0001);
        QVERIFY(rig.playback->isMuted());
        rig.playback->engine().setVolume(0.00011);
        QVERIFY(!rig.playback->isMuted());
    }

    // requested → preparing → playing, and a pending request hides the
    // running item.
    void phaseTransitions() {
        Rig rig(true);
        // Holding the reply before the gate starts keeps the request in preparing until release;
        // otherwise that phase would be over by the time settle returns.
        rig.service.hold(QStringLiteral("a"));
        auto first = rig.gate({song(QStringLiteral("a"))});
        rig.settle();
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::preparing);
        QCOMPARE(rig.playback->phase().pendingItem()->id(), QStringLiteral("a"));
        rig.service.release(QStringLiteral("a"), audioManifest(QStringLiteral("a")));
        rig.settle();
        QVERIFY(first->done && !first->error);
        QCOMPARE(rig.phases, (QList{PlaybackPhaseKind::requested, PlaybackPhaseKind::preparing,
                                    PlaybackPhaseKind::playing}));
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("a"));
        // The manifest's address has replaced the item's own one in the current item.
        QCOMPARE(*rig.playback->currentItem().source()->audioUrl(), QUrl(QStringLiteral("https://m.example/a.m4a")));
        QCOMPARE(rig.playback->intent(), PlaybackIntent::playing);
        QVERIFY(rig.playback->hasStarted());
        QCOMPARE(rig.overlay.opens, 1); // presented once the item plays

        rig.service.hold(QStringLiteral("b"));
        auto second = rig.gate({song(QStringLiteral("b"))});
        rig.settle();
        // Item a goes on playing while b is being prepared, so isPlaying and the phase
        // deliberately disagree here.
        QVERIFY(rig.playback->isPlaying());
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::preparing);
        // A null manifest is an answer too: it ends the wait, and the phase goes back to playing
        // instead of staying in preparing.
        rig.service.release(QStringLiteral("b"), PlaybackManifestPtr());
        rig.settle();
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);

        // An item without any address ends failed with noUrl; the failure
        // shows even though a request just settled.
        auto third = rig.gate({song(QStringLiteral("c"), false)});
        rig.settle();
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::failed);
        QCOMPARE(*rig.playback->phase().code(), PlaybackErrorCode::noUrl);
        QCOMPARE(rig.playback->phase().failedItem()->id(), QStringLiteral("c"));
        QCOMPARE(*rig.playback->errorMessage(), lookupAppLocalizations(kEn)->playbackErrorLoadFailed());
        QVERIFY(!rig.playback->isPlaying());
    }

    // The failed phase must not depend on hasStarted: an error on the very first request has to be
    // visible although no item has ever played.
    void failureShowsBeforeAnythingStarted() {
        Rig rig(false);
        auto run = rig.gate({song(QStringLiteral("x"), false)});
        rig.settle();
        QVERIFY(!rig.playback->hasStarted());
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::failed);
    }

    // A second tap while the first one's manifest still loads: only the second plays.
    void latestRequestWins() {
        Rig rig(true);
        rig.service.hold(QStringLiteral("a"));
        // Both lists have a second item, so leftovers of the losing request would show up in the
        // queue as a2.
        auto first = rig.gate({song(QStringLiteral("a")), song(QStringLiteral("a2"))});
        rig.settle();
        rig.service.manifests.insert(QStringLiteral("b"), audioManifest(QStringLiteral("b")));
        auto second = rig.gate({song(QStringLiteral("b")), song(QStringLiteral("b2"))});
        rig.settle();
        QVERIFY(second->done && !second->error);
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("b"));
        // Taken once b plays. The late reply for a must not add even a brief phase change, which
        // the comparison of sizes below would catch.
        const int changesBefore = rig.phases.size();

        rig.service.release(QStringLiteral("a"), audioManifest(QStringLiteral("a")));
        rig.settle();
        // Being superseded is a normal end for a gate: it finishes without an error.
        QVERIFY(first->done && !first->error);
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("b"));
        QCOMPARE(rig.upcomingIds(), QStringList{QStringLiteral("b2")});
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);
        QCOMPARE(rig.phases.size(), changesBefore);
        // The late manifest of a must not replace the one that belongs to the playing item b.
        QVERIFY(rig.playback->resolvedManifest());
        QCOMPARE(rig.playback->resolvedManifest()->variants.first().url,
                 QUrl(QStringLiteral("https://m.example/b.m4a")));
    }

    // The controller goes (its owner torn down) while the gate still waits
    // for the manifest: the gate ends without touching it.
    void aControllerGoneMidGateEndsQuietly() {
        Rig rig(true);
        rig.service.hold(QStringLiteral("a"));
        // Keeps a handle on the reply itself, so the test can answer it directly after the
        // controller has been destroyed.
        SharedFuture<PlaybackManifestPtr> reply = rig.service.held.value(QStringLiteral("a"));
        auto run = rig.gate({song(QStringLiteral("a"))});
        rig.settle();
        QVERIFY2(!run->done, "the gate did not wait for the manifest");
        rig.playback.reset();
        reply.setValue(audioManifest(QStringLiteral("a")));
        QVERIFY2(test::waitUntil([&] { return run->done; }), "the gate never ended");
        QVERIFY2(!run->error, qPrintable(describeException(run->error)));
        // Nothing was presented, as the overlay is opened only once an item plays.
        QCOMPARE(rig.overlay.opens, 0);
    }

    // A play that supersedes a list whose start item is still loading: the
    // list adds nothing.
    void playSupersedesAPendingList() {
        Rig rig(true);
        rig.service.hold(QStringLiteral("a"));
        auto list = rig.gate({song(QStringLiteral("a")), song(QStringLiteral("a2"))});
        rig.settle();
        // Calls play on the controller directly instead of going through the gate, so the pending
        // list has to notice a newer request it did not make itself.
        auto single = test::launch(rig.playback->play(song(QStringLiteral("z"))));
        rig.settle();
        rig.service.release(QStringLiteral("a"), PlaybackManifestPtr());
        // Three seconds go past the two-second manifest wait, so neither the late reply nor the
        // timeout can still bring the old list back afterwards.
        rig.scheduler.advance(3s);
        rig.settle();
        QVERIFY(list->done && single->done);
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("z"));
        QVERIFY(!rig.upcomingIds().contains(QStringLiteral("a2")));
        QVERIFY(rig.playback->phaseKind() != PlaybackPhaseKind::preparing);
    }

    // With the four items a to d, 1 starts at b and leaves c and d. An index of 9 is brought down
    // to 3, so d plays with nothing after it, and -3 is raised to 0, so a plays with the other
    // three after it.
    void startIndexIsClamped_data() {
        QTest::addColumn<int>("startIndex");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("upcoming");
        QTest::newRow("middle") << 1 << "b" << QStringList{"c", "d"};
        QTest::newRow("beyond") << 9 << "d" << QStringList{};
        QTest::newRow("negative") << -3 << "a" << QStringList{"b", "c", "d"};
    }
    void startIndexIsClamped() {
        QFETCH(int, startIndex);
        QFETCH(QString, current);
        QFETCH(QStringList, upcoming);
        Rig rig(false);
        PlayGateOptions options;
        options.startIndex = startIndex;
        auto run = rig.gate({song("a"), song("b"), song("c"), song("d")}, options);
        rig.settle();
        QVERIFY(run->done && !run->error);
        QCOMPARE(rig.playback->currentItem().id(), current);
        QCOMPARE(rig.upcomingIds(), upcoming);
        QVERIFY(rig.playback->isPlaying());
    }

    // Blocked items are dropped while the list is being queued, so b is absent from Up Next and
    // not merely skipped when its turn comes.
    void blockedItemsAreSkipped() {
        Rig rig(false);
        rig.blocked = {QStringLiteral("b")};
        auto run = rig.gate({song("a"), song("b"), song("c")});
        rig.settle();
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("a"));
        QCOMPARE(rig.upcomingIds(), QStringList{QStringLiteral("c")});

        // A blocked start item plays nothing and settles the request.
        auto blockedStart = rig.gate({song("b")});
        rig.settle();
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("a"));
        // Item a was playing before and still is, so the phase must return to playing and not stay
        // on the refused request.
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);
    }

    // A step onto an item the profile may not play does not load it.
    void advancedBlockedItemIsNotLoaded() {
        Rig rig(false);
        auto run = rig.gate({song("a"), song("b")});
        rig.settle();
        // Blocked only after queueing, so b has passed the filter and is in the queue. The check
        // made on stepping to an item is the one left to stop it.
        rig.blocked = {QStringLiteral("b")};
        rig.playback->next();
        rig.settle();
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("b"));
        // The step makes b the current item, but the engine still holds a. Playback stops and the
        // message explains why, so the current and the loaded id differ on purpose.
        QCOMPARE(*rig.playback->loadedItemId(), QStringLiteral("a"));
        QVERIFY(!rig.playback->isPlaying());
        QCOMPARE(*rig.playback->errorMessage(), lookupAppLocalizations(kEn)->profileContentBlockedToast());
    }

    void emptyListAbandonsThePendingPlay() {
        Rig rig(false);
        rig.overlay.open_ = false;
        // Begins the request before the list is known: the overlay opens and the phase becomes
        // requested straight away. The gate is given the same pending play, so it can undo both.
        const PendingPlay pending = PendingPlay::begin(*rig.playback, &rig.overlay, song("a"), true);
        QCOMPARE(rig.overlay.opens, 1);
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::requested);
        PlayGateOptions options;
        options.pendingPlay = pending;
        auto run = rig.gate({}, options);
        rig.settle();
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::idle);
        // The gate takes back what begin did: the overlay that was opened for this request is
        // closed exactly once.
        QCOMPARE(rig.overlay.closes, 1);
    }

    // The first column picks the refusal the service throws, the second tells whether the page
    // that asked is still shown when the refusal arrives.
    void refusalsAbandonWithAToast_data() {
        QTest::addColumn<bool>("streamLimit");
        QTest::addColumn<bool>("mounted");
        QTest::newRow("stream limit") << true << true;
        QTest::newRow("age restriction") << false << true;
        QTest::newRow("page left") << true << false;
    }
    void refusalsAbandonWithAToast() {
        QFETCH(bool, streamLimit);
        QFETCH(bool, mounted);
        Rig rig(true);
        rig.service.hold(QStringLiteral("a"));
        const PendingPlay pending = PendingPlay::begin(*rig.playback, &rig.overlay, song("a"), true);
        bool pageShown = true;
        PlayGateOptions options;
        options.pendingPlay = pending;
        // isMounted reads pageShown by reference, so the answer can change while the gate waits.
        // showToast is left empty, so toasts arrive through the controller's toastRequested signal
        // and land in rig.toasts.
        auto run = rig.gate({song("a")}, options, {.isMounted = [&] { return pageShown; }, .showToast = {}});
        rig.settle();
        // Changed only after the gate has begun waiting, which imitates a user leaving the page
        // during the request.
        pageShown = mounted;
        rig.service.releaseWithError(QStringLiteral("a"), streamLimit
                                                              ? std::make_exception_ptr(PlaybackStreamLimitExceeded())
                                                              : std::make_exception_ptr(PlaybackAgeRestricted()));
        rig.settle();
        QVERIFY(run->done && !run->error);
        // A refusal ends idle, not failed, and the item's own source is not played instead. This
        // is what sets it apart from a malformed or slow manifest.
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::idle);
        QVERIFY(!rig.overlay.isOpen());
        const auto texts = lookupAppLocalizations(kEn);
        // With the page gone the request is still abandoned and the overlay closed, but no toast
        // is shown.
        if (!mounted) {
            QVERIFY(rig.toasts.isEmpty());
        } else if (streamLimit) {
            QCOMPARE(rig.toasts, (QList<std::pair<QString, bool>>{{texts->playbackGateStreamLimitToast(), true}}));
        } else {
            // The age restriction is reported as a plain notice, while the stream limit above is
            // flagged as an error.
            QCOMPARE(rig.toasts, (QList<std::pair<QString, bool>>{{texts->profileContentBlockedToast(), false}}));
        }
    }

    // A malformed manifest is no manifest: the item plays its own source.
    void malformedManifestPlaysTheOwnSource() {
        Rig rig(true);
        // Unlike the stream limit and the age restriction, a parse error says nothing about
        // whether the item may be played, so it must neither abandon the request nor leave a
        // message.
        rig.service.failures.insert(QStringLiteral("a"),
                                    std::make_exception_ptr(JsonError(JsonError::Kind::WrongType, "variants", "bad")));
        const PendingPlay pending = PendingPlay::begin(*rig.playback, &rig.overlay, song("a"), true);
        PlayGateOptions options;
        options.pendingPlay = pending;
        auto run = rig.gate({song("a")}, options);
        rig.settle();
        QVERIFY(run->done && !run->error);
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);
        QVERIFY(!rig.playback->errorMessage());
        QCOMPARE(*rig.playback->currentItem().source()->audioUrl(), QUrl(QStringLiteral("https://own.example/a.m4a")));
        QVERIFY(!rig.playback->resolvedManifest());
    }

    // No answer within 2 s: the item plays its own source.
    void slowManifestPlaysTheOwnSource() {
        Rig rig(true);
        rig.service.hold(QStringLiteral("a"));
        auto run = rig.gate({song("a")});
        rig.settle();
        rig.scheduler.advance(1999ms);
        rig.settle();
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::preparing);
        // The step from 1999 ms to 2000 ms pins the limit exactly: one millisecond earlier the
        // request was still preparing.
        rig.scheduler.advance(1ms);
        rig.settle();
        QVERIFY(run->done && !run->error);
        QCOMPARE(rig.playback->phaseKind(), PlaybackPhaseKind::playing);
        QCOMPARE(*rig.playback->currentItem().source()->audioUrl(), QUrl(QStringLiteral("https://own.example/a.m4a")));
        QVERIFY(!rig.playback->resolvedManifest());
    }

    // A song whose own signed address stays valid starts at once and takes
    // the manifest afterwards without reloading the same stream.
    void validSignedSourceStartsAtOnce() {
        Rig rig(true);
        // The address carries its own expiry, 3600 s after 1767268800, so expires is 1767272400.
        // The upper-case host is deliberate: host names ignore case, so it still names the same
        // stream as the manifest's variant.
        const QUrl own(QStringLiteral("https://CDN.example/s.m4a?expires=%1&signature=a").arg(1767268800 + 3600));
        auto manifest = std::make_shared<PlaybackManifest>();
        // Differs from the item's address only in the case of the host and in the signing
        // parameters, so it must count as the stream that is already loaded.
        manifest->variants = {variant(QStringLiteral("https://cdn.example/s.m4a?expires=9999999999&signature=b"),
                                      QStringLiteral("fhd"), QStringLiteral("audio/mp4"))};
        manifest->expiresAt = QDateTime(QDate(2030, 1, 1), QTime(0, 0), QTimeZone::utc());
        rig.service.manifests.insert(QStringLiteral("s"), manifest);
        auto run = rig.gate({song(QStringLiteral("s"), true, own)});
        rig.settle();
        QVERIFY(run->done && !run->error);
        QVERIFY(rig.playback->isPlaying());
        // Still the item's own address, although the manifest has been taken: the engine was not
        // given the newly signed one.
        QCOMPARE(*rig.playback->currentItem().source()->audioUrl(), own);
        QVERIFY(rig.playback->resolvedManifest());
        // The expiry kept is that of the address actually playing, not the manifest's date in
        // 2030. Otherwise the watchdog would wait for a moment long after the loaded address has
        // run out.
        QCOMPARE(*rig.playback->resolvedManifest()->expiresAt, *signedUrlExpiry(own));
        QVERIFY(rig.playback->expiryWatchdog().isWatching());
    }

    // A manifest-backed item's first engine error re-resolves that item, at
    // once, while it is the current one.
    void engineErrorReResolvesTheFailingItem() {
        Rig rig(true);
        rig.service.manifests.insert(QStringLiteral("a"), audioManifest(QStringLiteral("a")));
        rig.service.manifests.insert(QStringLiteral("b"), audioManifest(QStringLiteral("b")));
        auto run = rig.gate({song(QStringLiteral("a")), song(QStringLiteral("b"))});
        rig.settle();
        QVERIFY(run->done && !run->error);
        // Moves 50 s into a 180 s song, well away from the end, so the recovery has to stay on a;
        // the queued b would reveal a wrong skip.
        rig.scheduler.advance(50s);
        rig.settle();
        // Counted after the start has settled, so the difference below holds only requests caused
        // by the error.
        const qsizetype before = rig.service.calls.size();
        emit rig.playback->engine().errorStream(
            PlaybackError(QStringLiteral("http error 403"), PlaybackErrorCode::http4xx));
        rig.settle();
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("a"));
        QCOMPARE(rig.service.calls.size(), before + 1);
        QCOMPARE(rig.service.calls.last().itemId, QStringLiteral("a"));
        // The clock has not moved since the error, so the retry ran without a delay.
        QVERIFY(rig.playback->isPlaying());
    }

    // Half a second before the end of a, the engine fails while detached: the
    // recovery plays b. The error was a's, so b is neither re-resolved nor
    // reloaded, and plays on from its start.
    void engineErrorAtTheEndLeavesTheNextItemAlone() {
        Rig rig(true);
        rig.service.manifests.insert(QStringLiteral("a"), audioManifest(QStringLiteral("a")));
        rig.service.manifests.insert(QStringLiteral("b"), audioManifest(QStringLiteral("b")));
        auto run = rig.gate({song(QStringLiteral("a")), song(QStringLiteral("b"))});
        rig.settle();
        QVERIFY(run->done && !run->error);
        // The song lasts 180 s, so 179.5 s leaves half a second of a.
        rig.scheduler.advance(179'500ms);
        rig.settle();
        rig.playback->flushForAppDetach();
        // Counted after the detach and just before the error, so the list collected below covers
        // exactly what the recovery asks for.
        const qsizetype before = rig.service.calls.size();
        emit rig.playback->engine().errorStream(
            PlaybackError(QStringLiteral("http error 403"), PlaybackErrorCode::http4xx));
        rig.settle();
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("b"));
        QVERIFY(rig.playback->isPlaying());
        rig.scheduler.advance(5s);
        rig.settle();
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("b"));
        // After 5 s on the clock b stands at exactly 5 s, so it began at zero and was neither
        // restarted nor moved in between.
        QCOMPARE(rig.playback->position(), Micros(5s));
        // b's manifest was asked for once, by the step to b; never by the error.
        QStringList asked;
        for (qsizetype i = before; i < rig.service.calls.size(); ++i) asked << rig.service.calls.at(i).itemId;
        QCOMPARE(asked, QStringList{QStringLiteral("b")});
        QVERIFY(!rig.playback->errors().hasPendingRetry());
        QVERIFY(!rig.playback->errorMessage());
    }

    void currentVariantPrefersVideo() {
        Rig rig(true);
        auto manifest = std::make_shared<PlaybackManifest>();
        // Both variants can match this film: the first has the film's own audio address, the
        // second supplies the video. The audio one comes first and is marked fhd, so neither list
        // order nor quality may decide.
        manifest->variants = {variant(QStringLiteral("https://own.example/f-audio.m4a"), QStringLiteral("fhd"),
                                      QStringLiteral("audio/mp4")),
                              variant(QStringLiteral("https://m.example/f-hd.mp4"), QStringLiteral("hd"),
                                      QStringLiteral("video/mp4"))};
        rig.service.manifests.insert(QStringLiteral("f"), manifest);
        PlayGateOptions options;
        options.startAt = 0s;
        auto run = rig.gate({film(QStringLiteral("f"))}, options);
        rig.settle();
        QVERIFY(run->done && !run->error);
        QCOMPARE(rig.playback->currentVariant()->url, QUrl(QStringLiteral("https://m.example/f-hd.mp4")));
        // The audio address is still the film's own and equals the first variant's, yet the
        // current variant above is the video one.
        QCOMPARE(*rig.playback->currentItem().source()->audioUrl(), QUrl(QStringLiteral("https://own.example/f-audio.m4a")));
    }

    // The current variant is the one of the address the engine plays: the
    // video address when the source has one. A podcast's stream that took
    // its audio address beside a video address of its own is not what plays.
    void currentVariantIsTheLoadedAddress_data() {
        QTest::addColumn<bool>("ownVideo");
        QTest::addColumn<bool>("found");
        QTest::newRow("audio stream beside an own video") << true << false;
        QTest::newRow("audio stream alone") << false << true;
    }
    void currentVariantIsTheLoadedAddress() {
        QFETCH(bool, ownVideo);
        QFETCH(bool, found);
        const std::optional<QUrl> video =
            ownVideo ? std::optional(QUrl(QStringLiteral("https://own.example/p.mp4"))) : std::nullopt;
        const MediaItem show(QStringLiteral("p"), QStringLiteral("p"), QString(), MediaKind::Podcast, 1,
                             {.source = MediaSource(QUrl(QStringLiteral("https://m.example/p-hd.m4a")), video, 600s)});
        Rig rig(false, {show});
        auto manifest = std::make_shared<PlaybackManifest>();
        manifest->variants = {variant(QStringLiteral("https://m.example/p-hd.m4a"), QStringLiteral("hd"),
                                      QStringLiteral("audio/mp4"))};
        // Sets the manifest without any play request, so the result depends only on comparing the
        // source's addresses with the variants.
        rig.playback->setManifest(manifest);
        QCOMPARE(rig.playback->currentVariant().has_value(), found);
        if (found) QCOMPARE(rig.playback->currentVariant()->quality, QStringLiteral("hd"));
    }

    void startProbeReportsColdThenWarm() {
        QList<PlaybackStartSample> samples;
        playbackDefaults().playbackStartedLogger = [&](const PlaybackStartSample &s) { samples.push_back(s); };
        Rig rig(false);
        auto first = rig.gate({song("a")});
        rig.settle();
        // Time is moved by hand, so the sample's elapsed value can be compared with exactly 250
        // ms.
        rig.scheduler.advance(250ms);
        rig.settle();
        QCOMPARE(samples.size(), 1);
        QCOMPARE(samples.first().item.id(), QStringLiteral("a"));
        QVERIFY(samples.first().cold);
        QCOMPARE(samples.first().elapsed, Micros(250ms));
        rig.scheduler.advance(1s);
        rig.settle();
        QCOMPARE(samples.size(), 1); // once per request

        auto second = rig.gate({song("b")});
        rig.settle();
        rig.scheduler.advance(250ms);
        rig.settle();
        QCOMPARE(samples.size(), 2);
        // The second request runs on the same controller after a has played, so it counts as warm
        // and has a sample of its own.
        QVERIFY(!samples.last().cold);
        QCOMPARE(samples.last().toString(), QStringLiteral("PlaybackStartSample(b, 250 ms, cold: false)"));
        // The logger refers to the local samples list, so it must be gone before this function
        // returns.
        playbackDefaults().playbackStartedLogger = nullptr;
    }

    // "Play all" of a four-track album while the first track's related songs
    // come back at once (as the album's own songs and others): Up Next is
    // the album in order; the related songs come after it, seeded once the
    // album runs low, never inside it and without its tracks again.
    void playAllQueuesTheWholeListBeforeRelatedSongs() {
        Rig rig(false);
        const QList<MediaItem> album{song(QStringLiteral("a1")), song(QStringLiteral("a2")), song(QStringLiteral("a3")),
                                     song(QStringLiteral("a4"))};
        QStringList seeds;
        // Records which item each request is for. The answer is returned without awaiting
        // anything, so it is ready as early as it can be, which is when it could slip in between
        // the album's tracks.
        rig.playback->installRelatedSource([&](QString id, int, QString) -> QCoro::Task<QList<MediaItem>> {
            seeds << id;
            QList<MediaItem> answer{album[1], album[3], song(QStringLiteral("o1")), song(QStringLiteral("o2")),
                                    song(QStringLiteral("o3"))};
            co_return answer;
        });
        auto run = rig.gate(album);
        rig.settle();
        QVERIFY(run->done && !run->error);
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("a1"));
        // With three tracks still to come the album is not yet low, so nothing related has been
        // added.
        QCOMPARE(rig.upcomingIds(), (QStringList{"a2", "a3", "a4"}));
        rig.playback->next();
        rig.settle();
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("a2"));
        // The step to a2 leaves two tracks, which starts the seeding. The answer holds a2, a4, o1,
        // o2 and o3; a2 is playing and a4 is queued, so only the three others are appended.
        QCOMPARE(rig.upcomingIds(), (QStringList{"a3", "a4", "o1", "o2", "o3"}));
        // One request only, made for the item that was current when the queue ran low, and none
        // for a1.
        QCOMPARE(seeds, QStringList{QStringLiteral("a2")});
    }

    // These calls refuse a bad index, where the gate would clamp it. The current item is a and
    // only b is upcoming, so 0 is the one valid index.
    void viewIndexesAreChecked() {
        Rig rig(false, {song("a"), song("b")});
        QVERIFY(!rig.playback->playUpcomingAt(1));
        QVERIFY(!rig.playback->playUpcomingAt(-1));
        QVERIFY(!rig.playback->playList({QVariant::fromValue(song("x"))}, 1));
        // The list comes as untyped values, so an entry that is not a media item has to be refused
        // as well, even at a valid index.
        QVERIFY(!rig.playback->playList({QVariant(42)}, 0));
        // The refused calls must leave the request number alone; raising it would supersede a play
        // that is still pending.
        QCOMPARE(rig.playback->requestSeq(), 0);
        QVERIFY(rig.playback->playUpcomingAt(0));
        rig.settle();
        QCOMPARE(rig.playback->currentItem().id(), QStringLiteral("b"));
    }

    // Pins the text form: the sequence number follows the hash sign and the item's id stands in
    // parentheses.
    void requestText() {
        const PlayRequest request{7, song("a")};
        QCOMPARE(request.toString(), QStringLiteral("PlayRequest#7(a)"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included below it;
// without that include the program would not link.
VEL_TEST_MAIN_CORE(TstPlaybackController)
#include "tst_playback_controller.moc"
