/*
 * Checks the shell around the pages: which tab and sidebar entry are selected, how much room the
 * dock takes, when the tab bar hides, and how the player and the location's query stay in step.
 * Each test drives a `ShellController` through a `Rig` and reads the result from the router, the
 * signals or the `Rig`'s counters. Location writes and deep links happen on later turns of the
 * event loop, so those tests call `settle()` before looking.
 */
#include "app/shell/app_routes.h"
#include "app/shell/shell_controller.h"
#include "app_localizations.h"
#include "core/focus/form_factor.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/navigation/scroll_state.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/player/controls/player_controls_rules.h"
#include "support/fake_download_engine.h"
#include "support/wait.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QSignalSpy>

using namespace vel;
using vel::test::FakeClock;
using vel::test::FakeScheduler;

namespace {

// One recorded call of the player opener. The optional fields keep a key that is absent from the
// link apart from one that is present but empty.
struct OpenCall {
    QString id;
    std::optional<QString> kind;
    std::optional<QString> start;
};

// A shell over its own router, history, downloads and scheduler; the player
// opener records its calls and answers `opens`.
struct Rig {
    // Declaration order matters here: the scheduler is built on the clock, the history on the
    // scroll registry and the download store on the engine. `shell` comes last, so it is destroyed
    // first, while everything it points to still exists.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    ScrollStateRegistry scroll;
    Router router;
    HistoryService history{scroll};
    test::FakeDownloadEngine engine;
    DownloadStore downloads{engine, {}};
    QList<OpenCall> opened;
    bool opens = true;
    QString refusal;
    int overlayCloses = 0;
    int overlayOpens = 0;
    int toggles = 0;
    bool pending = false;
    std::optional<MediaItem> shown;
    // Finished unless a test holds the close open.
    SharedFuture<void> closing = [] {
        // The value is set at once, so a shell waiting for the last close has nothing to wait for.
        SharedFuture<void> done;
        done.setValue();
        return done;
    }();
    std::unique_ptr<ShellController> shell;

    // The default width of 1280 gives the wide layout; tests of the tab bar pass 400 for the
    // compact one.
    explicit Rig(const QString &start = QStringLiteral("/"), qreal width = 1280) : router(start) {
        installAppRoutes(router);
        history.attach(&router);
        ShellController::Dependencies deps;
        deps.router = &router;
        deps.history = &history;
        deps.downloads = &downloads;
        deps.scheduler = &scheduler;
        deps.openDeepLink = [this](QString id, std::optional<QString> kind,
                                   std::optional<QString> start) -> QCoro::Task<PlayerDeepLinkOutcome> {
            // `opens` and `refusal` are read when the link is opened, so a test may set them after
            // the `Rig` is built.
            opened.append({id, kind, start});
            co_return PlayerDeepLinkOutcome{opens, refusal};
        };
        deps.closeOverlay = [this] { ++overlayCloses; };
        // These callbacks read the `Rig`'s fields at each call as well, which lets a test swap the
        // shown item or the close future while the shell runs.
        deps.shownItem = [this] { return shown; };
        deps.lastClose = [this] { return closing; };
        deps.requestPending = [this] { return pending; };
        deps.togglePlayback = [this] { ++toggles; };
        deps.openOverlay = [this] { ++overlayOpens; };
        shell = std::make_unique<ShellController>(deps);
        shell->setWindowWidth(width);
    }
};

// Runs several rounds because one deferred step may queue the next. It waits for no length of
// time, so results that may need longer are checked with `QTRY_COMPARE`.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace

class TestShellController : public QObject {
    Q_OBJECT

private slots:
    // A walk of locations and the sidebar entry and tab each selects; a
    // detail page keeps the section it was opened from.
    void selectionFollowsTheLocation_data() {
        // The two indexes number the sections differently: library is sidebar entry 2 but tab 1,
        // and explore is entry 1 but tab 2. A sidebar value of -1 means that no entry is selected.
        QTest::addColumn<QStringList>("walk");
        QTest::addColumn<int>("sidebar");
        QTest::addColumn<int>("tab");
        QTest::newRow("home") << QStringList{"/"} << 0 << 0;
        QTest::newRow("explore") << QStringList{"/explore?q=x"} << 1 << 2;
        QTest::newRow("library section") << QStringList{"/library/likes"} << 2 << 1;
        QTest::newRow("detail from library") << QStringList{"/library", "/movie/9"} << 2 << 1;
        // The section survives a chain of detail pages: "/album/2" still counts as explore
        // although it was reached from "/movie/9".
        QTest::newRow("detail from explore, then another") << QStringList{"/explore", "/movie/9", "/album/2"} << 1 << 2;
        QTest::newRow("detail as first location") << QStringList{"/movie/9"} << 0 << 0;
        QTest::newRow("settings") << QStringList{"/settings"} << -1 << 4;
        QTest::newRow("downloads") << QStringList{"/downloads"} << -1 << 4;
        QTest::newRow("account edit") << QStringList{"/auth/edit"} << -1 << 3;
        QTest::newRow("profiles") << QStringList{"/profiles/new"} << -1 << 3;
        QTest::newRow("detail after settings") << QStringList{"/settings", "/track/1"} << -1 << 4;
        // A section matches whole path segments, so "/settingsx" is not settings and falls back to
        // home.
        QTest::newRow("settings lookalike") << QStringList{"/settingsx"} << 0 << 0;
    }
    void selectionFollowsTheLocation() {
        QFETCH(QStringList, walk);
        QFETCH(int, sidebar);
        QFETCH(int, tab);
        // The start lies outside all the walks, so the first location of each row is a real
        // change.
        Rig rig(QStringLiteral("/onboarding"));
        for (const QString &location : walk) rig.router.go(location);
        QCOMPARE(rig.shell->selectedSidebarIndex(), sidebar);
        QCOMPARE(rig.shell->selectedTabIndex(), tab);
    }

    void layoutAndClearance_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("layout");
        QTest::addColumn<qreal>("clearance");
        QTest::addColumn<bool>("toggle");
        // The widths sit at the edges of the layouts: 599.9 is compact, 600 and 1023 are
        // collapsed, 1024 is wide. An idle compact window still keeps 68 for the tab bar.
        QTest::newRow("compact idle") << 599.9 << false << int(ShellEnums::LayoutClass::Compact) << 68.0 << false;
        // The pill is as tall as a tap target (44 here), and never below 45.
        QTest::newRow("compact playing") << 599.9 << true << int(ShellEnums::LayoutClass::Compact) << 68.0 + 45 + 8 << false;
        QTest::newRow("collapsed idle") << 600.0 << false << int(ShellEnums::LayoutClass::Collapsed) << 0.0 << false;
        // There is no tab bar at this width, so the room is the pill's 45 plus 48, or 93.
        QTest::newRow("collapsed playing") << 1023.0 << true << int(ShellEnums::LayoutClass::Collapsed) << 45.0 + 48 << false;
        QTest::newRow("wide") << 1024.0 << false << int(ShellEnums::LayoutClass::Wide) << 0.0 << true;
    }
    void layoutAndClearance() {
        QFETCH(qreal, width);
        QFETCH(bool, active);
        QFETCH(int, layout);
        QFETCH(qreal, clearance);
        QFETCH(bool, toggle);
        Rig rig(QStringLiteral("/"), width);
        rig.shell->setPlaybackActive(active);
        QCOMPARE(int(rig.shell->layoutClass()), layout);
        QCOMPARE(rig.shell->dockClearance(), clearance);
        // A page keeps room for the Downloads button floating above the dock
        // too, except where the button is absent.
        QCOMPARE(rig.shell->pageClearance(), clearance);
        // Until a height is reported the button adds nothing. With 44 it adds 16 + 44 + 8 = 68, so
        // an idle compact page goes from 68 to 136.
        rig.shell->setDownloadsButtonHeight(44);
        QCOMPARE(rig.shell->pageClearance(), clearance + 16 + 44 + 8);
        rig.router.go(QStringLiteral("/downloads"));
        QCOMPARE(rig.shell->pageClearance(), clearance);
        QCOMPARE(rig.shell->sidebarToggleAvailable(), toggle);
        // The sidebar starts expanded wherever it can be toggled, and the toggle then collapses
        // it.
        QCOMPARE(rig.shell->sidebarExpanded(), toggle);
        if (toggle) {
            rig.shell->toggleSidebar();
            QVERIFY(!rig.shell->sidebarExpanded());
        }
    }

    // The mini player's play button plays a song in place; a film, a series
    // or a request still resolving opens the full player instead.
    void miniPlayerPlayButton_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("opens");
        QTest::newRow("song") << int(MediaKind::Song) << false << false;
        QTest::newRow("podcast") << int(MediaKind::Podcast) << false << false;
        QTest::newRow("film") << int(MediaKind::Movie) << false << true;
        QTest::newRow("series") << int(MediaKind::Series) << false << true;
        QTest::newRow("song requested") << int(MediaKind::Song) << true << true;
        QTest::newRow("film requested") << int(MediaKind::Movie) << true << true;
    }
    void miniPlayerPlayButton() {
        QFETCH(int, kind);
        QFETCH(bool, pending);
        QFETCH(bool, opens);
        // The rule must hold in the compact and the wide layout alike.
        for (const qreal width : {400.0, 1280.0}) {
            Rig rig(QStringLiteral("/"), width);
            rig.shown = MediaItem(QStringLiteral("x1"), QStringLiteral("X"), QString(), MediaKind(kind), 1);
            rig.pending = pending;
            rig.shell->miniPlayerTogglePlay();
            // Exactly one of the two callbacks runs: a press either opens the full player or
            // toggles playback, never both.
            QCOMPARE(rig.overlayOpens, opens ? 1 : 0);
            QCOMPARE(rig.toggles, opens ? 0 : 1);
        }
    }

    void endingThePlaybackSessionClosesThePlayer() {
        Rig rig(QStringLiteral("/"), 400);
        rig.shell->setPlaybackActive(true);
        // Becoming active closes nothing; it is the change from active to idle that closes the
        // overlay, once.
        QCOMPARE(rig.overlayCloses, 0);
        QCOMPARE(rig.shell->dockClearance(), 68.0 + 45 + 8);
        rig.shell->setPlaybackActive(false);
        QCOMPARE(rig.overlayCloses, 1);
        QCOMPARE(rig.shell->dockClearance(), 68.0);
    }

    // The room kept for the docked pill is the pill's own height, on a
    // television too, where the tap target grows past the pill's floor.
    void dockKeepsThePillsOwnHeight() {
        Rig rig(QStringLiteral("/"), 400);
        rig.shell->setPlaybackActive(true);
        for (const bool tv : {false, true}) {
            formFactor().setIsTv(tv);
            const qreal pill = miniPlayerPillHeight(minTapTargetOf(tv));
            // Off a television the floor of 45 applies and the dock takes 68 + 45 + 8 = 121. On
            // one the pill is 48 and the dock takes 124.
            QCOMPARE(pill, tv ? 48.0 : 45.0);
            QCOMPARE(rig.shell->pillHeight(), pill);
            QCOMPARE(rig.shell->dockClearance(), 68.0 + pill + 8);
        }
        // The form factor is shared by the whole process, so it is put back for the tests that
        // follow.
        formFactor().setIsTv(false);
    }

    void scrollingHidesAndShowsTheCompactTabBar() {
        Rig rig(QStringLiteral("/"), 400);
        const qreal bottom = rig.shell->downloadsButtonBottom();
        // Hiding needs a second value above 48 together with a true flag: 48 falls just short, 49
        // with false is ignored, and 49 with true hides the bar.
        rig.shell->scrollUpdate(5, 48, true);
        QVERIFY(!rig.shell->tabBarMinimized());
        rig.shell->scrollUpdate(5, 49, false);
        QVERIFY(!rig.shell->tabBarMinimized());
        rig.shell->scrollUpdate(5, 49, true);
        QVERIFY(rig.shell->tabBarMinimized());
        // The button moves down by the 68 that the hidden bar gave up.
        QCOMPARE(rig.shell->downloadsButtonBottom(), bottom - 68);
        // A small move the other way is not enough to bring the bar back.
        rig.shell->scrollUpdate(-4, 30, true);
        QVERIFY(rig.shell->tabBarMinimized());
        // Ending at 10 leaves the bar hidden, while ending at 0 shows it again.
        rig.shell->scrollEnd(10, 0);
        QVERIFY(rig.shell->tabBarMinimized());
        rig.shell->scrollEnd(0, 0);
        QVERIFY(!rig.shell->tabBarMinimized());
        // A navigation shows it too; wide windows never hide it.
        rig.shell->scrollUpdate(5, 49, true);
        rig.router.go(QStringLiteral("/library"));
        QVERIFY(!rig.shell->tabBarMinimized());
        // 800 falls in the collapsed layout, where the call that hid the bar above has no effect.
        rig.shell->setWindowWidth(800);
        rig.shell->scrollUpdate(5, 49, true);
        QVERIFY(!rig.shell->tabBarMinimized());
    }

    void tabsAndEntriesNavigate() {
        Rig rig(QStringLiteral("/"), 400);
        QSignalSpy more(rig.shell.get(), &ShellController::moreRequested);
        QSignalSpy focusTabBar(rig.shell.get(), &ShellController::tabBarFocusRequested);
        // Later checks compare against this value, so they don't depend on where the counter
        // starts.
        const int generation = rig.shell->focusGeneration();
        rig.shell->selectTab(1);
        QCOMPARE(rig.router.location(), QStringLiteral("/library"));
        QCOMPARE(rig.shell->focusGeneration(), generation + 1);
        QCOMPARE(focusTabBar.count(), 1);
        // Selecting the tab already shown adds no history entry: "/" and "/library" remain the
        // only two.
        rig.shell->selectTab(1);
        QCOMPARE(rig.history.entries().size(), 2);
        // The last tab has no location of its own; it asks for the "more" menu through a signal.
        rig.shell->selectTab(4);
        QCOMPARE(more.count(), 1);
        rig.shell->selectSidebar(1);
        QCOMPARE(rig.router.location(), QStringLiteral("/explore"));
        // A page's own navigation does not move the shell's focus.
        rig.router.go(QStringLiteral("/album/1"));
        // The two steps come from the first `selectTab(1)` and from `selectSidebar(1)`. The
        // repeated tab, the "more" tab and the page's own navigation add none.
        QCOMPARE(rig.shell->focusGeneration(), generation + 2);
    }

    void downloadsButton() {
        Rig rig(QStringLiteral("/"));
        // The location carries its own "?", "&" and "=", which must come back unchanged from
        // inside the `from` value below.
        rig.router.go(QStringLiteral("/library/likes?sort=a&b=1"));
        const auto item = [](const char *id, DownloadItemStatus status) {
            DownloadItem d;
            d.id = QString::fromLatin1(id);
            d.status = status;
            return d;
        };
        // The fake engine hands these items over on restore. Two of the three are downloading, so
        // the finished one must not be counted.
        rig.engine.restored.items = {item("a", DownloadItemStatus::downloading), item("b", DownloadItemStatus::done),
                                     item("c", DownloadItemStatus::downloading)};
        QSignalSpy changed(rig.shell.get(), &ShellController::downloadsChanged);
        test::waitForOrThrow(rig.downloads.restore());
        QTRY_COMPARE(rig.shell->activeDownloads(), 2);
        // Restoring all three items is announced as a single change.
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.shell->downloadsButtonShown());
        rig.shell->openDownloads();
        QCOMPARE(rig.router.path(), QStringLiteral("/downloads"));
        QCOMPARE(rig.router.queryValue(QStringLiteral("from")), QStringLiteral("/library/likes?sort=a&b=1"));
        // The button leads to the page that is now open, so it is hidden there.
        QVERIFY(!rig.shell->downloadsButtonShown());
    }

    void contentUpdatedShowsOncePerQuietSpell() {
        Rig rig;
        QSignalSpy shown(rig.shell.get(), &ShellController::contentUpdatedRequested);
        // A change noted with false shows no message and does not hold back the next one.
        rig.shell->noteSyncChange(false);
        QCOMPARE(shown.count(), 0);
        rig.shell->noteSyncChange(true);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toInt(), 8000);
        rig.scheduler.advance(Millis(5000));
        rig.shell->noteSyncChange(true);
        QCOMPARE(shown.count(), 1);
        // This change comes 10 seconds after the message and 5 after the one that was held back.
        // It shows again, so a held-back change does not restart the wait.
        rig.scheduler.advance(Millis(5000));
        rig.shell->noteSyncChange(true);
        QCOMPARE(shown.count(), 2);
    }

    void deepLinkOpensOnceAndNotThroughHistory() {
        // The link is the router's first location, so it must open without any navigation taking
        // place.
        Rig rig(QStringLiteral("/track/5?player=5&kind=song&t=30"));
        settle();
        QCOMPARE(rig.opened.size(), 1);
        QCOMPARE(rig.opened.first().id, QStringLiteral("5"));
        QCOMPARE(rig.opened.first().kind, std::optional(QStringLiteral("song")));
        // The start position is handed on as the text of `t`, not as a number.
        QCOMPARE(rig.opened.first().start, std::optional(QStringLiteral("30")));
        rig.router.go(QStringLiteral("/library"));
        // Going back restores a location that still holds the player keys, but arriving through
        // history must not start the player again.
        rig.history.backWithRouter(rig.router);
        settle();
        QCOMPARE(rig.router.location(), QStringLiteral("/track/5?player=5&kind=song&t=30"));
        QCOMPARE(rig.opened.size(), 1);
        // A new link through ordinary navigation opens again.
        rig.router.go(QStringLiteral("/track/5?player=6"));
        settle();
        QCOMPARE(rig.opened.size(), 2);
    }

    void openPlayerWritesItsKeysWithoutReopening() {
        Rig rig(QStringLiteral("/"));
        rig.router.go(QStringLiteral("/library?x=1"));
        rig.shown = MediaItem(QStringLiteral("5"), QStringLiteral("T"), QString(), MediaKind::Song, 1);
        rig.shell->setOverlayOpen(true);
        settle();
        // The player keys are added after the page's own query, which stays as it was.
        QCOMPARE(rig.router.location(), QStringLiteral("/library?x=1&player=5&kind=song"));
        // The keys replace the current entry instead of adding one, so back does not stop at the
        // same page without its player.
        QCOMPARE(rig.history.entries().size(), 2);
        // The shell must tell its own write from a link, or opening the player would open it a
        // second time.
        QVERIFY(rig.opened.isEmpty());
        rig.shell->setOverlayOpen(false);
        settle();
        QCOMPARE(rig.router.location(), QStringLiteral("/library?x=1"));
        // Opened and closed again before the write: nothing is written.
        rig.shell->setOverlayOpen(true);
        rig.shell->setOverlayOpen(false);
        settle();
        QCOMPARE(rig.router.location(), QStringLiteral("/library?x=1"));
        QVERIFY(rig.opened.isEmpty());
    }

    // The keys go only once the close has finished, and follow the shown
    // item while the player stays open (one write per frame).
    void playerLocationWaitsForTheCloseAndFollowsPlayback() {
        Rig rig(QStringLiteral("/library"));
        rig.shown = MediaItem(QStringLiteral("5"), QStringLiteral("T"), QString(), MediaKind::Song, 1);
        rig.shell->setOverlayOpen(true);
        settle();
        QCOMPARE(rig.router.location(), QStringLiteral("/library?player=5&kind=song"));
        // Both the id and the kind change, so the two keys must be rewritten together.
        rig.shown = MediaItem(QStringLiteral("7"), QStringLiteral("E"), QString(), MediaKind::Movie, 1);
        QSignalSpy changed(&rig.router, &Router::locationChanged);
        rig.shell->notePlaybackChange();
        rig.shell->notePlaybackChange();
        settle();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rig.router.location(), QStringLiteral("/library?player=7&kind=movie"));
        QVERIFY(rig.opened.isEmpty());

        // A future without a value stands for a close still under way. It is set before the
        // overlay closes, so the shell finds it when it asks for the last close.
        rig.closing = SharedFuture<void>();
        rig.shell->setOverlayOpen(false);
        settle();
        QCOMPARE(rig.router.location(), QStringLiteral("/library?player=7&kind=movie"));
        // No write for a playback change while closed.
        rig.shell->notePlaybackChange();
        rig.closing.setValue();
        // The keys go once the future has its value; the check polls because the waiting code
        // resumes on a later turn.
        QTRY_COMPARE(rig.router.location(), QStringLiteral("/library"));
    }

    void deepLinkWithoutItemShowsTheMessageAndDropsTheKeys() {
        Rig rig(QStringLiteral("/"));
        // With `refusal` left empty the shell falls back to its own message about a missing
        // stream.
        rig.opens = false;
        QSignalSpy failed(rig.shell.get(), &ShellController::deepLinkFailed);
        rig.router.go(QStringLiteral("/movie/9?x=1&player=nope&kind=movie"));
        settle();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), currentLocalizations().playerDeepLinkNoStream());
        // Only the player's keys are dropped, and the page's `x=1` stays.
        QCOMPARE(rig.router.location(), QStringLiteral("/movie/9?x=1"));
        // The cleaned location replaces the failed one, so back does not return to the link and
        // fail again.
        QCOMPARE(rig.history.entries().size(), 2);
    }

    // An item the profile may not play is refused with the gate's words, and
    // the location loses the player keys as for a title without a stream.
    void refusedDeepLinkSaysWhyAndDropsTheKeys() {
        Rig rig(QStringLiteral("/"));
        rig.opens = false;
        // A text given by the opener takes the place of the shell's own message.
        rig.refusal = currentLocalizations().profileUnverifiedToast();
        QSignalSpy failed(rig.shell.get(), &ShellController::deepLinkFailed);
        rig.router.go(QStringLiteral("/movie/mv1?player=mv1&kind=movie"));
        settle();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), currentLocalizations().profileUnverifiedToast());
        QCOMPARE(rig.router.location(), QStringLiteral("/movie/mv1"));
    }
};

VEL_TEST_MAIN_CORE(TestShellController)
#include "tst_shell_controller.moc"
