// The real services behind the detail pages' and the PIN row's seams: a like
// through the library's store against the service emulator (accepted, refused
// and rolled back, asked of a guest), the PIN row asking the profiles'
// prompts, and a kids profile's play refused by the gate.

#include "../../core/playback/control/fake_playback_service.h"
#include "../../features/details/controllers/fake_detail_repository.h"
#include "app/bootstrap/port_wiring.h"
#include "app_localizations.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/network/active_profile.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/details/album/album_detail_screen_state.h"
#include "features/details/artist/artist_detail_screen_state.h"
#include "features/details/data/remote_detail_repository.h"
#include "features/home/viewing_scope.h"
#include "features/profiles/profile.h"
#include "features/details/track/track_detail_screen_state.h"
#include "core/navigation/router.h"
#include "features/library/favorites.h"
#include "features/library/library_save.h"
#include "features/library/library_store.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile_pin.h"
#include "features/profiles/profile_prompts.h"
#include "features/settings/settings_blocks.h"
#include "features/support/home_emulator.h"
#include "features/support/library_hooks.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QCoro/QCoroSignal>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// An API client on fake time with the likes store of the service installed.
struct LikesApi : HomeApi {
    LikesApi(const Emulator &emulator, const QString &token) : HomeApi(emulator) {
        accessToken = token;
        setRemoteFavoritesService(std::make_unique<RemoteFavoritesService>(client));
    }
    ~LikesApi() { setRemoteFavoritesService(nullptr); }
    // Runs the loop, moving fake time past the client's retry pauses.
    bool until(const std::function<bool()> &done) {
        QDeadlineTimer deadline(kLoopbackWaitMs);
        while (!done() && !deadline.hasExpired()) {
            QTest::qWait(2);
            const auto next = scheduler.nextDueIn();
            if (next && *next < ApiClient::kDefaultTimeout) scheduler.advanceToNext();
        }
        return done();
    }
};

QList<MediaItem> songs(int count) {
    QList<MediaItem> list;
    for (int i = 0; i < count; ++i)
        list << MediaItem(QStringLiteral("s%1").arg(i), QStringLiteral("T%1").arg(i), QString(), MediaKind::Song, i);
    return list;
}

// Holds the sign-in dialog open until the test closes it.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

MediaItem matureFilm() {
    MediaItem::Extras e;
    e.source = MediaSource(QUrl(QStringLiteral("https://own.example/f-audio.m4a")),
                           QUrl(QStringLiteral("https://own.example/f.mp4")), 5400s);
    e.contentRating = ContentRating({.isAdultOnly = true});
    return MediaItem(QStringLiteral("adult-film"), QStringLiteral("F"), QString(), MediaKind::Movie, 1, e);
}

} // namespace

class TestPortWiring : public QObject {
    Q_OBJECT
    Emulator m_emulator;
    std::unique_ptr<LibraryHooks> m_hooks;
    std::unique_ptr<PreferencesStore> m_prefs;
    chrome::InMemorySessionPort m_session;
    LibraryStorePort m_library;
    QStringList m_toasts;
    FakeClock m_clock;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<LibraryHooks>(m_emulator);
        appLanguage().setCode(QStringLiteral("en"));
        chrome::installSessionPort(&m_session);
        installLibraryPort(&m_library);
        connect(&chrome::ChromeToasts::instance(), &chrome::ChromeToasts::requested, this,
                [this](const QString &text) { m_toasts << text; });
    }
    void init() {
        m_hooks->reset();
        m_prefs = PreferencesStore::inMemory();
        setLibraryPreferences(m_prefs.get());
        useProfilePinEnvironment(m_prefs.get(), &m_clock);
        activeProfileId().setValue(QStringLiteral("p1"));
        m_session.setSignedIn(true);
        m_toasts.clear();
    }
    void cleanup() {
        profilePrompts().setAutoAnswer({});
        LibrarySignInPrompt::instance().override = {};
    }
    void cleanupTestCase() {
        installLibraryPort(nullptr);
        chrome::installSessionPort(nullptr);
        useProfilePinEnvironment(nullptr, nullptr);
        resetLibraryPreferences();
    }

    void albumLikeGoesThroughTheLibraryAndARefusalRollsBackOnce() {
        LikesApi api(m_emulator, m_hooks->token());
        FakeDetailRepository repo;
        repo.album = AlbumBundle(MediaItem(QStringLiteral("al 9"), QStringLiteral("A"), QString(), MediaKind::Album, 3), songs(2));
        AlbumDetailScreenState page;
        page.setRepository(&repo);
        page.setRouteId(QStringLiteral("al 9"));
        QVERIFY(api.until([&] { return page.status() == DetailScreenState::Status::Content; }));
        QVERIFY(!page.saved());

        QSignalSpy changes(&m_library, &LibraryPort::changed);
        page.toggleSaved();
        QVERIFY(page.saved());
        QVERIFY(api.until([&] { return changes.size() == 1; }));
        // The service holds the like as an album, and a fresh read says so.
        auto liked = launch(loadLikedMediaIds(QStringLiteral("p1")));
        QVERIFY(api.finish(liked));
        QVERIFY(liked->value->contains(QStringLiteral("al 9")));
        auto read = launch(m_library.loadSaved({LibraryList::Favorites, QStringLiteral("al 9"), MediaKind::Album, std::nullopt}));
        QVERIFY(api.finish(read));
        QVERIFY(*read->value);
        QVERIFY(m_toasts.isEmpty());

        // The service refuses the unlike: the page shows the like again, and
        // the library's toast is the only one.
        m_hooks->fail(QStringLiteral("/library"), 500, QStringLiteral("DELETE"), 9);
        page.toggleSaved();
        QVERIFY(!page.saved());
        QVERIFY(api.until([&] { return page.saved(); }));
        QTest::qWait(20);
        QCOMPARE(m_toasts, QStringList{currentLocalizations().librarySyncFailed()});
        // The local list took the unlike and then the like back.
        QVERIFY(FavoritesService(m_prefs.get()).contains(QStringLiteral("p1"), QStringLiteral("al 9")));
        QCOMPARE(changes.size(), 1);
    }

    // A like sent while a read of the likes was still on its way (begun
    // while the network was down, answered once it came back, with the
    // likes as they stood before): the page's read after the service took
    // the like asks afresh instead of sharing the older read, so the heart
    // stays filled.
    void aLikeIsNotUndoneByAReadBegunBeforeIt() {
        LikesApi api(m_emulator, m_hooks->token());
        FakeDetailRepository repo;
        const MediaItem song(QStringLiteral("sg 7"), QStringLiteral("Night Bus"), QString(), MediaKind::Song, 5);
        repo.track = TrackBundle(song, {}, {}, {});
        TrackDetailScreenState page;
        page.setRepository(&repo);
        page.setRouteId(song.id());
        const auto reads = [this](const char *type) {
            const QString prefix = QStringLiteral("GET /api/v1/library?type=") + QLatin1String(type);
            int n = 0;
            for (const QString &r : m_hooks->requests())
                if (r.startsWith(prefix)) ++n;
            return n;
        };
        // The page's own first reads are through.
        QVERIFY(api.until([&] { return page.status() == DetailScreenState::Status::Content && reads("album") >= 1; }));
        const LibrarySaveTarget target{LibraryList::Favorites, song.id(), MediaKind::Song, std::nullopt};
        auto settled = launch(m_library.loadSaved(target));
        QVERIFY(api.finish(settled));
        QVERIFY(!page.saved());
        const int songsBefore = reads("song");
        const int albumsBefore = reads("album");

        // Another page reads the likes; the service answers that read late,
        // with the list as it stood: no likes.
        m_hooks->answerLate(QStringLiteral("/library"), QStringLiteral("GET"), 1500, 200, R"({"data":{"items":[]}})");
        auto older = launch(m_library.loadSaved(target));
        QVERIFY(api.until([&] { return reads("song") > songsBefore; }));
        QSignalSpy changes(&m_library, &LibraryPort::changed);
        page.toggleSaved();
        QVERIFY(page.saved());
        QVERIFY(api.until([&] { return changes.size() == 1; }));
        // Both reads are through: the older one and the page's after the like.
        QVERIFY(api.finish(older));
        QVERIFY2(api.until([&] { return reads("album") >= albumsBefore + 2; }),
                 qPrintable(QStringLiteral("the page's read after the like took the older read's answer: %1")
                                .arg(m_hooks->requests().join(QStringLiteral(", ")))));
        QVERIFY2(page.saved(), "the heart emptied after the service took the like");
        QVERIFY(m_toasts.isEmpty());
        auto fresh = launch(loadLikedMediaIds(QStringLiteral("p1")));
        QVERIFY(api.finish(fresh));
        QVERIFY(fresh->value->contains(song.id()));
    }

    // The network is down when the heart is pressed: the like comes back
    // off, and the library's toast says so in the page's language, once,
    // while the page is there; a page closed before the answer gets the
    // rollback without a toast.
    void aLikeLostToTheNetworkIsToldOnTheShownPage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("pageStays");
        QTest::addColumn<QString>("toast");
        QTest::newRow("en, shown") << "en" << true << QStringLiteral("Couldn't sync your change. Try again.");
        QTest::newRow("fa, shown") << "fa" << true
                                   << QStringLiteral("تغییر شما همگام\u200cسازی نشد. دوباره تلاش کنید.");
        QTest::newRow("fa, closed") << "fa" << false << QString();
    }
    void aLikeLostToTheNetworkIsToldOnTheShownPage() {
        QFETCH(QString, language);
        QFETCH(bool, pageStays);
        QFETCH(QString, toast);
        appLanguage().setCode(language);
        const auto english = qScopeGuard([] { appLanguage().setCode(QStringLiteral("en")); });
        LikesApi api(m_emulator, m_hooks->token());
        FakeDetailRepository repo;
        const MediaItem song(QStringLiteral("sg8"), QStringLiteral("Low Tide"), QString(), MediaKind::Song, 6);
        repo.track = TrackBundle(song, {}, {}, {});
        auto page = std::make_unique<TrackDetailScreenState>();
        page->setRepository(&repo);
        page->setRouteId(song.id());
        QVERIFY(api.until([&] { return page->status() == DetailScreenState::Status::Content; }));
        // The shown page's like meets a network that is down; the closed
        // page's answer comes only after it was closed.
        if (pageStays) m_hooks->drop(QStringLiteral("/library"), QStringLiteral("POST"), 3);
        else m_hooks->answerLate(QStringLiteral("/library"), QStringLiteral("POST"), 1500, 503, R"({"code":"UNAVAILABLE"})");
        const auto sent = [this] {
            for (const QString &r : m_hooks->requests())
                if (r.startsWith(QLatin1String("POST /api/v1/library"))) return true;
            return false;
        };
        page->toggleSaved();
        QVERIFY(page->saved());
        QVERIFY(api.until(sent));
        if (!pageStays) page.reset();
        // The local list took the like before it was sent, and gives it back.
        QVERIFY(api.until([&] {
            return !FavoritesService(m_prefs.get()).contains(QStringLiteral("p1"), song.id()) && (!page || !page->saved());
        }));
        // Nothing later brings a toast either.
        auto settle = launch(m_library.loadSaved({LibraryList::Favorites, song.id(), MediaKind::Song, std::nullopt}));
        QVERIFY(api.finish(settle));
        QCOMPARE(m_toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
    }

    // The heart stays empty from the press on, also while the sign-in
    // dialog is up, and after the dialog is declined nothing has changed.
    void aGuestIsAskedToSignInAndNothingChanges() {
        LikesApi api(m_emulator, m_hooks->token());
        m_session.setSignedIn(false);
        FakeDetailRepository repo;
        repo.album = AlbumBundle(MediaItem(QStringLiteral("al9"), QStringLiteral("A"), QString(), MediaKind::Album, 3), songs(2));
        AlbumDetailScreenState page;
        QString asked;
        QList<bool> shown;
        Gate dialog;
        LibrarySignInPrompt::instance().override = [&](QString message) -> QCoro::Task<bool> {
            asked = message;
            shown << page.saved();
            co_await qCoro(&dialog, &Gate::opened);
            co_return false;
        };
        page.setRepository(&repo);
        page.setRouteId(QStringLiteral("al9"));
        QVERIFY(api.until([&] { return page.status() == DetailScreenState::Status::Content; }));
        connect(&page, &DetailScreenState::changed, this, [&] { shown << page.saved(); });
        page.toggleSaved();
        QVERIFY(api.until([&] { return !asked.isEmpty(); }));
        QTest::qWait(20);
        QVERIFY2(!shown.contains(true), "the heart filled before or while the sign-in dialog was up");
        emit dialog.opened();
        QVERIFY(api.until([&] { return !page.saved() && shown.size() >= 2; }));
        QTest::qWait(20);
        QCOMPARE(asked, librarySignInMessage(LibraryList::Favorites));
        QVERIFY2(!shown.contains(true), "the heart filled after the sign-in dialog was declined");
        QVERIFY(m_toasts.isEmpty());
        QVERIFY(!FavoritesService(m_prefs.get()).contains(QStringLiteral("p1"), QStringLiteral("al9")));
    }

    void pinRowAsksTheProfilesPrompts_data() {
        QTest::addColumn<bool>("pinStored");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no PIN, set up") << false << true << QStringList{"setup"} << QStringLiteral("Change PIN");
        QTest::newRow("no PIN, dismissed") << false << false << QStringList{"setup"} << QStringLiteral("Not set");
        QTest::newRow("PIN, verified") << true << true << QStringList{"verify", "setup"} << QStringLiteral("Change PIN");
        QTest::newRow("PIN, wrong") << true << false << QStringList{"verify"} << QStringLiteral("Change PIN");
    }
    void pinRowAsksTheProfilesPrompts() {
        QFETCH(bool, pinStored);
        QFETCH(bool, answer);
        QFETCH(QStringList, asked);
        QFETCH(QString, subtitle);
        const ProfilePinHooks before = profilePinHooks();
        installServicePorts();
        installLibraryPort(&m_library);
        if (pinStored) QVERIFY(finishes(setProfileSwitchPin(QStringLiteral("2580"))));
        QStringList kinds;
        profilePrompts().setAutoAnswer([&](const QString &kind) {
            kinds << kind;
            return QVariant(answer);
        });
        ParentalControlsPinRowState row;
        QVERIFY(QTest::qWaitFor([&] { return row.state() != ParentalControlsPinRowState::PinState::unknown; }));
        QVERIFY(finishes(row.tap()));
        profilePinHooks() = before;
        QCOMPARE(kinds, asked);
        QCOMPARE(row.subtitle(), subtitle);
    }

    void aKidsProfilesPlayIsRefusedByTheGate() {
        FakeScheduler scheduler{m_clock};
        FakePlaybackService service;
        SettingsService settings{[] { return QLocale::English; }};
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        deps.service = &service;
        deps.settings = &settings;
        deps.maturityCheck = [](const MediaItem &item) { return appActiveProfileCache().isBlocked(item); };
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> { co_return std::nullopt; };
        deps.clock = &m_clock;
        deps.scheduler = &scheduler;
        PlaybackController playback(std::move(deps));
        demoProfileRepository().reset();
        appActiveProfileCache().reset();
        appActiveProfileCache().setGuestTest([] { return false; });
        activeProfileId().setValue(QStringLiteral("p3"));
        QStringList asked;
        profilePrompts().setAutoAnswer([&](const QString &kind) {
            asked << kind;
            return QVariant();
        });
        QSignalSpy toasts(&playback, &PlaybackController::toastRequested);

        const ProfilePlayGate before = profilePlayGate();
        profilePlayGate() = profileGatedDetailPlay(&playback, &settings);
        auto handled = launch(profilePlayGate()({matureFilm()}, DetailPlayOptions{}));
        const bool refused = QTest::qWaitFor([&] {
            scheduler.runDue();
            return toasts.size() == 1;
        }, 5000);
        profilePlayGate() = before;
        QVERIFY(refused);
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("Not available on this profile"));
        QVERIFY2(asked.isEmpty(), "no method sheet for a blocked item");
        QCOMPARE(playback.phaseKind(), PlaybackPhaseKind::idle);
    }

    // A song played from its page through the gate start-up installs: the
    // page left while the profile check is still out plays nothing and the
    // request is given up; the page still shown plays it.
    void aPlayOfAPageLeftDuringTheCheckIsGivenUp_data() {
        QTest::addColumn<bool>("left");
        QTest::newRow("page left") << true;
        QTest::newRow("page still shown") << false;
    }
    void aPlayOfAPageLeftDuringTheCheckIsGivenUp() {
        QFETCH(bool, left);
        FakeScheduler scheduler{m_clock};
        FakePlaybackService service;
        SettingsService settings{[] { return QLocale::English; }};
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        deps.service = &service;
        deps.settings = &settings;
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> { co_return std::nullopt; };
        deps.clock = &m_clock;
        deps.scheduler = &scheduler;
        PlaybackController playback(std::move(deps));
        // The check has to ask the service for the profile, so its answer
        // comes after the page could be left.
        HomeApi api(m_emulator);
        api.accessToken = sampleAccessToken(m_emulator);
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(api.client));
        const auto uninstall = qScopeGuard([] {
            installRemoteProfileRepository(nullptr);
            appActiveProfileCache().reset();
        });
        appActiveProfileCache().reset();
        appActiveProfileCache().setGuestTest([] { return false; });
        activeProfileId().setValue(QStringLiteral("p1"));
        const ProfilePlayGate before = profilePlayGate();
        profilePlayGate() = profileGatedDetailPlay(&playback, &settings);
        const auto restore = qScopeGuard([&] {
            profilePlayGate() = before;
            appRouter().go(QStringLiteral("/"));
        });

        FakeDetailRepository repo;
        MediaItem::Extras extras;
        extras.source = MediaSource(QUrl(QStringLiteral("https://own.example/t1.m4a")), std::nullopt, 200s);
        repo.track = TrackBundle(MediaItem(QStringLiteral("t1"), QStringLiteral("T"), QStringLiteral("A"),
                                           MediaKind::Song, 1, extras),
                                 {}, {}, {});
        appRouter().go(QStringLiteral("/track/t1"));
        TrackDetailScreenState page;
        page.setRepository(&repo);
        page.setRouteId(QStringLiteral("t1"));
        QVERIFY(QTest::qWaitFor([&] { return page.playable(); }, kRealWaitMs));
        page.play(false);
        QCOMPARE(playback.phaseKind(), PlaybackPhaseKind::requested);
        if (left) appRouter().go(QStringLiteral("/"));
        QVERIFY2(QTest::qWaitFor([&] {
                     scheduler.runDue();
                     return playback.phaseKind() != PlaybackPhaseKind::requested &&
                            playback.phaseKind() != PlaybackPhaseKind::preparing;
                 }, kRealWaitMs),
                 "the play never settled");
        if (left) {
            QCOMPARE(playback.phaseKind(), PlaybackPhaseKind::idle);
            QVERIFY(!playback.isPlaying());
            QVERIFY(playback.currentItem().id() != QLatin1String("t1"));
        } else {
            QVERIFY(playback.isPlaying());
            QCOMPARE(playback.currentItem().id(), QStringLiteral("t1"));
        }
    }

    // Kaveh Sun scored "Saffron Road" and "Harbour Lights" (violence) and "Ten
    // Winters in Tabriz": the artist page's releases, read from the service
    // and filtered for the active profile as the app wires it, leave the two
    // mature titles out for the kids and the teen profile and keep them for
    // the adult one; the counts stay as the service gave them.
    void artistReleasesAreFilteredForTheActiveProfile_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("mature");
        QTest::newRow("adult") << "p1" << true;
        QTest::newRow("teen") << "p2" << false;
        QTest::newRow("kids") << "p3" << false;
    }
    void artistReleasesAreFilteredForTheActiveProfile() {
        QFETCH(QString, profile);
        QFETCH(bool, mature);
        LikesApi api(m_emulator, m_hooks->token());
        api.profile = profile;
        activeProfileId().setValue(profile);
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(api.client));
        appActiveProfileCache().reset();
        appActiveProfileCache().setGuestTest([] { return false; });
        const auto restore = qScopeGuard([] {
            installProfileListFilter(nullptr);
            installRemoteProfileRepository(nullptr);
            appActiveProfileCache().reset();
        });
        auto started = launch(startProfileMaturity(*m_prefs).get());
        QVERIFY(api.until([&] { return started->done; }));
        RemoteDetailRepository repository(api.client);

        for (const auto &[type, expected] :
             {std::pair{QStringLiteral("movie"), mature ? QStringList{"mv3", "mv5"} : QStringList{"mv5"}},
              std::pair{QStringLiteral("series"), mature ? QStringList{"sr3"} : QStringList{}},
              std::pair{QStringLiteral("all"), QStringList{}}}) {
            ArtistCatalogController catalog(QStringLiteral("ar3"), &repository);
            catalog.selectType(type);
            catalog.load();
            QVERIFY(api.until([&] { return catalog.loadedOnce() && !catalog.loading(); }));
            QVERIFY(!catalog.hasError());
            QStringList ids;
            for (const MediaItem &item : catalog.result().items) ids << item.id();
            QCOMPARE(catalog.result().counts.value(ArtistCatalogType::Movie), 2);
            QCOMPARE(catalog.result().counts.value(ArtistCatalogType::Series), 1);
            if (type == QLatin1String("all")) {
                QCOMPARE(ids.contains(QStringLiteral("mv3")), mature);
                QCOMPARE(ids.contains(QStringLiteral("sr3")), mature);
                QVERIFY(ids.contains(QStringLiteral("mv5")));
                QVERIFY(ids.contains(QStringLiteral("al3")));
            } else {
                std::sort(ids.begin(), ids.end());
                QCOMPARE(ids, expected);
            }
        }
    }

private:
    template<typename T>
    bool finishes(QCoro::Task<T> task) {
        auto p = launch(std::move(task));
        return QTest::qWaitFor([&] { return p->done; }, test::kRealWaitMs) && !p->error;
    }
};

VEL_TEST_MAIN_CORE(TestPortWiring)
#include "tst_port_wiring.moc"
