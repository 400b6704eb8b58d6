// The REST detail source end to end against the service emulator: shared and
// scoped caching, the start-up prefetch, encoded ids, related lists, the
// artist catalog and the lookup of an episode's series.

#include "core/cache/app_cache.h"
#include "core/network/api_errors.h"
#include "features/details/data/remote_detail_repository.h"
#include "features/support/home_emulator.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// The detail test hooks of the emulator.
class DetailHooks {
public:
    explicit DetailHooks(const Emulator &emulator) : m_hooks(emulator) {}
    // Called before each test, so the counts and paths a test compares cover its own requests and
    // not those of an earlier one.
    void reset() { m_hooks.send("DELETE", QStringLiteral("/_test/details")); }
    // Paths and profiles are two columns of the same request log, so equal positions belong to the
    // same request. Paths include the query.
    QStringList paths() { return column("path"); }
    QStringList profiles() { return column("profile"); }
    // Makes the emulator answer the next `count` requests for a path with this status. The path is
    // given without the "/api/v1" prefix or the query that the log shows. With status 200 and a
    // body it serves a successful answer with chosen content, which is how the malformed answers
    // are made.
    void fail(const QString &path, int status, const std::optional<QByteArray> &body = std::nullopt, int count = 1,
              const std::string &code = "INTERNAL_ERROR", const std::string &retryAfter = {}) {
        Json b = {{"path", path.toStdString()}, {"status", status}, {"count", count}, {"code", code}};
        // An empty value leaves the key out, so the answer asks for no particular waiting time.
        if (!retryAfter.empty()) b["retry_after"] = retryAfter;
        if (body) b["body"] = body->toStdString();
        m_hooks.send("PUT", QStringLiteral("/_test/details/failures"), b);
    }

private:
    QStringList column(const char *key) {
        QStringList out;
        // The log is fetched anew on each call, so a test can compare it before and after a step.
        const Json log = json::parse(m_hooks.send("GET", QStringLiteral("/_test/details/requests")));
        for (const Json &entry : log["data"]) out << QString::fromStdString(entry[key].get<std::string>());
        return out;
    }
    HomeHooks m_hooks;
};

// A client with its own cache, on top of HomeApi, which supplies the clock, scheduler, client and
// profile. As the base is built first, the cache can take its clock. Tests that share the emulator
// still start with nothing cached.
struct Remote : HomeApi {
    AppCache cache{clock};
    // The function gives the scope that cache entries belong to and reads the profile when it is
    // called, so setting r.profile takes effect at once. It captures `this`, so a Remote must not
    // be copied or moved.
    RemoteDetailRepository repository{client, &cache.details(), [this] { return QStringLiteral("guest:") + profile; }};
    explicit Remote(const Emulator &emulator) : HomeApi(emulator) {}

    template<typename T>
    std::shared_ptr<Pending<T>> run(QCoro::Task<T> task) {
        auto p = launch(std::move(task));
        // Ends the whole program if the request does not finish, so callers can use the result
        // without checking that it is done. An error of the request itself stays in `error` for
        // the test to look at.
        if (!finish(p)) qFatal("detail request did not finish");
        return p;
    }
};

// The path as the emulator logs it, with prefix and query, ready for comparing with paths().
const QString kAlbumPath = QStringLiteral("/api/v1/media/al1?type=album");

} // namespace

// The emulator is shared by the tests and started once, while its log is reset before each. Cached
// state lives in the Remote that a test creates for itself.
class TestRemoteDetailRepository : public QObject {
    Q_OBJECT
    Emulator m_emulator;
    // Held by pointer because the hooks can be made only after the emulator has started.
    std::unique_ptr<DetailHooks> m_hooks;

private slots:
    void initTestCase() {
        QString error;
        // If the start fails, Qt Test skips the tests that follow, so they need no check of their
        // own.
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<DetailHooks>(m_emulator);
    }
    void init() { m_hooks->reset(); }

    void concurrentFetchesShareOneRequest() {
        Remote r(m_emulator);
        // Both fetches begin before either is waited for, so the second finds the first still
        // under way and must join it instead of sending its own request.
        auto a = launch(r.repository.fetchAlbumBundle(QStringLiteral("al1")));
        auto b = launch(r.repository.fetchAlbumBundle(QStringLiteral("al1")));
        QVERIFY(r.finish(a) && r.finish(b));
        QVERIFY(!a->error && !b->error);
        QCOMPARE(*a->value, *b->value);
        QCOMPARE(a->value->album().id(), QStringLiteral("al1"));
        QVERIFY(!a->value->tracklist().isEmpty());
        QVERIFY(a->value->artist());
        QCOMPARE(m_hooks->paths(), QStringList{kAlbumPath});
        QCOMPARE(r.repository.peekAlbumBundle(QStringLiteral("al1")), a->value);
    }

    void staleEntriesAreNeverServed() {
        Remote r(m_emulator);
        QVERIFY(!r.run(r.repository.fetchAlbumBundle(QStringLiteral("al1")))->error);
        // Entries live for about 300 seconds. At 299 the fetch is answered from the cache and the
        // log stays at one request; two more seconds make 301, and the entry has expired.
        r.clock.advanceBy(299s);
        QVERIFY(!r.run(r.repository.fetchAlbumBundle(QStringLiteral("al1")))->error);
        QCOMPARE(m_hooks->paths().size(), 1);

        r.clock.advanceBy(2s);
        // peek hides the expired entry too, until the fetch below has loaded a new one.
        QVERIFY(!r.repository.peekAlbumBundle(QStringLiteral("al1")));
        QVERIFY(!r.run(r.repository.fetchAlbumBundle(QStringLiteral("al1")))->error);
        QCOMPARE(m_hooks->paths(), (QStringList{kAlbumPath, kAlbumPath}));
        QVERIFY(r.repository.peekAlbumBundle(QStringLiteral("al1")));
    }

    // Once the service is gone, a page seen before (a film, a song's bundle)
    // shows what was loaded last instead of failing; a service that answers
    // with an error is still not covered up, and nothing unseen is made up.
    void aStaleEntryIsServedOnlyWhenTheServiceCannotBeReached() {
        // Uses an emulator of its own, since stopping the shared one would break the tests that
        // follow.
        Emulator gone;
        QString error;
        QVERIFY2(gone.start(&error), qPrintable(error));
        Remote r(gone);
        QVERIFY(!r.run(r.repository.fetchTrackBundle(QStringLiteral("sg1")))->error);
        QVERIFY(!r.run(r.repository.fetchMovie(QStringLiteral("mv1")))->error);
        // Past the lifetime, so a fresh entry cannot be what answers once the emulator has
        // stopped.
        r.clock.advanceBy(301s);
        gone.stop();
        const auto track = r.run(r.repository.fetchTrackBundle(QStringLiteral("sg1")));
        QVERIFY2(!track->error, "the song seen before failed without the service");
        QCOMPARE(track->value->song().id(), QStringLiteral("sg1"));
        const auto film = r.run(r.repository.fetchMovie(QStringLiteral("mv1")));
        QVERIFY2(!film->error, "the film seen before failed without the service");
        QCOMPARE(film->value->id(), QStringLiteral("mv1"));
        // The album was not loaded before, so there is nothing to fall back on and the error comes
        // through.
        QVERIFY(r.run(r.repository.fetchAlbumBundle(QStringLiteral("al1")))->error);

        Remote answering(m_emulator);
        QVERIFY(!answering.run(answering.repository.fetchAlbumBundle(QStringLiteral("al1")))->error);
        answering.clock.advanceBy(301s);
        // The failure lasts for as many attempts as the client makes. With fewer, a retry would
        // succeed and the test would not see how an answered error is treated.
        m_hooks->fail(QStringLiteral("/media/al1"), 500, std::nullopt, ApiClient::kMaxGetAttempts);
        QVERIFY(answering.run(answering.repository.fetchAlbumBundle(QStringLiteral("al1")))->error);
    }

    void aProfileSwitchAsksAgainUnderTheNewProfile() {
        Remote r(m_emulator);
        QVERIFY(!r.run(r.repository.fetchTrackBundle(QStringLiteral("sg1")))->error);
        r.profile = QStringLiteral("p2");
        // The entry loaded for the first profile is hidden as soon as the scope changes, although
        // it is still fresh and the id is the same.
        QVERIFY(!r.repository.peekTrackBundle(QStringLiteral("sg1")));
        const auto p = r.run(r.repository.fetchTrackBundle(QStringLiteral("sg1")));
        QVERIFY(!p->error);
        QVERIFY(p->value->artist());
        // Two requests, each sent under the profile that was current when it was made.
        QCOMPARE(m_hooks->profiles(), (QStringList{"p1", "p2"}));
    }

    void aFailedPrefetchIsRetriedOnceByTheFetch() {
        Remote r(m_emulator);
        // One failure is set up, meant for the prefetch; the request made by the page afterwards
        // then gets the normal answer.
        m_hooks->fail(QStringLiteral("/media/al1"), 500);
        const auto pair = prefetchInitialDetail(QUrl(QStringLiteral("/album/al1")), &r.repository);
        QCOMPARE(pair, std::make_optional(std::make_pair(QStringLiteral("al1"), QStringLiteral("album"))));
        // Note the order of the arguments: hasPrefetch takes the type first, while prefetchMedia
        // and the returned pair have the id first.
        QVERIFY(r.repository.hasPrefetch(QStringLiteral("album"), QStringLiteral("al1")));
        // Let the prefetch fail on its own before the page asks.
        QDeadlineTimer deadline(kLoopbackWaitMs);
        // Real time passes for the network and fake time for any timers, until the request appears
        // in the log or the deadline is reached.
        while (m_hooks->paths().isEmpty() && !deadline.hasExpired()) {
            QTest::qWait(5);
            r.scheduler.advanceToNext();
        }
        // The log shows that the request arrived, not that its answer was handled, so the client
        // gets a little more time.
        QTest::qWait(20);
        // Whatever was sent up to now is counted, so the check below allows exactly one further
        // request.
        const int before = int(m_hooks->paths().size());

        const auto p = r.run(r.repository.fetchAlbumBundle(QStringLiteral("al1")));
        QVERIFY(!p->error);
        QCOMPARE(m_hooks->paths().size(), before + 1);
        // The fetch took over the prefetch, so it is no longer held, even though it had failed.
        QVERIFY(!r.repository.hasPrefetch(QStringLiteral("album"), QStringLiteral("al1")));
    }

    void aSucceededPrefetchServesTheFetchWithoutAnotherRequest() {
        Remote r(m_emulator);
        r.repository.prefetchMedia(QStringLiteral("al1"), QStringLiteral("album"));
        // The second call finds a prefetch of the same item already there and adds no request.
        // With the fetch, three calls lead to one entry in the log.
        r.repository.prefetchMedia(QStringLiteral("al1"), QStringLiteral("album"));
        QVERIFY(!r.run(r.repository.fetchAlbumBundle(QStringLiteral("al1")))->error);
        QCOMPARE(m_hooks->paths(), QStringList{kAlbumPath});
        // A fresh entry: nothing to prefetch.
        r.repository.prefetchMedia(QStringLiteral("al1"), QStringLiteral("album"));
        QVERIFY(!r.repository.hasPrefetch(QStringLiteral("album"), QStringLiteral("al1")));
    }

    void aPrefetchOfAnotherProfileIsNotClaimed() {
        Remote r(m_emulator);
        r.repository.prefetchMedia(QStringLiteral("al1"), QStringLiteral("album"));
        // The prefetch was sent under "p1". Handing its answer to "p2" would show one profile what
        // was loaded for another, so the fetch must send its own request.
        r.profile = QStringLiteral("p2");
        QVERIFY(!r.run(r.repository.fetchAlbumBundle(QStringLiteral("al1")))->error);
        QCOMPARE(m_hooks->profiles(), (QStringList{"p1", "p2"}));
    }

    void idsTravelAsOneEncodedSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        // The slash becomes %2F and the question mark %3F. Left as they are, the slash would split
        // the id into two segments and the question mark would begin the query.
        QTest::newRow("slash and query") << "a/b?c" << "/api/v1/media/a%2Fb%3Fc?type=track";
    }
    void idsTravelAsOneEncodedSegment() {
        QFETCH(QString, id);
        QFETCH(QString, path);
        Remote r(m_emulator);
        const auto p = r.run(r.repository.fetchTrackBundle(id));
        // No such item exists, so 404 is expected. What matters is the logged path, which shows
        // what was really sent.
        QCOMPARE(p->errorAs<ApiException>()->statusCode(), 404);
        QCOMPARE(m_hooks->paths(), QStringList{path});
    }

    // Rows pair a status with a code. The 403 carries a code of its own, which shows that the code
    // is taken from the answer and not worked out from the status.
    void serviceErrorsReachTheCaller_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("401") << 401 << "UNAUTHORIZED";
        QTest::newRow("403 with a code") << 403 << "PROFILE_LOCKED";
        QTest::newRow("500") << 500 << "INTERNAL_ERROR";
        QTest::newRow("503") << 503 << "UNAVAILABLE";
    }
    void serviceErrorsReachTheCaller() {
        QFETCH(int, status);
        QFETCH(QString, code);
        Remote r(m_emulator);
        // Set up for as many attempts as the client may make, so the error reaches the caller even
        // for a status that is retried.
        m_hooks->fail(QStringLiteral("/media/mv1"), status, std::nullopt, ApiClient::kMaxGetAttempts, code.toStdString());
        const auto e = r.run(r.repository.fetchMovie(QStringLiteral("mv1")))->errorAs<ApiException>();
        QVERIFY(e);
        QCOMPARE(e->statusCode(), status);
        QCOMPARE(e->code(), code);
        // A failed fetch must not leave an entry behind.
        QVERIFY(!r.repository.peekMovie(QStringLiteral("mv1")));
    }

    void aShortRetryAfterIsWaitedOut() {
        Remote r(m_emulator);
        // The first answer is a 429 that asks for a wait of one second, and the retry succeeds.
        // The caller sees no error, and the log holds both requests.
        m_hooks->fail(QStringLiteral("/media/mv1"), 429, std::nullopt, 1, "RATE_LIMITED", "1");
        const auto p = r.run(r.repository.fetchMovie(QStringLiteral("mv1")));
        QVERIFY(!p->error);
        QCOMPARE(m_hooks->paths().size(), 2);
    }

    // As path segments, "." and ".." would be resolved away and the request would go to another
    // address, and an empty id would leave no segment at all. A film then fails with StateError,
    // while a related list is just empty.
    void emptyAndDotOnlyIdsSendNothing() {
        Remote r(m_emulator);
        for (const QString &id : {QString(), QStringLiteral(".."), QStringLiteral(".")}) {
            QVERIFY(r.run(r.repository.fetchMovie(id))->errorAs<StateError>());
            QVERIFY(r.run(r.repository.fetchAudioRelated(MediaItem(id, {}, {}, MediaKind::Song, 0)))->value->isEmpty());
        }
        QVERIFY(m_hooks->paths().isEmpty());
    }

    void malformedAnswersFailTheFetch_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("body");
        // The status is 200 in these rows, so the failure has to come from reading the body, not
        // from the transport.
        QTest::newRow("movie title a number") << "movie" << QByteArray(R"({"id":"mv1","title":5})");
        QTest::newRow("followers as text") << "artist" << QByteArray(R"({"id":"ar1","followers_count":"12"})");
        QTest::newRow("not JSON") << "movie" << QByteArray("<html>");
    }
    void malformedAnswersFailTheFetch() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, body);
        Remote r(m_emulator);
        const QString id = kind == QLatin1String("movie") ? QStringLiteral("mv1") : QStringLiteral("ar1");
        m_hooks->fail(QStringLiteral("/media/") + id, 200, body);
        // The two fetches return different types, so just the error is kept from either one.
        std::exception_ptr error = kind == QLatin1String("movie") ? r.run(r.repository.fetchMovie(id))->error
                                                                   : r.run(r.repository.fetchArtistBundle(id))->error;
        QVERIFY(error);
        // Rethrowing is the way to look at the type in an exception_ptr. Text that is not JSON and
        // a value of the wrong type both end in JsonError.
        QVERIFY_THROWS_EXCEPTION(JsonError, std::rethrow_exception(error));
        // Both caches are checked whichever kind was fetched; the one not asked for is empty
        // anyway.
        QVERIFY(!r.repository.peekMovie(id) && !r.repository.peekArtistBundle(id));
    }

    void artistBundleCarriesProfileAndFacts() {
        Remote r(m_emulator);
        const auto p = r.run(r.repository.fetchArtistBundle(QStringLiteral("ar1")));
        QVERIFY(!p->error);
        // The profile is optional in the bundle and must be checked before it is read.
        QVERIFY(p->value->profile());
        QCOMPARE(p->value->profile()->artistItemId(), QStringLiteral("ar1"));
        QVERIFY(!p->value->topSongs().isEmpty());
        QCOMPARE(p->value->facts().kind, std::make_optional(ArtistKind::Person));
    }

    void relatedLists() {
        Remote r(m_emulator);
        const MediaItem song(QStringLiteral("sg1"), QStringLiteral("Afterglow"), QString(), MediaKind::Song, 0);
        const auto related = r.run(r.repository.fetchAudioRelated(song));
        QVERIFY(!related->value->isEmpty());
        for (const MediaItem &i : *related->value) QVERIFY(i.id() != song.id());
        // The exact query is compared, so the strategy and the limit of 12 are part of what this
        // test fixes.
        QCOMPARE(m_hooks->paths(), QStringList{"/api/v1/media/sg1/related?strategy=related&limit=12"});

        // A failed request is an empty list, kept like an answer.
        m_hooks->fail(QStringLiteral("/media/sg2/related"), 500, std::nullopt, ApiClient::kMaxGetAttempts);
        const MediaItem other(QStringLiteral("sg2"), QString(), QString(), MediaKind::Song, 0);
        QVERIFY(r.run(r.repository.fetchAudioFansAlsoLike(other))->value->isEmpty());
        // The count includes the retries of the failed request. That it does not grow on the
        // second fetch shows that the empty list came from the cache.
        const int asked = int(m_hooks->paths().size());
        QVERIFY(r.run(r.repository.fetchAudioFansAlsoLike(other))->value->isEmpty());
        QCOMPARE(m_hooks->paths().size(), asked);
        QCOMPARE(r.repository.peekAudioFansAlsoLike(QStringLiteral("sg2")), QList<MediaItem>());

        const MediaItem album(QStringLiteral("al1"), QString(), QString(), MediaKind::Album, 0);
        // An album is not a video, so asking for related videos gives an empty list.
        QVERIFY(r.run(r.repository.fetchVideoRelated(album))->value->isEmpty());
        const MediaItem movie(QStringLiteral("mv1"), QString(), QString(), MediaKind::Movie, 0);
        const auto films = r.run(r.repository.fetchVideoRelated(movie));
        QVERIFY(!films->value->isEmpty());
        for (const MediaItem &i : *films->value) QVERIFY(i.id() != movie.id());
        // Related artists were not fetched in this test, and peek still answers with an empty
        // list.
        QCOMPARE(r.repository.peekRelatedArtists(QStringLiteral("ar1")), QList<MediaItem>());
    }

    void podcastAndSeriesBundles() {
        Remote r(m_emulator);
        const auto podcast = r.run(r.repository.fetchPodcastBundle(QStringLiteral("pc1")));
        QVERIFY(!podcast->error);
        const QList<MediaItem> &episodes = podcast->value->episodes();
        QCOMPARE(episodes.size(), 3);
        // The same numbering as in the mapper test: the seed of the third episode is the podcast's
        // plus 3.
        QCOMPARE(episodes[2].artSeed(), podcast->value->podcast().artSeed() + 3);
        QVERIFY(podcast->value->relatedPodcasts().isEmpty());
        // The stream address points back at the emulator, so playback in tests needs no outside
        // service.
        QVERIFY(podcast->value->podcast().source()->audioUrl()->toString().startsWith(m_emulator.baseUrl() + QStringLiteral("/media/")));
        QCOMPARE(r.repository.peekPodcastBundle(QStringLiteral("pc1")), podcast->value);
        // Its artwork is a generated cover the emulator serves.
        QNetworkAccessManager network;
        QNetworkReply *cover = network.get(QNetworkRequest(QUrl(*podcast->value->podcast().artworkUrl())));
        QVERIFY(QTest::qWaitFor([cover] { return cover->isFinished(); }, kLoopbackWaitMs));
        // A PNG file starts with the byte 0x89 followed by the letters PNG, so this shows that an
        // image came back and not an error page.
        QVERIFY(cover->readAll().startsWith("\x89PNG"));
        cover->deleteLater();

        const auto series = r.run(r.repository.fetchSeriesBundle(QStringLiteral("sr1")));
        QVERIFY(!series->error);
        QVERIFY(!series->value->seasons().isEmpty());
        const Season &first = series->value->seasons().first();
        // Episodes carry the number of the season they are listed under.
        QCOMPARE(first.episodes().first().seasonNumber(), first.number());

        // A wrong type is not found.
        QCOMPARE(r.run(r.repository.fetchMovie(QStringLiteral("sr1")))->errorAs<ApiException>()->statusCode(), 404);
    }

    void detailIdsArePlayable() {
        Remote r(m_emulator);
        for (const char *id : {"sg1", "mv1"}) {
            // The id is put straight into the path, which is fine for these plain ids; the client
            // adds the API prefix.
            const QString path = QStringLiteral("/media/") + QLatin1String(id) + QStringLiteral("/playback");
            const auto p = r.run(r.client.get(path));
            QVERIFY2(!p->error, id);
        }
    }

    // The service may wrap the tracks in "data" or send a bare list. One album of each form shows
    // that both are read.
    void albumTracksInBothForms_data() {
        QTest::addColumn<QString>("album");
        QTest::newRow("under data") << "al1";
        QTest::newRow("bare list") << "al2";
    }
    void albumTracksInBothForms() {
        QFETCH(QString, album);
        Remote r(m_emulator);
        const auto p = r.run(r.repository.fetchAlbumTracklistForTrack(album));
        QVERIFY(!p->error);
        QVERIFY(!p->value->isEmpty());
        // A 404 for the tracks means an empty list and not an error, so a track page can still be
        // shown without its album.
        m_hooks->fail(QStringLiteral("/albums/al3/tracks"), 404);
        QVERIFY(r.run(r.repository.fetchAlbumTracklistForTrack(QStringLiteral("al3")))->value->isEmpty());
    }

    void artistCatalogPages() {
        Remote r(m_emulator);
        // The arguments are page, size, sort and type, while the query has type, sort, page and
        // size. The logged path below makes sure that none were swapped.
        const auto p = r.run(r.repository.fetchArtistCatalog(QStringLiteral("ar-500"), 2, 24, ArtistCatalogSort::Newest,
                                                             ArtistCatalogType::Album));
        QVERIFY(!p->error);
        QCOMPARE(m_hooks->paths(),
                 QStringList{"/api/v1/artists/ar-500/media?type=album&sort=newest&page=2&page_size=24"});
        const auto songs = r.run(r.repository.fetchArtistCatalog(QStringLiteral("ar-500"), 3, 24,
                                                                 ArtistCatalogSort::Popular, ArtistCatalogType::Track));
        // Page 3 covers songs 49 to 72 of 500 and is therefore full. 500 by 24 is 20.8, which
        // rounds up to 21 pages.
        QCOMPARE(songs->value->items.size(), 24);
        QCOMPARE(songs->value->total, 500);
        QCOMPARE(songs->value->pageCount(), 21);
        QCOMPARE(songs->value->counts.value(ArtistCatalogType::Track), 500);
    }

    void seriesOfAnEpisode() {
        Remote r(m_emulator);
        // The lookup works in two steps, from the episode to a series id and from there to the
        // series itself, and so takes both the client and the repository.
        EpisodeAdjacencyClient adjacency(&r.client, &r.repository);
        const auto found = r.run(adjacency.seriesForEpisode(QStringLiteral("sr1-s1e1")));
        // There are two layers here: `value` is set when the task ends without an error, and what
        // it holds may still be empty if no series was found.
        QVERIFY(!found->error && *found->value);
        QCOMPARE((*found->value)->seriesId(), QStringLiteral("sr1"));
        QVERIFY(!(*found->value)->seasons().isEmpty());

        // An unknown episode is an ordinary "nothing found" and not an error.
        const auto unknown = r.run(adjacency.seriesForEpisode(QStringLiteral("no-such-episode")));
        QVERIFY(!unknown->error && !*unknown->value);

        // An answer with an empty series id is treated like an unknown episode, so no request for
        // a nameless series follows.
        m_hooks->fail(QStringLiteral("/episode/e1"), 200, QByteArray(R"({"series_id":""})"));
        const auto blank = r.run(adjacency.seriesForEpisode(QStringLiteral("e1")));
        QVERIFY(!blank->error && !*blank->value);

        // A refusal is different: the 403 reaches the caller, so a locked profile is not mistaken
        // for an episode without a series.
        m_hooks->fail(QStringLiteral("/episode/e1"), 403, std::nullopt, 1, "PROFILE_LOCKED");
        const auto refused = r.run(adjacency.seriesForEpisode(QStringLiteral("e1")));
        QCOMPARE(refused->errorAs<ApiException>()->statusCode(), 403);
    }
};

VEL_TEST_MAIN_CORE(TestRemoteDetailRepository)
#include "tst_remote_detail_repository.moc"
