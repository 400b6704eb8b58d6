// A keyboard user's walk through the real root window (Main.qml with the
// shell), every step a key sent to the window as a person types it: home,
// along a rail with the arrows, Enter on a card, Play on its page, the full
// player opened from the mini player, seeking with the arrows, pausing with
// Space, Escape out of the player and back to Home, where focus is on the
// card it left. Real libmpv plays the generated sample media. The walk
// prints no QML warning.

#include "app/app_fonts.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/session/player_overlay_controller.h"
#include "core/widgets/focus/section_focus.h"
#include "app_window_rig.h"
#include "support/qml_warning_guard.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <clocale>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

class TestKeyboardJourney : public QObject {
    Q_OBJECT

    std::unique_ptr<QmlWarningGuard> m_guard;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    WindowKeys m_keys;

    QQuickItem *focused() const { return m_keys.focused(); }
    QString where() const { return m_keys.where(); }
    bool settle() { return m_keys.settle(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { m_keys.key(key, modifiers); }
    bool tabTo(const std::function<bool(QQuickItem *)> &reached) { return m_keys.tabTo(reached); }
    bool waitFor(const std::function<bool()> &condition) { return m_keys.waitFor(condition); }

    // A picture of the window for a person to look at, when asked for.
    void keepScreenshot(const QString &name) {
        const QString dir = qEnvironmentVariable("VEL_JOURNEY_SHOTS");
        if (dir.isEmpty()) return;
        m_window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        useRealPlaybackEngine();
        playbackDefaults().realEngineAudioOutput = QStringLiteral("null");
        m_window = test::openKeyedAppWindow(m_guard, m_engine, m_keys);
        QVERIFY2(m_window, "the app window did not open, show, take the keys and draw");
    }

    void cleanupTestCase() {
        demoPlayerOverlay().close();
        demoPlayback().closeSession();
        test::closeKeyedAppWindow(m_guard, m_engine);
    }

    // A failed run leaves nothing open for the next one.
    void cleanup() {
        demoPlayerOverlay().close();
        demoPlayback().closeSession();
        settle();
    }

    void journey_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("Persian") << "fa" << QSize(1280, 800);
        QTest::newRow("English") << "en" << QSize(1280, 800);
    }
    void journey() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        const bool rtl = language == QLatin1String("fa");
        appLanguage().setCode(language);
        m_window->resize(size);
        // A run starts from the sidebar, reached by the arrow toward it, so
        // Home is entered from its first card; then Home is built anew in
        // the language of the run.
        const int towardSidebar = rtl ? Qt::Key_Right : Qt::Key_Left;
        for (int i = 0; i < 12 && focused() && named(focused(), "shell-content"); ++i) {
            key(towardSidebar);
            QVERIFY(settle());
        }
        appRouter().go(QStringLiteral("/settings"));
        QVERIFY(settle());
        appRouter().go(QStringLiteral("/"));
        QVERIFY(settle());
        m_guard->clear();

        // Home: Tab to the first card of a rail.
        QVERIFY2(tabTo([](QQuickItem *f) { return railCell(f) != nullptr; }), qPrintable(where()));
        QVERIFY(InputModality::instance().isKeyDriven());
        SectionItemMarker *first = railCell(focused());
        QQuickItem *rail = named(focused(), "railList");
        const int firstIndex = first->property("index").toInt();

        // Along the rail with the arrow that points forward in the language.
        const int forward = rtl ? Qt::Key_Left : Qt::Key_Right;
        for (int step = 1; step <= 2; ++step) {
            key(forward);
            QVERIFY(settle());
            SectionItemMarker *cell = railCell(focused());
            QVERIFY2(cell && named(focused(), "railList") == rail, qPrintable(where()));
            QCOMPARE(cell->property("index").toInt(), firstIndex + step);
            QVERIFY2(focused()->property("highlight").toBool(), "the focused card shows no focus frame");
        }
        const QString leftKey = railCell(focused())->itemKey();
        QVERIFY(!leftKey.isEmpty());

        // Enter opens the card's page; Tab reaches Play.
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return appRouter().location() != QLatin1String("/"); }), qPrintable(where()));
        const QString detail = appRouter().location();
        QVERIFY(settle());
        QVERIFY2(tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("detail-play"); }), qPrintable(where()));
        key(Qt::Key_Return);
        QVERIFY2(waitFor([] { return demoPlayback().hasStarted(); }), qPrintable(where()));
        QVERIFY(settle());

        // The mini player opens the full player.
        if (!demoPlayerOverlay().isOpen()) {
            QVERIFY2(tabTo([](QQuickItem *f) { return f->objectName() == QLatin1String("glass-mini-player-pill"); }),
                     qPrintable(where()));
            key(Qt::Key_Return);
        }
        QVERIFY2(waitFor([] { return demoPlayerOverlay().isOpen(); }), qPrintable(where()));
        QVERIFY(settle());
        QVERIFY2(named(focused(), "player-overlay"), qPrintable(where()));
        QVERIFY2(waitFor([] { return demoPlayback().isPlaying() && demoPlayback().duration().count() > 0; }),
                 "the sample never played");

        // Tab moves a visible focus and never leaves the player.
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_Tab);
            QVERIFY(settle());
            QVERIFY2(named(focused(), "player-overlay"), qPrintable(where()));
        }
        keepScreenshot(QStringLiteral("player-focus-") + language);

        // The arrows seek: two steps ahead land well past where it was.
        const qint64 before = std::chrono::duration_cast<std::chrono::milliseconds>(demoPlayback().position()).count();
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QVERIFY2(waitFor([&] { return std::chrono::duration_cast<std::chrono::milliseconds>(demoPlayback().position()).count() > before + 8000; }),
                 qPrintable(QStringLiteral("no seek from %1 ms: %2").arg(before).arg(where())));
        QVERIFY2(focused()->objectName().isEmpty() || named(focused(), "player-overlay"), qPrintable(where()));
        keepScreenshot(QStringLiteral("player-seek-") + language);

        // Space pauses.
        key(Qt::Key_Space);
        QVERIFY2(waitFor([] { return !demoPlayback().isPlaying(); }), qPrintable(where()));

        // Escape closes the player; focus is back in the page.
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return !demoPlayerOverlay().isOpen(); }), qPrintable(where()));
        QVERIFY(settle());
        QCOMPARE(appRouter().location(), detail);
        // Focus is back in the page or on the mini player that opened it.
        QVERIFY2(focused() && (named(focused(), "shell-content") || named(focused(), "glass-mini-player")),
                 qPrintable(where()));

        // Escape again goes back to Home, focused on the card it left.
        key(Qt::Key_Escape);
        QVERIFY2(waitFor([] { return appRouter().location() == QLatin1String("/"); }), qPrintable(where()));
        QVERIFY2(waitFor([&] {
                     SectionItemMarker *cell = focused() ? railCell(focused()) : nullptr;
                     return cell && cell->itemKey() == leftKey;
                 }),
                 qPrintable(QStringLiteral("expected the card %1; %2").arg(leftKey, where())));
        QVERIFY2(focused()->property("highlight").toBool(), "the card focused again shows no focus frame");

        QVERIFY2(m_guard->warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + m_guard->report()));

        demoPlayback().closeSession();
        QVERIFY(settle());
        appLanguage().setCode(QStringLiteral("en"));
    }
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Velnoria"));
    std::setlocale(LC_NUMERIC, "C");
    vel::InputModality::instance();
    vel::appLanguage().setCode(QStringLiteral("en"));
    TestKeyboardJourney tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_keyboard_journey.moc"
