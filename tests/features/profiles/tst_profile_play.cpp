// The profile-gated play entry on the simulated engine: the verdict of the
// first item, the play-method choice for films and the hand-over to the gate.

#include "../../core/playback/control/fake_playback_service.h"
#include "../auth/auth_harness.h"
#include "core/focus/section_focus_registry.h"
#include "core/history/watch_history.h"
#include "core/storage/preferences_store.h"
#include "features/library/favorites.h"
#include "features/library/playlists.h"
#include "core/playback/queue/queue_store.h"
#include "core/l10n/app_language.h"
#include "core/network/active_profile.h"
#include "core/network/identity_change.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile_play.h"
#include "features/auth/auth_repository.h"
#include "features/profiles/profile_prompts.h"
#include "features/profiles/session_follow.h"
#include "support/fake_clock.h"
#include "support/http_fixture.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QPointer>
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
    bool followsIdentity = false;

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
    // Follows the signed-in account of `auth` with this rig's players;
    // `settled` counts the changes it has finished with.
    // The players follow every change of identity as start-up has them do.
    QObject *follow(AuthRepository *auth, ProfileRepository *profiles, PreferencesStore *preferences, int &settled) {
        if (!followsIdentity) followIdentityChanges(*playback, identityChange(), nullptr);
        followsIdentity = true;
        SessionFollowDeps deps;
        deps.auth = auth;
        deps.profiles = profiles;
        deps.overlay = &overlay;
        deps.preferences = preferences;
        deps.settled = [&settled] { ++settled; };
        return followSignedInAccount(deps);
    }
};

// One run of the app on this device: the preferences file, the session the
// keyring holds restored, the start-up's profile step, and the following of
// the account as the wiring installs it.
struct DeviceRun {
    std::unique_ptr<PreferencesStore> prefs;
    test::AuthHarness auth;
    RemoteProfileRepository profiles{auth.client};
    QPointer<QObject> following;
    QMetaObject::Connection remembering;
    int settled = 0;

    DeviceRun(const test::Emulator &emulator, const QString &file, std::shared_ptr<SecureStore> keyring, Rig &rig)
        : prefs(PreferencesStore::open(file)), auth(emulator, nullptr, std::move(keyring)) {
        // A new process starts on the initial id.
        activeProfileId().setValue(QString::fromLatin1(ActiveProfileId::kInitialId));
        test::await(auth.repository->restore());
        SharedFuture<void> listed = startOnOwnProfile(*auth.repository, profiles, *prefs, activeProfileId());
        // Without the service the client's own retries and time-out run on
        // the fake clock.
        const auto done = test::launch([](SharedFuture<void> f) -> QCoro::Task<> { co_await f; }(std::move(listed)));
        if (!QTest::qWaitFor([&] {
                auth.scheduler.advanceToNext();
                return done->done;
            }, test::kRealWaitMs))
            qFatal("the profile listing never ended");
        following = rig.follow(auth.repository.get(), &profiles, prefs.get(), settled);
        remembering = rememberAccountProfiles(*auth.repository, *prefs, activeProfileId());
    }
    ~DeviceRun() {
        delete following.data();
        QObject::disconnect(remembering);
        prefs->flush();
    }
    QStringList playlists() const {
        PlaylistService service;
        service.hydrate(prefs.get(), activeProfileId().value());
        QStringList out;
        for (const auto &playlist : service.playlists()) out << playlist.name;
        return out;
    }
    QStringList likes() const { return FavoritesService(prefs.get()).ids(activeProfileId().value()); }
    void makeOwn(const QString &name, const QString &liked) {
        PlaylistService service;
        service.hydrate(prefs.get(), activeProfileId().value());
        service.create(name);
        FavoritesService(prefs.get()).add(activeProfileId().value(), liked);
    }
};

} // namespace

class TestProfilePlay : public QObject {
    Q_OBJECT

    test::Emulator m_emulator;
    QStringList m_asked;
    QVariant m_methodAnswer;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
    }

    void init() {
        appLanguage().setCode(QStringLiteral("en"));
        demoProfileRepository().reset();
        appActiveProfileCache().reset();
        appActiveProfileCache().setGuestTest([] { return false; });
        // Each case starts with nobody signed in, whatever sign-in source an
        // earlier one left behind.
        identityChange().changeAccount(std::nullopt);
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

    // What plays is shown in the mini player (or the full one) until the
    // players close: nothing then plays, nothing is shown, the overlay is
    // shut and no next track follows.
    static bool playersClosed(Rig &rig) {
        return !rig.playback->isPlaying() && !rig.playback->hasStarted() && !rig.overlay.isOpen();
    }
    static bool playing(Rig &rig, const QString &id) {
        return QTest::qWaitFor([&] {
            rig.scheduler.runDue();
            return rig.playback->isPlaying() && rig.playback->currentItem().id() == id;
        }, 5000);
    }

    // Switching to a profile that may not play the item shown closes the
    // players; one that may play it leaves them alone.
    void aProfileSwitchClosesWhatTheNewProfileMayNotPlay_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("closed");
        QTest::newRow("kids") << "p3" << true;
        QTest::newRow("another adult") << "p2" << false;
    }
    void aProfileSwitchClosesWhatTheNewProfileMayNotPlay() {
        QFETCH(QString, profile);
        QFETCH(bool, closed);
        Rig rig;
        QVERIFY(rig.finish(rig.play({film(QStringLiteral("adult-episode"), true), song(QStringLiteral("next"))})));
        QVERIFY2(playing(rig, QStringLiteral("adult-episode")), "the adult's film never played");
        rig.overlay.open_ = true;
        activeProfileId().setValue(profile);
        QVERIFY(rig.finish(test::launch(closePlayersBlockedForProfile(rig.playback.get(), &rig.overlay))));
        QCOMPARE(playersClosed(rig), closed);
        if (closed) {
            rig.scheduler.advance(10min);
            QVERIFY2(!rig.playback->isPlaying(), "the next track started under the kids profile");
        } else {
            QVERIFY(rig.playback->isPlaying());
        }
    }

    // The session that authorised the stream ends (a sign-out) or gives way
    // to another account: the players close, and the viewing profile is the
    // guest's or the new account's own. A refresh of the same account
    // changes nothing.
    void theAccountChangingClosesThePlayers_data() {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("closed");
        QTest::newRow("sign-out") << "" << true;
        QTest::newRow("another account") << "other@example.com" << true;
        QTest::newRow("the same account again") << "member@example.com" << false;
    }
    void theAccountChangingClosesThePlayers() {
        QFETCH(QString, next);
        QFETCH(bool, closed);
        Rig rig;
        DemoAuthRepository auth;
        (void)test::waitForOrThrow(auth.login(QStringLiteral("member@example.com"), QStringLiteral("x")));
        activeProfileId().setValue(QStringLiteral("p2"));
        const auto prefs = PreferencesStore::inMemory();
        int settled = 0;
        QPointer<QObject> following = rig.follow(&auth, &demoProfileRepository(), prefs.get(), settled);
        QVERIFY(rig.finish(rig.play({song(QStringLiteral("a")), song(QStringLiteral("b"))})));
        QVERIFY2(playing(rig, QStringLiteral("a")), "the song never played");
        rig.overlay.open_ = true;
        SectionFocusRegistry::instance().remember(QStringLiteral("home-continue"), QStringLiteral("neon-nights"));
        SectionFocusRegistry::instance().rememberSection(QStringLiteral("/"), QStringLiteral("home-continue"));
        if (next.isEmpty()) test::waitForOrThrow(auth.logout(false));
        else (void)test::waitForOrThrow(auth.login(next, QStringLiteral("x")));
        if (closed) {
            QVERIFY2(QTest::qWaitFor([&] { return settled > 0; }, 5000), "the account change was never followed");
            QVERIFY(playersClosed(rig));
            rig.scheduler.advance(10min);
            QVERIFY2(!rig.playback->isPlaying(), "the next track started under the next account");
        } else {
            // The event of the same account has been delivered and ignored.
            QTest::qWait(0);
            QCoreApplication::processEvents();
            QCOMPARE(settled, 0);
            QVERIFY(rig.playback->isPlaying());
        }
        // Where the last account left the focus is forgotten with it.
        QCOMPARE(SectionFocusRegistry::instance().lastItem(QStringLiteral("home-continue")).isEmpty(), closed);
        QCOMPARE(SectionFocusRegistry::instance().lastSection(QStringLiteral("/")).isEmpty(), closed);
        SectionFocusRegistry::instance().forget();
        // The demo accounts share the demo profiles: the one in use stays.
        QCOMPARE(activeProfileId().value(), next.isEmpty() ? QStringLiteral("p1") : QStringLiteral("p2"));
        delete following.data();
    }

    // Against the service emulator: the member leaves a local playlist and a
    // film half watched on its adult profile and signs out; a newly
    // registered account gets profiles of its own, and the app puts it on
    // one of them, where neither the playlist nor the film is seen.
    void aNewAccountSeesNothingOfAnother() {
        Rig rig;
        test::AuthHarness auth(m_emulator);
        RemoteProfileRepository profiles(auth.client);
        const auto idsOf = [](const QList<Profile> &list) {
            QStringList ids;
            for (const Profile &p : list) ids << p.id;
            return ids;
        };
        test::await(auth.repository->login(test::kListenerEmail, test::kListenerPassword));
        const QStringList member = idsOf(test::await(profiles.list()));
        QCOMPARE(member, (QStringList{"p1", "p2", "p3"}));
        activeProfileId().setValue(QStringLiteral("p1"));

        const auto prefs = PreferencesStore::inMemory();
        PlaylistService playlists;
        playlists.hydrate(prefs.get(), activeProfileId().value());
        playlists.create(QStringLiteral("Gamma"));
        WatchHistoryStore history(*prefs);
        test::await(history.recordProgress({.duration = std::chrono::minutes(90), .kind = MediaKind::Movie,
                                            .mediaId = QStringLiteral("m1"), .position = std::chrono::minutes(30),
                                            .profileId = activeProfileId().value()}));

        int settled = 0;
        QPointer<QObject> following = rig.follow(auth.repository.get(), &profiles, prefs.get(), settled);
        test::await(auth.repository->logout(false));
        QVERIFY(QTest::qWaitFor([&] { return settled == 1; }, test::kRealWaitMs));
        test::await(auth.repository->registerAccount(QStringLiteral("Newcomer"), QStringLiteral("new@example.com"),
                                                     QStringLiteral("new-pass-1")));
        QVERIFY2(QTest::qWaitFor([&] { return settled == 2; }, test::kRealWaitMs), "the new account was never followed");
        delete following.data();

        const QStringList own = idsOf(test::await(profiles.list()));
        QCOMPARE(own.size(), 3);
        for (const QString &id : own) QVERIFY2(!member.contains(id), qPrintable(id + " is the member's too"));
        QCOMPARE(activeProfileId().value(), own.first());
        QVERIFY2(playlists.playlists().isEmpty(), "the member's playlist is shown to the new account");
        QVERIFY2(history.loadAll(activeProfileId().value()).isEmpty(), "the member's film is in the new account's history");
        QCOMPARE(history.loadAll(QStringLiteral("p1")).size(), 1);
    }

    // Against the service emulator: the sample member, whose adult profile
    // has the id a guest starts on, leaves a local playlist and a film half
    // watched there and signs out. The guest sees neither, nor after a
    // restart; the member signing in again finds both.
    void aGuestSeesNothingOfTheMemberWhoLeft() {
        Rig rig;
        test::AuthHarness auth(m_emulator);
        RemoteProfileRepository profiles(auth.client);
        const auto prefs = PreferencesStore::inMemory();
        startOnGuestProfile(*auth.repository, *prefs, activeProfileId());
        QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
        PlaylistService playlists;
        playlists.hydrate(prefs.get(), activeProfileId().value());
        WatchHistoryStore history(*prefs);
        const auto names = [&playlists] {
            QStringList out;
            for (const auto &playlist : playlists.playlists()) out << playlist.name;
            return out;
        };

        int settled = 0;
        QPointer<QObject> following = rig.follow(auth.repository.get(), &profiles, prefs.get(), settled);
        const auto stopFollowing = qScopeGuard([&] { delete following.data(); });
        test::await(auth.repository->login(test::kListenerEmail, test::kListenerPassword));
        QVERIFY2(QTest::qWaitFor([&] { return settled == 1; }, test::kRealWaitMs), "the member was never followed");
        QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
        playlists.create(QStringLiteral("Gamma"));
        test::await(history.recordProgress({.duration = std::chrono::minutes(90), .kind = MediaKind::Movie,
                                            .mediaId = QStringLiteral("m1"), .position = std::chrono::minutes(45),
                                            .profileId = activeProfileId().value()}));

        test::await(auth.repository->logout(false));
        QVERIFY2(QTest::qWaitFor([&] { return settled == 2; }, test::kRealWaitMs), "the sign-out was never followed");
        const QString guest = activeProfileId().value();
        QVERIFY2(guest != QLatin1String("p1"), "the guest is on the member's adult profile");
        QVERIFY2(names().isEmpty(), qPrintable("the guest sees the member's playlists: " + names().join(", ")));
        QVERIFY2(history.loadAll(guest).isEmpty(), "the member's film is in the guest's continue watching");

        // A restart: the guest starts on its own id again.
        activeProfileId().setValue(QStringLiteral("p1"));
        startOnGuestProfile(*auth.repository, *prefs, activeProfileId());
        QCOMPARE(activeProfileId().value(), guest);
        QVERIFY(names().isEmpty());

        test::await(auth.repository->login(test::kListenerEmail, test::kListenerPassword));
        QVERIFY2(QTest::qWaitFor([&] { return settled == 3; }, test::kRealWaitMs), "the member was never followed");
        QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
        QCOMPARE(names(), QStringList{QStringLiteral("Gamma")});
        const QList<WatchHistoryEntry> watched = history.loadAll(activeProfileId().value());
        QCOMPARE(watched.size(), 1);
        QCOMPARE(watched.first().mediaId, QStringLiteral("m1"));
    }

    // A guest keeps what it made on the initial id while no account with a
    // profile of that id comes by: never signed in, or after an account of
    // other profile ids came and went.
    void aGuestKeepsItsOwn_data() {
        QTest::addColumn<QString>("visitor");
        QTest::newRow("never signed in") << "";
        QTest::newRow("another account came and went") << "visitor@example.com";
    }
    void aGuestKeepsItsOwn() {
        QFETCH(QString, visitor);
        Rig rig;
        test::AuthHarness auth(m_emulator);
        RemoteProfileRepository profiles(auth.client);
        const auto prefs = PreferencesStore::inMemory();
        {
            PlaylistService before;
            before.hydrate(prefs.get(), QStringLiteral("p1"));
            before.create(QStringLiteral("Mine"));
        }
        activeProfileId().setValue(QStringLiteral("p1"));
        startOnGuestProfile(*auth.repository, *prefs, activeProfileId());
        int settled = 0;
        QPointer<QObject> following = rig.follow(auth.repository.get(), &profiles, prefs.get(), settled);
        const auto stopFollowing = qScopeGuard([&] { delete following.data(); });
        if (!visitor.isEmpty()) {
            // Registered once per run of the emulator; a second run signs in.
            try {
                test::await(auth.repository->registerAccount(QStringLiteral("Visitor"), visitor,
                                                             QStringLiteral("visit-pass-1")));
            } catch (...) {
                test::await(auth.repository->login(visitor, QStringLiteral("visit-pass-1")));
            }
            QVERIFY2(QTest::qWaitFor([&] { return settled == 1; }, test::kRealWaitMs), "the visitor was never followed");
            QVERIFY(activeProfileId().value() != QLatin1String("p1"));
            test::await(auth.repository->logout(false));
            QVERIFY(QTest::qWaitFor([&] { return settled == 2; }, test::kRealWaitMs));
        }
        QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
        PlaylistService playlists;
        playlists.hydrate(prefs.get(), activeProfileId().value());
        QCOMPARE(playlists.playlists().size(), 1);
        QCOMPARE(playlists.playlists().first().name, QStringLiteral("Mine"));
    }

    // What an account made under its private id moves to the profile it
    // settles on; where that profile already holds playlists or history here,
    // the private ones are kept, never dropped.
    void unlistedDataMovesOrStays_data() {
        QTest::addColumn<bool>("profileHasItsOwn");
        QTest::newRow("the profile holds nothing here") << false;
        QTest::newRow("the profile holds its own") << true;
    }
    void unlistedDataMovesOrStays() {
        QFETCH(bool, profileHasItsOwn);
        const QString from = QStringLiteral("unlisted:u100");
        const QString to = QStringLiteral("p7");
        const auto prefs = PreferencesStore::inMemory();
        {
            PlaylistService made;
            made.hydrate(prefs.get(), from);
            made.create(QStringLiteral("Made unlisted"));
            prefs->setString(QStringLiteral("history.") + from, QStringLiteral("[]"));
        }
        if (profileHasItsOwn) {
            PlaylistService own;
            own.hydrate(prefs.get(), to);
            own.create(QStringLiteral("Its own"));
            prefs->setString(QStringLiteral("history.") + to, QStringLiteral("[ ]"));
        }
        const MovedFromUnlisted moved = moveUnlistedMade(*prefs, from, to);
        PlaylistService atProfile;
        atProfile.hydrate(prefs.get(), to);
        PlaylistService atPrivate;
        atPrivate.hydrate(prefs.get(), from);
        QCOMPARE(atProfile.playlists().size(), 1);
        if (profileHasItsOwn) {
            QCOMPARE(atProfile.playlists().first().name, QStringLiteral("Its own"));
            QCOMPARE(atPrivate.playlists().size(), 1);
            QCOMPARE(atPrivate.playlists().first().name, QStringLiteral("Made unlisted"));
            QVERIFY(prefs->contains(QStringLiteral("history.") + from));
            QVERIFY(moved.playlists.isEmpty());
        } else {
            QCOMPARE(atProfile.playlists().first().name, QStringLiteral("Made unlisted"));
            QVERIFY(!prefs->contains(PlaylistService::kKeyPrefix + from));
            QVERIFY(!prefs->contains(QStringLiteral("history.") + from));
            QCOMPARE(moved.playlists.size(), 1);
        }
    }

    // Against an emulator of its own, on one preferences file, each account
    // with its session in the keyring: the member and a newly registered
    // account each make a playlist and a like. Every start signed in as
    // either, with the service answering and without it, puts that account
    // on its own profile: the one it last used here, where it finds its own
    // and nothing of the other's.
    void eachAccountStartsOnItsOwnProfile() {
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start(&error), qPrintable(error));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("preferences.sqlite"));
        const auto memberKeys = std::make_shared<MemorySecureStore>();
        const auto newcomerKeys = std::make_shared<MemorySecureStore>();
        Rig rig;
        QString newcomerProfile;
        {
            DeviceRun run(emulator, file, memberKeys, rig);
            test::await(run.auth.repository->login(test::kListenerEmail, test::kListenerPassword));
            QVERIFY2(QTest::qWaitFor([&] { return run.settled == 1; }, test::kRealWaitMs), "the member was never followed");
            QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
            run.makeOwn(QStringLiteral("Member's"), QStringLiteral("m1"));
        }
        {
            DeviceRun run(emulator, file, newcomerKeys, rig);
            QVERIFY(activeProfileId().value() != QLatin1String("p1"));
            test::await(run.auth.repository->registerAccount(QStringLiteral("Newcomer"), QStringLiteral("new@example.com"),
                                                             QStringLiteral("new-pass-1")));
            QVERIFY2(QTest::qWaitFor([&] { return run.settled == 1; }, test::kRealWaitMs), "the newcomer was never followed");
            newcomerProfile = activeProfileId().value();
            QVERIFY(newcomerProfile.startsWith(QLatin1Char('p')) && newcomerProfile != QLatin1String("p1"));
            QCOMPARE(run.playlists(), QStringList());
            run.makeOwn(QStringLiteral("Newcomer's"), QStringLiteral("m2"));
        }
        const auto startsOnItsOwn = [&](const char *when) {
            for (const bool member : {false, true}) {
                const QString who = QString::fromLatin1(member ? "the member " : "the newcomer ") + QLatin1String(when);
                DeviceRun run(emulator, file, member ? memberKeys : newcomerKeys, rig);
                QVERIFY2(run.auth.repository->currentSession(), qPrintable(who + ": no session restored"));
                QCOMPARE(activeProfileId().value(), member ? QStringLiteral("p1") : newcomerProfile);
                QCOMPARE(run.playlists(), QStringList{member ? QStringLiteral("Member's") : QStringLiteral("Newcomer's")});
                QCOMPARE(run.likes(), QStringList{member ? QStringLiteral("m1") : QStringLiteral("m2")});
            }
        };
        startsOnItsOwn("online");
        if (QTest::currentTestFailed()) return;
        // The member goes over to its second profile; the next start is there.
        {
            DeviceRun run(emulator, file, memberKeys, rig);
            activeProfileId().setValue(QStringLiteral("p2"));
        }
        {
            DeviceRun run(emulator, file, memberKeys, rig);
            QCOMPARE(activeProfileId().value(), QStringLiteral("p2"));
            QCOMPARE(run.playlists(), QStringList());
            activeProfileId().setValue(QStringLiteral("p1"));
        }
        emulator.stop();
        startsOnItsOwn("offline");
    }

    // Against an emulator of its own: the member leaves a playlist on its
    // profile and signs out, and the guest makes one. While the service's
    // profile listing fails (an error, or no answer until the client gives
    // up), a newly registered account and then the member sign in: each is
    // at once on a profile of its own, the newcomer's an id never sent, the
    // member's the one it last used here, and sees neither the guest's
    // playlist nor the other's. Once the listing answers, a sign-in puts the
    // newcomer on its own first profile.
    void aSignInWhoseProfilesAreNotListedIsOnItsOwn_data() {
        QTest::addColumn<bool>("stall");
        QTest::newRow("the listing fails") << false;
        QTest::newRow("no answer") << true;
    }
    void aSignInWhoseProfilesAreNotListedIsOnItsOwn() {
        QFETCH(bool, stall);
        test::Emulator emulator;
        QString error;
        QVERIFY2(emulator.start(&error), qPrintable(error));
        Rig rig;
        test::AuthHarness auth(emulator);
        const auto prefs = PreferencesStore::inMemory();
        RemoteProfileRepository listed(auth.client);
        test::HttpFixture broken;
        QVERIFY(broken.start());
        broken.setHandler([stall](const test::RecordedRequest &, int) {
            test::ScriptedReply reply = test::ScriptedReply::json(500, R"({"error":"unavailable"})");
            if (stall) reply.mode = test::ScriptedReply::Mode::Stall;
            return reply;
        });
        ApiClient brokenClient([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); },
                               broken.baseUrl().toString() + QStringLiteral("/api/v1"), std::function<void()>{},
                               ApiClient::SessionScopeFn{}, [] { return activeProfileId().sentValue(); });
        brokenClient.setTimeSource(auth.clock, auth.scheduler);
        RemoteProfileRepository unlisted(brokenClient);
        const auto playlists = [&prefs] {
            PlaylistService service;
            service.hydrate(prefs.get(), activeProfileId().value());
            QStringList out;
            for (const auto &playlist : service.playlists()) out << playlist.name;
            return out;
        };
        const auto make = [&prefs](const QString &name) {
            PlaylistService service;
            service.hydrate(prefs.get(), activeProfileId().value());
            service.create(name);
        };
        int settled = 0;
        // The client's retries and time-out run on the fake clock.
        const auto followed = [&](int count) {
            return QTest::qWaitFor([&] {
                auth.scheduler.advanceToNext();
                return settled == count;
            }, test::kRealWaitMs);
        };
        startOnGuestProfile(*auth.repository, *prefs, activeProfileId());
        QPointer<QObject> following = rig.follow(auth.repository.get(), &listed, prefs.get(), settled);
        const auto stopFollowing = qScopeGuard([&] { delete following.data(); });
        test::await(auth.repository->login(test::kListenerEmail, test::kListenerPassword));
        QVERIFY2(followed(1), "the member was never followed");
        QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
        make(QStringLiteral("Member's"));
        test::await(auth.repository->logout(false));
        QVERIFY(followed(2));
        const QString guest = activeProfileId().value();
        make(QStringLiteral("Guest's"));

        delete following.data();
        following = rig.follow(auth.repository.get(), &unlisted, prefs.get(), settled);
        const Session newcomer = test::await(auth.repository->registerAccount(
            QStringLiteral("Newcomer"), QStringLiteral("new@example.com"), QStringLiteral("new-pass-1")));
        QVERIFY2(followed(3), "the newcomer was never followed");
        QVERIFY(broken.count() > 0);
        QCOMPARE(activeProfileId().value(), ActiveProfileId::unlistedIdFor(newcomer.userId));
        QCOMPARE(activeProfileId().sentValue(), QString());
        QCOMPARE(playlists(), QStringList());
        test::await(auth.repository->logout(false));
        QVERIFY(followed(4));
        QCOMPARE(activeProfileId().value(), guest);
        test::await(auth.repository->login(test::kListenerEmail, test::kListenerPassword));
        QVERIFY2(followed(5), "the member was never followed");
        QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
        QCOMPARE(playlists(), QStringList{QStringLiteral("Member's")});
        test::await(auth.repository->logout(false));
        QVERIFY(followed(6));
        QCOMPARE(playlists(), QStringList{QStringLiteral("Guest's")});

        delete following.data();
        following = rig.follow(auth.repository.get(), &listed, prefs.get(), settled);
        test::await(auth.repository->login(QStringLiteral("new@example.com"), QStringLiteral("new-pass-1")));
        QVERIFY2(followed(7), "the newcomer was never followed");
        const QList<Profile> own = test::await(listed.list());
        QVERIFY(!own.isEmpty());
        QCOMPARE(activeProfileId().value(), own.first().id);
        QVERIFY(own.first().id != QLatin1String("p1"));
        QCOMPARE(playlists(), QStringList());
    }

    // On a real preferences file: the member's queue, saved on its profile,
    // stays when the member signs out, and what the guest plays next is not
    // saved over it; the next start finds the member's.
    void theQueueOfTheAccountThatLeavesStays() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("preferences.sqlite"));
        {
            const auto prefs = PreferencesStore::open(file);
            Rig rig;
            DemoAuthRepository auth;
            (void)test::waitForOrThrow(auth.login(QStringLiteral("member@example.com"), QStringLiteral("x")));
            test::waitForOrThrow(rig.playback->restoreQueue(QueueStore(*prefs), QStringLiteral("p1")));
            int settled = 0;
            QPointer<QObject> following = rig.follow(&auth, &demoProfileRepository(), prefs.get(), settled);
            const auto stopFollowing = qScopeGuard([&] { delete following.data(); });
            QVERIFY(rig.finish(rig.play({song(QStringLiteral("a")), song(QStringLiteral("b"))})));
            QVERIFY2(playing(rig, QStringLiteral("a")), "the member's song never played");
            test::waitForOrThrow(auth.logout(false));
            QVERIFY2(QTest::qWaitFor([&] { return settled == 1; }, test::kRealWaitMs), "the sign-out was never followed");
            QVERIFY(playersClosed(rig));
            QVERIFY(rig.finish(rig.play({song(QStringLiteral("c"))})));
            QVERIFY2(playing(rig, QStringLiteral("c")), "the guest's song never played");
            rig.scheduler.advance(QueuePersistenceCoordinator::kSaveDelay * 3);
            QVERIFY(prefs->flush());
        }
        const auto reopened = PreferencesStore::open(file);
        const std::optional<QueueSnapshot> kept = QueueStore(*reopened).load(QStringLiteral("p1"));
        QVERIFY2(kept, "the member's saved queue is gone");
        QCOMPARE(kept->currentId, QStringLiteral("a"));
        QCOMPARE(kept->upcomingIds, QStringList{QStringLiteral("b")});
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
