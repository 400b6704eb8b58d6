// The explore location as a value: what survives parsing, how it is written
// back, copies, and where the older explore locations now lead.

#include "app/shell/app_routes.h"
#include "core/navigation/router.h"
#include "features/explore/explore_results_filter.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

// Reads explore locations into ExploreResultsFilter and checks the values kept, the text written
// back and the value operations: equality, hashing, copying and counting facets. Tables hold most
// cases, one row for each rule of parsing. The last table sends older locations through a Router
// with the app's routes installed and compares where it ends up. The tests share no state.
class TestExploreResultsFilter : public QObject {
    Q_OBJECT
private slots:
    void parseAndWrite_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("written");
        // The written form names its tab even when the location read had none.
        QTest::newRow("bare") << "/explore" << "/explore?tab=tracks";
        QTest::newRow("empty tab is no tab") << "/explore?tab=&q=a" << "/explore?tab=tracks&q=a";
        // A relevance sort is the default and is left out. Ratings 0 and 10 are inside the range,
        // "Saved" fails on its capital, "abc" falls back to page 1, which is not written, and the
        // unknown x is dropped.
        QTest::newRow("checks of every value")
            << "/explore?tab=podcasts&sort=relevance&f_year=1999-2005&f_rating_min=0&f_rating_max=10"
               "&f_recency=Saved&page=abc&x=1"
            << "/explore?tab=podcasts&f_year=1999-2005&f_rating_min=0&f_rating_max=10";
        QTest::newRow("capitalised sort dropped") << "/explore?tab=movies&sort=Popular" << "/explore?tab=movies";
        // A value that fails its check is dropped alone; the genre beside it stays.
        QTest::newRow("bad years dropped") << "/explore?f_year=99&f_genre=a" << "/explore?tab=tracks&f_genre=a";
        // A hyphen must have a year on both sides, so an open-ended range is not accepted.
        QTest::newRow("lone hyphen year") << "/explore?f_year=1999-" << "/explore?tab=tracks";
        QTest::newRow("three years") << "/explore?f_year=1999-2000-2001" << "/explore?tab=tracks";
        QTest::newRow("rating 7.5 kept, out of range dropped")
            << "/explore?f_rating_min=7.5&f_rating_max=11" << "/explore?tab=tracks&f_rating_min=7.5";
        QTest::newRow("negative rating") << "/explore?f_rating_min=-1" << "/explore?tab=tracks";
        // Spellings that a lenient number parser may take. 1e1 would be 10 and " 5" would be 5,
        // both in range, so it is the form that rules them out. The space is sent as a plus, as
        // queries write it.
        for (const char *odd : {"NaN", "inf", "0x1", "1e1", "", " 5"})
            QTest::newRow(qPrintable(QStringLiteral("rating %1").arg(QLatin1String(odd))))
                << QStringLiteral("/explore?f_rating_max=") + QString::fromLatin1(odd).replace(QLatin1Char(' '), QLatin1Char('+'))
                << "/explore?tab=tracks";
        QTest::newRow("page 0") << "/explore?page=0" << "/explore?tab=tracks";
        QTest::newRow("page -3") << "/explore?page=-3" << "/explore?tab=tracks";
        // Larger than a 32-bit int can hold. It must fall back to page 1, not wrap round to some
        // other page.
        QTest::newRow("page past int") << "/explore?page=99999999999" << "/explore?tab=tracks";
        QTest::newRow("page 4 kept") << "/explore?page=4" << "/explore?tab=tracks&page=4";
        QTest::newRow("query trimmed on write") << "/explore?q=+rock+" << "/explore?tab=tracks&q=rock";
        QTest::newRow("space as plus, Persian in UTF-8")
            << "/explore?q=%D8%B3%D9%84%D8%A7%D9%85+%D8%AF%D9%86%DB%8C%D8%A7"
            << "/explore?tab=tracks&q=%D8%B3%D9%84%D8%A7%D9%85+%D8%AF%D9%86%DB%8C%D8%A7";
        // %zz is not a hex escape, so the text is kept as typed. Writing turns each stray percent
        // into %25, and reading that gives 100%zz% again.
        QTest::newRow("malformed escape kept as text") << "/explore?q=100%zz%" << "/explore?tab=tracks&q=100%25zz%25";
        // The facets are given in reverse and come out in the fixed order, with the page last, so
        // equal filters have one spelling. The comma in the genre list is escaped as %2C.
        QTest::newRow("facet order fixed")
            << "/explore?f_recency=saved&f_language=en&f_artist=a1&f_country=iran&f_mood=chill&f_genre=rock,pop&tab=you&sort=newest&page=2"
            << "/explore?tab=you&sort=newest&f_genre=rock%2Cpop&f_mood=chill&f_country=iran&f_artist=a1&f_language=en"
               "&f_recency=saved&page=2";
    }
    void parseAndWrite() {
        QFETCH(QString, location);
        QFETCH(QString, written);
        const ExploreResultsFilter f = ExploreResultsFilter::fromUri(location);
        QCOMPARE(f.toLocation(), written);
        // Written back and read again, the filter is the same one, but for a
        // relevance sort, which is not written.
        ExploreResultsFilter expected = f;
        // Without this the rows with sort=relevance would fail, since the sort is held in the
        // filter but lost in the text.
        if (expected.sort == QLatin1String("relevance")) expected.sort.reset();
        QVERIFY(ExploreResultsFilter::fromUri(f.toLocation()) == expected);
    }

    void parsedValues() {
        const auto f = ExploreResultsFilter::fromUri(QStringLiteral("/explore?tab=podcasts&sort=relevance&page=abc"));
        // Kept as a value even though toLocation leaves it out.
        QCOMPARE(f.sort, std::optional<QString>(QStringLiteral("relevance")));
        QCOMPARE(f.page, 1);
        QVERIFY(f.tabExplicit);
        const auto bare = ExploreResultsFilter::fromUri(QStringLiteral("/explore"));
        QCOMPARE(bare.tab, QStringLiteral("tracks"));
        // A bare location and tab=tracks give the same tab. This flag is what tells them apart,
        // and it is not restored by writing and reading back.
        QVERIFY(!bare.tabExplicit);
        QCOMPARE(ExploreResultsFilter::fromUri(QStringLiteral("/explore?q=%D8%B3%D9%84%D8%A7%D9%85+%D8%AF%D9%86%DB%8C%D8%A7")).q,
                 QStringLiteral("سلام دنیا"));
    }

    void equalityAndHash() {
        auto a = ExploreResultsFilter::fromUri(QStringLiteral("/explore?q=+rock+"));
        auto b = ExploreResultsFilter::fromUri(QStringLiteral("/explore?tab=tracks&q=rock"));
        QVERIFY(a == b); // the tab's explicitness and the spaces do not count
        // Equal filters must hash alike or lookups in a QHash would miss, so the hash has to
        // ignore what equality ignores.
        QCOMPARE(qHash(a), qHash(b));
        // Assigning a QString engages the optional, so the genre is now present though empty.
        b.fGenre = QString();
        QVERIFY(!(a == b)); // an empty value is not an absent one
        QVERIFY(a.toString() == QStringLiteral("ExploreResultsFilter(/explore?tab=tracks&q=rock)"));
    }

    void copyWith() {
        const auto f = ExploreResultsFilter::fromUri(QStringLiteral("/explore?sort=newest&f_genre=rock&page=4"));
        // Clearing wins when a new sort is given in the same change.
        const auto cleared = f.copyWith({.sort = QStringLiteral("popular"), .clearSort = true});
        QVERIFY(!cleared.sort);
        QCOMPARE(cleared.fGenre, f.fGenre);
        // The copy starts from page 4 and names no page, so it returns to page 1, as the old page
        // number means little in a changed list.
        QCOMPARE(cleared.page, 1);
        // The source location had no tab, yet the copy counts its tab as chosen.
        QVERIFY(cleared.tabExplicit);
        const auto movies = f.copyWith({.tab = QStringLiteral("movies")});
        QCOMPARE(movies.tab, QStringLiteral("movies"));
        QCOMPARE(movies.page, 1);
        QCOMPARE(f.copyWith({.page = 7}).page, 7);
    }

    void activeFacets() {
        const auto f = ExploreResultsFilter::fromUri(
            QStringLiteral("/explore?tab=you&f_rating_min=1&f_rating_max=9&f_genre=rock&f_recency=saved&sort=newest&q=x"));
        // Four f_ values, a sort and a query are set, yet the count is 2, so it must not be taken
        // for the number of parameters in the location.
        QCOMPARE(f.activeFacetCount(), 2);
    }

    void newSearch() {
        // A blank query leads to the bare page. Neither result names a tab, unlike toLocation, so
        // the tab is still open when the location is read.
        QCOMPARE(ExploreResultsFilter::locationForNewSearch(QStringLiteral("  ")), QStringLiteral("/explore"));
        QCOMPARE(ExploreResultsFilter::locationForNewSearch(QStringLiteral(" a b ")), QStringLiteral("/explore?q=a+b"));
    }

    void olderLocations_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("taken");
        // The singular type becomes the plural tab and the query is kept, while the page is not.
        QTest::newRow("type word") << "/explore?type=podcast&q=x&page=3" << "/explore?tab=podcasts&q=x";
        QTest::newRow("episode drops the rest") << "/explore?type=episode&q=x&f_genre=drama" << "/explore?tab=series&q=x";
        QTest::newRow("unknown type stays") << "/explore?type=clip&q=x" << "/explore?type=clip&q=x";
        QTest::newRow("results") << "/explore/results?q=x" << "/explore?tab=tracks&q=x";
        // Of the two genres in the list just the first is carried over, as a facet.
        QTest::newRow("kind segment with first genre") << "/explore/movie?genre=drama,comedy" << "/explore?tab=movies&f_genre=drama";
        QTest::newRow("unknown segment") << "/explore/clip" << "/explore";
        QTest::newRow("rail without key") << "/explore/rail" << "/explore";
        QTest::newRow("single rail stays") << "/explore/rail/trending" << "/explore/rail/trending";
        // The path escape is cut short, so the location cannot be mapped and leads to the plain
        // page without its query.
        QTest::newRow("malformed escape") << "/explore/%E0%A4%A?q=%" << "/explore";
    }
    void olderLocations() {
        QFETCH(QString, location);
        QFETCH(QString, taken);
        Router router(QStringLiteral("/"));
        // The routes must be in place before go(), because they hold the redirects under test. The
        // location is read straight afterwards, so the redirect has to finish within the call.
        installAppRoutes(router);
        router.go(location);
        QCOMPARE(router.location(), taken);
    }
};

VEL_TEST_MAIN_CORE(TestExploreResultsFilter)
#include "tst_explore_results_filter.moc"
