// The start as a person meets it on the real root window, Main.qml with its
// gate: the service cannot be reached, "Continue offline" is chosen by keys,
// and the app opens offline at once, the Offline pill up with its first
// frame rather than after the connectivity checks have failed twice; the gate
// fades out shrinking to 0.98 as the app fades in. English and Persian.

#include "app/app_fonts.h"
#include "app/bootstrap/app_bootstrap.h"
#include "app/bootstrap/gate_view_model.h"
#include "app/bootstrap/port_wiring.h"
#include "core/bootstrap/bootstrap_controller.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_controller.h"
#include "core/network/api_config.h"
#include "core/sync/connectivity.h"
#include "app_window_rig.h"
#include "support/emulator.h"
#include "support/qml_warning_guard.h"
#include "support/wait.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelnoriaPlugin)
Q_IMPORT_QML_PLUGIN(Velnoria_CorePlugin)

using namespace vel;
using namespace vel::test;

namespace {

// An address on this machine where nothing listens: every request to it is
// refused at once, as when the service is gone.
QString deadServiceBase() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) return {};
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("https://127.0.0.1:%1").arg(port);
}

// The app's own controller, whose walk finds no mirror and ends with the
// stored configuration, which points at `base`.
std::unique_ptr<BootstrapController> unreachableServiceController(const QString &base) {
    BootstrapController::Parts parts = appBootstrapParts();
    parts.resolverFactory = [base]() -> QCoro::Task<BootstrapController::Walk> {
        BootstrapController::Walk walk = [base](BootstrapController::OnDomainFailed onFailed,
                                                CancellationTokenPtr) -> QCoro::Task<BootstrapResolution> {
            onFailed(0);
            RemoteConfig stored;
            stored.configSerial = 1;
            stored.minimumSupportedVersion = *SemVer::tryParse(QStringLiteral("0.0.1"));
            stored.api = {base, QStringLiteral("v1")};
            co_return BootstrapResolution(BootstrapExhausted{stored});
        };
        co_return walk;
    };
    parts.cacheLoader = []() -> QCoro::Task<std::optional<RemoteConfig>> { co_return std::nullopt; };
    return std::make_unique<BootstrapController>(std::move(parts));
}

} // namespace

class TestGateWindow : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    QString m_deadBase;

    // The shared connectivity port online again, as a check that reaches the
    // service makes it, whatever an earlier case left.
    bool serviceReachedOnce() {
        if (!ApiConfig::applyRemoteBaseUrl(m_emulator.tlsBaseUrl(), QStringLiteral("v1"))) return false;
        auto *port = dynamic_cast<ProbeConnectivityPort *>(&connectivityPort());
        if (!port) return false;
        // A periodic check may be running: its end, then one of ours.
        for (int i = 0; i < 3 && !port->isOnline(); ++i) {
            if (!QTest::qWaitFor([port] { return !port->isProbing(); }, kRealWaitMs)) return false;
            waitForOrThrow(port->check());
        }
        return port->isOnline();
    }

private slots:
    void initTestCase() {
        loadAppFonts();
        QString error;
        QVERIFY2(m_emulator.start({.tls = true}, &error), qPrintable(error));
        m_deadBase = deadServiceBase();
        QVERIFY(!m_deadBase.isEmpty());
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        installServicePorts();
        appHistory().attach(&appRouter());
    }
    void cleanupTestCase() {
        appHistory().attach(nullptr);
        chrome::installSessionPort(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }

    void continueOfflineOpensTheAppOffline_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Persian") << "fa";
    }
    void continueOfflineOpensTheAppOffline() {
        QFETCH(QString, language);
        appLanguage().setCode(language);
        QVERIFY2(serviceReachedOnce(), "the service emulator did not answer the connectivity check");

        AppBootstrap::Dependencies deps;
        const QString dead = m_deadBase;
        deps.controllerFactory = [dead] { return unreachableServiceController(dead); };
        // The wiring's connectivity step: the status follows the shared port.
        deps.wiring = []() -> QCoro::Task<> {
            demoConnectivity().attach();
            co_return;
        };
        AppBootstrap boot(std::move(deps));
        GateViewModel gate(GateViewModel::Dependencies{
            .controller = nullptr, .deviceLanguage = language, .storedLanguage = [] { return std::optional<QString>(); }});

        QmlWarningGuard guard;
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral(":/"));
        appRouter().go(QStringLiteral("/"));
        engine.setInitialProperties({{QStringLiteral("bootstrap"), QVariant::fromValue(&boot)},
                                     {QStringLiteral("gate"), QVariant::fromValue(&gate)}});
        engine.load(QUrl(QStringLiteral("qrc:/Velnoria/app/Main.qml")));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        WindowKeys keys(window);
        QVERIFY(keys.settle());
        boot.start();
        gate.setController(boot.controller());

        // The panel: Retry holds the focus, Tab goes on to "Continue offline".
        QVERIFY2(keys.waitFor([&] { return named(keys.focused(), "gate-retry") != nullptr; }),
                 keys.whereText());
        keys.keepScreenshot(QStringLiteral("gate-unreachable"));
        keys.key(Qt::Key_Tab);
        QVERIFY2(named(keys.focused(), "gate-continue-offline"), keys.whereText());

        // What the app shows the moment it takes over, and the gate's way out.
        auto *gateLayer = window->findChild<QQuickItem *>(QStringLiteral("bootstrap-gate-layer"));
        auto *appLayer = window->findChild<QQuickItem *>(QStringLiteral("app-layer"));
        QVERIFY(gateLayer && appLayer);
        std::optional<bool> onlineWhenBooted;
        connect(&boot, &AppBootstrap::changed, this, [&] {
            if (boot.booted() && !onlineWhenBooted) onlineWhenBooted = demoConnectivity().isOnline();
        });
        QList<QPair<qreal, qreal>> fading; // opacity, scale
        connect(gateLayer, &QQuickItem::scaleChanged, this,
                [&] { fading.append({gateLayer->opacity(), gateLayer->scale()}); });

        keys.key(Qt::Key_Return);
        QVERIFY2(keys.waitFor([&] { return appLayer->opacity() == 1.0; }), "the app never took over from the gate");
        QCOMPARE(onlineWhenBooted, std::optional<bool>(false));
        QQuickItem *pill = findShown(window->contentItem(), QStringLiteral("offline-pill"));
        QVERIFY2(pill, "no Offline pill when the app opened");
        keys.keepScreenshot(QStringLiteral("gate-continued-offline"));

        // On its way out the gate's scale follows its fade, down to 0.98 as
        // it goes (however few frames a busy machine draws of it).
        QVERIFY2(!fading.isEmpty(), "the gate's scale never moved");
        for (const auto &[opacity, scale] : fading)
            QVERIFY2(qAbs(scale - (0.98 + 0.02 * opacity)) < 1e-6,
                     qPrintable(QStringLiteral("scale %1 at opacity %2").arg(scale).arg(opacity)));
        QVERIFY2(qAbs(fading.last().second - 0.98) < 1e-6 && fading.last().first == 0.0,
                 qPrintable(QStringLiteral("last seen: scale %1 at opacity %2").arg(fading.last().second).arg(fading.last().first)));
        disconnect(gateLayer, nullptr, this, nullptr);
        disconnect(&boot, nullptr, this, nullptr);
        QVERIFY2(guard.warnings().isEmpty(), qPrintable(QStringLiteral("QML warnings:\n") + guard.report()));
    }
};

VEL_KEYED_WINDOW_TEST_MAIN(TestGateWindow)
#include "tst_gate_window.moc"
