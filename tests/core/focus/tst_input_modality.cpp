/*
 * Checks how key, pointer and wheel input steers focus, and how a television changes sizes and
 * focus rules. The plain functions are tested through tables or direct calls. The modality tests
 * build a FormFactorScope, hand it to an InputModality, call watchApplication and only then send
 * hand-made events, reading the state after each one. The language and the section registry are
 * reached through global accessors, so what one test sets there can be seen by the next.
 */
#include "core/focus/form_factor.h"
#include "core/focus/input_modality.h"
#include "core/focus/section_focus_registry.h"
#include "core/l10n/app_language.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWindow>
#include <QWheelEvent>

using namespace vel;

namespace {

// Answers only when the test says so.
class ManualDetector final : public TvPlatformDetector {
public:
    // Keeps the callback instead of calling it, so a test can answer late, even after the scope
    // has moved on to another detector. A second question would overwrite the first callback.
    void isTelevision(std::function<void(bool)> answer) override {
        ++asked;
        pending = std::move(answer);
    }
    int asked = 0;
    // Empty until the detector has been attached and asked; calling an empty std::function throws.
    std::function<void(bool)> pending;
};

} // namespace

// Qt Test runs each private slot as a test, first calling the slot of the same name ending in
// _data to fill its table. A failed QCOMPARE or QVERIFY returns from the current slot, so the
// steps after it do not run.
class TestInputModality : public QObject {
    Q_OBJECT

private slots:
    void readingStep_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("rtl");
        // 1 is forward in reading order, -1 is back, and 0 means the key does not move along the
        // line.
        QTest::addColumn<int>("step");
        // The enum is cast because the column holds int, and Qt Test insists that a streamed value
        // has exactly the column's type.
        QTest::newRow("right ltr") << int(Qt::Key_Right) << false << 1;
        QTest::newRow("left ltr") << int(Qt::Key_Left) << false << -1;
        QTest::newRow("right rtl") << int(Qt::Key_Right) << true << -1;
        QTest::newRow("left rtl") << int(Qt::Key_Left) << true << 1;
        QTest::newRow("up") << int(Qt::Key_Up) << true << 0;
        QTest::newRow("down") << int(Qt::Key_Down) << false << 0;
        QTest::newRow("letter") << int(Qt::Key_A) << true << 0;
    }
    void readingStep() {
        QFETCH(int, key);
        QFETCH(bool, rtl);
        QFETCH(int, step);
        QCOMPARE(readingStepForArrow(key, rtl), step);
    }

    void readingStepFollowsLanguage() {
        appLanguage().setCode(QStringLiteral("fa"));
        // No direction is passed in: the same key gives 1 under "fa" and -1 under "en", so the
        // language has to be looked up at each call.
        QCOMPARE(readingStepForArrowIn(Qt::Key_Left), 1);
        QCOMPARE(arrowKeyInLayout(Qt::Key_Left, true), int(Qt::Key_Right));
        appLanguage().setCode(QStringLiteral("en"));
        QCOMPARE(readingStepForArrowIn(Qt::Key_Left), -1);
    }

    void activateKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("activates");
        QTest::newRow("return") << int(Qt::Key_Return) << true;
        QTest::newRow("numpad enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("select") << int(Qt::Key_Select) << true;
        QTest::newRow("space") << int(Qt::Key_Space) << true;
        QTest::newRow("tab") << int(Qt::Key_Tab) << false;
        QTest::newRow("left") << int(Qt::Key_Left) << false;
        QTest::newRow("down") << int(Qt::Key_Down) << false;
        QTest::newRow("escape") << int(Qt::Key_Escape) << false;
    }
    void activateKeys() {
        QFETCH(int, key);
        QFETCH(bool, activates);
        QCOMPARE(isDpadActivateKey(key), activates);
    }

    void tapTargetAndTvLayout() {
        QCOMPARE(minTapTargetOf(false), 44.0);
        QCOMPARE(minTapTargetOf(true), 48.0);
        QCOMPARE(minTapTargetOf(), 44.0); // a desktop is never a television
        FormFactorScope scope(nullptr);
        // Until the scope is a television the page fills the whole window, with no margin taken
        // off.
        QCOMPARE(scope.pageSizeFor(QSizeF(1920, 1080)), QSizeF(1920, 1080));
        scope.setIsTv(true);
        QCOMPARE(scope.minTapTarget(), 48.0);
        QCOMPARE(scope.textScale(), 1.3);
        // The margin comes off both sides: 1920 - 2 * 48 = 1824 and 1080 - 2 * 27 = 1026.
        QCOMPARE(scope.pageSizeFor(QSizeF(1920, 1080)), QSizeF(1824, 1026));
        // Margins do not shrink with the window: 90 - 96 and 40 - 54 are both negative, and each
        // side stops at 0 rather than giving an invalid size.
        QCOMPARE(scope.pageSizeFor(QSizeF(90, 40)), QSizeF(0, 0));
        QCOMPARE(scope.overscanHorizontal(), 48.0);
        QCOMPARE(scope.overscanVertical(), 27.0);
    }

    void detectorAnswerIsTakenOnce() {
        FormFactorScope scope(nullptr);
        QSignalSpy changed(&scope, &FormFactorScope::isTvChanged);
        auto first = std::make_shared<ManualDetector>();
        scope.attachDetector(first);
        // Attaching asks at once and only once; the scope stays a non-television while the answer
        // is outstanding.
        QCOMPARE(first->asked, 1);
        QVERIFY(!scope.isTv());
        first->pending(false); // same as before: nothing to announce
        QCOMPARE(changed.count(), 0);
        auto second = std::make_shared<ManualDetector>();
        scope.attachDetector(second);
        // The test still owns the first detector, so its old callback can be called after the
        // replacement. That late answer must neither change the scope nor emit a signal.
        first->pending(true); // a replaced detector is not listened to
        QVERIFY(!scope.isTv());
        second->pending(true);
        QVERIFY(scope.isTv());
        // Of the three answers only the last changed the value, hence a single signal.
        QCOMPARE(changed.count(), 1);
    }

    void modalityFollowsRealEvents() {
        FormFactorScope scope(nullptr);
        InputModality modality(scope);
        // The target below is a bare QObject that the modality is never told about, so its events
        // can only be noticed by watching the whole application.
        modality.watchApplication();
        QObject target;
        QSignalSpy changed(&modality, &InputModality::changed);
        // Before any input a desktop is in its keyboard highlight mode: a
        // person starting on the keys sees the focus at once.
        QVERIFY(modality.isKeyDriven());
        QVERIFY(modality.dpadPlacementAllowed());

        const QPointF at(5, 5);
        QMouseEvent move(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns and does not take ownership, so the state can be
        // checked on the next line and the same stack event can be sent again later.
        QCoreApplication::sendEvent(&target, &move);
        QVERIFY2(modality.isKeyDriven(), "moving the pointer changes nothing");
        QCOMPARE(changed.count(), 0);

        QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &press);
        QVERIFY2(!modality.isKeyDriven(), "the first pointer press ends it");
        QVERIFY(!modality.dpadPlacementAllowed());
        QCOMPARE(changed.count(), 1);

        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &down);
        QVERIFY(modality.isKeyDriven());
        QVERIFY(modality.dpadPlacementAllowed());
        QCOMPARE(changed.count(), 2);
        // Back to pointer mode, so that a repeat or release wrongly counted as a key press would
        // show as a change.
        QCoreApplication::sendEvent(&target, &press);
        QVERIFY(!modality.isKeyDriven());

        // The last argument marks the event as auto-repeat: a key still held down during a click
        // must not pull the mode back to keys.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&target, &repeat);
        QVERIFY2(!modality.isKeyDriven(), "a key repeat changes nothing");
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &up);
        QVERIFY2(!modality.isKeyDriven(), "a key release changes nothing");

        // Key mode again, so that the wheel has something to end.
        QCoreApplication::sendEvent(&target, &down);
        QVERIFY(modality.isKeyDriven());
        // An angle delta of 120 is one notch of an ordinary wheel; no button is needed for it to
        // count as pointer input.
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&target, &wheel);
        QVERIFY(!modality.isKeyDriven());

        // Forgetting the input is the start again.
        modality.forgetInput();
        QVERIFY(modality.isKeyDriven());

        // A television places focus whatever the last input was.
        QCoreApplication::sendEvent(&target, &wheel);
        // The wheel has just left key mode, where a desktop refuses placement. The scope is
        // changed after the modality was built, so the modality must follow its current value.
        scope.setIsTv(true);
        QVERIFY(modality.dpadPlacementAllowed());
    }

    // A tooltip may rise only under a pointer the person moved: keys make
    // hovers theirs no more, a move of the window's pointer (not one to the
    // same place, nor an event to an item) gives them back.
    void pointerMovedFollowsTheWindowsPointer() {
        FormFactorScope scope(nullptr);
        InputModality modality(scope);
        modality.watchApplication();
        QWindow window;
        QObject item;
        QVERIFY(modality.pointerMoved());
        const auto move = [](QObject &to, QPointF at) {
            QMouseEvent event(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&to, &event);
        };
        // Gives the modality a known pointer position, (5, 5), for the later moves to be compared
        // with.
        move(window, {5, 5});
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // Unlike a move, a key press counts even when it is sent to something other than a window.
        QCoreApplication::sendEvent(&item, &down);
        QVERIFY(!modality.pointerMoved());
        move(window, {5, 5});
        QVERIFY2(!modality.pointerMoved(), "the pointer did not move");
        // The position differs from (5, 5), so only the receiver can be the reason this move is
        // ignored.
        move(item, {9, 9});
        QVERIFY2(!modality.pointerMoved(), "an item's hover is no move of the pointer");
        // The same (9, 9) now counts, which shows that the item's event did not overwrite the
        // remembered window position.
        move(window, {9, 9});
        QVERIFY(modality.pointerMoved());
        QCoreApplication::sendEvent(&item, &down);
        QVERIFY(!modality.pointerMoved());
        const QPointF at(9, 9);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The press lands where the pointer already was, so a press counts without any movement.
        QCoreApplication::sendEvent(&window, &press);
        QVERIFY(modality.pointerMoved());
    }

    void sectionMemory() {
        auto &registry = SectionFocusRegistry::instance();
        // The registry is a single shared instance, so this holds only while no earlier test has
        // stored an item for this section.
        QCOMPARE(registry.lastItemOf(QStringLiteral("rail:new")), std::nullopt);
        registry.remember(QStringLiteral("rail:new"), QStringLiteral("a"));
        registry.remember(QStringLiteral("rail:new"), QStringLiteral("b"));
        registry.rememberSection(QStringLiteral("/explore"), QStringLiteral("rail:new"));
        // The second remember replaced "a", and storing the section for a route left its item
        // alone.
        QCOMPARE(registry.lastItemOf(QStringLiteral("rail:new")), QStringLiteral("b"));
        QCOMPARE(registry.lastSection(QStringLiteral("/explore")), QStringLiteral("rail:new"));
        // An unknown route gives an empty string, whereas an unknown section gives nullopt.
        QCOMPARE(registry.lastSection(QStringLiteral("/")), QString());
    }
};

// QWindow needs a QGuiApplication, so a core application would not do here. The moc include
// follows because the Q_OBJECT class is declared in this source file.
VEL_TEST_MAIN_GUI(TestInputModality)
#include "tst_input_modality.moc"
