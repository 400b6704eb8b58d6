// The home page's state over a scripted feed source: the held feed shown at
// once and never unfiltered, the newest load winning, the error and empty
// states, and the hero slider's rules (looping pages, keys in both reading
// directions, geometry and hit test).

#include "core/cache/app_cache.h"
#include "core/l10n/app_language.h"
#include "features/home/demo_catalog_repository.h"
#include "core/sync/connectivity.h"
#include "features/home/sync_service.h"
#include "features/home/home_hero_slider_state.h"
#include "features/home/home_screen_state.h"
#include "features/home/viewing_scope.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/pending.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// One pass may run a step that queues the next, so eight rounds let a short chain of coroutine
// steps finish. Fake time does not move here; a load that waits on the scheduler needs answer().
void settle() {
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
}

// The id doubles as the title. A mature item carries isExplicit, which is what the page's filter
// goes by in the tests below.
MediaItem item(const QString &id, bool mature = false) {
    MediaItem::Extras extras;
    if (mature) extras.isExplicit = true;
    return MediaItem(id, id, {}, MediaKind::Movie, 1, extras);
}

// Answers each fetch after 10 ms of fake time with the next scripted feed.
class ScriptedHome final : public DemoCatalogRepository {
public:
    explicit ScriptedHome(FakeScheduler &s) : m_scheduler(s) {}
    // What the peek returns, whatever answers holds. It has to be set before make() to be seen by
    // the page's start.
    std::optional<HomeFeed> held;
    QList<std::optional<HomeFeed>> answers; // none fails
    // The force argument of each fetch in call order; its size also tells how many loads were
    // started.
    QList<bool> forced;

    // The flag is recorded and the answer taken before the wait, so overlapping loads get their
    // answers in the order they were called, not the order they end. An empty script counts as a
    // failure, like a nullopt entry.
    QCoro::Task<HomeFeed> fetchHomeFeed(bool force) override {
        forced.push_back(force);
        const std::optional<HomeFeed> answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        co_await delay(m_scheduler, 10ms);
        // Thrown after the wait, so a failure takes the same 10 ms as a feed and a test can look
        // at the page while it is still loading.
        if (!answer) throw std::runtime_error("feed down");
        HomeFeed out = *answer;
        co_return out;
    }
    std::optional<HomeFeed> peekHomeFeed() const override { return held; }

private:
    FakeScheduler &m_scheduler;
};

// Resolves to no profile at all. The page then filters as for a restricted viewer and drops
// explicit items, which the held feed and empty feed tests depend on.
class NoProfile final : public ProfileListFilter {
public:
    QCoro::Task<std::optional<ViewingProfile>> resolveActiveProfile() override { co_return std::nullopt; }
};

// Only the sections and the featured items can be given; the other parts of the feed stay empty.
HomeFeed feedOf(QList<MediaSection> sections, QList<MediaItem> featured = {}) {
    return HomeFeed({}, std::move(sections), {}, std::move(featured), {});
}

// Members are built from top to bottom and destroyed in reverse, so their order matters: the
// scheduler and the cache need the clock, sync needs the cache and connectivity, and home needs
// the scheduler. The state comes last because it points at home, sync and profiles. Its hooks
// capture this, so a fixture must stay where it was made.
struct Fixture {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    AppCache cache{clock};
    FakeConnectivityPort port;
    ConnectivityStatus connectivity{port};
    MutableRemoteCatalog &catalog = demoRemoteCatalog();
    // Sync has a feed source of its own that gives an empty feed at once. A revalidation therefore
    // takes nothing from home.answers and adds nothing to home.forced, which keeps the load counts
    // exact.
    SyncService sync{{&cache, &catalog, &connectivity, [] () -> QCoro::Task<HomeFeed> { co_return HomeFeed(); }}};
    ScriptedHome home{scheduler};
    NoProfile profiles;
    // Locations passed to the go hook, in order. Nothing is really opened, so tests read this list
    // instead.
    QStringList went;
    QStringList opened;
    std::unique_ptr<HomeScreenState> state;

    // Script home.held and home.answers before this call, since start() launches the first load.
    // Only events are processed, not time, so on return a held feed is on show while the load
    // still waits for its 10 ms.
    void make() {
        HomeScreenState::Dependencies d;
        d.repository = &home;
        d.sync = &sync;
        d.profiles = &profiles;
        d.markFeedResponse = [] {};
        d.markFirstContent = [] {};
        d.go = [this](const QString &l) { went << l; };
        d.currentPath = [] { return QStringLiteral("/"); };
        d.openItem = [this](const MediaItem &i) { opened << i.id(); };
        state = std::make_unique<HomeScreenState>(std::move(d));
        state->start();
        settle();
    }
    // Moves time by exactly the delay of ScriptedHome, so the loads started before this call end
    // here. A load that starts while events are settling needs another answer().
    void answer() {
        scheduler.advance(10ms);
        settle();
    }
    // Scripted answers still due arrive before the fixture goes, so no load
    // is left waiting on time that never comes.
    ~Fixture() {
        // The state goes first, so the late answers find no page to update.
        state.reset();
        scheduler.advance(1min);
        settle();
    }
};

} // namespace

class TestHomeScreenState : public QObject {
    Q_OBJECT
private slots:
    // An applied sync notice reloads the feed; the page keeps its content
    // meanwhile (no placeholder) and then shows the new feed.
    void appliedSyncReloadsWithoutPlaceholder() {
        Fixture f;
        f.connectivity.attach();
        const HomeFeed first = feedOf({MediaSection(QStringLiteral("a"), QStringLiteral("A"), {item(QStringLiteral("one"))})});
        const HomeFeed second = feedOf({MediaSection(QStringLiteral("b"), QStringLiteral("B"), {item(QStringLiteral("two"))})});
        f.home.answers = {first, second};
        f.make();
        f.answer();
        QCOMPARE(f.state->status(), HomeScreenState::Status::Content);
        // A cached feed of an older catalog version makes the next
        // revalidation leave a pending feed, which the notice applies.
        f.cache.home().put(QString::fromLatin1(SyncService::kHomeKey), std::any(first), 0);
        // Revalidation fetches through the callback given to sync, not through home, so the
        // scripted second feed is still there for the reload.
        launch(f.sync.revalidateHomeFeed());
        settle();
        QVERIFY(f.sync.hasPending());
        f.sync.applyPending();
        settle();
        // One load came from make() and one from the applied notice. The second is still waiting
        // for its 10 ms, so section a has to stay on show until answer() brings b.
        QCOMPARE(f.home.forced.size(), 2);
        QCOMPARE(f.state->status(), HomeScreenState::Status::Content);
        QCOMPARE(f.state->feed()->sections()[0].id(), QStringLiteral("a"));
        f.answer();
        QCOMPARE(f.state->status(), HomeScreenState::Status::Content);
        QCOMPARE(f.state->feed()->sections()[0].id(), QStringLiteral("b"));
    }

    // The page's list takes a new model only when the sections differ: a
    // reload that brings the same feed (the held one revalidated, a pull to
    // refresh) keeps the rows, and the place, the person is looking at.
    void sameFeedAgainKeepsTheRows() {
        Fixture f;
        const HomeFeed feed = feedOf({MediaSection(QStringLiteral("a"), QStringLiteral("A"), {item(QStringLiteral("one"))})});
        // Same section id and title as feed, only the item differs, so a comparison that stopped
        // at the sections' ids would miss the change.
        const HomeFeed other = feedOf({MediaSection(QStringLiteral("a"), QStringLiteral("A"), {item(QStringLiteral("two"))})});
        f.home.held = feed;
        // The first answer goes to the load that start() makes behind the held feed, the second to
        // a reload with equal content, and the third to a reload with a new item.
        f.home.answers = {feed, feed, other};
        f.make();
        // What the list's model binding listens to.
        const QMetaObject *meta = f.state->metaObject();
        QSignalSpy sections(f.state.get(), meta->property(meta->indexOfProperty("sections")).notifySignal());
        QSignalSpy changed(f.state.get(), &HomeScreenState::changed);
        f.answer();
        f.state->reload();
        f.answer();
        // Shows that both loads did reach the page. Without this, a sections count of 0 could
        // simply mean that nothing had arrived.
        QVERIFY(changed.count() >= 2);
        QCOMPARE(sections.count(), 0);
        f.state->reload();
        f.answer();
        QCOMPARE(sections.count(), 1);
        QCOMPARE(f.state->sections().first().toMap().value(QStringLiteral("keys")).toStringList(),
                 QStringList{QStringLiteral("two")});
    }

    void heldFeedShowsAtOnceFilteredAsRestricted() {
        Fixture f;
        f.home.held = feedOf({MediaSection(QStringLiteral("latest_tracks"), QStringLiteral("x"),
                                           {item(QStringLiteral("kid")), item(QStringLiteral("adult"), true)})});
        f.home.answers = {f.home.held};
        f.make();
        // No answer() has run, so the load is still pending and this content can only be the held
        // feed.
        QCOMPARE(f.state->status(), HomeScreenState::Status::Content);
        QCOMPARE(f.state->feed()->sections().size(), 1);
        // Two items went in and the explicit one was dropped. The filter has to apply before the
        // first showing, not only once a profile has been resolved.
        QCOMPARE(f.state->feed()->sections()[0].items().size(), 1);
        QCOMPARE(f.state->feed()->sections()[0].items()[0].id(), QStringLiteral("kid"));
    }

    void emptyAfterFilterOffersBrowse() {
        Fixture f;
        // The only item is explicit, so the feed arrives with content and has none left after the
        // filter. That must read as Empty, neither Content nor Error.
        f.home.answers = {feedOf({MediaSection(QStringLiteral("s"), QStringLiteral("S"),
                                               {item(QStringLiteral("adult"), true)})})};
        f.make();
        // With nothing held, the page shows Loading until the first answer.
        QCOMPARE(f.state->status(), HomeScreenState::Status::Loading);
        f.answer();
        QCOMPARE(f.state->status(), HomeScreenState::Status::Empty);
        f.state->browse();
        QCOMPARE(f.went, QStringList{QStringLiteral("/explore")});
    }

    void failureThenForcedRetry() {
        Fixture f;
        // The section has no id, so its rail id has to be built from the title; the last check
        // expects home:section:Picks.
        const HomeFeed good = feedOf({MediaSection(QString(), QStringLiteral("Picks"), {item(QStringLiteral("a"))})});
        f.home.answers = {std::nullopt, good};
        f.make();
        f.answer();
        QCOMPARE(f.state->status(), HomeScreenState::Status::Error);
        f.state->reload();
        settle();
        // The error panel stays until the new load ends.
        QCOMPARE(f.state->status(), HomeScreenState::Status::Error);
        // The status still says Error, so refreshing is the one sign here that the retry is
        // running.
        QVERIFY(f.state->refreshing());
        f.answer();
        // The load made by start() is unforced; reload() forces its own.
        QCOMPARE(f.home.forced, (QList<bool>{false, true}));
        QCOMPARE(f.state->status(), HomeScreenState::Status::Content);
        const QVariantMap section = f.state->sections().first().toMap();
        QCOMPARE(section.value(QStringLiteral("railId")).toString(), QStringLiteral("home:section:Picks"));
    }

    void newestLoadWins() {
        Fixture f;
        const HomeFeed older = feedOf({MediaSection(QStringLiteral("a"), QStringLiteral("A"), {item(QStringLiteral("1"))})});
        const HomeFeed newer = feedOf({MediaSection(QStringLiteral("b"), QStringLiteral("B"), {item(QStringLiteral("2"))})});
        f.home.answers = {older, newer};
        f.make();
        // Called while the first load is still waiting. The first load holds older and this one
        // newer, and both fall due within the same answer(), so the page has to drop the result of
        // the load that was overtaken.
        f.state->reload();
        f.answer();
        QCOMPARE(f.state->feed()->sections()[0].id(), QStringLiteral("b"));
    }

    void seeAllAndTitles() {
        Fixture f;
        // The service's title is one the page must not show: a known section id brings its own
        // title, here IMDb Top 250.
        f.home.answers = {feedOf({MediaSection(QStringLiteral("imdb_top250"), QStringLiteral("whatever"),
                                               {item(QStringLiteral("m"))})})};
        f.make();
        f.answer();
        QCOMPARE(f.state->sections().first().toMap().value(QStringLiteral("title")).toString(),
                 QStringLiteral("IMDb Top 250"));
        // Goes through the go hook with an explore location. Only the two query parts that the
        // section decides are checked, so their order in the location is free.
        f.state->seeAllSection(0);
        QCOMPARE(f.went.size(), 1);
        QVERIFY(f.went[0].contains(QStringLiteral("tab=movies")));
        QVERIFY(f.went[0].contains(QStringLiteral("sort=imdb_rank")));
        f.state->openItem(0, 0);
        QCOMPARE(f.opened, QStringList{QStringLiteral("m")});
    }

    // A language switch gives the known sections their titles in the new
    // language; an unknown id keeps the service's title.
    void sectionTitlesFollowTheLanguage() {
        // The language is global to the program, so the test sets its starting point here and puts
        // English back at the end.
        appLanguage().setCode(QStringLiteral("en"));
        Fixture f;
        f.home.answers = {feedOf({MediaSection(QStringLiteral("latest_tracks"), QStringLiteral("Latest"),
                                               {item(QStringLiteral("t"))}),
                                  MediaSection(QStringLiteral("staff_picks"), QStringLiteral("Staff picks"),
                                               {item(QStringLiteral("s"))})})};
        f.make();
        f.answer();
        QCOMPARE(f.state->sectionTitles(), (QStringList{QStringLiteral("Latest Tracks"), QStringLiteral("Staff picks")}));
        QSignalSpy titles(f.state.get(), &HomeScreenState::sectionTitlesChanged);
        appLanguage().setCode(QStringLiteral("fa"));
        // One switch gives one signal. No answer() runs in between, so the titles are worked out
        // again from the feed already on show and not from a new load.
        QCOMPARE(titles.count(), 1);
        // The expected Persian title contains U+200C, the zero-width non-joiner. It does not show
        // on screen, and the same word typed without it would not compare equal.
        QCOMPARE(f.state->sectionTitles(),
                 (QStringList{QStringLiteral("آخرین آهنگ\u200Cها"), QStringLiteral("Staff picks")}));
        appLanguage().setCode(QStringLiteral("en"));
        QCOMPARE(f.state->sectionTitles().first(), QStringLiteral("Latest Tracks"));
    }

    // Hero: pages, keys and geometry.
    void heroKeys_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("moveBy"); // 0: ignored
        // Keys stop at the last slide although the pages loop at this width; only advanceSlide()
        // wraps, as heroDotsWrap checks.
        QTest::newRow("ltr right at last") << false << int(Qt::Key_Right) << 0;
        QTest::newRow("ltr left at last") << false << int(Qt::Key_Left) << -1;
        // In right-to-left text the left key means forward, so it is the one ignored at the last
        // slide and the right key goes back.
        QTest::newRow("rtl left at last") << true << int(Qt::Key_Left) << 0;
        QTest::newRow("rtl right at last") << true << int(Qt::Key_Right) << -1;
        QTest::newRow("other key") << false << int(Qt::Key_Up) << 0;
    }
    void heroKeys() {
        QFETCH(bool, rtl);
        QFETCH(int, key);
        QFETCH(int, moveBy);
        HomeHeroSliderState s;
        s.setCount(3);
        s.setWidth(800);
        s.setHeight(400);
        s.setRightToLeft(rtl);
        // At this width the pages of three slides start at 30000, so this is page 30002. 30002
        // modulo 3 is 2, the last slide.
        s.onPageChanged(s.loopBase() + 2);
        QCOMPARE(s.currentSlide(), 2);
        QList<int> targets;
        connect(&s, &HomeHeroSliderState::animateTo, [&targets](int p) { targets << p; });
        // The return value says whether the key was used. An ignored key must return false and ask
        // for no move.
        QCOMPARE(s.handleKey(key), moveBy != 0);
        // A key only asks for a move through animateTo; the page itself changes when onPageChanged
        // is called. currentPage() is thus still 30002 here, and a move of -1 gives the target
        // 30001.
        if (moveBy) QCOMPARE(targets, QList<int>{s.currentPage() + moveBy});
        else QVERIFY(targets.isEmpty());
    }

    // A drag moves against the reading direction to go forward; the phone
    // pager stops at its ends, a quick flick goes one page on.
    void heroDrag_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<qreal>("dx");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<int>("pagesOn");
        // At a width of 500, 260 is 0.52 of the width and goes one page on, while 100 is 0.2 and
        // falls back unless it is flicked. The speed is positive for the left drag and for the
        // right one, so the direction comes from the drag.
        QTest::newRow("phone, half a page left") << 500.0 << false << -260.0 << 0.0 << 1;
        QTest::newRow("phone, a little left") << 500.0 << false << -100.0 << 0.0 << 0;
        QTest::newRow("phone, a little left, flicked") << 500.0 << false << -100.0 << 900.0 << 1;
        QTest::newRow("phone, rtl, right is forward") << 500.0 << true << 260.0 << 0.0 << 1;
        // In left-to-right text a drag to the right goes back, and the phone pages begin at 0, so
        // neither the distance nor the flick can leave the first page.
        QTest::newRow("phone, before the first") << 500.0 << false << 400.0 << 900.0 << 0;
        // 250 is less than a third of 800 and still moves one page, because a step between peeking
        // cards is shorter than the slider's width.
        QTest::newRow("peek, one step left") << 800.0 << false << -250.0 << 0.0 << 1;
        // The same drag goes back in right-to-left text. A page before the first slide is allowed
        // here because the wide layout loops.
        QTest::newRow("peek, rtl, one step left goes back") << 800.0 << true << -250.0 << 0.0 << -1;
    }
    void heroDrag() {
        QFETCH(qreal, width);
        QFETCH(bool, rtl);
        QFETCH(qreal, dx);
        QFETCH(qreal, velocity);
        QFETCH(int, pagesOn);
        HomeHeroSliderState s;
        s.setCount(3);
        s.setWidth(width);
        s.setHeight(400);
        s.setRightToLeft(rtl);
        const qreal start = s.currentPage();
        // Turns the drag into a position between pages, from which dragTarget picks the page to
        // land on. Neither call moves the slider, so currentPage() is still the starting page in
        // the comparison.
        const qreal q = s.dragPosition(start, dx);
        QCOMPARE(s.dragTarget(start, q, velocity), s.currentPage() + pagesOn);
    }

    // A slide shows its item's backdrop, else its artwork, else nothing; a
    // slide handed over as QML hands it (a QVariant) keeps its item.
    void heroPictureOfASlide() {
        MediaItem::Extras both;
        both.artworkUrl = QStringLiteral("https://h/covers/mv1.png?w=512");
        both.backdropUrl = QStringLiteral("https://h/covers/mv1.png?w=1280&h=720");
        MediaItem::Extras artOnly;
        artOnly.artworkUrl = QStringLiteral("https://h/covers/al1.png?w=512");
        const MediaItem film(QStringLiteral("mv1"), QStringLiteral("Film"), {}, MediaKind::Movie, 1, both);
        const MediaItem album(QStringLiteral("al1"), QStringLiteral("Album"), {}, MediaKind::Album, 2, artOnly);
        // Wraps the slide in a QVariant, the form in which QML passes it. A slide without an item
        // also carries no item id.
        const auto slide = [](const std::optional<MediaItem> &item) {
            return QVariant::fromValue(SliderItem(QStringLiteral("FEATURED"), QStringLiteral("T"), QString(), 1,
                                                  item ? std::optional(item->id()) : std::nullopt, item));
        };
        // Both addresses are set on the film, so this row shows that the backdrop wins; the album
        // has only artwork and falls back to it.
        QCOMPARE(HomeHeroSliderState::pictureOf(slide(film)), *both.backdropUrl);
        QCOMPARE(HomeHeroSliderState::pictureOf(slide(album)), *artOnly.artworkUrl);
        QCOMPARE(HomeHeroSliderState::pictureOf(slide(std::nullopt)), QString());
        // A variant that holds something else gives an empty text, the same as a slide without an
        // item.
        QCOMPARE(HomeHeroSliderState::pictureOf(QVariant(QStringLiteral("not a slide"))), QString());
    }

    void heroKeepsSlideAcrossWidthsAndClampsOnFewerSlides() {
        HomeHeroSliderState s;
        s.setCount(3);
        s.setWidth(800);
        s.onPageChanged(30000 + 2);
        // 500 is the phone layout, whose pages count from 0 and do not loop. The slide is what is
        // kept and the page number is worked out anew: slide 2 is page 2 here and page 30002 when
        // the width is 800 again.
        s.setWidth(500);
        QCOMPARE(s.currentSlide(), 2);
        QCOMPARE(s.currentPage(), 2);
        s.setWidth(800);
        QCOMPARE(s.currentPage(), 30002);
        // Slide 2 no longer exists, so the slider falls back to the last one, slide 1. The start
        // of the looping pages moves with the count, from 30000 for three slides to 20000 for two,
        // which gives page 20001.
        s.setCount(2);
        QCOMPARE(s.currentSlide(), 1);
        QCOMPARE(s.currentPage(), 20001);
        // Pages before the first wrap to the end. A plain % would give -1 here, since in C++ the
        // remainder takes the sign of the dividend.
        QCOMPARE(s.realOf(-1), 1);
    }

    void heroDotsWrap() {
        HomeHeroSliderState s;
        s.setCount(3);
        s.setWidth(800);
        s.onPageChanged(30002);
        QList<int> targets;
        connect(&s, &HomeHeroSliderState::animateTo, [&targets](int p) { targets << p; });
        // From the last slide the target is 30000, not 30003. Both pages show slide 0, but the
        // slider returns to the start of its run and so does not drift upwards with each round.
        s.advanceSlide();
        QCOMPARE(targets, QList<int>{30000});
    }

    // The current card stands unveiled with its full shadow; one step away a
    // card is opaque, half veiled and casts none; towards two steps it fades.
    void heroCardLook_data() {
        QTest::addColumn<qreal>("distance");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<qreal>("veil");
        QTest::addColumn<qreal>("shadow");
        // The rows fit straight lines over the distance without its sign. The veil grows to 0.5 at
        // one step and stays there, the shadow falls from 0.4 to 0 over that same step, and the
        // opacity holds at 1 up to one step and then drops to 0 at two.
        QTest::newRow("current") << 0.0 << 1.0 << 0.0 << 0.4;
        QTest::newRow("half a step before") << -0.5 << 1.0 << 0.25 << 0.2;
        QTest::newRow("one step") << 1.0 << 1.0 << 0.5 << 0.0;
        QTest::newRow("one and a half steps") << 1.5 << 0.5 << 0.5 << 0.0;
        QTest::newRow("two steps") << -2.0 << 0.0 << 0.5 << 0.0;
    }
    void heroCardLook() {
        QFETCH(qreal, distance);
        QFETCH(qreal, opacity);
        QFETCH(qreal, veil);
        QFETCH(qreal, shadow);
        QCOMPARE(HomeHeroSliderState::opacityAt(distance), opacity);
        QCOMPARE(HomeHeroSliderState::veilAt(distance), veil);
        // qFuzzyCompare works by relative difference and is of no use when one side is 0, so 1 is
        // added to both sides for the rows without a shadow.
        QVERIFY(qFuzzyCompare(1 + HomeHeroSliderState::shadowAt(distance), 1 + shadow));
    }

    void heroGeometry() {
        QCOMPARE(HomeHeroSliderState::scaleAt(1), 0.82);
        // Half a step gives half the shrinking: 1 - 0.18 / 2 = 0.91. The sign does not count, so
        // cards on both sides have equal size.
        QCOMPARE(HomeHeroSliderState::scaleAt(-0.5), 0.91);
        // The second step takes off only 0.08, less than the 0.18 of the first.
        QVERIFY(qFuzzyCompare(HomeHeroSliderState::scaleAt(2), 0.74));
        HomeHeroSliderState s;
        s.setCount(3);
        s.setWidth(1000);
        s.setHeight(500);
        const qreal q = 30000;
        // Nearest page first, and of two equally near pages the lower one comes first. Pages a
        // full two steps away are left out; their opacity is 0.
        QCOMPARE(s.byDistance(q), (QList<int>{30000, 29999, 30001}));
        // Halfway between two pages four cards are in reach: 30000 and 30001 at half a step, 29999
        // and 30002 at one and a half.
        QCOMPARE(s.byDistance(q + 0.5), (QList<int>{30000, 30001, 29999, 30002}));
        // The next card stands right in left-to-right text, left in right-to-left.
        QVERIFY(s.rectFor(30001, q).center().x() > 500);
        s.setRightToLeft(true);
        QVERIFY(s.rectFor(30001, q).center().x() < 500);
        // The hit test must follow the reading direction as rectFor does, or a tap on a side card
        // would give the page of the opposite one.
        QCOMPARE(s.hitTest(s.rectFor(30001, q).center(), q), 30001);
        QCOMPARE(s.hitTest(QPointF(500, s.cardHeight() / 2), q), 30000);
        // Below the cards there is nothing to hit; -1 stands for that and is not a page.
        QCOMPARE(s.hitTest(QPointF(500, s.cardHeight() + 1), q), -1);
        // True for the page that is current, false for a card at its side, so a caller can tell
        // the two taps apart.
        QVERIFY(s.tapPage(30000));
        QVERIFY(!s.tapPage(30001));
    }
};

// Runs on a QCoreApplication without a GUI. settle() needs that application object to process
// events.
QTEST_GUILESS_MAIN(TestHomeScreenState)
#include "tst_home_screen_state.moc"
