// Qt Quick tests: the app's QML modules and fonts, plus a hook to switch the
// language the way the settings service does.
#include "app/app_fonts.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/settings/settings_service.h"
#include "support/downloads_scene_rig.h"
#include "support/test_env.h"
#include "support/test_paths.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

class LanguageHook : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void set(const QString &code) { vel::appLanguage().setCode(code); }
};

// Sets the theme mode on the process-wide settings, which the Theme singleton
// follows (0 light, 1 dark, 2 system).
class ThemeModeHook : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void set(int mode) { vel::demoSettings().setThemeMode(static_cast<vel::AppThemeMode>(mode)); }
};

// Attaches the process-wide history to the router, as the app does at start,
// for tests of what steps back through it.
class HistoryHook : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void attachAppRouter() { vel::appHistory().attach(&vel::appRouter()); }
    Q_INVOKABLE void reset() { vel::appHistory().attach(nullptr); }
    Q_INVOKABLE int entryCount() const { return int(vel::appHistory().entries().size()); }
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { vel::loadAppFonts(); }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral(":/"));
        engine->rootContext()->setContextProperty(QStringLiteral("testLanguage"), &m_language);
        engine->rootContext()->setContextProperty(QStringLiteral("testThemeMode"), &m_themeMode);
        engine->rootContext()->setContextProperty(QStringLiteral("testHistory"), &m_history);
    }
    void cleanupTestCase() { vel::appLanguage().setCode(QStringLiteral("en")); }

private:
    LanguageHook m_language;
    ThemeModeHook m_themeMode;
    HistoryHook m_history;
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    vel::appLanguage().setCode(QStringLiteral("en"));
    vel::test::registerDownloadsSceneRig();
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "qml", VEL_QML_TEST_DIR, &setup);
}

#include "tst_qml_main.moc"
