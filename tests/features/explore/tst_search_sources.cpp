// Search, facets, suggestions and rails end to end against the service
// emulator (queries on the wire, lenient and strict answers, error statuses),
// and the sample sources' paging, sorting and personal buckets.

#include "core/data/demo_catalog.h"
#include "features/explore/explore_repository.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/search_results_repository.h"
#include "features/explore/suggest_repository.h"
#include "features/support/home_emulator.h"
#include "core/utils/async.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Tests state a filter as the app location that would open it, so these cases also cover how
// fromUri trims the query and reads tab, sort and facets.
ExploreResultsFilter filterOf(const QString &location) {
    return ExploreResultsFilter::fromUri(location);
}

} // namespace

// One emulator serves the whole run, and m_hooks scripts its answers and records the paths it
// receives. The network cases create a HomeApi, hand its client to a repository and drive the call
// with run(); an endpoint without a scripted answer replies from the emulator's own data. The
// sample cases at the end call the static functions directly and need no request at all.
class TestSearchSources : public QObject {
    Q_OBJECT
    Emulator m_emulator;
    // Held by pointer because the hooks can only be built once the emulator has started. Declared
    // after m_emulator, so it is destroyed before the emulator it refers to.
    std::unique_ptr<HomeHooks> m_hooks;

    // Starts the task and lets the api drive it until it has finished. A failed call is still a
    // finished one: its exception is kept in the returned Pending, so callers have to check error
    // before they read value. The api and the repository must outlive this call.
    template<typename T>
    std::shared_ptr<Pending<T>> run(HomeApi &api, QCoro::Task<T> task) {
        auto p = launch(std::move(task));
        // QVERIFY cannot be used here, since it returns without a value, so a request that hangs
        // ends the whole program.
        if (!api.finish(p)) qFatal("request did not finish");
        return p;
    }

private slots:
    // If the emulator does not start, the failed check in initTestCase makes Qt Test skip the
    // remaining cases instead of letting each of them fail by itself.
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<HomeHooks>(m_emulator);
    }
    // Qt Test calls this before every data row too, so neither recorded paths nor unused scripted
    // answers leak from one row into the next. The exact path counts below depend on it.
    void init() { m_hooks->reset(); }

    // The sent column is compared as one exact string, so it fixes the parameter order as well:
    // tab, q, sort, page, page_size and then the facets.
    void searchQueryOnTheWire_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("sent");
        // Two plus signs decode to two spaces, which trim to nothing, so q is left out altogether.
        // The location names recency before genre, yet genre is sent first, and the comma between
        // its values is escaped as %2C.
        QTest::newRow("blank query, facets in order")
            << "/explore?tab=albums&q=++&f_recency=saved&f_genre=rock,pop" << 1
            << "/api/v1/search?tab=albums&page=1&page_size=20&f_genre=rock%2Cpop&f_recency=saved";
        // The query decodes to " a b ", is trimmed to "a b" and goes out as a+b. A sort named in
        // the location is sent even when it is relevance, whereas the next row shows that an
        // absent one is not filled in.
        QTest::newRow("relevance is sent, query trimmed")
            << "/explore?tab=movies&q=+a+b+&sort=relevance&f_rating_min=2&f_rating_max=9.5" << 3
            << "/api/v1/search?tab=movies&q=a+b&sort=relevance&page=3&page_size=20&f_rating_min=2&f_rating_max=9.5";
        QTest::newRow("no sort, no q") << "/explore?tab=you" << 1 << "/api/v1/search?tab=you&page=1&page_size=20";
    }
    void searchQueryOnTheWire() {
        QFETCH(QString, location);
        QFETCH(int, page);
        QFETCH(QString, sent);
        HomeApi api(m_emulator);
        RemoteSearchResultsRepository repository(api.client);
        const auto p = run(api, repository.search(filterOf(location), page, 20));
        QVERIFY(!p->error);
        // Comparing the whole list also proves that the search took exactly one request.
        QCOMPARE(m_hooks->paths(), QStringList{sent});
    }

    // Checks the remote path against searchNow for the same filter, page and size, so no expected
    // ids have to be written down and a change to the sample catalogue does not break the case.
    void searchFromTheEmulator() {
        HomeApi api(m_emulator);
        RemoteSearchResultsRepository repository(api.client);
        const auto p = run(api, repository.search(filterOf(QStringLiteral("/explore?tab=movies")), 1, 5));
        QVERIFY(!p->error);
        const SearchResultsPage expected =
            SearchResultsRepository::searchNow(filterOf(QStringLiteral("/explore?tab=movies")), 1, 5);
        QCOMPARE(p->value->total, expected.total);
        QCOMPARE(p->value->availableSorts, expected.availableSorts);
        // Must come before the loop: a failed QCOMPARE leaves the function, which keeps the
        // indexing below within both lists.
        QCOMPARE(p->value->items.size(), expected.items.size());
        for (qsizetype i = 0; i < expected.items.size(); ++i) QCOMPARE(p->value->items[i].id(), expected.items[i].id());

        const auto you = run(api, repository.search(filterOf(QStringLiteral("/explore?tab=you")), 1, 40));
        QVERIFY(!you->error);
        // youSources is keyed by item id, so a missing source or a repeated id would make it
        // smaller than the item list.
        QCOMPARE(you->value->youSources.size(), you->value->items.size());
    }

    // An album is found by its name, as the service finds it: on the
    // albums tab and among everything, by title in any case, and by its
    // artist.
    void albumsAreFoundByName_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("album");
        QTest::newRow("albums tab") << "/explore?tab=albums&q=small+fires" << "al2";
        QTest::newRow("everything") << "/explore?tab=everything&q=NEON+nights" << "al1";
        QTest::newRow("by artist") << "/explore?tab=albums&q=nova+rey" << "al1";
    }
    void albumsAreFoundByName() {
        QFETCH(QString, location);
        QFETCH(QString, album);
        HomeApi api(m_emulator);
        RemoteSearchResultsRepository repository(api.client);
        const auto p = run(api, repository.search(filterOf(location), 1, 20));
        QVERIFY(!p->error);
        QStringList ids;
        for (const MediaItem &item : p->value->items) ids << item.id();
        // Fails with the ids that did arrive, and guarantees that indexOf below does not return
        // -1.
        QVERIFY2(ids.contains(album), qPrintable(ids.join(u' ')));
        const qsizetype at = ids.indexOf(album);
        // The everything tab mixes kinds, so finding the id is not enough: the item must also have
        // been read as an album and carry its catalogue title.
        QCOMPARE(p->value->items[at].kind(), MediaKind::Album);
        QCOMPARE(p->value->items[at].title(), demoCatalogById().value(album).title());
    }

    void searchAnswersReadLeniently() {
        // The bare 7 is dropped and three items stay. Item b survives its numeric you_source and
        // merely gets no entry in youSources, and only the text among the sorts is kept. Total,
        // page and page size are absent, so they fall back to the number of items read (3) and to
        // the page and size that were asked for (2 and 30).
        m_hooks->script(QStringLiteral("/search"), 200,
                        R"({"items":[{"id":"a","you_source":"saved"},{"id":"b","you_source":3},7,{"id":"c"}],
                            "meta":{"available_sorts":[1,"newest",null]}})");
        HomeApi api(m_emulator);
        RemoteSearchResultsRepository repository(api.client);
        const auto p = run(api, repository.search(filterOf(QStringLiteral("/explore?tab=you")), 2, 30));
        QVERIFY(!p->error);
        QCOMPARE(p->value->items.size(), 3);
        QCOMPARE(p->value->total, 3);
        QCOMPARE(p->value->page, 2);
        QCOMPARE(p->value->pageSize, 30);
        QCOMPARE(p->value->youSources, (QHash<QString, QString>{{QStringLiteral("a"), QStringLiteral("saved")}}));
        QCOMPARE(p->value->availableSorts, QStringList{QStringLiteral("newest")});

        // Null items count as none. A total beyond the int range is clamped to the largest int,
        // page 2.9 is cut to 2 although page 1 was asked for, and without a sort list relevance is
        // the one sort offered.
        m_hooks->script(QStringLiteral("/search"), 200, R"({"items":null,"total":1e12,"page":2.9})");
        const auto bare = run(api, repository.search(filterOf(QStringLiteral("/explore")), 1, 20));
        QVERIFY(!bare->error);
        QCOMPARE(bare->value->availableSorts, QStringList{QStringLiteral("relevance")});
        QCOMPARE(bare->value->total, std::numeric_limits<int>::max());
        QCOMPARE(bare->value->page, 2);
    }

    // The strict counterpart of the lenient case: each row is sent with status 200 and is broken
    // in one place, and that alone must fail the whole call rather than drop the item concerned.
    void malformedAnswersFailTheCall_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("search not JSON") << "/search" << QByteArray("<html>");
        QTest::newRow("search item title a number") << "/search" << QByteArray(R"({"items":[{"id":"a","title":5}]})");
        QTest::newRow("search item id a number") << "/search" << QByteArray(R"({"items":[{"id":5}]})");
        QTest::newRow("search items an object") << "/search" << QByteArray(R"({"items":{}})");
        QTest::newRow("search total a text") << "/search" << QByteArray(R"({"total":"3"})");
        QTest::newRow("search meta a list") << "/search" << QByteArray(R"({"meta":[]})");
        QTest::newRow("facets a text") << "/search/facets" << QByteArray(R"({"facets":"x"})");
        QTest::newRow("facet searchable a text") << "/search/facets" << QByteArray(R"({"facets":[{"searchable":"yes"}]})");
        QTest::newRow("facet key a number") << "/search/facets" << QByteArray(R"({"facets":[{"key":1}]})");
        QTest::newRow("suggest title a number") << "/search/suggest" << QByteArray(R"({"suggestions":[{"title":1}]})");
        QTest::newRow("suggestions an object") << "/search/suggest" << QByteArray(R"({"suggestions":{}})");
        QTest::newRow("rails layout a number") << "/explore/rails" << QByteArray(R"({"rails":[{"layout":2}]})");
        QTest::newRow("chip count a text")
            << "/explore/rails" << QByteArray(R"({"rails":[{"layout":"chips","items":[{"count":"1"}]}]})");
        QTest::newRow("rail item title a number")
            << "/explore/rails" << QByteArray(R"({"rails":[{"items":[{"id":"a","title":5}]}]})");
    }
    void malformedAnswersFailTheCall() {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, body);
        m_hooks->script(endpoint, 200, body);
        HomeApi api(m_emulator);
        std::exception_ptr error;
        // The endpoint picks the repository, and the last branch takes the rails rows. Each
        // repository lives only inside its branch, which is enough because run() returns after the
        // call has ended; the exception_ptr keeps the exception alive beyond that.
        if (endpoint == QLatin1String("/search")) {
            RemoteSearchResultsRepository r(api.client);
            error = run(api, r.search(filterOf(QStringLiteral("/explore")), 1, 20))->error;
        } else if (endpoint == QLatin1String("/search/facets")) {
            RemoteSearchFacetsRepository r(api.client);
            error = run(api, r.fetch(QStringLiteral("tracks")))->error;
        } else if (endpoint == QLatin1String("/search/suggest")) {
            RemoteSuggestRepository r(api.client);
            error = run(api, r.suggest(QStringLiteral("ab")))->error;
        } else {
            RemoteExploreRepository r(api.client);
            error = run(api, r.fetchRails(false))->error;
        }
        // Rethrowing a null exception_ptr is undefined, so its presence is checked first. The type
        // check then tells a reading error from an ApiException.
        QVERIFY(error);
        QVERIFY_THROWS_EXCEPTION(JsonError, std::rethrow_exception(error));
    }

    // The count column says how many times the scripted error is given, and requests says how many
    // calls must reach the emulator. With a count of 1, a retry meets the emulator's ordinary
    // answer and succeeds, which gives 2 requests and failsWith 0.
    void errorStatuses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("retryAfter");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("failsWith"); // 0: the retry succeeds
        // The same status can end either way: with a Retry-After of 30 the 429 is reported after
        // one request, while the next row's wait of 2 is sat out and the call repeated.
        QTest::newRow("rate limited, long wait: final") << 429 << "RATE_LIMITED" << "30" << 1 << 1 << 429;
        QTest::newRow("stream limit, short wait: retried")
            << 429 << "STREAM_LIMIT_EXCEEDED" << "2" << 1 << 2 << 0;
        // A 503 is retried even without a Retry-After, unlike the 500 in the last row, which is
        // reported at once.
        QTest::newRow("unavailable: retried") << 503 << "UNAVAILABLE" << "" << 1 << 2 << 0;
        QTest::newRow("unauthorized") << 401 << "UNAUTHORIZED" << "" << 1 << 1 << 401;
        QTest::newRow("forbidden with a code") << 403 << "REGION_BLOCKED" << "" << 1 << 1 << 403;
        QTest::newRow("server error") << 500 << "INTERNAL_ERROR" << "" << 1 << 1 << 500;
    }
    void errorStatuses() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, retryAfter);
        QFETCH(int, count);
        QFETCH(int, requests);
        QFETCH(int, failsWith);
        m_hooks->script(QStringLiteral("/search"), status, std::nullopt, code.toStdString(), retryAfter.toStdString(),
                        0, count);
        HomeApi api(m_emulator);
        RemoteSearchResultsRepository repository(api.client);
        const auto p = run(api, repository.search(filterOf(QStringLiteral("/explore")), 1, 20));
        // Checked before the outcome, so a retry too many or too few is noticed even when the call
        // ends as expected.
        QCOMPARE(m_hooks->paths().size(), requests);
        if (failsWith == 0) {
            QVERIFY(!p->error);
            return;
        }
        // The error must be an ApiException that keeps both the HTTP status and the service's own
        // code, since callers can tell a region block from another 403 only by the code.
        const auto e = p->errorAs<ApiException>();
        QVERIFY(e);
        QCOMPARE(e->statusCode(), failsWith);
        QCOMPARE(e->code(), code);
    }

    void searchWaitsTwentySeconds() {
        // The first answer is held back; on the fake clock the search gives up
        // at 20 s (not the client's usual 10 s), and the retry gets through.
        m_hooks->script(QStringLiteral("/search"), 200, R"({"items":[{"id":"late"}]})", "", {}, 1500, 2);
        HomeApi api(m_emulator);
        RemoteSearchResultsRepository repository(api.client);
        // Launched without run(), because the clock has to be moved while the call is still
        // pending.
        auto p = launch(repository.search(filterOf(QStringLiteral("/explore")), 1, 20));
        // This wait is in real time: the fake clock may move only after the request has reached
        // the emulator, so that the timeout strikes a call in flight.
        QVERIFY(QTest::qWaitFor([&] { return m_hooks->paths().size() == 1; }, kLoopbackWaitMs));
        api.scheduler.advance(RemoteSearchResultsRepository::kTimeout - 1ms);
        // Lets a timeout that fired too early be delivered, without which the check that the call
        // is still pending would prove little.
        QCoreApplication::processEvents();
        QVERIFY(!p->done);
        // This millisecond completes the limit and ends the first try; finish() then carries the
        // retry through to its answer.
        api.scheduler.advance(1ms);
        QVERIFY(api.finish(p));
        // The failed check below would not say what went wrong, so the exception is printed first.
        if (p->error) qWarning() << describeException(p->error);
        QVERIFY(!p->error);
        QCOMPARE(p->value->items.first().id(), QStringLiteral("late"));
        QCOMPARE(m_hooks->paths().size(), 2);
    }

    void facetsFromTheEmulator() {
        HomeApi api(m_emulator);
        RemoteSearchFacetsRepository repository(api.client);
        const auto p = run(api, repository.fetch(QStringLiteral("movies")));
        QVERIFY(!p->error);
        // The keys are compared as a list because their order counts, and the checks below rely on
        // it: last() is rating and at(2) is country.
        QStringList keys;
        for (const SearchFacet &f : *p->value) keys << f.key;
        QCOMPARE(keys, (QStringList{QStringLiteral("genre"), QStringLiteral("year"), QStringLiteral("country"),
                                    QStringLiteral("language"), QStringLiteral("rating")}));
        QCOMPARE(p->value->last().rangeOptions(), std::optional<SearchFacetRange>(SearchFacetRange{0, 10}));
        QCOMPARE(p->value->at(2).tagOptions().first(),
                 (SearchFacetTagOption{QStringLiteral("iran"), QStringLiteral("Iran")}));
        QCOMPARE(m_hooks->paths(), QStringList{QStringLiteral("/api/v1/search/facets?tab=movies")});
    }

    // Options are left unread by fetch() and checked only when asked for, so a facet with broken
    // options does not fail the others.
    void facetOptionsAreReadLazily() {
        m_hooks->script(QStringLiteral("/search/facets"), 200,
                        R"({"facets":["s",{"key":"g","options":[{"value":"a","label":"A","count":"3"}]},
                                     {"key":"n"},{"key":"r","options":{"min":1.9,"max":"x"}}]})");
        HomeApi api(m_emulator);
        RemoteSearchFacetsRepository repository(api.client);
        const auto p = run(api, repository.fetch(QStringLiteral("tracks")));
        QVERIFY(!p->error);
        // The bare "s" is dropped, leaving g, n and r at positions 0, 1 and 2.
        QCOMPARE(p->value->size(), 3);
        // The count given as text makes the tag list throw, yet asking the same facet for a range
        // just gives none, since its options are a list.
        QVERIFY_THROWS_EXCEPTION(JsonError, p->value->at(0).tagOptions());
        QVERIFY(!p->value->at(0).rangeOptions());
        // Missing options are no error in either form: they read as an empty tag list and no
        // range.
        QVERIFY(p->value->at(1).tagOptions().isEmpty());
        QVERIFY(!p->value->at(1).rangeOptions());
        QVERIFY_THROWS_EXCEPTION(JsonError, p->value->at(2).rangeOptions());
    }

    void suggestions() {
        HomeApi api(m_emulator);
        RemoteSuggestRepository repository(api.client);
        const auto p = run(api, repository.suggest(QStringLiteral("a b")));
        QVERIFY(!p->error);
        QCOMPARE(*p->value, SuggestRepository::suggestNow(QStringLiteral("a b")));
        QCOMPARE(m_hooks->paths(), QStringList{QStringLiteral("/api/v1/search/suggest?q=a+b&limit=8")});

        // An unknown type such as podcast and a missing one both become Media, and the bare "x" is
        // dropped, so five entries give four types.
        m_hooks->script(QStringLiteral("/search/suggest"), 200,
                        R"({"suggestions":[{"id":"p","suggest_type":"person"},{"id":"m","suggest_type":"podcast"},
                                          {"id":"n"},"x",{"id":"g","suggest_type":"genre","image":"i","slug":"s"}]})");
        const auto typed = run(api, repository.suggest(QStringLiteral("ab")));
        QVERIFY(!typed->error);
        QList<SuggestType> types;
        for (const SuggestItem &s : *typed->value) types << s.type;
        QCOMPARE(types, (QList<SuggestType>{SuggestType::Person, SuggestType::Media, SuggestType::Media, SuggestType::Genre}));
    }

    void railsFromTheEmulator() {
        HomeApi api(m_emulator);
        RemoteExploreRepository repository(api.client);
        const auto p = run(api, repository.fetchRails(false));
        QVERIFY(!p->error);
        QCOMPARE(p->value->size(), ExploreRepository::sampleRails(true).size());
        // Collected in a set, so the emulator's rails must show four different layouts between
        // them.
        QSet<RailLayout> layouts;
        for (const Rail &r : *p->value) layouts << r.layout;
        QCOMPARE(layouts.size(), 4);

        // The unknown layout carousel falls back to Rail. The chip with only a slug gets an empty
        // text and a count of 0, and the 3 beside it is skipped. Null items give an empty rail,
        // and the trailing 1 is dropped, so three rails remain.
        m_hooks->script(QStringLiteral("/explore/rails"), 200,
                        R"({"rails":[{"key":"c","layout":"carousel","items":[{"id":"a"}]},
                                    {"key":"m","layout":"chips","items":[{"slug":"s"},3]},{"key":"n","items":null},1]})");
        const auto scripted = run(api, repository.fetchRails(true));
        QVERIFY(!scripted->error);
        QCOMPARE(scripted->value->size(), 3);
        QCOMPARE(scripted->value->at(0).layout, RailLayout::Rail);
        QCOMPARE(scripted->value->at(0).items.size(), 1);
        QCOMPARE(scripted->value->at(1).chips, (QList<RailChipItem>{{QStringLiteral("s"), QString(), 0}}));
        QVERIFY(scripted->value->at(2).items.isEmpty());
    }

    void samplePaging() {
        const auto all = filterOf(QStringLiteral("/explore?tab=everything"));
        const int total = SearchResultsRepository::searchNow(all, 1, 20).total;
        QVERIFY(total > 20);
        // Rounds up: a total of 45 would give 64 / 20 = 3 pages, the last one holding 45 - 40 = 5
        // items.
        const int last = (total + 19) / 20;
        const SearchResultsPage tail = SearchResultsRepository::searchNow(all, last, 20);
        QCOMPARE(tail.items.size(), total - 20 * (last - 1));
        // The last page must end on the last item of the unpaged list, which shows that paging
        // cuts nothing off the end.
        QCOMPARE(tail.items.last().id(), searchableItems(std::nullopt, QString()).last().id());
        // A page past the end is empty but still reports the full total.
        const SearchResultsPage past = SearchResultsRepository::searchNow(all, last + 1, 20);
        QVERIFY(past.items.isEmpty());
        QCOMPARE(past.total, total);
        // A page size of 0 and a page number of 0 yield no items instead of failing; pages count
        // from 1.
        QVERIFY(SearchResultsRepository::searchNow(all, 1, 0).items.isEmpty());
        QVERIFY(SearchResultsRepository::searchNow(all, 0, 20).items.isEmpty());
        // 45 matches: page 3 of 20 is the last 5.
        const QList<MediaItem> items = exploreItems(std::nullopt, QString()).mid(0, 45);
        QCOMPARE(SearchResultsRepository::slice(items, 3, 20), items.mid(40));
        // Page 4 would start at index 60, beyond the 45 items.
        QVERIFY(SearchResultsRepository::slice(items, 4, 20).isEmpty());
    }

    void sampleSortsAndBuckets() {
        // Artists do not offer imdb_rank, so the sort is ignored and the items keep their
        // catalogue order.
        const auto artists = SearchResultsRepository::searchNow(filterOf(QStringLiteral("/explore?tab=artists&sort=imdb_rank")), 1, 100);
        QCOMPARE(artists.availableSorts, QStringList{QStringLiteral("relevance")});
        QCOMPARE(artists.items, exploreItems(MediaKind::Artist, QString()).mid(0, 100));

        const auto popular = SearchResultsRepository::searchNow(filterOf(QStringLiteral("/explore?tab=movies&sort=popular")), 1, 100);
        // Compares neighbours, so ratings may repeat but never rise; an item without a rating
        // counts as 0 and belongs at the end.
        for (qsizetype i = 1; i < popular.items.size(); ++i)
            QVERIFY(popular.items[i - 1].rating().value_or(0) >= popular.items[i].rating().value_or(0));

        // The recency facet narrows the personal tab to one bucket of at most 10 items, and each
        // of them must name that bucket as its source.
        const auto saved = SearchResultsRepository::searchNow(filterOf(QStringLiteral("/explore?tab=you&f_recency=saved")), 1, 100);
        QVERIFY(!saved.items.isEmpty());
        QVERIFY(saved.items.size() <= 10);
        for (const MediaItem &item : saved.items) QCOMPARE(saved.youSources.value(item.id()), QStringLiteral("saved"));

        // Without the facet the buckets are merged. An item that sits in several may appear only
        // once, so the set of ids must be as large as the list, and the total counts the merged
        // items.
        const auto you = SearchResultsRepository::searchNow(filterOf(QStringLiteral("/explore?tab=you")), 1, 100);
        QSet<QString> ids;
        for (const MediaItem &item : you.items) ids << item.id();
        QCOMPARE(ids.size(), you.items.size());
        QCOMPARE(you.total, you.items.size());
    }

    void sampleSuggestionsAndFacets() {
        QCOMPARE(SuggestRepository::suggestNow(QStringLiteral("e")).size(), SuggestRepository::kLimit);
        QCOMPARE(SearchFacetsRepository::facetsNow(QStringLiteral("you")).size(), 1);
        QVERIFY(SearchFacetsRepository::facetsNow(QStringLiteral("artists")).isEmpty());
        // Letters become lower case, each run of other characters turns into a single hyphen, and
        // none is left at the ends: " & " gives one hyphen, not three.
        QCOMPARE(genreSlug(QStringLiteral("  Hip-Hop & R&B ")), QStringLiteral("hip-hop-r-b"));
    }
};

// The test class is declared in this source file, so its moc output has to be included below;
// otherwise the meta-object would be missing when linking.
VEL_TEST_MAIN_CORE(TestSearchSources)
#include "tst_search_sources.moc"
