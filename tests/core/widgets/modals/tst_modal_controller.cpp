/*
 * Drives the stack of modals without drawing any of it. Dialogs, sheets and menus are opened
 * through ModalController, then closed by a dismiss, a barrier tap, a drag, a route change or a
 * script's pop, and the checks read which route is on top, how many remain and which are done. A
 * route is done at once, but leaves the count only after queued work or its exit animation has
 * run. It may be deleted by then, which is why many tests hold it in a QPointer. The interface
 * language is global to the process, so the test that changes it sets it back.
 */
#include "core/l10n/app_language.h"
#include "core/navigation/router.h"
#include "core/widgets/modals/modal_controller.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QPointer>
#include <QQmlEngine>
#include <QtTest/QtTest>

using namespace vel;

namespace {
// The pair holds the enter and exit times in milliseconds. With zeros a sheet is fully open as
// soon as it is shown, which the drag tests rely on.
ModalController::Durations instant() {
    return [] { return std::pair{0, 0}; };
}
// Runs the queued work of this turn (deferred pops, result callbacks).
void settle() {
    // Work run in one round can post more, such as a callback queued by a deferred pop, so a
    // single round may be too few.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}
} // namespace

class TestModalController : public QObject {
    Q_OBJECT
private:
    // The order of the actions matters: the result test calls the one at index 1 and expects its
    // 7. The options hold functions that belong to the engine, so each test creates the engine
    // before the controller and it is destroyed after it.
    QJSValue dialogOptions(QQmlEngine &engine, bool dismissible = false) {
        return engine.evaluate(QStringLiteral("({title: 'Delete?', message: 'Gone for good.', barrierDismissible: %1,"
                                              " actions: [{label: 'Cancel', onPressed: function (r) { r.pop() }},"
                                              " {label: 'Delete', destructive: true,"
                                              "  onPressed: function (r) { r.pop(7) }}]})")
                                   .arg(dismissible ? QStringLiteral("true") : QStringLiteral("false")));
    }

private slots:
    // The expected titles and labels are English, so the language is fixed before the first test.
    void initTestCase() { appLanguage().setCode(QStringLiteral("en")); }

    void escapeClosesOnlyTheTopModal() {
        QQmlEngine engine;
        ModalController modals(nullptr, instant());
        QPointer<AppModalRoute> sheet = modals.showAppSheet(nullptr);
        QPointer<AppModalRoute> dialog = modals.showAppDialog(dialogOptions(engine));
        QCOMPARE(modals.top(), dialog.data());
        QVERIFY(dialog->isTop());
        QVERIFY(!sheet->isTop());

        // The dismiss intent of a modal that is not on top does nothing.
        sheet->dismiss();
        QVERIFY(!sheet->done());

        QVERIFY(modals.dismissTop());
        // The closed dialog may already be deleted, in which case its QPointer is null. Both
        // outcomes count as closed.
        QVERIFY(!dialog || dialog->done());
        QVERIFY(!sheet->done());
        // The next modal is on top at once, before the queued work runs. Only the count has to
        // wait for settle().
        QCOMPARE(modals.top(), sheet.data());
        QVERIFY(sheet->isTop());
        settle();
        QCOMPARE(modals.count(), 1);

        QVERIFY(modals.dismissTop());
        settle();
        QCOMPARE(modals.count(), 0);
        // With an empty stack the call returns false, which tells the caller that nothing was
        // dismissed.
        QVERIFY(!modals.dismissTop());
    }

    void barrier() {
        QQmlEngine engine;
        ModalController modals(nullptr, instant());
        AppModalRoute *dialog = modals.showAppDialog(dialogOptions(engine));
        dialog->barrierTapped();
        QVERIFY2(!dialog->done(), "a dialog closes on the barrier only when asked to");
        // Escape still closes it.
        dialog->dismiss();
        QVERIFY(dialog->done());

        AppModalRoute *dismissible = modals.showAppDialog(dialogOptions(engine, true));
        dismissible->barrierTapped();
        QVERIFY(dismissible->done());

        AppModalRoute *sheet = modals.showAppSheet(nullptr);
        // No options were given, so this is the sheet's default: unlike the dialog above, it
        // closes on a barrier tap without being asked to.
        QVERIFY(sheet->barrierDismissible());
        sheet->barrierTapped();
        QVERIFY(sheet->done());

        AppModalRoute *menu = modals.showAppPopupMenu(QRectF(10, 10, 40, 40), QJSValue());
        // The menu's barrier is invisible but still there: a tap outside the menu closes it.
        QCOMPARE(menu->barrierTint(), QColor(Qt::transparent));
        menu->barrierTapped();
        QVERIFY(menu->done());
    }

    void locationChangeClosesTheTopModal() {
        Router router(QStringLiteral("/"));
        ModalController modals(&router, instant());
        QPointer<AppModalRoute> sheet = modals.showAppSheet(nullptr);

        // Only the query changed: the sheet stays.
        router.go(QStringLiteral("/?tab=2"));
        // Closing on a route change is deferred, so the queue has to run before the next check can
        // show that the sheet really stays.
        settle();
        QVERIFY(sheet && !sheet->done());

        router.go(QStringLiteral("/library"));
        // Deferred to the end of the turn, like the frame callback it models.
        QVERIFY(!sheet->done());
        settle();
        QVERIFY(!sheet || sheet->done());
        QCOMPARE(modals.count(), 0);
    }

    void locationChangeUnderADialogClosesOnlyTheDialog() {
        QQmlEngine engine;
        Router router(QStringLiteral("/"));
        ModalController modals(&router, instant());
        QPointer<AppModalRoute> sheet = modals.showAppSheet(nullptr);
        QPointer<AppModalRoute> dialog = modals.showAppDialog(dialogOptions(engine));
        router.go(QStringLiteral("/explore"));
        settle();
        // One change of path closes one modal, the top one. The sheet below stays open and becomes
        // the top.
        QVERIFY(!dialog || dialog->done());
        QVERIFY(sheet && !sheet->done());
        QCOMPARE(modals.top(), sheet.data());
        // The sheet noted the new path: going nowhere new leaves it open.
        router.go(QStringLiteral("/explore?sort=new"));
        settle();
        QVERIFY(sheet && !sheet->done());
    }

    void dragging_data() {
        QTest::addColumn<qreal>("dy");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<bool>("closes");
        // The distance is measured against a height of 400: 240 leaves the sheet 0.4 open and it
        // closes, 160 leaves 0.6 and it springs back. A fast release closes it even from 40, where
        // it is still 0.9 open.
        QTest::newRow("released 60 % down") << 240.0 << 0.0 << true;
        QTest::newRow("released 40 % down") << 160.0 << 0.0 << false;
        QTest::newRow("flung from 10 % down") << 40.0 << 900.0 << true;
        QTest::newRow("pushed up while open") << -50.0 << 0.0 << false;
    }
    void dragging() {
        QFETCH(qreal, dy);
        QFETCH(qreal, velocity);
        QFETCH(bool, closes);
        ModalController modals(nullptr, instant());
        QPointer<AppSheetRoute> sheet = modals.showAppSheet(nullptr);
        QCOMPARE(sheet->value(), 1.0);
        sheet->dragUpdate(dy, 400);
        // An upward push on a fully open sheet need not start a drag.
        QVERIFY(sheet->dragging() || dy < 0);
        // The clamp matters for the upward row: 1 + 50 / 400 = 1.125 has to stay at 1.
        QCOMPARE(sheet->value(), std::clamp(1.0 - dy / 400, 0.0, 1.0));
        // During a drag the easing curve is left out, so that the sheet stays under the finger.
        if (sheet->dragging()) QCOMPARE(sheet->easedValue(), sheet->value());
        sheet->dragEnd(velocity);
        if (closes) {
            QVERIFY(!sheet || sheet->done());
        } else {
            QVERIFY(!sheet->done());
            QCOMPARE(sheet->value(), 1.0);
            QVERIFY(!sheet->dragging());
        }
    }

    void dragIgnoredUnderAnotherModalOrBeforeLayout() {
        QQmlEngine engine;
        ModalController modals(nullptr, instant());
        AppSheetRoute *sheet = modals.showAppSheet(nullptr);
        // The second argument is the sheet's height. Before layout it is 0, and dividing the
        // distance by it would give no usable value, so the drag is ignored.
        sheet->dragUpdate(100, 0);
        QCOMPARE(sheet->value(), 1.0);
        modals.showAppDialog(dialogOptions(engine));
        // The height is valid this time. The dialog on top is what keeps the sheet from moving.
        sheet->dragUpdate(100, 400);
        QCOMPARE(sheet->value(), 1.0);
        QVERIFY(!sheet->dragging());
    }

    void resultReachesFutureAndCallbacks() {
        QQmlEngine engine;
        ModalController modals(nullptr, instant());
        AppModalRoute *dialog = modals.showAppDialog(dialogOptions(engine));
        // The script needs the route as a global object, both to register its callback and to read
        // the actions back.
        engine.globalObject().setProperty(QStringLiteral("dialog"), engine.newQObject(dialog));
        engine.evaluate(QStringLiteral("var got = 'none'; dialog.then(function (r) { got = r })"));
        SharedFuture<QVariant> future = dialog->future();
        QVERIFY(!future.isDone());
        // The destructive action pops with 7.
        const QJSValue actions = engine.evaluate(QStringLiteral("dialog.actions"));
        // Index 1 is Delete. It gets the route as its argument and pops it with 7, which completes
        // the future within this call.
        actions.property(1).property(QStringLiteral("onPressed")).call({engine.newQObject(dialog)});
        QVERIFY(future.isDone());
        // The future is passed as a parameter and not captured. A coroutine copies its parameters
        // into its own frame, while captures live in the lambda object, which can be gone before
        // the coroutine resumes.
        QCOMPARE(test::waitForOrThrow([](SharedFuture<QVariant> f) -> QCoro::Task<QVariant> {
                     co_return co_await f;
                 }(future)),
                 QVariant(7));
        // The future is done at once, but the script's callback is queued and runs only here.
        settle();
        QCOMPARE(engine.globalObject().property(QStringLiteral("got")).toInt(), 7);
    }

    void dismissedWithoutValue() {
        ModalController modals(nullptr, instant());
        AppModalRoute *sheet = modals.showAppSheet(nullptr);
        QSignalSpy finished(sheet, &AppModalRoute::finished);
        sheet->dismiss();
        QCOMPARE(finished.size(), 1);
        // Closing without a result is reported as an invalid variant.
        QVERIFY(!finished.at(0).at(0).isValid());
        // A pop on a finished route must not report a second result. No events run in between, so
        // the plain pointer is still valid here.
        sheet->pop(3);
        QCOMPARE(finished.size(), 1);
    }

    void animationTakesItsDurations() {
        ModalController modals(nullptr, [] { return std::pair{220, 180}; });
        QPointer<AppModalRoute> sheet = modals.showAppSheet(nullptr);
        QCOMPARE(sheet->enterMs(), 220);
        QCOMPARE(sheet->exitMs(), 180);
        // With a real duration the sheet starts below 1 and gets there only while the event loop
        // runs, which the retrying comparison takes care of.
        QVERIFY(sheet->value() < 1.0);
        QTRY_COMPARE(sheet->value(), 1.0);
        QCOMPARE(sheet->easedValue(), 1.0);
        sheet->pop();
        QVERIFY(sheet->reversing());
        // A route that is closing stays in the stack until its exit animation ends.
        QCOMPARE(modals.count(), 1);
        QTRY_COMPARE(modals.count(), 0);
    }

    void routeNamesAndOptions() {
        QQmlEngine engine;
        ModalController modals(nullptr, instant());
        AppSheetRoute *untitled = modals.showAppSheet(nullptr);
        // The fallback title still gives the sheet a name. hasTitle() is what tells it from a
        // title the caller set.
        QCOMPARE(untitled->title(), QStringLiteral("Sheet"));
        QVERIFY(!untitled->hasTitle());
        QCOMPARE(untitled->maxWidth(), 560.0);
        QVERIFY(untitled->autofocusContent());
        AppSheetRoute *titled = modals.showAppSheet(nullptr, engine.evaluate(QStringLiteral("({title: 'Speed'})")));
        QCOMPARE(titled->title(), QStringLiteral("Speed"));
        QVERIFY(titled->hasTitle());

        AppSheetRoute *actions = modals.showAppActionSheet(
            engine.evaluate(QStringLiteral("({cancelLabel: 'Cancel', actions: [{label: 'A', onSelected: function () {}}]})")));
        QVERIFY(actions->floating());
        QCOMPARE(actions->maxWidth(), 400.0);
        QVERIFY(!actions->autofocusContent());
        QCOMPARE(actions->kind(), ModalKind::actionSheet);
        // A caller that names no cancel label still gets a labelled way out.
        const QString bare = QStringLiteral("({actions: [{label: 'A', onSelected: function () {}}]})");
        QCOMPARE(modals.showAppActionSheet(engine.evaluate(bare))->cancelLabel(), QStringLiteral("Cancel"));

        AppPopupMenuRoute *menu = modals.showAppPopupMenu(
            QRectF(1, 2, 3, 4), engine.evaluate(QStringLiteral("({width: 216, rightToLeft: true, items: ["
                                                               "{label: 'a'}, {label: 'b', onSelected: function () {}},"
                                                               "{label: 'c', selected: true, onSelected: function () {}}]})")));
        QCOMPARE(menu->title(), QStringLiteral("Menu"));
        QCOMPARE(menu->menuWidth(), 216.0);
        QVERIFY(menu->rightToLeft());
        QCOMPARE(menu->anchorRect(), QRectF(1, 2, 3, 4));
        // The selected item gets the focus, at index 2, although the item at index 1 could be
        // chosen too and comes first.
        QCOMPARE(menu->focusIndex(), 2);
        QCOMPARE(menu->barrierLabel(), QStringLiteral("Dismiss"));

        appLanguage().setCode(QStringLiteral("fa"));
        // The fallback texts are looked up when a modal is shown, so new ones follow the language
        // at once.
        QCOMPARE(modals.showAppSheet(nullptr)->title(), QStringLiteral("برگ زیرین"));
        QCOMPARE(modals.showAppActionSheet(engine.evaluate(bare))->cancelLabel(), QStringLiteral("لغو"));
        appLanguage().setCode(QStringLiteral("en"));
    }
};

VEL_TEST_MAIN_GUI(TestModalController)
#include "tst_modal_controller.moc"
