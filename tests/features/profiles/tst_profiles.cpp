// Viewing profiles: the JSON form, the sample source, the REST source against
// the service emulator, the maturity rules and the active-profile cache.

#include "../auth/auth_harness.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "features/home/viewing_scope.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"
#include "features/profiles/profile_screens.h"
#include "support/test_env.h"

#include <QScopeGuard>

using namespace vel;
using namespace vel::test;

namespace {

// Without extras the item is unrated and has no advisory or explicit flag, which the maturity
// rules let through. The id doubles as the title.
MediaItem item(const QString &id, MediaItem::Extras extras = {}) {
    return MediaItem(id, id, QString(), MediaKind::Movie, 1, std::move(extras));
}

// The explicit flag belongs to the item and not to its rating, so a test can set the two against
// each other.
MediaItem rated(ContentRating::Fields fields, bool isExplicit = false) {
    MediaItem::Extras e;
    e.contentRating = ContentRating(fields);
    e.isExplicit = isExplicit;
    return item(QStringLiteral("r"), e);
}

// Unrestricted, which takes both a clear kids flag and the level spelled exactly "adult".
Profile adult(const QString &id = QStringLiteral("a")) { return {id, QStringLiteral("A"), 0, QStringLiteral("adult"), false}; }
// Restricted twice over, by the flag and by the level.
Profile kids(const QString &id = QStringLiteral("k")) { return {id, QStringLiteral("K"), 0, QStringLiteral("kids"), true}; }

} // namespace

Q_DECLARE_METATYPE(std::optional<vel::ContentRating>)

class TestProfiles : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    // Created in initTestCase(), once the emulator is running.
    std::unique_ptr<EmulatorHooks> m_hooks;

    // Arms the emulator to answer a path with a prepared status and body. The answer is taken by
    // value because the path is written into it before it is sent.
    void armProfiles(const QString &path, Json answer) {
        answer["path"] = path.toStdString();
        m_hooks->send("PUT", QStringLiteral("/_test/profiles/failures"), answer);
    }

private slots:
    // Runs once for the whole class. The tests share one emulator, so init() has to undo what each
    // of them changed there.
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<EmulatorHooks>(m_emulator);
    }
    void init() {
        m_hooks->reset();
        m_hooks->send("DELETE", QStringLiteral("/_test/profiles"));
        activeProfileId().setValue(QStringLiteral("p1"));
        demoProfileRepository().reset();
        // The app's cache lives as long as the process. Without the reset, a profile or snapshot
        // seen by one test would decide what the next one blocks.
        appActiveProfileCache().reset();
        // Signed in by default; a test that needs a guest replaces this itself.
        appActiveProfileCache().setGuestTest([] { return false; });
    }

    void jsonForm() {
        // What reading tolerates: 12.0 is a whole number and becomes 12, a null "is_kids" means
        // false, and unknown keys are ignored. The level is kept as written, with its capital.
        const Profile p = profileFromJson(json::parse(std::string(
            R"({"id":"x","name":"N","avatar_index":12.0,"maturity_level":"Adult","is_kids":null,"extra":1})")));
        QCOMPARE(p, (Profile{QStringLiteral("x"), QStringLiteral("N"), 12, QStringLiteral("Adult"), false}));
        // What reading refuses: a missing id, a missing name, a fractional index, an index given
        // as text, and a kids flag that is neither a boolean nor null.
        for (const char *bad : {R"({"name":"N","avatar_index":1,"maturity_level":"kids"})",
                                R"({"id":"x","avatar_index":1,"maturity_level":"kids"})",
                                R"({"id":"x","name":"N","avatar_index":1.5,"maturity_level":"kids"})",
                                R"({"id":"x","name":"N","avatar_index":"1","maturity_level":"kids"})",
                                R"({"id":"x","name":"N","avatar_index":1,"maturity_level":"kids","is_kids":"yes"})"})
            QVERIFY_THROWS_EXCEPTION(JsonError, profileFromJson(json::parse(std::string(bad))));
        // Compared as text, so the order of the keys counts too. The body carries no id; an update
        // names the profile by its path.
        QCOMPARE(json::dump(profileWriteBody(3, true, QStringLiteral("kids"), QStringLiteral("K"))),
                 std::string(R"({"name":"K","avatar_index":3,"maturity_level":"kids","is_kids":true})"));
        Profile a = adult(), b = adult();
        QVERIFY(a == b && qHash(a) == qHash(b));
        // Equality must see the kids flag. Otherwise a profile changed only there would pass for
        // the old one.
        b.isKids = true;
        QVERIFY(a != b);
        QVERIFY(a.artSeed() >= 0);
        // Two profiles built separately from the same values get the same seed, so the art does
        // not change between loads.
        QCOMPARE(a.artSeed(), adult().artSeed());
    }

    void sampleSource() {
        DemoProfileRepository &repo = demoProfileRepository();
        await(repo.del(QStringLiteral("p3")));
        await(repo.del(QStringLiteral("p2")));
        // launch() keeps the error for inspection where await() would rethrow it. The sample
        // source has its result ready at once, so no finish() is needed here, unlike with the REST
        // source.
        const auto last = launch(repo.del(QStringLiteral("p1")));
        QCOMPARE(last->errorAs<ProfileException>()->messageKey(), QStringLiteral("profile.error.lastProfile"));
        // The refused deletion left the profile in the list.
        QCOMPARE(await(repo.list()).size(), 1);
        const auto unknown = launch(repo.del(QStringLiteral("zz")));
        QCOMPARE(unknown->errorAs<ProfileException>()->messageKey(), QStringLiteral("profile.error.notFound"));
        const auto upd = launch(repo.update(QStringLiteral("zz"), 1, false, QStringLiteral("adult"), QStringLiteral("Z")));
        QCOMPARE(upd->errorAs<ProfileException>()->messageKey(), QStringLiteral("profile.error.notFound"));
        // Taken before the creation, to show further down that a list already handed out keeps its
        // size of 1.
        const QList<Profile> before = await(repo.list());
        const Profile created = await(repo.create(2, false, QStringLiteral("teen"), QStringLiteral("T")));
        QVERIFY(created.id.startsWith(QStringLiteral("p-")));
        QCOMPARE(await(repo.list()).last(), created);
        QCOMPARE(before.size(), 1); // an earlier copy does not change
    }

    void restSourceEndToEnd() {
        const Json session = m_hooks->login(kListenerEmail, kListenerPassword);
        const QString token = QString::fromStdString(session["access_token"].get<std::string>());
        // A signed-in client: the first callback supplies the session's token. The guest clients
        // in the later tests return nullopt there.
        ApiClient client([token]() -> QCoro::Task<std::optional<QString>> { co_return token; }, m_emulator.apiBase(),
                         [] {}, [] { return std::optional(QStringLiteral("u7")); }, [] { return QStringLiteral("p1"); });
        RemoteProfileRepository repo(client);
        QList<Profile> profiles = await(repo.list());
        QCOMPARE(profiles.size(), 3);
        QCOMPARE(profiles.at(2).isKids, true);
        const Profile made = await(repo.create(4, false, QStringLiteral("teen"), QStringLiteral("Neda")));
        QCOMPARE(made.name, QStringLiteral("Neda"));
        // Uses the id the service gave the new profile, so creating, changing and deleting all act
        // on the same one.
        const Profile changed = await(repo.update(made.id, 5, true, QStringLiteral("kids"), QStringLiteral("Neda K")));
        QCOMPARE(changed.avatarIndex, 5);
        await(repo.del(made.id));
        QCOMPARE(await(repo.list()).size(), 3);

        // A slash and dots in an id must be treated as part of the id. The service then finds no
        // such profile and answers 404.
        const auto missing = launch(repo.del(QStringLiteral("nope/..")));
        // The reply comes over the network, so the event loop has to run before the error can be
        // read.
        QVERIFY(finish(missing));
        QCOMPARE(missing->errorAs<ApiException>()->statusCode(), 404);

        await(repo.del(QStringLiteral("p2")));
        await(repo.del(QStringLiteral("p3")));
        const auto lastOne = launch(repo.del(QStringLiteral("p1")));
        QVERIFY(finish(lastOne));
        // Over REST the refusal to delete the last profile arrives as the service's own 422 in an
        // ApiException; the sample source reports the same case as a ProfileException.
        QCOMPARE(lastOne->errorAs<ApiException>()->statusCode(), 422);

        // Lenient lists: a number skipped, a missing "is_kids" false; "data" not a list → empty.
        armProfiles(QStringLiteral("/profiles"),
                    Json{{"status", 200},
                         {"body", R"({"data":[{"id":"q","name":"Q","avatar_index":1,"maturity_level":"kids"},7]})"}});
        profiles = await(repo.list());
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.first().isKids, false);
        armProfiles(QStringLiteral("/profiles"), Json{{"status", 200}, {"body", R"({"data":{}})"}});
        QVERIFY(await(repo.list()).isEmpty());
        // Leniency stops at objects: a list entry that is no object is skipped, but an object
        // without its name fails the whole listing with a JsonError, so a broken profile does not
        // vanish silently.
        armProfiles(QStringLiteral("/profiles"), Json{{"status", 200}, {"body", R"({"data":[{"id":"q","avatar_index":1,"maturity_level":"kids"}]})"}});
        const auto broken = launch(repo.list());
        QVERIFY(finish(broken));
        QVERIFY(broken->errorAs<JsonError>().has_value());
        // A service failure keeps its status on the way to the caller, so the 503 can be told from
        // a 404 or 422.
        armProfiles(QStringLiteral("/profiles/p1"), Json{{"status", 503}, {"code", "UNAVAILABLE"}});
        const auto down = launch(repo.update(QStringLiteral("p1"), 1, false, QStringLiteral("adult"), QStringLiteral("L")));
        QVERIFY(finish(down));
        QCOMPARE(down->errorAs<ApiException>()->statusCode(), 503);
    }

    // A profile is unrestricted only if the kids flag is off and the level is exactly "adult".
    // Anything else, including an empty level or other capitals, counts as restricted, so an
    // unexpected value hides content instead of showing it.
    void restricted_data() {
        QTest::addColumn<bool>("isKids");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("restricted");
        // Qt Test stores a plain string literal in a QString column as a QString. Column names and
        // types must match the QFETCH lines of the test.
        QTest::newRow("kids flag, adult level") << true << "adult" << true;
        QTest::newRow("Adult capitalised") << false << "Adult" << true;
        QTest::newRow("teen") << false << "teen" << true;
        QTest::newRow("empty") << false << "" << true;
        QTest::newRow("adult") << false << "adult" << false;
    }
    void restricted() {
        QFETCH(bool, isKids);
        QFETCH(QString, level);
        QFETCH(bool, restricted);
        QCOMPARE(isRestrictedProfile(Profile{QStringLiteral("x"), QString(), 0, level, isKids}), restricted);
    }

    // The rows describe two separate paths. An unrated item is judged by its own explicit flag and
    // advisories, a rated one by its rating alone.
    void mature_data() {
        QTest::addColumn<MediaItem>("it");
        QTest::addColumn<bool>("mature");
        MediaItem::Extras e;
        e.isExplicit = true;
        QTest::newRow("unrated explicit") << item(QStringLiteral("a"), e) << true;
        MediaItem::Extras adv;
        adv.advisories = {QStringLiteral("violence")};
        QTest::newRow("unrated advisory") << item(QStringLiteral("b"), adv) << true;
        QTest::newRow("unrated plain") << item(QStringLiteral("c")) << false;
        // Adult-only beats the kids mark, and so does an age of 18 in the next row.
        QTest::newRow("adult only for kids") << rated({.isForKids = true, .isAdultOnly = true}) << true;
        QTest::newRow("18 for kids") << rated({.isForKids = true, .ageRating = 18}) << true;
        // At 17 the kids mark does win: the same age and advisory without it are mature, as a
        // later row shows.
        QTest::newRow("17 for kids advisory") << rated({.isForKids = true, .ageRating = 17, .contentAdvisory = QStringList{QStringLiteral("x")}}) << false;
        // An advisory list that is present but empty counts like none. At 17 it takes at least one
        // entry to make the item mature.
        QTest::newRow("17 empty advisory") << rated({.ageRating = 17, .contentAdvisory = QStringList{}}) << false;
        QTest::newRow("17 no advisory") << rated({.ageRating = 17}) << false;
        QTest::newRow("17 one advisory") << rated({.ageRating = 17, .contentAdvisory = QStringList{QStringLiteral("x")}}) << true;
        // Once a rating exists, the item's own explicit flag is not looked at: rated 12 and
        // flagged explicit is still not mature.
        QTest::newRow("rated, own explicit flag") << rated({.ageRating = 12}, true) << false;
    }
    void mature() {
        QFETCH(MediaItem, it);
        QFETCH(bool, mature);
        QCOMPARE(isMatureContent(it, it.contentRating()), mature);
        // No known profile is treated like a restricted one, so mature items stay hidden until
        // somebody is known to be an adult.
        QCOMPARE(isBlockedForProfile(it, std::nullopt), mature);
        QCOMPARE(isBlockedForProfile(it, kids()), mature);
        // An unrestricted profile sees the item in each row, mature or not.
        QVERIFY(!isBlockedForProfile(it, adult()));
    }

    void filters() {
        const MediaItem bad = rated({.isAdultOnly = true});
        const MediaItem good = item(QStringLiteral("g"));
        QCOMPARE(filterItemsForProfile({bad, good}, std::nullopt), QList<MediaItem>{good});
        QCOMPARE(filterItemsForProfile({bad, good}, adult()).size(), 2);
        QCOMPARE(filterHistoryForProfile({HistoryEntry(bad, 0.5), HistoryEntry(good, 0.1)}, kids()).size(), 1);
        // Sections are filtered item by item, and one left empty is dropped whole. "Only mature"
        // loses its single item and disappears; "Mixed" stays with g.
        const auto sections = filterSectionsForProfile(
            {MediaSection(QStringLiteral("s1"), QStringLiteral("Only mature"), {bad}),
             MediaSection(QStringLiteral("s2"), QStringLiteral("Mixed"), {bad, good})},
            kids());
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections.first().id(), QStringLiteral("s2"));
        QCOMPARE(sections.first().items(), QList<MediaItem>{good});
        // A slide without an item has nothing to judge and stays, even with no profile known. Both
        // slides share an id, so the title tells which one is left.
        const auto slides = filterSlidersForProfile(
            {SliderItem(QStringLiteral("e"), QStringLiteral("no item"), QString(), 1),
             SliderItem(QStringLiteral("e"), QStringLiteral("mature"), QString(), 1, QStringLiteral("r"), bad)},
            std::nullopt);
        QCOMPARE(slides.size(), 1);
        QCOMPARE(slides.first().title(), QStringLiteral("no item"));
    }

    void snapshotStore() {
        auto prefs = PreferencesStore::inMemory();
        ProfileMaturitySnapshotStore store(*prefs);
        const QString key = QString::fromLatin1(ProfileMaturitySnapshotStore::kKey);
        // Text that is no JSON, an array and a bare number are all read as an empty snapshot
        // instead of raising an error.
        for (const char *text : {"not json", "[true]", "42"}) {
            prefs->setString(key, QString::fromLatin1(text));
            QVERIFY(store.readAll().isEmpty());
        }
        // Only the entry of the wrong type is lost: p2 holds a number and is skipped, while p1 and
        // p3 are still read.
        prefs->setString(key, QStringLiteral(R"({"p1":false,"p2":3,"p3":true})"));
        QCOMPARE(store.readAll(), (QHash<QString, bool>{{QStringLiteral("p1"), false}, {QStringLiteral("p3"), true}}));
        await(store.write(QStringLiteral("p4"), true));
        // Writing adds to what is stored: the readable p1 and p3 plus the new p4 make three. The
        // unreadable p2 is not counted.
        QCOMPARE(store.readAll().size(), 3);
    }

    void cacheLookups() {
        FakeClock clock;
        // Lookups go to appProfileRepository(): the sample source here.
        ActiveProfileMaturityCache cache([] { return false; }, &clock);
        auto prefs = PreferencesStore::inMemory();
        cache.hydrate(*prefs);
        QCOMPARE(await(cache.resolve())->id, QStringLiteral("p1"));
        // One lookup fills both the snapshot in memory and its copy in the preferences. The
        // default of true keeps a missing entry from passing as unrestricted.
        QCOMPARE(cache.snapshot().value(QStringLiteral("p1"), true), false);
        QVERIFY(prefs->getString(QString::fromLatin1(ProfileMaturitySnapshotStore::kKey))->contains(QStringLiteral("\"p1\":false")));

        // Unforced revalidation within 300 s sends nothing; forced does.
        clock.advanceBy(std::chrono::seconds(299));
        // Changes the source behind the cache's back. The level stays "adult", so only the kids
        // flag makes p1 restricted, and the cache can learn of it only by a new lookup.
        await(demoProfileRepository().update(QStringLiteral("p1"), 7, true, QStringLiteral("adult"), QStringLiteral("S")));
        await(cache.revalidate());
        // 299 s is still inside the window, so the old, unrestricted profile remains. The forced
        // call below ignores the window and fetches the change.
        QVERIFY(!isRestrictedProfile(*cache.profile()));
        await(cache.revalidate(true));
        QVERIFY(isRestrictedProfile(*cache.profile()));

        // A profile switch makes the cached profile stale at once.
        activeProfileId().setValue(QStringLiteral("p2"));
        // profile() returns the cached profile only while its id is the active one. Going back to
        // p1 makes it valid again with no new lookup.
        QVERIFY(!cache.profile());
        activeProfileId().setValue(QStringLiteral("p1"));
        QVERIFY(cache.profile());
    }

    // The service answers a guest's listing 401: the page asks for a sign-in
    // instead of blaming the connection, which stays the message when
    // nothing answers.
    void managementAsksAGuestToSignIn_data() {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("status");
        // The emulator is reached but the client has no token, so the service answers 401. In the
        // other row nothing listens at the address and there is no answer at all.
        QTest::newRow("guest") << true << "signIn";
        QTest::newRow("no service") << false << "error";
    }
    void managementAsksAGuestToSignIn() {
        QFETCH(bool, reachable);
        QFETCH(QString, status);
        ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                         reachable ? m_emulator.apiBase() : QStringLiteral("http://127.0.0.1:9/api/v1"), [] {},
                         [] { return std::nullopt; }, [] { return QStringLiteral("p1"); });
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(client));
        ProfileManagementModel model;
        // The reload ends asynchronously, so the spy must exist before it starts; otherwise a
        // quick finish could be missed.
        QSignalSpy finished(&model, &ProfileManagementModel::reloadFinished);
        model.reload();
        QVERIFY2(finished.wait(kAuthWaitMs), "the listing never finished");
        QCOMPARE(model.status(), status);
        // Goes back to the sample source before the local client, which the repository was built
        // on, is destroyed.
        installRemoteProfileRepository(nullptr);
    }

    void cacheFailuresAndSnapshot() {
        // The REST source over a client whose listing fails (no server there).
        ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                         QStringLiteral("http://127.0.0.1:9/api/v1"), [] {}, [] { return std::nullopt; },
                         [] { return QStringLiteral("p1"); });
        FakeClock clock;
        ActiveProfileMaturityCache cache([] { return false; }, &clock);
        // Has to run while the sample source is still in place: it caches p1 and notes it as
        // unrestricted in the snapshot that the later checks rest on.
        await(cache.refresh()); // sample source: p1 adult
        QVERIFY(cache.profile());
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(client));
        // The two calls treat the same failure differently. A revalidation only tries to improve
        // what is cached and leaves it alone; a refresh starts over and ends with no profile.
        await(cache.revalidate(true));
        QVERIFY2(cache.profile(), "a failed revalidation keeps the cached profile");
        await(cache.refresh());
        QVERIFY2(!cache.profile(), "a failed refresh clears it");
        const MediaItem film = rated({.isAdultOnly = true});
        // The snapshot still says p1 was unrestricted: allowed while signed in…
        QVERIFY(!cache.isBlocked(film));
        // …but never for a guest.
        cache.setGuestTest([] { return true; });
        // Guests cannot lean on the snapshot, since it says only what the profile was when
        // somebody was signed in.
        QVERIFY(cache.isBlocked(film));
        // An item that is not mature needs no profile, so even a guest with nothing cached may see
        // it.
        QVERIFY(!cache.isBlocked(item(QStringLiteral("plain"))));
        installRemoteProfileRepository(nullptr);
    }

    // The pages' lists take a profile that cannot be looked up as the gate
    // does: a signed-in user's snapshot of an unrestricted profile keeps its
    // mature items (its own Continue Watching without a network); a guest's
    // never does.
    void listsFollowTheSnapshotWhileTheProfileCannotBeLookedUp() {
        ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                         QStringLiteral("http://127.0.0.1:9/api/v1"), [] {}, [] { return std::nullopt; },
                         [] { return QStringLiteral("p1"); });
        auto prefs = PreferencesStore::inMemory();
        (void)startProfileMaturity(*prefs); // the app's list filter over the profile cache
        // The order matters: this lookup succeeds and records p1 as unrestricted. The one after
        // the failing source is installed then clears the profile, which leaves only the snapshot
        // to go by.
        await(appActiveProfileCache().refresh()); // sample source: p1 adult
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(client));
        // Runs even when a check returns early. Being declared below the client, it also takes the
        // repository away before the client is destroyed.
        const auto uninstall = qScopeGuard([] { installRemoteProfileRepository(nullptr); });
        await(appActiveProfileCache().refresh());
        QVERIFY(!appActiveProfileCache().profile());
        const MediaItem film = rated({.isAdultOnly = true});
        // Takes the two steps a page takes: resolve the active profile, then filter by it. The
        // count is 1 if the mature film was kept and 0 if not.
        auto shown = [&] {
            const std::optional<ViewingProfile> profile = await(profileListFilter().resolveActiveProfile());
            return profileListFilter().filterItemsForProfile({film}, profile).size();
        };
        QCOMPARE(shown(), 1);
        appActiveProfileCache().setGuestTest([] { return true; });
        QCOMPARE(shown(), 0);
    }

    void verdicts() {
        const MediaItem film = rated({.isAdultOnly = true});
        const MediaItem plain = item(QStringLiteral("plain"));
        activeProfileId().setValue(QStringLiteral("p3"));
        // p3 was looked up and is a kids profile, so this is a definite Blocked and not the
        // Unverified given when the lookup finds nobody.
        QCOMPARE(await(resolveProfileGateVerdict(film)), ProfileGateVerdict::Blocked);
        QCOMPARE(await(resolveProfileGateVerdict(plain)), ProfileGateVerdict::Allowed);
        activeProfileId().setValue(QStringLiteral("p1"));
        QCOMPARE(await(resolveProfileGateVerdict(film)), ProfileGateVerdict::Allowed);
        // Nobody to look up: mature items are unverified.
        activeProfileId().setValue(QStringLiteral("ghost"));
        // No profile and no snapshot entry exist for this id. The verdict says that nobody could
        // be checked, which a page can treat differently from a refusal.
        QCOMPARE(await(resolveProfileGateVerdict(film)), ProfileGateVerdict::Unverified);
        QCOMPARE(await(resolveProfileGateVerdict(plain)), ProfileGateVerdict::Allowed);
        // Signed out after the adult p1 was seen: a guest's snapshot does not count.
        activeProfileId().setValue(QStringLiteral("p1"));
        (void)await(appActiveProfileCache().resolve());
        appActiveProfileCache().setGuestTest([] { return true; });
        // isBlocked() can only say yes or no and falls on the closed side; the verdict below tells
        // the same state apart as Unverified.
        QVERIFY(appActiveProfileCache().isBlocked(film));
        QCOMPARE(await(resolveProfileGateVerdict(film)), ProfileGateVerdict::Unverified);
    }

    // A lookup that read the service before the editor saved must not put
    // the old level back over the saved one.
    void aLookupOlderThanASaveKeepsTheSavedLevel() {
        const Json session = m_hooks->login(kListenerEmail, kListenerPassword);
        const QString token = QString::fromStdString(session["access_token"].get<std::string>());
        ApiClient client([token]() -> QCoro::Task<std::optional<QString>> { co_return token; }, m_emulator.apiBase(),
                         [] {}, [] { return std::optional(QStringLiteral("u7")); }, [] { return QStringLiteral("p1"); });
        installRemoteProfileRepository(std::make_unique<RemoteProfileRepository>(client));
        const auto uninstall = qScopeGuard([] { installRemoteProfileRepository(nullptr); });
        FakeClock clock;
        ActiveProfileMaturityCache cache([] { return false; }, &clock);
        // Caches p1 as the service knows it, unrestricted. This is the old level that the late
        // answer will try to bring back.
        QVERIFY(!isRestrictedProfile(*await(cache.resolve())));

        const auto stale = launch(cache.revalidate(true));
        // The race exists only while the request is still open. Had it finished already, the test
        // would pass without proving anything.
        QVERIFY(cache.lookupInFlight());
        Profile kids = *cache.profile();
        kids.isKids = true;
        kids.maturityLevel = QStringLiteral("kids");
        // Reports the save to the cache alone; the service is never told. The open lookup will
        // therefore still answer with the unrestricted p1, and that answer has to be dropped.
        cache.noteSaved(kids);
        QVERIFY(finish(stale));
        QVERIFY(isRestrictedProfile(*cache.profile()));
        // The snapshot must keep the saved level as well, because it decides whenever the profile
        // cannot be looked up.
        QCOMPARE(cache.snapshot().value(QStringLiteral("p1")), true);

        // A lookup begun after the save takes the service's answer again.
        await(cache.revalidate(true));
        // The service still holds the adult level, so seeing it again shows that only the answer
        // older than the save was dropped and later ones are taken.
        QVERIFY(!isRestrictedProfile(*cache.profile()));
    }

    void sharedLookup() {
        // Two resolves while one lookup runs share it.
        FakeClock clock;
        ActiveProfileMaturityCache cache([] { return false; }, &clock);
        // Both are started before either is waited for, so the second resolve meets the first
        // one's lookup if that is still open.
        auto a = launch(cache.resolve());
        auto b = launch(cache.resolve());
        QVERIFY(finish(a) && finish(b));
        // Two layers are unwrapped: the value of the finished task, then the optional profile
        // inside it.
        QCOMPARE(a->value->value().id, b->value->value().id);
        // The mark for a running lookup must be cleared at the end, or later callers would go on
        // waiting for one that is over.
        QVERIFY(!cache.lookupInFlight());
    }
};

VEL_TEST_MAIN_CORE(TestProfiles)
#include "tst_profiles.moc"
