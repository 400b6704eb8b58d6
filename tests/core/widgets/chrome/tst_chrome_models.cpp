#include "app/shell/app_routes.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/navigation/scroll_state.h"
#include "core/settings/settings_service.h"
#include "core/widgets/chrome/chrome_gestures.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/chrome/page_chrome.h"
#include "core/widgets/sheets/sheet_models.h"
#include "support/plain_text.h"
#include "support/fake_download_engine.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QUrlQuery>

#include <stdexcept>

using namespace vel;

namespace {

// Members are built in the order declared, so scroll exists before history takes it. They are
// destroyed in reverse, so history goes before the router it is attached to.
struct Rig {
    ScrollStateRegistry scroll;
    Router router;
    HistoryService history{scroll};
    explicit Rig(const QString &start = QStringLiteral("/")) : router(start) {
        installAppRoutes(router);
        history.attach(&router);
    }
};

// Only the id and status are set; the other fields keep their defaults.
DownloadItem download(const QString &id, DownloadItemStatus status) {
    DownloadItem item;
    item.id = id;
    item.status = status;
    return item;
}

} // namespace

class TestChromeModels : public QObject {
    Q_OBJECT

private slots:
    // Several tests compare labels with their English text, such as "Built-in Player", so the
    // language cannot be left to the system.
    void initTestCase() { appLanguage().setCode(QStringLiteral("en")); }
    // Runs after each test, failed ones too. addToPlaylist installs a mirror that refers to one of
    // its local variables, which must not be called once that test is over.
    void cleanup() { chrome::remotePlaylistMirror().reset(); }

    void titleStackFollowsTheMostRecentView() {
        QString product = QStringLiteral("VELNORIA");
        // The lambda reads product by reference, so changing the variable later plays the part of
        // a language change.
        DocumentTitleStack stack([&product] { return product; });
        QCOMPARE(stack.windowTitle(), QStringLiteral("VELNORIA"));
        // push returns a handle, by which a view can later rename or remove its title wherever it
        // stands in the stack.
        const int a = stack.push(QStringLiteral("A — VELNORIA"));
        const int b = stack.push(QStringLiteral("B — VELNORIA"));
        QCOMPARE(stack.windowTitle(), QStringLiteral("B — VELNORIA"));
        // An earlier view changing its title leaves the window alone.
        QSignalSpy spy(&stack, &DocumentTitleStack::windowTitleChanged);
        stack.setTitle(a, QStringLiteral("A2"));
        QCOMPARE(spy.count(), 0);
        stack.remove(b);
        // Taking away the top title uncovers the one below, with the change made while it was
        // hidden.
        QCOMPARE(stack.windowTitle(), QStringLiteral("A2"));
        // Absent titles stand for the product name of the language in force.
        const int c = stack.push(QVariant());
        QCOMPARE(stack.windowTitle(), QStringLiteral("VELNORIA"));
        product = QStringLiteral("ولنوریا");
        // The new product name is picked up through this call, which has to follow a change of
        // language.
        stack.refreshDefault();
        QCOMPARE(stack.windowTitle(), QStringLiteral("ولنوریا"));
        stack.remove(a); // not the last: nothing changes
        QCOMPARE(stack.windowTitle(), QStringLiteral("ولنوریا"));
        // With the stack empty the window falls back to the product name, the same text an absent
        // title gives.
        stack.remove(c);
        QCOMPARE(stack.depth(), 0);
        QCOMPARE(stack.windowTitle(), QStringLiteral("ولنوریا"));
    }

    void sidebarExpandsCollapsesAndSelects() {
        Rig rig(QStringLiteral("/album/a"));
        NavSidebarModel model(rig.router);
        model.setWindowWidth(1280);
        QVERIFY(model.shown() && model.expanded() && model.canToggle());
        // An album page belongs to none of the sidebar's entries, so nothing is selected.
        QCOMPARE(model.selectedIndex(), -1);
        model.toggle();
        QVERIFY(!model.expanded());
        model.toggle();
        QVERIFY(model.expanded());

        // The width decides the form: expanded at 1280, shown but collapsed at 900, hidden at 500.
        model.setWindowWidth(900);
        QVERIFY(model.shown() && !model.expanded() && !model.canToggle());
        model.toggle(); // no toggle below 1024: the flag stays as it was
        QVERIFY(!model.userCollapsed());
        model.setWindowWidth(500);
        QVERIFY(!model.shown());

        QSignalSpy selected(&model, &NavSidebarModel::selectedIndexChanged);
        // Selecting navigates, and the selected index then agrees with the new location, with a
        // single change signal.
        model.select(1);
        QCOMPARE(rig.router.location(), QStringLiteral("/explore"));
        QCOMPARE(model.selectedIndex(), 1);
        QCOMPARE(selected.count(), 1);
        // Created after the first move, so it counts only what selecting the current entry again
        // causes, which must be nothing.
        QSignalSpy moves(&rig.router, &Router::locationChanged);
        model.select(1);
        QCOMPARE(moves.count(), 0);
        model.select(2);
        QCOMPARE(rig.router.location(), QStringLiteral("/library"));
        model.select(0);
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
        QCOMPARE(model.selectedIndex(), 0);
    }

    void edgeSwipeStripNeedsAStepBack() {
        Rig rig;
        EdgeSwipeBackModel model(rig.history);
        // The history holds just the start page, so there is nowhere to go back to until the next
        // navigation.
        QVERIFY(!model.stripShown());
        rig.router.go(QStringLiteral("/album/a"));
        QVERIFY(model.stripShown());
        // An open player hides the strip even though a step back exists.
        model.setPlayerOpen(true);
        QVERIFY(!model.stripShown());
    }

    void edgeSwipeSpringsBackOrStepsBack_data() {
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<qreal>("dx");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<bool>("back");
        // The drag is measured against a width of 1000, so 300 is 30%. Released slowly that is too
        // little and 40% is enough, while at 800 px/s 30% suffices.
        QTest::newRow("slow 30%") << false << 300.0 << 100.0 << false;
        QTest::newRow("30% at 800 px/s") << false << 300.0 << 800.0 << true;
        QTest::newRow("slow 40%") << false << 400.0 << 0.0 << true;
        QTest::newRow("rtl towards the left") << true << -400.0 << -50.0 << true;
        // In a right-to-left layout the back drag runs to the left, so this one counts as no
        // progress however far it goes.
        QTest::newRow("rtl towards the right") << true << 400.0 << 0.0 << false;
    }
    void edgeSwipeSpringsBackOrStepsBack() {
        QFETCH(bool, rtl);
        QFETCH(qreal, dx);
        QFETCH(qreal, velocity);
        QFETCH(bool, back);
        Rig rig;
        rig.router.go(QStringLiteral("/album/a"));
        EdgeSwipeBackModel model(rig.history);
        model.setRightToLeft(rtl);
        model.dragStart(1000);
        model.dragUpdate(dx);
        // The expected progress is limited to 0 from below. Right to left, a dx of -400 gives 0.4
        // and an offset of -400, while +400 gives 0.
        const qreal along = std::max<qreal>(0, (rtl ? -dx : dx) / 1000);
        QCOMPARE(model.progress(), along);
        QCOMPARE(model.offset(), (rtl ? -1 : 1) * along * 1000);
        model.dragEnd(velocity);
        // The gesture may settle after dragEnd returns, so location and progress are polled.
        QTRY_COMPARE(rig.router.location(), back ? QStringLiteral("/") : QStringLiteral("/album/a"));
        QTRY_COMPARE(model.progress(), 0.0);
        QVERIFY(!model.pending());
    }

    void edgeSwipeSnapsBackWhenTheRouterRefuses() {
        Rig rig(QStringLiteral("/x"));
        rig.router.go(QStringLiteral("/y"));
        // Added once /y has been reached. From here on a step back to /x is sent to /y again, so
        // the page does not change.
        rig.router.addRedirect([](const QString &location, const std::optional<RouteMatch> &) -> std::optional<QString> {
            if (location == QLatin1String("/x")) return QStringLiteral("/y");
            return std::nullopt;
        });
        EdgeSwipeBackModel model(rig.history);
        model.setReducedMotion(true);
        model.dragStart(1000);
        model.dragUpdate(500);
        QCOMPARE(model.offset(), 0.0); // reduced motion never slides the page
        // Half the width is enough to ask for the step back, even without speed.
        model.dragEnd(0);
        QVERIFY(model.pending());
        // While the step is pending, progress holds at the point of release: 500 / 1000.
        QCOMPARE(model.progress(), 0.5);
        // Nothing in the test ends the pending state, so the model has to notice by itself that
        // the step did not happen.
        QTRY_VERIFY(!model.pending());
        QCOMPARE(model.progress(), 0.0);
        QCOMPARE(rig.router.location(), QStringLiteral("/y"));
    }

    void swipeToDismiss() {
        SwipeToDismissModel model;
        QSignalSpy dismissed(&model, &SwipeToDismissModel::dismissed);
        // 100 of 500 is a progress of 0.2, and the opacity falls by 0.4 of that, to 0.92.
        model.dragUpdate(100, 500);
        QCOMPARE(model.progress(), 0.2);
        QCOMPARE(model.opacity(), 1 - 0.4 * 0.2);
        // Neither 20% of the way nor a speed of 100 is enough, so it settles back without a
        // dismissal.
        model.dragEnd(100);
        QTRY_COMPARE(model.progress(), 0.0);
        QCOMPARE(dismissed.count(), 0);

        model.dragUpdate(25, 500);
        // Speed alone can dismiss: the drag covered only 25 / 500, or 5%.
        model.dragEnd(701);
        QTRY_COMPARE(dismissed.count(), 1);
        QCOMPARE(model.progress(), 0.0);

        model.setReducedMotion(true);
        model.dragUpdate(300, 500);
        // Here distance does it, 300 / 500 or 60% at no speed. With reduced motion the signal has
        // already been sent when dragEnd returns, so no polling is needed.
        model.dragEnd(0);
        QCOMPARE(dismissed.count(), 2);
        QCOMPARE(model.progress(), 0.0);
    }

    void moreSheetFollowsSessionAndDownloads() {
        Rig rig(QStringLiteral("/album/a1?x=1&y=2"));
        chrome::InMemorySessionPort session;
        test::FakeDownloadEngine engine;
        // What the fake engine hands back on restore, which has to finish before the model is
        // built for the first count to hold.
        engine.restored.items = {download(QStringLiteral("a"), DownloadItemStatus::failed),
                                 download(QStringLiteral("b"), DownloadItemStatus::done),
                                 download(QStringLiteral("c"), DownloadItemStatus::queued)};
        DownloadStore downloads(engine, {});
        test::waitForOrThrow(downloads.restore());
        MoreSheetModel model(rig.router, rig.history, session, downloads);
        QVERIFY(!model.signedIn());
        // Of failed, done and queued, only one status counts as active.
        QCOMPARE(model.activeDownloads(), 1);

        QSignalSpy signedIn(&model, &MoreSheetModel::signedInChanged);
        session.setSignedIn(true);
        QCOMPARE(signedIn.count(), 1);
        QVERIFY(model.signedIn());

        QSignalSpy counted(&model, &MoreSheetModel::activeDownloadsChanged);
        for (const QString &id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            test::waitForOrThrow(downloads.del(id));
        }
        QTRY_COMPARE(model.activeDownloads(), 0);
        // Three items were deleted but the count went from 1 to 0 once; removing items that are
        // not active sends no signal.
        QCOMPARE(counted.count(), 1);
    }

    void moreSheetOpensPagesWithTheirOrigin() {
        Rig rig(QStringLiteral("/"));
        rig.router.go(QStringLiteral("/album/a1?x=1&y=2"));
        chrome::InMemorySessionPort session;
        test::FakeDownloadEngine engine;
        DownloadStore downloads(engine, {});
        MoreSheetModel model(rig.router, rig.history, session, downloads);
        const QString target = model.downloadsLocation();
        // The origin's own ?, = and & are percent-encoded. With a bare &, y=2 would be read as a
        // second parameter of /downloads and lost from the origin.
        QCOMPARE(target, QStringLiteral("/downloads?from=%2Falbum%2Fa1%3Fx%3D1%26y%3D2"));
        QCOMPARE(model.settingsLocation(), QStringLiteral("/settings?from=%2Falbum%2Fa1%3Fx%3D1%26y%3D2"));
        const int entries = static_cast<int>(rig.history.entries().size());
        model.open(target);
        QCOMPARE(rig.router.location(), target);
        QCOMPARE(static_cast<int>(rig.history.entries().size()), entries); // replaced, not pushed
        // Reads the query back from the target: the full decoding must restore the origin exactly
        // as it was, including its own query.
        const QUrlQuery query(target.mid(target.indexOf(QLatin1Char('?')) + 1));
        QCOMPARE(query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), QStringLiteral("/album/a1?x=1&y=2"));
    }

    void signOutThisDeviceThenHome() {
        Rig rig(QStringLiteral("/library"));
        chrome::InMemorySessionPort session;
        session.setSignedIn(true);
        test::FakeDownloadEngine engine;
        DownloadStore downloads(engine, {});
        MoreSheetModel model(rig.router, rig.history, session, downloads);
        QSignalSpy finished(&model, &MoreSheetModel::signOutFinished);
        model.signOut();
        // Signing out finishes later and reports its success as the signal's first argument; the
        // session and location are checked after that.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // The list holds one argument per logout call, so this demands a single call, made with
        // false.
        QCOMPARE(session.logoutCalls(), QList<bool>{false});
        QVERIFY(!model.signedIn());
        QCOMPARE(rig.router.location(), QStringLiteral("/"));
    }

    void methodChoicesStoreOnlyRememberedChoices() {
        SettingsService settings([] { return QLocale::English; });
        MethodChoices choices(settings);
        QCOMPARE(settings.playMethod(), PlayMethod::builtIn);

        const QVariantList play = MethodChoices::playMethodOptions();
        QCOMPARE(play.size(), 2);
        QCOMPARE(play.at(0).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Built-in Player"));
        QCOMPARE(MethodChoices::downloadMethodOptions().at(0).toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Built-in Downloader"));
        // The value is taken from the option itself, so the test passes back just what the list
        // offers.
        const QVariant vlc = play.at(1).toMap().value(QStringLiteral("value"));

        // A choice that is not remembered is still returned for use this time, but the stored
        // setting stays as it was.
        QCOMPARE(choices.applyPlayMethodChoice(MethodChoices::result(vlc, false)), vlc);
        QCOMPARE(settings.playMethod(), PlayMethod::builtIn);
        QCOMPARE(choices.applyPlayMethodChoice(MethodChoices::result(vlc, true)), vlc);
        QCOMPARE(settings.playMethod(), PlayMethod::vlc);
        // No choice comes out as no choice: an invalid variant.
        QVERIFY(!choices.applyPlayMethodChoice(QVariant()).isValid());

        const QVariant browser = MethodChoices::downloadMethodOptions().at(1).toMap().value(QStringLiteral("value"));
        QCOMPARE(MethodChoices::downloadMethodOptions().at(1).toMap().value(QStringLiteral("icon")).toString(),
                 QStringLiteral("openInBrowser"));
        QCOMPARE(choices.applyDownloadMethodChoice(MethodChoices::result(browser, true)), browser);
        QCOMPARE(settings.downloadMethod(), DownloadMethod::browser);
        // QML's null arrives as a variant that is valid but null, so a check with isValid() alone
        // would take it for a choice.
        QVERIFY(!choices.applyDownloadMethodChoice(QVariant::fromValue(nullptr)).isValid());
    }

    void addToPlaylist() {
        chrome::InMemoryPlaylistService service;
        // The service numbers its playlists in order of creation, so Road is pl1 and Chill is pl2.
        service.create(QStringLiteral("Road"));
        service.create(QStringLiteral("Chill"));
        service.addItem(QStringLiteral("pl1"), QStringLiteral("t1"));
        AddToPlaylistModel model(service);
        model.setItemId(QStringLiteral("t1"));
        QCOMPARE(model.sectionId(), QStringLiteral("add-to-playlist:t1"));
        QCOMPARE(model.rows().size(), 2);
        QCOMPARE(model.rows().at(0).toMap().value(QStringLiteral("selected")).toBool(), true);
        QCOMPARE(model.rows().at(0).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("1 item"));
        QCOMPARE(model.rows().at(1).toMap().value(QStringLiteral("selected")).toBool(), false);

        // Without a remote service nothing is mirrored.
        QCOMPARE(test::plainText(model.addTo(QStringLiteral("pl1"))), QStringLiteral("Already in Road"));
        // Adding an item that is already there leaves the list with one copy.
        QCOMPARE(service.playlists().at(0).itemIds, QStringList{QStringLiteral("t1")});

        QList<QString> mirrored;
        // The parameters are taken by value because a coroutine may outlive the call, and
        // references could then dangle. The co_return after the throw is never reached, but it
        // makes the lambda a coroutine, so the error travels through the task instead of out of
        // the call.
        chrome::remotePlaylistMirror() = [&mirrored](chrome::Playlist playlist, QString itemId) -> QCoro::Task<> {
            mirrored.append(playlist.id + QLatin1Char('/') + itemId);
            throw std::runtime_error("offline"); // swallowed: the local add stands
            co_return;
        };
        QCOMPARE(test::plainText(model.addTo(QStringLiteral("pl2"))), QStringLiteral("Added to Chill"));
        QCOMPARE(service.playlists().at(1).itemIds, QStringList{QStringLiteral("t1")});
        // Polled because the mirror may run after addTo returns. The earlier add to pl1 is absent,
        // as it came before the mirror was set.
        QTRY_COMPARE(mirrored, QList<QString>{QStringLiteral("pl2/t1")});
        // The open sheet does not follow later changes.
        QCOMPARE(model.rows().at(1).toMap().value(QStringLiteral("selected")).toBool(), false);

        // The name is trimmed before use, both in the message and for the new playlist.
        QCOMPARE(test::plainText(model.createAndAdd(QStringLiteral("  Road trip "))), QStringLiteral("Added to Road trip"));
        QCOMPARE(service.playlists().size(), 3);
        QCOMPARE(service.playlists().at(2).id, QStringLiteral("pl3"));
        QCOMPARE(service.playlists().at(2).itemIds, QStringList{QStringLiteral("t1")});
        // A name of spaces only is empty after trimming, so the result is empty and no playlist is
        // created.
        QCOMPARE(model.createAndAdd(QStringLiteral("   ")), QString());
        QCOMPARE(service.playlists().size(), 3);
    }
};

VEL_TEST_MAIN_CORE(TestChromeModels)
#include "tst_chrome_models.moc"
