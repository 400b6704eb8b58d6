#include "app/app_fonts.h"
#include "core/bootstrap/app_preferences.h"
#include "core/downloads/download_boot.h"
#include "core/build_config.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/data/playback_service.h"
#include "core/playback/session/audio_focus.h"
#include "core/playback/session/desktop_media_session.h"
#include "core/platform/ui/window_fullscreen_port.h"
#include "core/theme/theme.h"
#include "core/network/secure_store.h"
#include "core/utils/logging.h"
#include "core/widgets/chrome_logic/chrome_ports.h"
#include "features/auth/account.h"
#include "features/auth/auth_controller.h"
#include "features/devices/user_device.h"
#include "features/explore/explore_repository.h"
#include "features/explore/search_facets_repository.h"
#include "features/explore/search_results_repository.h"
#include "features/explore/suggest_repository.h"
#include "features/home/recommendations_repository.h"
#include "features/home/remote_home_repository.h"
#include "features/library/library_install.h"
#include "features/onboarding/onboarding_store.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile.h"

#include <QCommandLineParser>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

int main(int argc, char *argv[]) {
    // The video item renders through mpv's OpenGL render API.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Velnoria"));
    QGuiApplication::setOrganizationName(QStringLiteral("Velnoria"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VEL_APP_VERSION));
    // Ties the window to the installed desktop entry (its name and icon).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(vel::build::kDesktopId));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/brand/velnoria.svg")));
    // libmpv parses numbers with the C locale and refuses to start otherwise.
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velnoria"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("location"), QStringLiteral("In-app location to open, such as /track/42"),
                                 QStringLiteral("[location]"));
    parser.process(app);
    // A location from outside may only name a page of this app.
    QString initialLocation = parser.positionalArguments().value(0, QStringLiteral("/"));
    if (!vel::isInAppLocation(initialLocation)) {
        std::fprintf(stderr, "velnoria: not an in-app location, opening \"/\" instead\n");
        initialLocation = QStringLiteral("/");
    }

    // The user's settings decide the language before the first frame; the
    // start-up gate takes over this wiring once it exists.
    vel::fireAndForget(vel::demoSettings().hydrate(vel::appPreferences()), QStringLiteral("settings hydrate failed: "));
    vel::fireAndForget(vel::startDownloadServices(), QStringLiteral("downloads start-up failed: "));

    const QString persianFamily = vel::loadAppFonts();
    vel::appTheme().setPersianFontFamily(persianFamily);
    vel::installWindowFullscreenPort();
    // Created now so it sees the first input event.
    vel::InputModality::instance();
    // The start-up gate takes this over once it exists.
    vel::loadOnboardingState(vel::appPreferences());
    vel::appRouter().go(initialLocation);
    vel::appHistory().attach(&vel::appRouter());
    // Films and songs play through libmpv on the service's streams; set before
    // the controller is first built.
    vel::useRealPlaybackEngine();
    vel::initAppPlaybackRepository();
    // The controller copies its maturity check when it is created below.
    vel::wireProfileMaturityCheck();
    // Outside the app, the desktop's media controls and media keys reach
    // playback through MPRIS; the start-up gate takes this wiring over.
    vel::DesktopMediaSession::init(vel::demoPlayback(), &app);
    new vel::AudioFocusCoordinator(vel::demoPlayback(), new vel::LinuxAudioSession(&app), &app);
    auto applyLanguage = [persianFamily] {
        const bool persian = vel::appLanguage().isPersian();
        QGuiApplication::setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
        if (persian && !persianFamily.isEmpty()) QGuiApplication::setFont(QFont(persianFamily));
    };
    applyLanguage();
    QObject::connect(&vel::appLanguage(), &vel::AppLanguage::codeChanged, &app, applyLanguage);

    // The sign-in source first among the data sources: the controller binds
    // to whatever source exists when the first page reads it.
    auto installAuth = [](vel::PreferencesStore *store) -> QCoro::Task<> {
        try {
            co_await vel::initAppAuthRepository(*store, std::make_shared<vel::KeychainSecureStore>());
        } catch (const std::exception &e) {
            vel::printWithPrefix(QStringLiteral("[auth] "), QStringLiteral("start-up failed: ") + QString::fromUtf8(e.what()));
        }
    };
    QCoro::waitFor(installAuth(&vel::appPreferences()));
    vel::fireAndForget(vel::initAppProfileRepository(), QStringLiteral("profile source: "));
    vel::initAppAccountRepository();
    vel::chrome::installSessionPort(new vel::AuthSessionPort(vel::demoAuthController(), &app));
    // The service's data sources, in the order the start-up gate will keep;
    // the home feed is asked for at once when the app opens on it.
    vel::fireAndForget(vel::initAppHomeRepository(), QStringLiteral("home source: "));
    if (vel::isHomeLocation(initialLocation)) vel::prefetchHomeFeed();
    vel::fireAndForget(vel::initAppExploreRepository(), QStringLiteral("explore source: "));
    vel::fireAndForget(vel::initAppSuggestRepository(), QStringLiteral("suggest source: "));
    vel::fireAndForget(vel::initAppSearchResultsRepository(), QStringLiteral("search source: "));
    vel::fireAndForget(vel::initAppSearchFacetsRepository(), QStringLiteral("facets source: "));
    vel::fireAndForget(vel::initAppRecommendationsRepository(), QStringLiteral("recommendations source: "));
    vel::fireAndForget(vel::initAppDeviceRepository(), QStringLiteral("device source: "));
    vel::fireAndForget(vel::installLibrary(), QStringLiteral("library: "));
    vel::fireAndForget(vel::startProfileMaturity(vel::appPreferences(), vel::systemScheduler()),
                       QStringLiteral("profile maturity: "));
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) vel::profileMaturityOnResume();
    });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/"));
    engine.setInitialProperties({{QStringLiteral("initialLocation"), initialLocation}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Velnoria/app/Main.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
