// The explore page's state over a scripted search source: which body shows
// for each location and answer, the tab row, the pager's numbers, clearing
// facets and the sort labels.

#include "core/analytics/recording_sink.h"
#include "core/l10n/app_language.h"
#include "core/cache/app_cache.h"
#include "features/explore/explore_repository.h"
#include "features/explore/explore_results_controller.h"
#include "features/explore/explore_screen_state.h"
#include "features/explore/search_results_repository.h"
#include "support/fake_clock.h"

#include <QScopeGuard>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Builds an ExploreScreenState over a search source that answers at once and checks what the page
// would show for a location: the body, tabs, chips, pager numbers and labels. A test sets the
// source's fields, opens a location with at(), then reads the state or the locations it asked to
// go to. Those locations are merely recorded, so the state stays where it is until at() is called
// again. The app language and the analytics service are shared by all the tests, so those that
// change them put them back.
void settle() {
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

// Answers without waiting on the clock, so settling the event loop is enough for a load to end.
// Its fields are read when a request comes in, so a change shows from the next load on.
class ScriptedSearch final : public SearchResultsRepository {
public:
    // The matches claimed in all, apart from the number of items returned: 100 and 20 make the
    // first of five pages.
    int total = 0;
    int count = 0;
    bool fail = false;
    // Source bucket by item id. The ids are the item numbers as text, starting at "0".
    QHash<QString, QString> youSources;
    QCoro::Task<SearchResultsPage> search(ExploreResultsFilter, int, int) override {
        // This is a coroutine, so the exception is kept in the task and comes out where the task
        // is awaited, not at the call.
        if (fail) throw std::runtime_error("down");
        SearchResultsPage p;
        p.total = total;
        p.availableSorts = {QStringLiteral("relevance"), QStringLiteral("newest")};
        for (int i = 0; i < count; ++i)
            p.items.push_back(MediaItem(QString::number(i), QStringLiteral("t"), {}, MediaKind::Movie, i));
        p.youSources = youSources;
        co_return p;
    }
};

struct Fixture {
    // The landing's rails come from the sample source on this fixture's
    // time, so none is left waiting on a real timer when the test ends.
    FakeClock clock;
    // Declared before the cache's users and the state, since the repository and the state both
    // keep a pointer to it.
    FakeScheduler scheduler{clock};
    AppCache cache{clock};
    ExploreRepository explore{{&cache, nullptr, &scheduler, nullptr}};
    ScriptedSearch search;
    // Locations asked for, oldest first. The replace flag is not kept.
    QStringList went;
    std::unique_ptr<ExploreScreenState> state;
    explicit Fixture(bool signedIn = false) {
        ExploreScreenState::Dependencies d;
        d.search = &search;
        d.explore = &explore;
        d.scheduler = &scheduler;
        d.authenticated = [signedIn] { return signedIn; };
        d.navigate = [this](const QString &l, bool) { went << l; };
        // Does nothing, as these tests look at what the state reports about an opened item and not
        // at the opening.
        d.openItem = [](const MediaItem &) {};
        state = std::make_unique<ExploreScreenState>(std::move(d));
    }
    // Opens a location and lets the search answer. Fake time stands still, so the landing's rails
    // may be waiting on return.
    void at(const QString &location) {
        state->setLocation(location);
        settle();
    }
    // A load still under way when the page goes ends before its sources do.
    ~Fixture() {
        state.reset();
        // Settling after each step lets a resumed load schedule its next wait. The limit of 100
        // ends the loop even if waits keep coming.
        for (int i = 0; i < 100 && scheduler.advanceToNext(); ++i) settle();
        settle();
    }
};

// The pager marks a gap with 0, which no real page uses, and it is shown here as an ellipsis.
QString pagesText(const QList<int> &pages) {
    QStringList out;
    for (int p : pages) out << (p == 0 ? QStringLiteral("…") : QString::number(p));
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestExploreScreenState : public QObject {
    Q_OBJECT
private slots:
    // The "you" tab groups its items by source bucket, leaves out unknown
    // buckets, and its chips toggle the recency in the location.
    void youTabBucketsAndRecency() {
        Fixture f(true);
        f.search.total = 4;
        f.search.count = 4;
        f.search.youSources = {{QStringLiteral("0"), QStringLiteral("recent")},
                               {QStringLiteral("1"), QStringLiteral("saved")},
                               {QStringLiteral("2"), QStringLiteral("recent")},
                               {QStringLiteral("3"), QStringLiteral("elsewhere")}};
        f.at(QStringLiteral("/explore?tab=you&f_recency=saved"));
        QVERIFY(f.state->youTab());
        const QVariantList buckets = f.state->youBuckets();
        // Items 0 and 2 are recent, item 1 is saved and item 3 has a bucket the page does not
        // know, so two buckets remain with two items and one.
        QCOMPARE(buckets.size(), 2);
        QCOMPARE(buckets[0].toMap().value(QStringLiteral("bucket")).toString(), QStringLiteral("recent"));
        QCOMPARE(buckets[0].toMap().value(QStringLiteral("items")).toList().size(), 2);
        QCOMPARE(buckets[1].toMap().value(QStringLiteral("bucket")).toString(), QStringLiteral("saved"));
        const QVariantList chips = f.state->recencyChips();
        QCOMPARE(chips.size(), 4);
        QVERIFY(chips[1].toMap().value(QStringLiteral("selected")).toBool());
        // The location already has f_recency=saved, so tapping that chip again takes the recency
        // away.
        f.state->tapRecency(QStringLiteral("saved"));
        QVERIFY(!f.went.last().contains(QStringLiteral("f_recency")));
        // The state still stands on saved, because the last navigation was recorded and not
        // followed. Another chip therefore replaces the value.
        f.state->tapRecency(QStringLiteral("played"));
        QVERIFY(f.went.last().contains(QStringLiteral("f_recency=played")));
        appLanguage().setCode(QStringLiteral("fa"));
        // The zero-width non-joiner is written as an escape because it cannot be seen in the
        // source.
        QCOMPARE(youRecencyChipLabel(QStringLiteral("saved")), QStringLiteral("ذخیره\u200Cشده"));
        // A key the page does not know still gets a label instead of an empty chip.
        QCOMPARE(youRecencyChipLabel(QStringLiteral("other")), QStringLiteral("پیشنهادی"));
        appLanguage().setCode(QStringLiteral("en"));
    }

    void visiblePages_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("radius");
        QTest::addColumn<QString>("shown");
        // The window is the current page and the radius on each side, here 4 to 6, with the first
        // and last page added. Pages 2 to 3 and 7 to 19 are the two gaps.
        QTest::newRow("middle") << 5 << 20 << 1 << QStringLiteral("1 … 4 5 6 … 20");
        // The window is 3 to 5, which leaves just page 2 out. An ellipsis would take the same
        // room, so the page itself is shown.
        QTest::newRow("bridged gap") << 4 << 20 << 1 << QStringLiteral("1 2 3 4 5 … 20");
        QTest::newRow("radius 0") << 5 << 20 << 0 << QStringLiteral("1 … 5 … 20");
        QTest::newRow("two pages") << 1 << 2 << 1 << QStringLiteral("1 2");
        // Radius 0 keeps page 3 alone in the window. Page 2 is a gap of one and is filled in,
        // while 4 to 8 become an ellipsis.
        QTest::newRow("narrow window") << 3 << 9 << 0 << QStringLiteral("1 2 3 … 9");
        QTest::newRow("wide window") << 3 << 9 << 1 << QStringLiteral("1 2 3 4 … 9");
    }
    void visiblePages() {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(int, radius);
        QFETCH(QString, shown);
        QCOMPARE(pagesText(explorePagerVisiblePages(current, count, radius)), shown);
    }

    // The glyph before each suggestion: by type, and by kind for media.
    void suggestionGlyphs_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("glyph");
        const int media = int(SuggestType::Media);
        QTest::newRow("history") << int(SuggestType::History) << QString() << "history";
        QTest::newRow("track") << media << "track" << "musicNote";
        QTest::newRow("album") << media << "album" << "album";
        QTest::newRow("movie") << media << "movie" << "film";
        QTest::newRow("series") << media << "series" << "television";
        QTest::newRow("podcast") << media << "podcast" << "podcast";
        // A media kind without a glyph of its own falls back to the search glyph.
        QTest::newRow("other kind") << media << "episode" << "search";
        QTest::newRow("person") << int(SuggestType::Person) << "person" << "person";
        QTest::newRow("genre") << int(SuggestType::Genre) << "genre" << "tag";
    }
    void suggestionGlyphs() {
        QFETCH(int, type);
        QFETCH(QString, kind);
        QFETCH(QString, glyph);
        SuggestItem item;
        item.kind = kind;
        // The table carries the type as an int, so it is cast back here.
        item.type = SuggestType(type);
        QCOMPARE(suggestionGlyph(item), glyph);
    }

    void landingHasDiscoverAndNoPodcastsNoToolbar() {
        Fixture f;
        f.at(QStringLiteral("/explore"));
        // The bare location parses to the tracks tab, yet the page shows the landing with
        // "discover" selected, which is not a search tab.
        QCOMPARE(f.state->body(), ExploreScreenState::Body::Landing);
        QCOMPARE(f.state->selectedTabIndex(), 0);
        QCOMPARE(f.state->tabKeys().first(), QStringLiteral("discover"));
        QVERIFY(!f.state->tabKeys().contains(QStringLiteral("podcasts")));
        QVERIFY(!f.state->tabKeys().contains(QStringLiteral("you")));
        QVERIFY(!f.state->showToolbar());
        f.at(QStringLiteral("/explore?tab=tracks"));
        // Naming the tab is enough to leave the landing, even with no query. The podcasts tab then
        // joins the row.
        QVERIFY(!f.state->landing());
        QVERIFY(f.state->tabKeys().contains(QStringLiteral("podcasts")));
    }

    void bodies() {
        Fixture f;
        f.search.fail = true;
        f.at(QStringLiteral("/explore?tab=movies&q=a"));
        QCOMPARE(f.state->body(), ExploreScreenState::Body::Error);
        f.search.fail = false;
        // The query changes along with the script so that this is a new location and a fresh load.
        f.at(QStringLiteral("/explore?tab=movies&q=b"));
        QCOMPARE(f.state->body(), ExploreScreenState::Body::Empty);
        // The source still has no matches; the genre facet is what turns Empty into FilteredEmpty,
        // where clearing the facets can help.
        f.at(QStringLiteral("/explore?tab=movies&q=b&sort=newest&f_genre=drama"));
        QCOMPARE(f.state->body(), ExploreScreenState::Body::FilteredEmpty);
        // Clearing keeps query, tab and sort and returns to page 1.
        f.state->clearFilters();
        const ExploreResultsFilter cleared = ExploreResultsFilter::fromUri(f.went.last());
        QCOMPARE(cleared.q, QStringLiteral("b"));
        QCOMPARE(cleared.tab, QStringLiteral("movies"));
        QCOMPARE(cleared.sort, std::optional<QString>(QStringLiteral("newest")));
        QCOMPARE(cleared.activeFacetCount(), 0);
        f.search.total = 100;
        f.search.count = 20;
        f.at(QStringLiteral("/explore?tab=movies&q=c&page=3"));
        QCOMPARE(f.state->body(), ExploreScreenState::Body::Results);
        // 100 matches at 20 a page. Page 3 is within the five, so the location needs no
        // correction.
        QCOMPARE(f.state->pageCount(), 5);
    }

    void railSeeAll() {
        QCOMPARE(ExploreScreenState::railSeeAllLocation(QStringLiteral("trending")), QStringLiteral("/explore/rail/trending"));
        QCOMPARE(ExploreScreenState::railSeeAllLocation(QStringLiteral("popular_week")),
                 QStringLiteral("/explore/rail/popular_week"));
        // A rail without a page of its own gives a null string, so a caller has to check before
        // navigating.
        QCOMPARE(ExploreScreenState::railSeeAllLocation(QStringLiteral("moods")), QString());
    }

    void submitOnLandingGoesToNewSearch() {
        Fixture f;
        f.at(QStringLiteral("/explore"));
        f.state->submitSearch(QStringLiteral("  "));
        QCOMPARE(f.went, QStringList{QStringLiteral("/explore")});
        // The fixture has not followed the earlier navigation, so this tab is chosen from the
        // landing.
        f.state->selectTab(QStringLiteral("movies"));
        QCOMPARE(ExploreResultsFilter::fromUri(f.went.last()).tab, QStringLiteral("movies"));
    }

    // A submitted search and the result opened from it reach the app's
    // analytics service: the tab word and the query's length, never the query.
    void searchAndOpenedResultAreLogged() {
        FakeClock clock;
        FakeScheduler scheduler{clock};
        auto gateway = std::make_shared<RecordingAnalyticsGateway>();
        // Installed before the fixture is built, so that the service is there for whatever the
        // state logs.
        setAppAnalytics(supportedAnalytics(true, gateway, scheduler));
        // A failed check returns early from the test, and the guard still takes the service out.
        // The fixture is declared later and so is destroyed first, while the service is still
        // installed.
        const auto restore = qScopeGuard([] { setAppAnalytics(nullptr); });
        // The sink may arrive some turns of the event loop later, so the check is repeated until
        // it holds.
        QTRY_VERIFY(appAnalytics()->holdsSink());
        // Drops what was recorded while starting up, so that the list below holds just this test's
        // events.
        gateway->sink->calls.clear();

        Fixture f;
        f.search.total = 3;
        f.search.count = 3;
        f.at(QStringLiteral("/explore"));
        f.state->submitSearch(QStringLiteral(" rainé "));
        // Submitting alone does not finish the job: the new location has to be opened and loaded
        // before there is a result to open.
        f.at(f.went.last());
        f.state->openItem(1);
        // The spaces round the query are not counted, which leaves 5. The search was typed without
        // a tab and is logged as "auto", while the opened result names the tab it was shown on.
        // The extra parentheses keep the commas in the list from splitting the macro's arguments.
        QTRY_COMPARE(gateway->sink->calls,
                     (QStringList{QStringLiteral("search search_term_len=5 tab=\"auto\" nl=0"),
                                  QStringLiteral("select_search_result position=1 tab=\"tracks\" content_type=\"movie\"")}));
    }

    void facetChips_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("shown");
        QTest::newRow("min only") << QStringLiteral("f_rating_min=7") << QStringLiteral("rating=7+");
        QTest::newRow("max only") << QStringLiteral("f_rating_max=9") << QStringLiteral("rating=≤9");
        // Both ends of the rating share one chip, where a single end shows as 7+ or ≤9.
        QTest::newRow("both") << QStringLiteral("f_rating_min=7&f_rating_max=9") << QStringLiteral("rating=7-9");
        // A sort is not a facet, so it brings no chip.
        QTest::newRow("sort only") << QStringLiteral("sort=newest") << QString();
        // Chips have their own fixed order, country before year, whatever the order in the
        // location. A list of values is shown with a space after each comma.
        QTest::newRow("order") << QStringLiteral("f_year=1999-2005&f_country=ir,us")
                               << QStringLiteral("country=ir, us|year=1999-2005");
    }
    void facetChips() {
        QFETCH(QString, query);
        QFETCH(QString, shown);
        appLanguage().setCode(QStringLiteral("en"));
        QStringList out;
        for (const ExploreFacetChip &chip :
             exploreFacetChips(ExploreResultsFilter::fromUri(QStringLiteral("/explore?tab=movies&") + query),
                               QStringLiteral("en")))
            out << chip.id + QLatin1Char('=') + chip.value;
        QCOMPARE(out.join(QLatin1Char('|')), shown);
    }

    void removingRatingClearsBothEnds() {
        Fixture f;
        f.at(QStringLiteral("/explore?tab=movies&q=a&f_rating_min=7&f_rating_max=9&f_genre=drama"));
        // The one rating chip stands for two values in the location, so removing it has to clear
        // both, and the genre must stay.
        f.state->removeFacet(QStringLiteral("rating"));
        const ExploreResultsFilter next = ExploreResultsFilter::fromUri(f.went.last());
        QVERIFY(!next.fRatingMin && !next.fRatingMax);
        QCOMPARE(next.fGenre, std::optional<QString>(QStringLiteral("drama")));
    }

    void labelsInBothLanguages() {
        appLanguage().setCode(QStringLiteral("en"));
        // An unknown sort is labelled as the default order, while an unknown tab shows its own
        // key.
        QCOMPARE(exploreResultSortLabel(QStringLiteral("whatever")), QStringLiteral("Relevance"));
        QCOMPARE(exploreResultTabLabel(QStringLiteral("odd_tab")), QStringLiteral("odd_tab"));
        appLanguage().setCode(QStringLiteral("fa"));
        QCOMPARE(exploreResultTabLabel(QStringLiteral("movies")), QStringLiteral("فیلم‌ها"));
        // Numbers on the page follow the app language, so 3 is written with a Persian digit here
        // and with a Latin one in English.
        QCOMPARE(ExploreScreenState::digits(3), QStringLiteral("۳"));
        // Puts English back for the tests that follow and checks that the digits change with it.
        appLanguage().setCode(QStringLiteral("en"));
        QCOMPARE(ExploreScreenState::digits(3), QStringLiteral("3"));
    }
};

// The state, the labels and the glyph names can all be tested without a GUI application.
QTEST_GUILESS_MAIN(TestExploreScreenState)
#include "tst_explore_screen_state.moc"
