// The home feed and the recommendation buckets end to end against the
// service emulator: the kept feed and its scope, fallbacks and failures.

#include "core/data/demo_catalog.h"
#include "core/network/active_profile.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/explore/form_encoding.h"
#include "features/home/recommendations_repository.h"
#include "features/home/remote_home_repository.h"
#include "features/home/viewing_scope.h"
#include "features/support/home_emulator.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Deriving from HomeApi makes the client exist before the repository that is built on it. The
// scope is read through a callback that captures this, so a test can change it between or during
// fetches, and a harness must stay where it was made.
struct HomeHarness : HomeApi {
    QString scope = QStringLiteral("guest:p1");
    RemoteHomeRepository repository{client, [this] { return scope; }};
    explicit HomeHarness(const Emulator &emulator) : HomeApi(emulator) {}

    // Returns the whole pending result, since a fetch that ended in an error has finished too and
    // many tests look at that error. Only a fetch that does not end at all stops the run.
    std::shared_ptr<Pending<HomeFeed>> fetch(bool force = false) {
        auto p = launch(repository.fetchHomeFeed(force));
        if (!finish(p)) qFatal("home feed did not finish");
        return p;
    }
};

} // namespace

class TestRemoteHomeRepository : public QObject {
    Q_OBJECT
    Emulator m_emulator;
    // Made in initTestCase once the emulator is running, and shared by the tests of this class.
    std::unique_ptr<HomeHooks> m_hooks;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<HomeHooks>(m_emulator);
    }
    // The emulator lives through all the tests, so the scripted answers and the recorded paths of
    // one test must be cleared before the next counts its requests.
    void init() { m_hooks->reset(); }

    void feedKeepsTheServiceSections() {
        HomeHarness h(m_emulator);
        const auto p = h.fetch();
        QVERIFY(!p->error);
        const HomeFeed &feed = *p->value;
        QStringList ids, expected;
        for (const MediaSection &s : feed.sections()) ids << s.id();
        for (const MediaSection &s : demoHomeFeed().sections()) expected << s.id();
        QCOMPARE(ids, expected);
        QCOMPARE(feed.featured().size(), 1);
        QVERIFY(!feed.sliders().isEmpty());
        QCOMPARE(feed.sliders().first().eyebrow(), QStringLiteral("FEATURED"));
        QVERIFY(feed.history().isEmpty() && feed.trending().isEmpty());

        // The kept feed answers the next unforced call without a request.
        QCOMPARE(h.fetch()->value, p->value);
        QCOMPARE(m_hooks->paths(), QStringList{QStringLiteral("/api/v1/feed/home")});
    }

    void leniencyAndDroppedSections() {
        // Of five sections only b survives. Section a has no usable item among 3 and null, e has
        // an empty list, n has no list, and 7 is not an object. A featured part of the wrong kind
        // is passed over as well, without failing the feed.
        m_hooks->script(QStringLiteral("/feed/home"), 200,
                        R"({"featured":"x","sections":[{"id":"a","title":"A","items":[3,null]},
                            {"id":"e","items":[]},{"id":"n"},7,{"id":"b","title":null,"items":[{"id":"i1"}]}]})");
        HomeHarness h(m_emulator);
        const auto p = h.fetch();
        QVERIFY(!p->error);
        QCOMPARE(p->value->sections().size(), 1);
        QCOMPARE(p->value->sections().first().id(), QStringLiteral("b"));
        // A null title reads as an empty text, whereas a number in the same place fails the whole
        // feed in malformedAnswersFail.
        QCOMPARE(p->value->sections().first().title(), QString());
        QVERIFY(p->value->featured().isEmpty());
        QVERIFY(p->value->sliders().isEmpty());
    }

    void malformedAnswersFail_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("<html>");
        // This row and those below are valid JSON of the wrong shape: an object or a text where a
        // list belongs, or a number where a text belongs. Each has to fail the fetch as a whole,
        // not just drop the part concerned.
        QTest::newRow("sections not a list") << QByteArray(R"({"sections":{}})");
        QTest::newRow("sliders a text") << QByteArray(R"({"sliders":"s"})");
        QTest::newRow("section title a number") << QByteArray(R"({"sections":[{"id":"a","title":5,"items":[{"id":"x"}]}]})");
        QTest::newRow("item title a number") << QByteArray(R"({"sections":[{"id":"a","items":[{"id":"x","title":5}]}]})");
    }
    void malformedAnswersFail() {
        QFETCH(QByteArray, body);
        m_hooks->script(QStringLiteral("/feed/home"), 200, body);
        HomeHarness h(m_emulator);
        const auto p = h.fetch();
        QVERIFY(p->errorAs<JsonError>());
        // The harness is new, so a feed found here could only have come from the malformed answer.
        QVERIFY(!h.repository.peekHomeFeed());
    }

    void forcedRefreshFailsOnAnErrorStatusDespiteAKeptFeed() {
        HomeHarness h(m_emulator);
        QVERIFY(!h.fetch()->error);
        // A status of 500 is an answer from a service that can be reached, so the forced refresh
        // reports it. Only a service that cannot be reached falls back to the kept feed, as the
        // next test shows.
        m_hooks->script(QStringLiteral("/feed/home"), 500);
        const auto p = h.fetch(true);
        const auto e = p->errorAs<ApiException>();
        QVERIFY(e);
        QCOMPARE(e->statusCode(), 500);
        QVERIFY(h.repository.peekHomeFeed()); // still kept
    }

    void deadServiceFallsBackOnlyWithinTheScope() {
        // This test stops its service, so it starts one of its own; the shared emulator has to
        // stay up for the tests that follow.
        Emulator own;
        QString error;
        QVERIFY2(own.start(&error), qPrintable(error));
        HomeHarness h(own);
        QVERIFY(!h.fetch()->error);
        own.stop();

        // With the service gone, even a forced refresh gives the kept feed and no error.
        const auto kept = h.fetch(true);
        QVERIFY(!kept->error);
        QVERIFY(!kept->value->sections().isEmpty());

        // The feed was kept for guest:p1. Under another scope it must be neither peeked at nor
        // used as a fallback, so both kinds of fetch end in the network failure.
        h.scope = QStringLiteral("guest:p2");
        QVERIFY(!h.repository.peekHomeFeed());
        QVERIFY(h.fetch()->errorAs<NetworkException>());
        QVERIFY(h.fetch(true)->errorAs<NetworkException>());

        // Has the same scope as the first harness did at its start, but its own repository, so the
        // kept feed belongs to one repository and is not shared between them.
        HomeHarness fresh(own);
        QVERIFY(fresh.fetch(true)->errorAs<NetworkException>()); // nothing kept: the failure itself
    }

    void aFeedAnsweredAfterAScopeChangeIsReturnedNotKept() {
        m_hooks->script(QStringLiteral("/feed/home"), 200, R"({"sections":[{"id":"a","items":[{"id":"x"}]}]})",
                        "", {}, 300);
        HomeHarness h(m_emulator);
        auto p = launch(h.repository.fetchHomeFeed());
        // Waits until the service has seen the request. The fetch has then begun under guest:p1,
        // and the scope changes while its answer is still due.
        QVERIFY(QTest::qWaitFor([&] { return m_hooks->paths().size() == 1; }, kLoopbackWaitMs));
        h.scope = QStringLiteral("u1:p1");
        QVERIFY(h.finish(p));
        QVERIFY(!p->error);
        QCOMPARE(p->value->sections().size(), 1);
        // The caller still gets the feed, but it is kept neither for the new scope nor, as checked
        // below, for the one it was asked under.
        QVERIFY(!h.repository.peekHomeFeed());
        h.scope = QStringLiteral("guest:p1");
        QVERIFY(!h.repository.peekHomeFeed());
    }

    void buckets() {
        HomeApi api(m_emulator);
        RemoteRecommendationsRepository repository(api.client);
        auto films = launch(repository.fetchBucket(QStringLiteral("more_like_this")));
        QVERIFY(api.finish(films));
        QVERIFY(!films->error);
        QVERIFY(!films->value->isEmpty());
        for (const MediaItem &item : *films->value) QCOMPARE(item.kind(), MediaKind::Movie);

        // These names hold characters that would change the address if sent as they are: a slash,
        // dots, a question mark and a hash sign.
        for (const QString &name : {QStringLiteral("a b/.."), QStringLiteral(".."), QStringLiteral("x?y#z")}) {
            auto p = launch(repository.fetchBucket(name));
            QVERIFY(api.finish(p));
            QVERIFY(p->error);
            const auto refusal = p->errorAs<ApiException>();
            if (name == QLatin1String("..")) {
                // Refused before it is sent: QUrl would turn the escaped dots
                // back into a step up the path.
                QVERIFY2(!refusal, qPrintable(describeException(p->error)));
                continue;
            }
            // The escaped names do reach the service, which knows no such bucket and answers 404.
            QVERIFY2(refusal, qPrintable(describeException(p->error)));
            QCOMPARE(refusal->statusCode(), 404);
        }
        // The dots-only bucket never reached the service.
        const QStringList paths = m_hooks->paths();
        // mid(1) skips the request for more_like_this. In the other two the space, slash, question
        // mark and hash sign are escaped, so each name stays a single path segment.
        QCOMPARE(paths.mid(1), (QStringList{QStringLiteral("/api/v1/recommendations/a%20b%2F.."),
                                            QStringLiteral("/api/v1/recommendations/x%3Fy%23z")}));
        // Dots are escaped when they make up the whole name; those in a%20b%2F.. stay as they are.
        QCOMPARE(encodeUriComponent(QStringLiteral("..")), QStringLiteral("%2E%2E"));
    }

    void seeAll_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("kind"); // -1: no first item
        QTest::addColumn<QString>("location");
        QTest::newRow("latest albums") << "latest_albums" << int(MediaKind::Album) << "/explore?tab=albums&sort=newest";
        // This section id settles the country but not the tab, so a song as first item leads to
        // tracks despite the section's name.
        QTest::newRow("iranian movies takes the item's tab")
            << "iranian_movies" << int(MediaKind::Song) << "/explore?tab=tracks&f_country=iran";
        // Here the section settles the tab itself, and the movie as first item has no say. The
        // imdb row works the same way.
        QTest::newRow("foreign series") << "foreign_series" << int(MediaKind::Movie)
                                        << "/explore?tab=series&sort=updated&f_country=foreign";
        QTest::newRow("imdb") << "imdb_top250" << int(MediaKind::Song) << "/explore?tab=movies&sort=imdb_rank";
        // An unknown section adds no sort or filter; the kind of its first item picks the tab.
        QTest::newRow("unknown section, podcast") << "zzz" << int(MediaKind::Podcast) << "/explore?tab=podcasts";
        // With neither a known section nor an item to go by, the tab falls back to tracks.
        QTest::newRow("empty id, no item") << "" << -1 << "/explore?tab=tracks";
    }
    void seeAll() {
        QFETCH(QString, section);
        QFETCH(int, kind);
        QFETCH(QString, location);
        const auto f = seeAllFilterForSection(section, kind < 0 ? std::nullopt : std::optional(MediaKind(kind)));
        QCOMPARE(f.toLocation(), location);
        // Holds for every row, even where the tab is only the fallback.
        QVERIFY(f.tabExplicit);
    }

    void scopeFollowsSessionAndProfile() {
        chrome::InMemorySessionPort session;
        // The port is installed by pointer and the session is a local object, so it has to be
        // taken out again before the test returns.
        chrome::installSessionPort(&session);
        QCOMPARE(viewingScopeKey(), QStringLiteral("guest:p1"));
        session.setUserId(QStringLiteral("u7"));
        QCOMPARE(viewingScopeKey(), QStringLiteral("guest:p1")); // an id without a session is no user
        session.setSignedIn(true);
        QCOMPARE(viewingScopeKey(), QStringLiteral("u7:p1"));
        activeProfileId().setValue(QStringLiteral("p2"));
        QCOMPARE(viewingScopeKey(), QStringLiteral("u7:p2"));
        // The profile id is global as well. Putting back the initial one keeps later tests from
        // running under p2.
        activeProfileId().setValue(QString::fromLatin1(ActiveProfileId::kInitialId));
        chrome::installSessionPort(nullptr);
    }

    void homeLocations() {
        QVERIFY(isHomeLocation(QStringLiteral("/")));
        // An empty location counts as home, but no location at all, two checks further on, does
        // not.
        QVERIFY(isHomeLocation(QString()));
        QVERIFY(isHomeLocation(QStringLiteral("/?tab=x")));
        QVERIFY(!isHomeLocation(QStringLiteral("/explore")));
        QVERIFY(!isHomeLocation(std::nullopt));
        // The bracket is never closed, so this is not a valid URL; it must count as not home and
        // not be taken for an empty path.
        QVERIFY(!isHomeLocation(QStringLiteral("http://[::1")));
    }
};

VEL_TEST_MAIN_CORE(TestRemoteHomeRepository)
#include "tst_remote_home_repository.moc"
