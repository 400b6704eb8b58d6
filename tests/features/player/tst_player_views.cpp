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

#include <QQmlContext>
#include <QQmlEngine>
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
