// Qt Quick tests of the player views with real keys: the overlay's bodies on
// the simulated engine, the video chrome, the overflow menu, the transport
// row and the mini player, in English and Persian.
#include "app/app_fonts.h"
#include "core/data/demo_catalog.h"
#include "core/l10n/app_language.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/coordinators/series_navigation.h"
#include "core/playback/session/player_overlay_controller.h"
#include "features/player/video/video_surface_helpers.h"
#include "core/utils/async.h"
#include "support/test_env.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QtTest/qtestmouse.h>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

class PlayerHook : public QObject {
    Q_OBJECT
public:
    // Plays a catalog item or a series episode from `seconds`.
    Q_INVOKABLE void play(const QString &id, double seconds) {
        std::optional<vel::MediaItem> item;
        if (const auto location = vel::locateEpisode(id))
            item = vel::episodeMediaItem(location->series, location->episode());
        else if (vel::demoCatalogById().contains(id))
            item = vel::demoCatalogById().value(id);
        if (!item)
            return;
        vel::fireAndForget(vel::demoPlayback().play(*item, vel::Micros(qint64(seconds * 1e6))),
                           QStringLiteral("test play: "));
    }
    Q_INVOKABLE void open() { vel::demoPlayerOverlay().expand(); }
    Q_INVOKABLE void language(const QString &code) { vel::appLanguage().setCode(code); }
    Q_INVOKABLE void accessibleNavigation(bool on) { vel::AccessibleNavigation::setOverrideForTests(on); }
    // Two taps at (x, y) of `item` through the window system, as a mouse
    // makes them: press/release pairs whose timestamps fall well inside the
    // double-click interval. (The Quick Test mouse helpers space every click
    // a full interval apart, so they never make a double tap.) False when the
    // interval is too short for the taps to fit.
    Q_INVOKABLE bool doubleTap(QQuickItem *item, double x, double y) {
        QQuickWindow *window = item ? item->window() : nullptr;
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (!window || interval < 100)
            return false;
        const QPointF local = item->mapToScene(QPointF(x, y));
        const QPointF global = window->mapToGlobal(local);
        // Later than every event sent before, so no earlier tap pairs with these.
        const int start = QTest::lastMouseTimestamp + 10 * interval;
        const int gap = interval / 4;
        const struct {
            QEvent::Type type;
            Qt::MouseButtons state;
            int at;
        } steps[] = {{QEvent::MouseButtonPress, Qt::LeftButton, start},
                     {QEvent::MouseButtonRelease, Qt::NoButton, start + gap / 2},
                     {QEvent::MouseButtonPress, Qt::LeftButton, start + gap},
                     {QEvent::MouseButtonRelease, Qt::NoButton, start + gap + gap / 2}};
        for (const auto &step : steps)
            qt_handleMouseEvent(window, local, global, step.state, Qt::LeftButton, step.type, Qt::NoModifier, step.at);
        QTest::lastMouseTimestamp = start + 2 * gap + 10 * interval;
        QCoreApplication::processEvents();
        return true;
    }
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { vel::loadAppFonts(); }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral(":/"));
        engine->rootContext()->setContextProperty(QStringLiteral("testPlayer"), &m_hook);
    }
    void cleanupTestCase() { vel::appLanguage().setCode(QStringLiteral("en")); }

private:
    PlayerHook m_hook;
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    vel::appLanguage().setCode(QStringLiteral("en"));
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "tst_player_views", VEL_PLAYER_QML_DIR, &setup);
}

#include "tst_player_views.moc"
