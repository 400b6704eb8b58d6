/*
 * Checks the rules that move focus with the arrow keys and choose where it lands: scoring the
 * candidates around an origin, entering a section, restoring focus on a page within a limited
 * number of tries, and moving the cursor of a tab bar. The rules take rectangles, flags and
 * indexes, so no window or QML scene is built. Candidates and nodes are named by their index in
 * the list passed in, and the tests turn an empty optional into -1 to compare it with a row.
 */
#include "core/widgets/focus/focus_kit.h"
#include "core/widgets/focus/tab_bar_rules.h"
#include "core/widgets/focus/traversal_rules.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

// QtTest keeps the cells of a data table by meta-type, so the types used as columns below are
// declared to Qt. The macro specialises a Qt template and has to stand at global scope, outside
// any namespace.
Q_DECLARE_METATYPE(vel::TraversalDirection)

namespace {
using Candidates = std::vector<TraversalCandidate>;
// Takes the centre, since the scores are reckoned from centres; the edges lie half a size away, so
// at(200, 109) spans 104 to 114 downwards.
QRectF at(qreal cx, qreal cy, qreal w = 10, qreal h = 10) { return QRectF(cx - w / 2, cy - h / 2, w, h); }
} // namespace
Q_DECLARE_METATYPE(Candidates)
Q_DECLARE_METATYPE(std::vector<vel::SectionNode>)
Q_DECLARE_METATYPE(vel::SelfRestoreInput)
Q_DECLARE_METATYPE(vel::PagePlacementInput)
Q_DECLARE_METATYPE(vel::PagePlacement)

class TestFocusTraversalRules : public QObject {
    Q_OBJECT
private slots:
    void best_data() {
        QTest::addColumn<TraversalDirection>("direction");
        QTest::addColumn<Candidates>("candidates");
        // The section the search is held to, or -1 for no lock. A candidate's own second value is
        // its section, with -1 for one outside every section.
        QTest::addColumn<int>("locked");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("inLineOnly");

        const auto R = TraversalDirection::Right;
        const auto L = TraversalDirection::Left;
        const auto D = TraversalDirection::Down;
        const auto U = TraversalDirection::Up;
        // Origin is centred at (100, 100).
        QTest::newRow("right: the neighbour in line") << R << Candidates{{at(150, 100)}, {at(300, 100)}} << -1 << 0 << false;
        QTest::newRow("right: nothing behind counts") << R << Candidates{{at(50, 100)}} << -1 << -1 << false;
        // The centre must be clearly ahead: 0.5 is too little, 1 is enough. This keeps items level
        // with the origin from counting as a step in that direction.
        QTest::newRow("half a pixel ahead is ignored") << R << Candidates{{at(100.5, 100)}} << -1 << -1 << false;
        QTest::newRow("one pixel ahead counts") << R << Candidates{{at(101, 100)}} << -1 << 0 << false;
        // The score is the distance ahead between centres plus five times the sideways gap from
        // the origin's centre to the candidate's nearest edge; the lowest wins. The first
        // candidate's edge is at 115, so it pays 5 x 15 on top of 30.
        QTest::newRow("lateral weighs five times")
            << R << Candidates{{at(130, 120)}, {at(200, 100)}} << -1 << 1 << false;  // 30+75=105 vs 100
        // A wide banner straight above, its centre far to the side, and a
        // small button further up in line: the banner is next.
        QTest::newRow("sideways is measured to the candidate's edge")
            << U << Candidates{{at(600, 40, 1100, 10)}, {at(100, -200)}} << -1 << 0 << true;
        QTest::newRow("sideways: an item off to the side still pays its distance")
            << D << Candidates{{at(160, 130)}, {at(100, 200, 100, 100)}} << -1 << 1 << false;  // 30+275 vs 100
        QTest::newRow("equal scores: earlier in order wins")
            << D << Candidates{{at(90, 150)}, {at(110, 150)}} << -1 << 0 << false;
        QTest::newRow("left mirrors right") << L << Candidates{{at(150, 100)}, {at(60, 100)}} << -1 << 1 << false;
        QTest::newRow("up picks above") << U << Candidates{{at(100, 150)}, {at(100, 40)}} << -1 << 1 << false;
        // The nearer item at 150 belongs to section 1 and is dropped before scoring, which leaves
        // the one at 400.
        QTest::newRow("lock skips other sections")
            << R << Candidates{{at(150, 100), 1}, {at(400, 100), 0}} << 0 << 1 << false;
        QTest::newRow("lock keeps items outside sections")
            << R << Candidates{{at(150, 100), 1}, {at(400, 100), -1}} << 0 << 1 << false;
        QTest::newRow("lock with nothing of its own")
            << R << Candidates{{at(150, 100), 1}} << 0 << -1 << false;
        // A button rows further down the same list is not beside the origin;
        // something outside every section still may be.
        QTest::newRow("lock skips its own section's other lines")
            << R << Candidates{{at(400, 600), 0}} << 0 << -1 << false;
        // Both candidates have the same rectangle, so the section alone decides: the one in the
        // locked section must overlap the origin's line, the one outside sections need not.
        QTest::newRow("lock keeps other lines outside sections")
            << R << Candidates{{at(400, 600), 0}, {at(400, 600), -1}} << 0 << 1 << false;
        QTest::newRow("no lock: other sections count") << D << Candidates{{at(100, 200), 1}} << -1 << 0 << false;
        // A header's button above at the far end, a card of the row above in line.
        QTest::newRow("in line: the row straight on, not the button off to the side")
            << U << Candidates{{at(400, 80)}, {at(100, -100, 10, 100)}} << -1 << 1 << true;
        // The button is the sole candidate and 20 ahead, but it spans 395 to 405 against the
        // origin's 95 to 105. The in-line limit excludes it outright instead of making it cost
        // more.
        QTest::newRow("in line: nothing in line, nothing chosen")
            << U << Candidates{{at(400, 80)}} << -1 << -1 << true;
        // The origin covers 95 to 105 downwards and this candidate 104 to 114, a shared strip of
        // one; in the next row the candidate begins at 105 and shares nothing.
        QTest::newRow("in line: an edge overlapping counts") << R << Candidates{{at(200, 109)}} << -1 << 0 << true;
        QTest::newRow("in line: edges only touching do not") << R << Candidates{{at(200, 110)}} << -1 << -1 << true;
    }
    void best() {
        QFETCH(TraversalDirection, direction);
        QFETCH(Candidates, candidates);
        QFETCH(int, locked);
        QFETCH(int, expected);
        QFETCH(bool, inLineOnly);
        const auto got = DpadTraversalPolicy::bestCandidate(at(100, 100), direction, candidates, locked, inLineOnly);
        QCOMPARE(got.value_or(-1), expected);
    }

    // From a wide row of a list: a small button of the list above it, lying
    // within the row's extent though far from its centre, is nearer than the
    // next row.
    void bestFromAWideRow_data() {
        QTest::addColumn<QRectF>("candidate");
        QTest::addColumn<int>("expected");
        QTest::newRow("a button at the row's end, just above") << at(560, 40, 80, 40) << 0;
        // This button starts at 660, past the row's end at 600, so it pays for the gap. Even
        // counted from that end it would cost 60 + 5 x 60 = 360, more than the 300 to the next
        // row.
        QTest::newRow("a button beyond the row's end") << at(700, 40, 80, 40) << 1;
    }
    void bestFromAWideRow() {
        QFETCH(QRectF, candidate);
        QFETCH(int, expected);
        // The row spans 0 to 600 across with its centre at 300, so items near its ends are far
        // from the centre though straight above the row.
        const QRectF row = at(300, 100, 600, 56);
        const Candidates candidates{{candidate, 0}, {at(300, -200, 600, 56), 0}};
        // The last argument is the origin's section. It matches the candidate's section 0, so a
        // button within the row's extent pays nothing sideways: 60 against 300 for the next row.
        QCOMPARE(DpadTraversalPolicy::bestCandidate(row, TraversalDirection::Up, candidates, -1, false, 0).value_or(-1),
                 expected);
        // Outside the row's own list the button pays its distance from the
        // row's centre (a header's chip above a banner).
        const Candidates elsewhere{{candidate, 1}, {at(300, -200, 600, 56), 0}};
        // The button is now in section 1 and its gap counts from the row's centre: the one
        // starting at 520 costs 60 + 5 x 220 = 1160, so the next row wins in both cases.
        QCOMPARE(DpadTraversalPolicy::bestCandidate(row, TraversalDirection::Up, elsewhere, -1, false, 0).value_or(-1), 1);
    }

    void locksAndEntry() {
        QVERIFY(DpadTraversalPolicy::locksSection(TraversalDirection::Left));
        QVERIFY(DpadTraversalPolicy::locksSection(TraversalDirection::Right));
        QVERIFY(!DpadTraversalPolicy::locksSection(TraversalDirection::Up));
        QVERIFY(!DpadTraversalPolicy::locksSection(TraversalDirection::Down));
        // The arguments are the section left and the section reached. Entry means reaching a real
        // section other than the current one, so moving within section 1, or out of it to -1, is
        // no entry.
        QVERIFY(DpadTraversalPolicy::entersSection(0, 1));
        QVERIFY(DpadTraversalPolicy::entersSection(-1, 0));
        QVERIFY(!DpadTraversalPolicy::entersSection(1, 1));
        QVERIFY(!DpadTraversalPolicy::entersSection(1, -1));
        QCOMPARE(traversalDirectionForKey(Qt::Key_Left), TraversalDirection::Left);
        QVERIFY(!traversalDirectionForKey(Qt::Key_Tab));
    }

    void entry_data() {
        QTest::addColumn<std::vector<SectionNode>>("nodes");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("expected");
        // The number in each node is its depth, where smaller is further out; the rectangles
        // decide when no remembered key matches.
        const std::vector<SectionNode> row{
            {"a", 5, QRectF(0, 0, 10, 10)}, {"b", 5, QRectF(20, 0, 10, 10)}, {"c", 5, QRectF(40, 0, 10, 10)}};
        QTest::newRow("remembered and live") << row << "b" << false << 1;
        QTest::newRow("remembered but gone: leftmost") << row << "zz" << false << 0;
        QTest::newRow("nothing remembered, right to left: rightmost") << row << QString() << true << 2;
        // Height is compared before the side: "b" lies further right but at 0, above "a" at 10.
        QTest::newRow("topmost wins over leftmost")
            << std::vector<SectionNode>{{"a", 1, QRectF(0, 10, 5, 5)}, {"b", 1, QRectF(50, 0, 5, 5)}} << QString()
            << false << 1;
        // Both nodes carry the key "a"; the one at depth 4 encloses the one at depth 6 and is
        // chosen, although it comes later in the list.
        QTest::newRow("an item is entered through its outermost node")
            << std::vector<SectionNode>{{"a", 6, QRectF(0, 0, 5, 5)}, {"a", 4, QRectF(0, 0, 9, 9)}} << "a" << false
            << 1;
        QTest::newRow("no items") << std::vector<SectionNode>{} << "a" << false << -1;
    }
    void entry() {
        QFETCH(std::vector<SectionNode>, nodes);
        QFETCH(QString, remembered);
        QFETCH(bool, rtl);
        QFETCH(int, expected);
        // A null QString stands for nothing remembered, because a table cell cannot be left out;
        // the rule itself takes an optional.
        const auto key = remembered.isNull() ? std::nullopt : std::optional<QString>(remembered);
        QCOMPARE(resolveSectionEntry(nodes, key, rtl).value_or(-1), expected);
    }

    void selfRestore_data() {
        QTest::addColumn<SelfRestoreInput>("input");
        QTest::addColumn<bool>("tries");
        // The one combination that tries. Each row below starts again from this copy and changes a
        // single flag, so a failing row names the condition that broke.
        const SelfRestoreInput ok{true, true, true, false, true};
        QTest::newRow("last section, unclaimed, keys") << ok << true;
        auto x = ok; x.mounted = false;
        QTest::newRow("unmounted") << x << false;
        x = ok; x.hasRouteKey = false;
        QTest::newRow("no route") << x << false;
        x = ok; x.lastSectionOfRoute = false;
        QTest::newRow("another section last") << x << false;
        x = ok; x.focusClaimed = true;
        QTest::newRow("focus claimed") << x << false;
        x = ok; x.placementAllowed = false;
        QTest::newRow("mouse on desktop") << x << false;
    }
    void selfRestore() {
        QFETCH(SelfRestoreInput, input);
        QFETCH(bool, tries);
        QCOMPARE(selfRestoreStep(input) == PlacementStep::Try, tries);
    }

    void retries() {
        // The argument is the number of the attempt that failed, counted from 0, so 29 still
        // allows attempt 30 and a failure there ends it.
        QVERIFY(retryAfterFailedAttempt(0));
        QVERIFY(retryAfterFailedAttempt(29));
        QVERIFY(!retryAfterFailedAttempt(30));  // 31 tries in all
    }

    void pagePlacement_data() {
        QTest::addColumn<PagePlacementInput>("input");
        QTest::addColumn<PagePlacement>("expected");
        // The baseline has keys in use, a remembered section, something focusable and no failure
        // yet. The rows below vary it, some on top of the row before, so their order matters.
        PagePlacementInput keys{true, false, true, true, true, 0, false};
        QTest::newRow("keys with a remembered section") << keys << PagePlacement::RestoreSection;
        auto x = keys; x.restoreFailed = true;
        QTest::newRow("restore failed early: retry") << x << PagePlacement::Retry;
        // Still carries restoreFailed from the row above. With the tries used up, placement falls
        // back to the first item rather than leaving the page without focus.
        x.attempt = 30;
        QTest::newRow("restore failed at the budget: first item") << x << PagePlacement::FirstFocusable;
        // The remembered section is still set here; without placementAllowed it is passed over.
        x = keys; x.placementAllowed = false;
        QTest::newRow("mouse: first item, no memory") << x << PagePlacement::FirstFocusable;
        x = keys; x.focusHeld = true;
        QTest::newRow("focus held") << x << PagePlacement::Stop;
        x = keys; x.current = false;
        QTest::newRow("stale generation") << x << PagePlacement::Stop;
        x = keys; x.hasRememberedSection = false; x.hasFocusable = false;
        QTest::newRow("nothing yet, keys: wait") << x << PagePlacement::Retry;
        // Keeps the missing section and missing items of the row above, so just the permission
        // differs: with it the page waits for items to appear, without it there is nothing to wait
        // for.
        x.placementAllowed = false;
        QTest::newRow("nothing yet, mouse: stop") << x << PagePlacement::Stop;
    }
    void pagePlacement() {
        QFETCH(PagePlacementInput, input);
        QFETCH(PagePlacement, expected);
        QCOMPARE(pagePlacementStep(input), expected);
        QVERIFY(pagePlacementScrolls(false, true));
        QVERIFY(!pagePlacementScrolls(false, false));
    }

    void tabBarKeys_data() {
        QTest::addColumn<int>("cursor");
        // Keys are held as int, and the rows cast them, because a value streamed into a table must
        // have exactly its column's type.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<int>("newCursor");
        QTest::addColumn<int>("select");
        // Three tabs, tab 1 selected.
        QTest::newRow("right moves forward") << 0 << int(Qt::Key_Right) << false << false << true << 1 << -1;
        // Handled and moved are separate answers: at the last tab the cursor stays on 2, yet the
        // key is reported as used.
        QTest::newRow("right at the end is still consumed") << 2 << int(Qt::Key_Right) << false << false << true << 2 << -1;
        QTest::newRow("rtl: left moves forward") << 0 << int(Qt::Key_Left) << true << false << true << 1 << -1;
        QTest::newRow("held arrow repeats") << 0 << int(Qt::Key_Right) << false << true << true << 1 << -1;
        QTest::newRow("enter selects the cursor") << 2 << int(Qt::Key_Return) << false << false << true << 2 << 2;
        QTest::newRow("enter on the selected tab") << 1 << int(Qt::Key_Return) << false << false << true << 1 << -1;
        // A repeat of Enter is reported as not handled, unlike a repeated arrow, which goes on
        // moving the cursor.
        QTest::newRow("held enter selects once") << 2 << int(Qt::Key_Return) << false << true << false << 2 << -1;
        QTest::newRow("down goes on") << 0 << int(Qt::Key_Down) << false << false << false << 0 << -1;
    }
    void tabBarKeys() {
        QFETCH(int, cursor);
        QFETCH(int, key);
        QFETCH(bool, rtl);
        QFETCH(bool, repeat);
        QFETCH(bool, handled);
        QFETCH(int, newCursor);
        QFETCH(int, select);
        // The 3 and 1 are the tab count and the selected tab. Moving the cursor selects nothing by
        // itself; a selection comes back only in select, -1 here when there is none.
        const TabBarKeyResult r = tabBarKey(cursor, 3, 1, key, rtl, repeat);
        QCOMPARE(r.handled, handled);
        QCOMPARE(r.cursor, newCursor);
        QCOMPARE(r.select.value_or(-1), select);
    }

    // A tab that opens a sheet acts also while selected; held, it acts once.
    void tabBarActionTab() {
        // The last argument names the tab that acts. Without it, Enter on the selected tab 1 gives
        // no selection, as in the table above.
        QCOMPARE(tabBarKey(1, 3, 1, Qt::Key_Return, false, false, 1).select.value_or(-1), 1);
        QVERIFY(!tabBarKey(1, 3, 1, Qt::Key_Return, false, true, 1).select);
        // Tab 0 is selected but is not the acting one, so the usual rule holds and nothing is
        // selected.
        QVERIFY(!tabBarKey(0, 3, 0, Qt::Key_Return, false, false, 1).select);
    }

    void tabBarGeometry() {
        // Slots are counted from the left edge, so right-to-left mirrors the index: 3 - 1 - 0 = 2.
        QCOMPARE(tabCursorSlotFromLeft(0, 3, true), 2);
        QCOMPARE(tabCursorSlotFromLeft(0, 3, false), 0);
        // Three tabs share 300, 100 each, so slot 2 starts at 200; the ring is drawn in by 4 on
        // every side, giving 204 and 92 across, 4 and 52 down.
        QCOMPARE(tabCursorRing(300, 60, 3, 2), QRectF(204, 4, 92, 52));
        // The arguments are cursor, tab count, old selection and new selection. The cursor follows
        // a selection that changed, otherwise stays, and is held to the last tab: 2 becomes 1 when
        // two tabs are left.
        QCOMPARE(tabBarCursorAfterUpdate(2, 2, 0, 0), 1);   // fewer tabs
        QCOMPARE(tabBarCursorAfterUpdate(0, 3, 0, 2), 2);   // follows the selection
        QCOMPARE(tabBarCursorAfterUpdate(1, 3, 0, 0), 1);   // unchanged selection
    }

    // A bar built on its last tab, its selection given before its count as
    // QML gives them: the cursor that the focus shows is on that tab, not on
    // the first; with the focus, the cursor the keys moved stays.
    void aBarBuiltOnAnotherTabShowsItsCursorThere() {
        DpadTabBarState state;
        // The count is not known yet, so an index of 4 must be kept rather than cut to the tabs
        // present, or the cursor could not reach 4 once the count arrives.
        state.setSelectedIndex(4);
        state.setCount(5);
        QCOMPARE(state.cursor(), 4);
        state.setHasFocus(true);
        QVERIFY(state.handleKey(Qt::Key_Left, false, false));
        QCOMPARE(state.cursor(), 3);
        // Growing the count runs the update again while the selection is still 4; the cursor must
        // stay on 3, where the key put it.
        state.setCount(6);
        QCOMPARE(state.cursor(), 3);
    }
};

VEL_TEST_MAIN_CORE(TestFocusTraversalRules)
#include "tst_focus_traversal_rules.moc"
