#include "app/app_fonts.h"
#include "app/bootstrap/app_bootstrap.h"
#include "app/bootstrap/gate_view_model.h"
#include "app/bootstrap/process_entry.h"
#include "app/bootstrap/service_wiring.h"
#include "app/shell/app_routes.h"
#include "features/profiles/maturity.h"
#include "core/perf/app_ready_tracker.h"
#include "core/perf/perf_marks.h"
#include "core/cache/media_item_registry.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/build_config.h"
#include "core/focus/input_modality.h"
#include "core/l10n/app_language.h"
#include "core/navigation/router.h"
#include "core/network/api_config.h"
#include "core/network/service_ca_bundle.h"
#include "core/platform/heap_release.h"
#include "core/platform/platform_appearance.h"
#include "core/platform/single_instance.h"
#include "core/platform/ui/window_fullscreen_port.h"
#include "core/platform/profile_storage.h"
#include "core/theme/theme.h"

#include <QCommandLineParser>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

namespace {

int run(int &argc, char **argv) {
    // The video item renders through mpv's OpenGL render API.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The first frame needs the desktop's motion request; asking for it takes
    // about as long as setting up the application, so both go at once.
    vel::prefetchPlatformAppearance();
    vel::GuardedApplication app(argc, argv);
    // Critical messages are reported from here on.
    vel::installFrameworkErrorHook();
    QGuiApplication::setApplicationName(QStringLiteral("Velnoria"));
    QGuiApplication::setOrganizationName(QStringLiteral("Velnoria"));
    QGuiApplication::setApplicationVersion(QStringLiteral(VEL_APP_VERSION));
    // Ties the window to the installed desktop entry (its name and icon).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(vel::build::kDesktopId));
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
    const QString asked = parser.positionalArguments().value(0);
    QString initialLocation = asked.isEmpty() ? QStringLiteral("/") : asked;
    if (!vel::isInAppLocation(initialLocation)) {
        std::fprintf(stderr, "velnoria: not an in-app location, opening \"/\" instead\n");
        initialLocation = QStringLiteral("/");
    }

    // One process per profile: a later start hands its location to the one
    // that runs and ends here, before it opens any of the profile's files.
    vel::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    const QString handedOver = asked.isEmpty() || !vel::isInAppLocation(asked) ? QString() : asked;
    switch (instance.claim(handedOver)) {
    case vel::SingleInstance::Claim::Owner:
        break;
    case vel::SingleInstance::Claim::HandedOver:
        // The motion request is still being read beside the start: its
        // worker ends before the process does.
        (void)vel::platformAppearance().reducedMotion();
        return 0;
    case vel::SingleInstance::Claim::Unreachable:
        (void)vel::platformAppearance().reducedMotion();
        std::fprintf(stderr, "velnoria: another instance uses this profile and does not answer; not starting a second one\n");
        return 1;
    }

    // A folder that holds no lock of this run holds none of its changes
    // either: the window says so from its first frame.
    vel::profileStorage().setFolderWritable(instance.profileWritable());

    // From here on the process has something to save: a logout's or a
    // terminal's request to end it quits as closing the window does.
    vel::quitOnTerminationSignals(&app);

    // Reading the system's CAs takes longer than drawing the gate: a worker
    // reads them meanwhile, and their first user waits for it.
    vel::preloadSystemCaCertificates();
    vel::useRealPlaybackEngine();
    // The router reads the route table on its first use.
    vel::installAppRouteTable();
    // The controller copies its maturity check when it is first created.
    vel::wireProfileMaturityCheck();
    // It also takes the process-wide store of the streams that stuttered.
    vel::wireDecodeStruggleStore();
    // Playback finds items by id among those the pages have registered.
    vel::wireCatalogResolver([] { return vel::mediaItemRegistry().items(); },
                             [] { return vel::mediaItemRegistry().byId(); });

    const QString persianFamily = vel::loadAppFonts();
    vel::appTheme().setPersianFontFamily(persianFamily);
    vel::installWindowFullscreenPort();
    // Created now so it sees the first input event.
    vel::InputModality::instance();
    vel::appRouter().go(initialLocation);
    // A page or the full player that goes frees its items over a few turns;
    // once that settles, the allocator gives the pages back.
    QObject::connect(&vel::appRouter(), &vel::Router::locationChanged, &app, [] { vel::heapTrimmer().request(); });
    auto applyLanguage = [persianFamily] {
        const bool persian = vel::appLanguage().isPersian();
        QGuiApplication::setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
        if (persian && !persianFamily.isEmpty()) QGuiApplication::setFont(QFont(persianFamily));
    };
    applyLanguage();
    QObject::connect(&vel::appLanguage(), &vel::AppLanguage::codeChanged, &app, applyLanguage);

    // The gate resolves the signed configuration; once it is ready every data
    // source, the restored state and the process-wide listeners are wired in
    // their one order (app/bootstrap/service_wiring.cpp) beside the splash
    // floor. The wiring never fails: a broken step leaves the app on what
    // was installed before it.
    vel::setInitialLocation(initialLocation);
    vel::AppBootstrap::Dependencies bootDeps;
    bootDeps.wiring = []() -> QCoro::Task<> {
        co_await vel::guardedBootstrap();
        // The onboarding flag is known only now: the first location goes
        // over its guards again.
        vel::appRouter().reevaluate();
    };
    vel::AppBootstrap boot(std::move(bootDeps));
    // The gate's first frame comes first; the controller starts after it.
    vel::GateViewModel gate(vel::GateViewModel::Dependencies{});

    // The process is going away: playback saves what it would save when the
    // app is detached.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { vel::demoPlayback().flushForAppDetach(); });

    QQmlApplicationEngine engine;
    vel::reportQmlErrorsOf(&engine);
    engine.addImportPath(QStringLiteral(":/"));
    engine.setInitialProperties({{QStringLiteral("bootstrap"), QVariant::fromValue(&boot)},
                                 {QStringLiteral("gate"), QVariant::fromValue(&gate)}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] {
        std::fprintf(stderr, "velnoria: the root view failed to load\n");
        QCoreApplication::exit(1);
    }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Velnoria/app/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "velnoria: the root view failed to load\n");
        return 1;
    }
    // A later start on this profile brings this window to the front and
    // opens its location here.
    const QPointer<QWindow> mainWindow = qobject_cast<QWindow *>(engine.rootObjects().constFirst());
    QObject::connect(&instance, &vel::SingleInstance::activationRequested, &app,
                     [mainWindow](const QString &location) { vel::openHandedOverLocation(location, mainWindow); });
    // "After the next frame" for the ready tracker: the window's next swap.
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst())) {
        // The start's timeline: the gate's first frame, and the first frame
        // after the app view took over.
        auto frames = std::make_shared<QMetaObject::Connection>();
        *frames = QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames, &boot, &gate, seenGate = false]() mutable {
            if (!seenGate) {
                seenGate = true;
                vel::perfMark(QStringLiteral("first_frame"));
                // Artwork and cover colours are fetched outside the API
                // client; they trust the same service CA as it does (the
                // build's extra CA, if any). Nothing fetches before this
                // point: the configuration's resolution starts just below.
                QSslConfiguration::setDefaultConfiguration(vel::serviceSslConfiguration());
                // The icon is drawn from its vector file by a plugin; nothing
                // in the window's first frame shows it.
                QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/brand/velnoria.svg")));
                boot.start();
                gate.setController(boot.controller());
            }
            if (!boot.booted()) return;
            QObject::disconnect(*frames);
            vel::perfMark(QStringLiteral("first_page_frame"));
        }, Qt::QueuedConnection);
        // The first frame shows the device's language; a stored choice
        // follows on the next.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(window, &QQuickWindow::frameSwapped, &gate, [once, &gate] {
            QObject::disconnect(*once);
            gate.loadPersistedLanguage();
        }, Qt::QueuedConnection);
        vel::appReadyTracker().setPostFrameHook([window](std::function<void()> callback) {
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(window, &QQuickWindow::frameSwapped, window, [once, callback] {
                QObject::disconnect(*once);
                callback();
            }, Qt::QueuedConnection);
            window->update();
        });
    }
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char *argv[]) {
    // Every line the process prints is scrubbed, the toolkit's own while the
    // application is being set up included.
    vel::installConsoleScrubber();
    vel::appReadyTracker().markLaunch();
    vel::installTerminateHandler();
    return vel::runGuarded([&] { return run(argc, argv); });
}
