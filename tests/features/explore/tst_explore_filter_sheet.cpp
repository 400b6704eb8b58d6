// The filter sheet's draft: which chips a tag section shows, how selections,
// sliders and the artist lookup write the edited filter, and that nothing
// but the newest lookup of an open sheet is taken.

#include "core/l10n/app_language.h"
#include "features/explore/explore_filter_sheet_state.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/suggest_repository.h"
#include "support/plain_text.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Facet loads and lookups may finish on a later turn of the event loop. Sheet runs this after
// setting a location and after each clock step, so tests read a state that has caught up.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Builds a multi-choice facet with values v1, v2 and so on and labels "Label 1", "Label 2".
// Numbering starts at 1, so v13 is the first value past a limit of twelve.
SearchFacet tagFacet(const QString &key, int options) {
    SearchFacet f;
    f.key = key;
    f.control = QStringLiteral("multi");
    // Set before the loop so that zero options still gives an empty array; the artist tests use
    // that.
    f.options = Json::array();
    for (int i = 1; i <= options; ++i)
        f.options.push_back({{"value", QStringLiteral("v%1").arg(i).toStdString()},
                             {"label", QStringLiteral("Label %1").arg(i).toStdString()}});
    return f;
}

// A range facet carries its limits as an object with min and max, where a tag facet carries a
// list.
SearchFacet rangeFacet(const QString &key, const QString &control, int min, int max) {
    SearchFacet f;
    f.key = key;
    f.control = control;
    f.options = {{"min", min}, {"max", max}};
    return f;
}

// Answers without waiting on the clock, whatever it is asked for. The facets and the fail flag
// must be set before the sheet opens, because opening starts the fetch.
class FixedFacets final : public SearchFacetsRepository {
public:
    QList<SearchFacet> facets;
    bool fail = false;
    int fetches = 0;
    QCoro::Task<QList<SearchFacet>> fetch(QString) override {
        // Counted before the failure is thrown, so the total includes failed attempts.
        ++fetches;
        if (fail) throw std::runtime_error("offline");
        co_return facets;
    }
};

// Each query answers after its own delay on the fake scheduler; "boom" fails.
class SlowSuggest final : public SuggestRepository {
public:
    explicit SlowSuggest(Scheduler &s) : scheduler(s) {}
    Scheduler &scheduler;
    QHash<QString, int> delayMs;
    QStringList asked;
    QCoro::Task<QList<SuggestItem>> suggest(QString query) override {
        asked << query;
        // A query with no delay set waits 0 ms, so it can be answered within the same clock step
        // that sent it.
        co_await delay(scheduler, Millis(delayMs.value(query, 0)));
        if (query == QLatin1String("boom")) throw std::runtime_error("lookup failed");
        // Each answer mixes a person with a song, so a test can tell whether the artist lookup
        // keeps people and drops the rest.
        co_return QList<SuggestItem>{
            {QStringLiteral("p-") + query, QStringLiteral("person"), QStringLiteral("Person ") + query, {},
             SuggestType::Person},
            {QStringLiteral("m-") + query, QStringLiteral("track"), QStringLiteral("Song ") + query, {},
             SuggestType::Media}};
    }
};

// The state is declared last because it holds pointers to the facets, suggestions and scheduler
// above it; it is destroyed before them.
struct Sheet {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FixedFacets facets;
    SlowSuggest suggest{scheduler};
    std::unique_ptr<ExploreFilterSheetState> state;

    explicit Sheet(QList<SearchFacet> list = {}) { facets.facets = std::move(list); }
    // Creates a fresh state, hands it the location and lets the facet load finish. The returned
    // reference is valid until the next open() or the end of the Sheet.
    ExploreFilterSheetState &open(const QString &location) {
        state = std::make_unique<ExploreFilterSheetState>(
            ExploreFilterSheetState::Dependencies{&facets, &suggest, &scheduler});
        state->setLocation(location);
        settle();
        return *state;
    }
    // Looks the section up again on each call, so a map read before a change does not follow it. A
    // key with no section gives an empty map, whose fields read as blank or false.
    QVariantMap section(const QString &key) const {
        for (const QVariant &v : state->sections())
            if (v.toMap().value(QStringLiteral("key")) == key) return v.toMap();
        return {};
    }
    QStringList chipValues(const QString &key) const {
        QStringList out;
        for (const QVariant &v : section(key).value(QStringLiteral("options")).toList())
            out << v.toMap().value(QStringLiteral("value")).toString();
        return out;
    }
    // Moves the clock first and settles after, so lookups that fall due in this step have
    // delivered their results on return.
    void advance(Millis d) {
        scheduler.advance(d);
        settle();
    }
};

} // namespace

class TstExploreFilterSheet : public QObject {
    Q_OBJECT
private slots:
    // Most checks compare English wording, so the language is fixed once before the tests. The
    // Persian test restores it when it leaves.
    void initTestCase() {
        appLanguage().setCode(QStringLiteral("en"));
    }

    void visibleOptions_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("shown");
        // A collapsed section shows twelve chips. The next row selects the 13th, which is then
        // shown in addition, so a selection is not hidden behind the button.
        QTest::newRow("13, collapsed") << 13 << QStringList{} << QString() << false << 12;
        QTest::newRow("13, the 13th selected") << 13 << QStringList{"v13"} << QString() << false << 13;
        QTest::newRow("13, expanded") << 13 << QStringList{} << QString() << true << 13;
        QTest::newRow("12 always all") << 12 << QStringList{} << QString() << false << 12;
        // The query is trimmed and matched anywhere in the label, ignoring case. "Label 1", 10,
        // 11, 12 and 13 match, which makes five.
        QTest::newRow("query, any case") << 13 << QStringList{} << QStringLiteral(" LABEL 1") << false << 5;
        QTest::newRow("query without match") << 13 << QStringList{} << QStringLiteral("zz") << false << 0;
    }
    void visibleOptions() {
        QFETCH(int, count);
        QFETCH(QStringList, selected);
        QFETCH(QString, query);
        QFETCH(bool, expanded);
        QFETCH(int, shown);
        QStringList labels, values;
        // Labels and values are parallel lists: the same index describes the same option.
        for (int i = 1; i <= count; ++i) {
            labels << QStringLiteral("Label %1").arg(i);
            values << QStringLiteral("v%1").arg(i);
        }
        QCOMPARE(filter_sheet::visibleOptions(labels, values, selected, query, expanded).size(), shown);
    }

    void yearAndRatingRules_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QString>("synced");
        QTest::newRow("one year") << "1990" << 1990.0 << 1990.0 << "1990";
        QTest::newRow("span") << "1990-2000" << 1990.0 << 2000.0 << "1990-2000";
        // The ends are put in order before they are shown, so 2005-1999 gives a low of 1999 and a
        // high of 2005.
        QTest::newRow("reversed shows ordered") << "2005-1999" << 1999.0 << 2005.0 << "1999-2005";
        QTest::newRow("below the range clamps") << "1900-1960" << 1950.0 << 1960.0 << "1950-1960";
        // A range that covers both limits restricts nothing, so no year is written back.
        QTest::newRow("both limits: any") << "1950-2025" << 1950.0 << 2025.0 << "";
        // Three digits do not parse, so both ends fall back to the limits and the result again
        // means any year.
        QTest::newRow("not a year") << "199" << 1950.0 << 2025.0 << "";
    }
    void yearAndRatingRules() {
        QFETCH(QString, year);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(QString, synced);
        // Follows a location's text all the way round: parse it, place the slider ends within 1950
        // to 2025, then turn those ends back into text. An unparsed year passes on as two missing
        // ends.
        const auto parsed = filter_sheet::parseYearRange(year);
        const auto ends = filter_sheet::initialEnds(parsed ? std::optional<double>(parsed->first) : std::nullopt,
                                                    parsed ? std::optional<double>(parsed->second) : std::nullopt,
                                                    1950, 2025);
        QCOMPARE(ends.first, lo);
        QCOMPARE(ends.second, hi);
        // A missing result is compared as an empty string, which is how the data rows write "any".
        QCOMPARE(filter_sheet::syncedYear(ends.first, ends.second, 1950, 2025).value_or(QString()), synced);
    }

    void formatRating() {
        QCOMPARE(filter_sheet::formatRating(7.5), QStringLiteral("7.5"));
        // A whole rating is written without a decimal part, while 7.5 keeps its half. Text that is
        // not a number gives no rating at all.
        QCOMPARE(filter_sheet::formatRating(8.0), QStringLiteral("8"));
        QCOMPARE(filter_sheet::ratingValue(QStringLiteral("x")), std::nullopt);
    }

    void tagSelectionsKeepTheirOrderAndClear() {
        Sheet sheet({tagFacet(QStringLiteral("genre"), 13)});
        ExploreFilterSheetState &s = sheet.open(QStringLiteral("/explore?tab=movies&q=a&page=3"));
        // The tab, the query and the page are not filters, so a location with just those leaves
        // nothing to reset.
        QVERIFY(!s.resetEnabled());
        QCOMPARE(sheet.section(QStringLiteral("genre")).value(QStringLiteral("moreLabel")).toString(),
                 QStringLiteral("Show more"));
        s.toggleTag(QStringLiteral("genre"), QStringLiteral("v13"));
        s.toggleTag(QStringLiteral("genre"), QStringLiteral("v2"));
        // Values are joined in the order they were tapped, not in the order of the options.
        QCOMPARE(s.draft().fGenre, QStringLiteral("v13,v2"));
        // The location opened at page 3. Changing a filter changes the results, so the draft goes
        // back to the first page.
        QCOMPARE(s.draft().page, 1);
        // The section is still collapsed: twelve chips, plus v13, which is selected and lies
        // beyond them.
        QCOMPARE(sheet.chipValues(QStringLiteral("genre")).size(), 13);
        QCOMPARE(sheet.section(QStringLiteral("genre")).value(QStringLiteral("countText")).toString(),
                 QStringLiteral("2 selected"));
        // Reset clears the facets and keeps query and tab.
        s.reset();
        QCOMPARE(s.draft().fGenre, std::nullopt);
        QCOMPARE(s.draft().q, QStringLiteral("a"));
        QCOMPARE(s.draft().tab, QStringLiteral("movies"));
        QVERIFY(!s.resetEnabled());
        // A filter text hides the button; clearing it brings it back.
        s.setSectionQuery(QStringLiteral("genre"), QStringLiteral("el 1"));
        QCOMPARE(sheet.section(QStringLiteral("genre")).value(QStringLiteral("moreLabel")).toString(), QString());
        s.toggleTag(QStringLiteral("genre"), QStringLiteral("v1"));
        // A second tap takes the value out again. Removing the last one leaves the field unset,
        // not set to an empty string.
        s.toggleTag(QStringLiteral("genre"), QStringLiteral("v1"));
        QCOMPARE(s.draft().fGenre, std::nullopt);
    }

    void twelveOptionsHaveNoFieldOrButton() {
        Sheet sheet({tagFacet(QStringLiteral("mood"), 12)});
        sheet.open(QStringLiteral("/explore?tab=tracks"));
        // Twelve is the largest count that fits collapsed, so there is nothing to search through
        // or unfold; a 13th option would bring both.
        const QVariantMap mood = sheet.section(QStringLiteral("mood"));
        QCOMPARE(mood.value(QStringLiteral("many")).toBool(), false);
        QCOMPARE(mood.value(QStringLiteral("moreLabel")).toString(), QString());
    }

    void unknownTagKeysNeverSelect() {
        Sheet sheet({tagFacet(QStringLiteral("decade"), 3)});
        ExploreFilterSheetState &s = sheet.open(QStringLiteral("/explore?tab=tracks"));
        const QString before = s.draftLocation();
        // The draft has no field for "decade", so the tap has nowhere to go and the whole location
        // must stay as it was.
        s.toggleTag(QStringLiteral("decade"), QStringLiteral("v1"));
        QCOMPARE(s.draftLocation(), before);
    }

    void slidersShowTheLocationButWriteOnlyWhenMoved() {
        Sheet sheet({rangeFacet(QStringLiteral("year"), QStringLiteral("year_range"), 1950, 2025),
                     rangeFacet(QStringLiteral("rating"), QStringLiteral("range"), 5, 9)});
        // The rating ends arrive reversed and out of range: 9.5 and 6 are ordered to 6 and 9.5,
        // then 9.5 is clamped to the facet's 9, which shows as "6 - 9".
        ExploreFilterSheetState &s = sheet.open(
            QStringLiteral("/explore?tab=movies&f_year=2005-1999&f_rating_min=9.5&f_rating_max=6"));
        QCOMPARE(plainText(sheet.section(QStringLiteral("year")).value(QStringLiteral("valueText")).toString()),
                 QStringLiteral("1999 - 2005"));
        QCOMPARE(plainText(sheet.section(QStringLiteral("rating")).value(QStringLiteral("title")).toString()),
                 QStringLiteral("6 - 9"));
        // Ordering and clamping affect just what is displayed. The draft keeps the location's own
        // text until a slider is moved, so opening the sheet does not alter the search.
        QCOMPARE(s.draft().fYear, QStringLiteral("2005-1999"));
        QCOMPARE(s.draft().fRatingMin, QStringLiteral("9.5"));

        // Equal ends are written as one year, "1990", not as a span.
        s.moveYear(1990, 1990);
        QCOMPARE(s.draft().fYear, QStringLiteral("1990"));
        // Back at both limits, the filter is removed from the draft.
        s.moveYear(1950, 2025);
        QCOMPARE(s.draft().fYear, std::nullopt);
        QCOMPARE(sheet.section(QStringLiteral("year")).value(QStringLiteral("valueText")).toString(),
                 QStringLiteral("Any year"));

        // The upper end rests on the facet's limit of 9, so just the minimum is written and the
        // old maximum of 6 goes.
        s.moveRating(7.5, 9);
        QCOMPARE(s.draft().fRatingMin, QStringLiteral("7.5"));
        QCOMPARE(s.draft().fRatingMax, std::nullopt);
        // One tick per whole rating from 5 to 9.
        QCOMPARE(sheet.section(QStringLiteral("rating")).value(QStringLiteral("ticks")).toStringList().size(), 5);
    }

    // Years and ratings are written the way the service and the location
    // write them, so the sheet's numbers stay ASCII in Persian too.
    void numbersStayAsciiInPersian() {
        appLanguage().setCode(QStringLiteral("fa"));
        // A failed check returns from the test early; the guard still puts English back for the
        // tests that follow.
        const auto restore = qScopeGuard([] { appLanguage().setCode(QStringLiteral("en")); });
        Sheet sheet({rangeFacet(QStringLiteral("year"), QStringLiteral("year_range"), 1950, 2025),
                     rangeFacet(QStringLiteral("rating"), QStringLiteral("range"), 5, 9),
                     tagFacet(QStringLiteral("genre"), 4)});
        ExploreFilterSheetState &s =
            sheet.open(QStringLiteral("/explore?tab=movies&f_year=1999-2005&f_rating_min=6.5&f_genre=v1,v2"));
        Q_UNUSED(s);
        const QVariantMap year = sheet.section(QStringLiteral("year"));
        const QVariantMap rating = sheet.section(QStringLiteral("rating"));
        // Later checks pick entries by position: 0 is the year text, 4 the low rating label and 6
        // the genre count. New texts belong at the end.
        QStringList written{year.value(QStringLiteral("valueText")).toString(),
                            year.value(QStringLiteral("lowLabel")).toString(),
                            year.value(QStringLiteral("highLabel")).toString(),
                            rating.value(QStringLiteral("title")).toString(),
                            rating.value(QStringLiteral("lowLabel")).toString(),
                            rating.value(QStringLiteral("highLabel")).toString(),
                            sheet.section(QStringLiteral("genre")).value(QStringLiteral("countText")).toString()};
        written << rating.value(QStringLiteral("ticks")).toStringList();
        QCOMPARE(plainText(written.at(0)), QStringLiteral("1999 - 2005"));
        QCOMPARE(written.at(4), QStringLiteral("6.5"));
        // The words around the number are Persian, so this looks for the ASCII 2 alone, from the
        // two genres in the location.
        QVERIFY2(written.at(6).contains(QLatin1Char('2')), qPrintable(written.at(6)));
        // U+06F0 to U+06F9 are the digits used in Persian; none may appear in the collected texts.
        for (const QString &text : written)
            for (const QChar c : text)
                QVERIFY2(c.unicode() < 0x06F0 || c.unicode() > 0x06F9, qPrintable(text));
    }

    void ratingWithoutRangeUsesZeroToTen() {
        SearchFacet rating = rangeFacet(QStringLiteral("rating"), QStringLiteral("range"), 0, 0);
        // Replaces the limits with an empty list, so the facet gives no min or max and the sheet
        // must supply its own.
        rating.options = Json::array();
        Sheet sheet({rating});
        sheet.open(QStringLiteral("/explore?tab=movies"));
        const QVariantMap r = sheet.section(QStringLiteral("rating"));
        QCOMPARE(r.value(QStringLiteral("title")).toString(), QStringLiteral("Minimum rating: any"));
        // Whole ratings from 0 to 10 make eleven ticks, though the slider itself moves in halves.
        QCOMPARE(r.value(QStringLiteral("ticks")).toStringList().size(), 11);
        QCOMPARE(r.value(QStringLiteral("stepSize")).toDouble(), 0.5);
    }

    void failedFacetsAreNotAskedAgain() {
        Sheet sheet;
        // Set before open(), which starts the one and only fetch of this test.
        sheet.facets.fail = true;
        ExploreFilterSheetState &s = sheet.open(QStringLiteral("/explore?tab=movies&f_genre=drama"));
        QCOMPARE(s.phase(), ExploreFilterSheetState::Phase::Failed);
        // A failed load leaves the filters already in the location untouched, although no section
        // can show them.
        QCOMPARE(s.draftLocation(), QStringLiteral("/explore?tab=movies&f_genre=drama"));
        QCOMPARE(sheet.facets.fetches, 1);
    }

    void artistLookupTakesOnlyTheNewestPeople() {
        SearchFacet artist = tagFacet(QStringLiteral("artist"), 0);
        artist.searchable = true;
        Sheet sheet({artist});
        ExploreFilterSheetState &s = sheet.open(QStringLiteral("/explore?tab=tracks&f_artist=a9"));
        // The location carries an id but no name, so the chip falls back to the id until a person
        // is picked from the results.
        QCOMPARE(test::plainText(sheet.section(QStringLiteral("artist")).value(QStringLiteral("artistChip")).toString()),
                 QStringLiteral("Artist #a9"));
        s.clearArtist();

        // One letter is too short to search for, so not even the searching flag is raised.
        s.artistQueryChanged(QStringLiteral("a"));
        QVERIFY(!s.artistSearching());
        sheet.suggest.delayMs.insert(QStringLiteral("ab"), 1000);
        s.artistQueryChanged(QStringLiteral("ab"));
        // The flag goes up as soon as the text is long enough, before the typing pause has ended.
        QVERIFY(s.artistSearching());
        // "ab" is sent at 300 and, with its delay of 1000, answers at 1300. "abc", typed at 300,
        // is sent at 600 and answered at once.
        sheet.advance(300ms);
        s.artistQueryChanged(QStringLiteral("abc"));
        sheet.advance(300ms);
        // The answer held a person and a song; just the person is offered as an artist.
        QCOMPARE(s.artistResults().size(), 1);
        QCOMPARE(s.artistResults().first().id, QStringLiteral("p-abc"));
        // The slower, older answer arrives last and is dropped.
        sheet.advance(1000ms);
        QCOMPARE(s.artistResults().first().id, QStringLiteral("p-abc"));
        QCOMPARE(sheet.suggest.asked, (QStringList{"ab", "abc"}));

        // The index refers to the results shown now. The draft stores the person's id, while the
        // chip takes the name from the picked result.
        s.pickArtist(0);
        QCOMPARE(s.draft().fArtist, QStringLiteral("p-abc"));
        QCOMPARE(sheet.section(QStringLiteral("artist")).value(QStringLiteral("artistChip")).toString(),
                 QStringLiteral("Person abc"));
        QCOMPARE(sheet.section(QStringLiteral("artist")).value(QStringLiteral("countText")).toString(),
                 QStringLiteral("1 selected"));
    }

    void failedLookupEndsTheSearch() {
        SearchFacet artist = tagFacet(QStringLiteral("artist"), 0);
        artist.searchable = true;
        Sheet sheet({artist});
        ExploreFilterSheetState &s = sheet.open(QStringLiteral("/explore?tab=tracks"));
        // A lookup that succeeds comes first, so the empty list at the end shows that the failure
        // cleared the old people and did not just find none.
        s.artistQueryChanged(QStringLiteral("abc"));
        sheet.advance(300ms);
        QCOMPARE(s.artistResults().size(), 1);
        s.artistQueryChanged(QStringLiteral("boom"));
        sheet.advance(300ms);
        QVERIFY(!s.artistSearching());
        QVERIFY(s.artistResults().isEmpty());
    }

    void closingDropsPendingLookups() {
        SearchFacet artist = tagFacet(QStringLiteral("artist"), 0);
        artist.searchable = true;
        Sheet sheet({artist});
        ExploreFilterSheetState &s = sheet.open(QStringLiteral("/explore?tab=tracks"));
        s.artistQueryChanged(QStringLiteral("abc"));
        // Closed while "abc" is still waiting out its pause. The clock then passes the moment it
        // would have been sent, and no request may go out.
        s.close();
        sheet.advance(300ms);
        QVERIFY(sheet.suggest.asked.isEmpty());
    }
};

VEL_TEST_MAIN_CORE(TstExploreFilterSheet)
#include "tst_explore_filter_sheet.moc"
