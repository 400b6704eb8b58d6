// The sample detail source on fake time: its latency, the shared cache,
// offline answers and the selections its related lists make.

#include "core/cache/app_cache.h"
#include "core/data/demo_catalog.h"
#include "core/data/offline_miss.h"
#include "core/sync/connectivity.h"
#include "features/details/data/detail_repository.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// One complete sample source per test. The order of the members matters: the scheduler, cache and
// repository take the ones above them by reference or pointer, so these must be built before and
// destroyed after. Moving the repository up would hand it addresses of members not yet built.
struct Sample {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakeConnectivityPort port;
    ConnectivityStatus connectivity{port};
    AppCache cache{clock};
    DetailRepository repository{DetailRepository::kLatency, {&cache, &connectivity, &scheduler}};

    Sample() { connectivity.attach(); }
    // A refresh a stale read started in the background ends before the
    // repository and its time go, instead of staying suspended for good.
    ~Sample() {
        // Each step fires the next timer and then lets the woken coroutine run, which may set
        // another timer. The limit of 100 keeps a timer that renews itself from hanging the test.
        for (int i = 0; i < 100 && scheduler.advanceToNext(); ++i) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    void setOnline(bool online) {
        port.set(online);
        connectivity.attach();
    }

    // Turns the event loop until the task ends, moving fake time only when
    // nothing else can happen.
    template<typename T>
    bool settle(const std::shared_ptr<Pending<T>> &p, bool moveTime = true) {
        // Time moves on every fourth turn (i = 3, 7, 11 and so on), so work that is ready gets a
        // few turns first. The 200 turns allow at most 50 jumps. With moveTime false, success
        // shows that the task needed no further delay.
        for (int i = 0; i < 200 && !p->done; ++i) {
            QCoreApplication::processEvents();
            if (!p->done && moveTime && i % 4 == 3) scheduler.advanceToNext();
        }
        return p->done;
    }
};

// value() gives a default-built item for an unknown id, so a mistyped id shows up in later checks
// and not here.
MediaItem sample(const char *id) {
    return demoCatalogById().value(QString::fromLatin1(id));
}

} // namespace

// Tests build their own Sample, so no cached answer or fake time carries over from one to the
// next.
class TestDetailRepository : public QObject {
    Q_OBJECT

private slots:
    void firstFetchWaitsTheLatencyThenTheCacheAnswers() {
        Sample s;
        auto first = launch(s.repository.fetchTrackBundle(QStringLiteral("sg1")));
        // The latency ends at 250 ms. At 249 the fetch must still be waiting, and one more
        // millisecond must release it; the event loop has to turn in between, or a fetch finishing
        // early would go unnoticed.
        s.scheduler.advance(249ms);
        QCoreApplication::processEvents();
        QVERIFY(!first->done);
        s.scheduler.advance(1ms);
        // Time is held still while settling, so a second hidden delay would make this fail.
        QVERIFY(s.settle(first, false));
        QVERIFY(!first->error);
        QCOMPARE(first->value->song().id(), QStringLiteral("sg1"));
        QVERIFY(first->value->artist());
        QVERIFY(first->value->albumTracklist().isEmpty());
        // The list holds other songs by the same artist and leaves out the song itself.
        for (const MediaItem &other : first->value->moreByArtist()) {
            QCOMPARE(other.artistId(), first->value->song().artistId());
            QVERIFY(other.id() != QLatin1String("sg1"));
        }

        auto second = launch(s.repository.fetchTrackBundle(QStringLiteral("sg1")));
        QVERIFY(s.settle(second, false)); // no time passes
        QCOMPARE(*second->value, *first->value);
        // peek answers at once, without a task, from the same cache entry the fetch filled.
        QCOMPARE(s.repository.peekTrackBundle(QStringLiteral("sg1")), first->value);
    }

    void wrongKindOrUnknownIdIsAStateError_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        // "al1" does exist, but as an album. Both rows expect the same wording, so a wrong kind
        // cannot be told from an unknown id.
        QTest::newRow("album id as a film") << "al1" << R"(No movie with id "al1")";
        QTest::newRow("unknown") << "nope" << R"(No movie with id "nope")";
    }
    void wrongKindOrUnknownIdIsAStateError() {
        QFETCH(QString, id);
        QFETCH(QString, message);
        Sample s;
        auto p = launch(s.repository.fetchMovie(id));
        QVERIFY(s.settle(p));
        const auto error = p->errorAs<StateError>();
        QVERIFY(error);
        // The text of the message is compared too, so changing its wording in the repository
        // breaks this test.
        QCOMPARE(QString::fromStdString(error->what()), message);
        QVERIFY(!s.repository.peekMovie(id)); // a failed load leaves nothing behind
    }

    void offlineAnswersOnlyWhatIsCached() {
        Sample s;
        auto loaded = launch(s.repository.fetchTrackBundle(QStringLiteral("sg1")));
        QVERIFY(s.settle(loaded));
        // The song is loaded while online, then the connection goes and ten minutes pass, so the
        // answer has to come from an aged entry.
        s.setOnline(false);
        s.clock.advanceBy(10min);

        auto cached = launch(s.repository.fetchTrackBundle(QStringLiteral("sg1")));
        QVERIFY(s.settle(cached));
        QVERIFY(!cached->error);
        QCOMPARE(cached->value->song().id(), QStringLiteral("sg1"));

        // "sg2" was not loaded before. Offline that ends in its own error type, OfflineMiss, and
        // not in a StateError, which means there is no such item.
        auto missing = launch(s.repository.fetchTrackBundle(QStringLiteral("sg2")));
        QVERIFY(s.settle(missing));
        QVERIFY(missing->errorAs<OfflineMiss>());
    }

    void audioRelatedPutsTheArtistFirstThenTheGenre() {
        Sample s;
        const MediaItem song = sample("sg1");
        auto p = launch(s.repository.fetchAudioRelated(song));
        QVERIFY(s.settle(p));
        const QList<MediaItem> related = *p->value;
        QVERIFY(!related.isEmpty());
        QVERIFY(related.size() <= 12);
        // Turns true at the first song by another artist and stays so. From then on a song by the
        // same artist breaks the order, which the last check in the loop catches.
        bool pastArtist = false;
        for (const MediaItem &item : related) {
            // Songs with the same title are left out as well as the song itself, so another entry
            // with an equal title does not appear.
            QVERIFY(item.id() != song.id() && item.title() != song.title());
            QCOMPARE(item.kind(), MediaKind::Song);
            const bool sameArtist = item.artistId() == song.artistId();
            if (!sameArtist) {
                pastArtist = true;
                // Past the artist's own songs, an item is there because of its genre, so the
                // genres must match.
                QCOMPARE(item.genre(), song.genre());
            }
            QVERIFY(!(pastArtist && sameArtist));
        }
        QCOMPARE(s.repository.peekAudioRelated(song.id()), related);
    }

    void listsWithoutAGenreOrProfileAreEmpty() {
        Sample s;
        // Built without extras, so the item has no genre to match on; the answer is an empty list
        // and not an error.
        const MediaItem noGenre(QStringLiteral("x"), QStringLiteral("X"), QString(), MediaKind::Song, 0);
        auto fans = launch(s.repository.fetchAudioFansAlsoLike(noGenre));
        QVERIFY(s.settle(fans));
        QVERIFY(fans->value->isEmpty());

        // An unknown artist gives an empty page, while an unknown film id is a StateError.
        auto catalog = launch(s.repository.fetchArtistCatalog(QStringLiteral("nobody"), 1, 24, ArtistCatalogSort::Popular,
                                                               ArtistCatalogType::All));
        QVERIFY(s.settle(catalog));
        QCOMPARE(catalog->value->total, 0);
        QVERIFY(catalog->value->items.isEmpty());
    }

    void relatedArtistsAndPodcasts() {
        Sample s;
        const MediaItem artist = sample("ar1");
        auto artists = launch(s.repository.fetchRelatedArtists(artist));
        QVERIFY(s.settle(artists));
        QVERIFY(artists->value->size() <= 8);
        for (const MediaItem &a : *artists->value) QVERIFY(a.kind() == MediaKind::Artist && a.id() != artist.id());

        // Takes the first item found solely in the demo catalog, if it is a podcast. Otherwise the
        // id stays empty and the next check stops the test, before a fetch with a wrong id could
        // fail in a less clear way.
        const QString podcastId = demoCatalogOnlyItems().constFirst().kind() == MediaKind::Podcast
                                      ? demoCatalogOnlyItems().constFirst().id()
                                      : QString();
        QVERIFY(!podcastId.isEmpty());
        auto podcast = launch(s.repository.fetchPodcastBundle(podcastId));
        // The bundle waits twice in a row, for the podcast and then for the related ones. 250 ms
        // cover the first wait; settle() then moves time through the second.
        s.scheduler.advance(250ms);
        QCoreApplication::processEvents();
        QVERIFY(!podcast->done); // a second latency for its related podcasts
        QVERIFY(s.settle(podcast));
        QVERIFY(podcast->value->episodes().isEmpty());
        QVERIFY(podcast->value->relatedPodcasts().size() <= 8);
    }

    void trailerItem() {
        Sample s;
        for (const char *id : {"mv1", "sr1"}) {
            const MediaItem item = sample(id);
            QVERIFY(item.trailerSource());
            // The trailer is built directly, without a task or latency. It gets its own id,
            // "mv1-trailer" for "mv1", and counts as a movie even when it belongs to the series
            // "sr1". The art seed is kept from the item.
            const MediaItem trailer = s.repository.trailerItemFor(item, QStringLiteral("Trailer: ") + item.title());
            QCOMPARE(trailer.id(), item.id() + QStringLiteral("-trailer"));
            QCOMPARE(trailer.kind(), MediaKind::Movie);
            QCOMPARE(trailer.source(), item.trailerSource());
            QCOMPARE(trailer.artSeed(), item.artSeed());
        }
    }
};

// The moc include that follows is needed because the class with Q_OBJECT lives in this source
// file.
VEL_TEST_MAIN_CORE(TestDetailRepository)
#include "tst_detail_repository.moc"
