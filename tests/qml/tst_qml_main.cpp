// Qt Quick tests: the app's QML modules and fonts, plus a hook to switch the
// language the way the settings service does.
#include "core/focus/input_modality.h"
#include "app/app_fonts.h"
#include "app/bootstrap/gate_view_model.h"
#include "core/analytics/analytics_reporters.h"
#include "core/analytics/recording_sink.h"
#include "core/bootstrap/bootstrap_controller.h"
#include "core/data/demo_catalog.h"
#include "core/focus/form_factor.h"
#include "features/details/controllers/detail_ports.h"
#include "core/utils/async.h"
#include "core/utils/shared_future.h"
#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/playback/session/session_rig.h"
#include "core/settings/settings_service.h"
#include "features/details/controllers/detail_ports.h"
#include "support/downloads_scene_rig.h"
#include "support/fake_clock.h"
#include "support/test_env.h"
#include "support/test_paths.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <optional>
#include <utility>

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

// An update installer the test drives: it passes on the progress it is
// given and ends with the outcome it is told, or as cancelled once its token
// is (its controller cancels on destruction), like a real installer.
class ScriptedInstaller final : public vel::UpdateInstaller {
public:
    QCoro::Task<vel::UpdateInstallOutcome> install(vel::UpdateConfig, vel::CancellationTokenPtr token,
                                                   Progress progress) override {
        m_progress = std::move(progress);
        // Awaited on its own, not through this installer, which may go first.
        vel::SharedFuture<vel::UpdateInstallOutcome> outcome;
        m_outcome = outcome;
        if (token)
            token->listen([outcome]() mutable { outcome.setValue(vel::UpdateInstallOutcome::cancelled); });
        co_return co_await outcome;
    }
    void report(double value) {
        if (m_progress) m_progress(value);
    }
    void finish(vel::UpdateInstallOutcome outcome) { m_outcome.setValue(outcome); }

private:
    Progress m_progress;
    vel::SharedFuture<vel::UpdateInstallOutcome> m_outcome;
};

// A start-up gate over a controller whose every mirror failed, with or
// without a cached configuration to continue offline on.
class GateHook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *model READ model NOTIFY modelChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
public:
    Q_INVOKABLE void fail(bool offline, const QString &language) {
        std::optional<vel::RemoteConfig> cached;
        if (offline) cached = vel::RemoteConfig{};
        build(vel::BootstrapResolution(vel::BootstrapExhausted{cached}), std::nullopt, language);
    }

    // An update offer of 2.4.0-beta.1 over an installed 2.3.1, with an empty,
    // an English and a Persian release note.
    Q_INVOKABLE void offer(bool mandatory, const QString &language) {
        vel::RemoteConfig config;
        config.update.enabled = true;
        config.update.mandatory = mandatory;
        config.update.latestVersion = *vel::SemVer::tryParse(QStringLiteral("2.4.0-beta.1"));
        config.update.releaseNotes = {QStringLiteral(" "), QStringLiteral("Faster start. Smoother playback!"),
                                      QStringLiteral("شروع سریع‌تر برنامه.")};
        build(vel::BootstrapResolution(vel::BootstrapResolved{config, 0}), vel::SemVer::tryParse(QStringLiteral("2.3.1")),
              language);
    }

    // The running update reports `value` (0..1).
    Q_INVOKABLE void reportProgress(double value) {
        if (m_installer) m_installer->report(value);
    }
    // The running update ends: "downloadFailed", "checksumMismatch" or "cancelled".
    Q_INVOKABLE void finishInstall(const QString &outcome) {
        if (!m_installer) return;
        vel::UpdateInstallOutcome o = vel::UpdateInstallOutcome::downloadFailed;
        if (outcome == QLatin1String("checksumMismatch")) o = vel::UpdateInstallOutcome::checksumMismatch;
        else if (outcome == QLatin1String("cancelled")) o = vel::UpdateInstallOutcome::cancelled;
        m_installer->finish(o);
    }

    // Lets go of the gate while the application object still stands, so a
    // parked install ends as cancelled instead of staying suspended.
    void reset() {
        auto old = std::move(m_model);
        emit modelChanged();
        old.reset();
        m_controller.reset();
        m_installer.reset();
    }

    void build(vel::BootstrapResolution resolution, std::optional<vel::SemVer> installed, const QString &language) {
        // The view lets go of the old model before it goes.
        reset();
        vel::BootstrapController::Parts parts;
        parts.cacheLoader = []() -> QCoro::Task<std::optional<vel::RemoteConfig>> { co_return std::nullopt; };
        parts.resolverFactory = [resolution]() -> QCoro::Task<vel::BootstrapController::Walk> {
            vel::BootstrapController::Walk walk = [resolution](vel::BootstrapController::OnDomainFailed,
                                                               vel::CancellationTokenPtr) -> QCoro::Task<vel::BootstrapResolution> {
                vel::BootstrapResolution out = resolution;
                co_return out;
            };
            co_return walk;
        };
        parts.installedVersionReader = [installed]() -> QCoro::Task<std::optional<vel::SemVer>> {
            std::optional<vel::SemVer> out = installed;
            co_return out;
        };
        parts.applyBaseUrl = [](const QString &, const QString &) { return true; };
        // A fresh installer per gate: a parked install of the previous one stays with it.
        m_installer = std::make_shared<ScriptedInstaller>();
        parts.installer = m_installer;
        m_controller = std::make_unique<vel::BootstrapController>(std::move(parts));
        connect(m_controller.get(), &vel::BootstrapController::stateChanged, this, &GateHook::stateChanged);
        vel::GateViewModel::Dependencies deps;
        deps.controller = m_controller.get();
        deps.deviceLanguage = language;
        deps.storedLanguage = []() -> std::optional<QString> { return std::nullopt; };
        m_model = std::make_unique<vel::GateViewModel>(deps);
        emit modelChanged();
        vel::fireAndForget(m_controller->start(), QStringLiteral("test gate: "));
    }
    QObject *model() const { return m_model.get(); }
    QString state() const {
        if (!m_controller) return QString();
        if (std::holds_alternative<vel::BootstrapUpdateAvailable>(m_controller->state())) return QStringLiteral("update");
        if (std::holds_alternative<vel::BootstrapUpdating>(m_controller->state())) return QStringLiteral("updating");
        if (std::holds_alternative<vel::BootstrapUpdateError>(m_controller->state())) return QStringLiteral("updateError");
        return std::holds_alternative<vel::BootstrapFailed>(m_controller->state()) ? QStringLiteral("failed")
                                                                                   : QStringLiteral("other");
    }

signals:
    void modelChanged();
    void stateChanged();

private:
    std::shared_ptr<ScriptedInstaller> m_installer;
    std::unique_ptr<vel::BootstrapController> m_controller;
    std::unique_ptr<vel::GateViewModel> m_model;
};

inline QCoro::Task<> handledAtOnce() { co_return; }

// Sample catalog items as QML receives them, and the plays the detail pages
// hand to the profile gate, recorded instead of played: what a press played
// and whether it forced the choice of player.
class DetailHook : public QObject {
    Q_OBJECT
    Q_PROPERTY(int plays READ plays NOTIFY played)
    Q_PROPERTY(QString lastId READ lastId NOTIFY played)
    Q_PROPERTY(bool lastForcedChoice READ lastForcedChoice NOTIFY played)
public:
    Q_INVOKABLE QVariant item(const QString &id) const {
        const auto found = vel::demoCatalogById().constFind(id);
        return found == vel::demoCatalogById().cend() ? QVariant() : QVariant::fromValue(*found);
    }
    Q_INVOKABLE void recordPlays() {
        if (!m_saved) m_saved = vel::profilePlayGate();
        m_plays = 0;
        vel::profilePlayGate() = [this](QList<vel::MediaItem> items, vel::DetailPlayOptions options) {
            ++m_plays;
            const int at = std::clamp(options.startIndex, 0, int(items.size()) - 1);
            m_lastId = items.isEmpty() ? QString() : items.at(at).id();
            m_forced = options.forceMethodChoice;
            emit played();
            return handledAtOnce();
        };
    }
    Q_INVOKABLE void restorePlays() {
        if (m_saved) vel::profilePlayGate() = *std::exchange(m_saved, std::nullopt);
        m_plays = 0;
        m_lastId.clear();
        m_forced = false;
    }
    int plays() const { return m_plays; }
    QString lastId() const { return m_lastId; }
    bool lastForcedChoice() const { return m_forced; }

signals:
    void played();

private:
    std::optional<vel::ProfilePlayGate> m_saved;
    int m_plays = 0;
    QString m_lastId;
    bool m_forced = false;
};

// Stands in for a host whose detector answers "a television" (or not): the
// answer reaches the form factor the way a television host's does.
class FormFactorHook : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void setTv(bool tv) { vel::formFactor().attachDetector(std::make_shared<Answer>(tv)); }

private:
    class Answer final : public vel::TvPlatformDetector {
    public:
        explicit Answer(bool tv) : m_tv(tv) {}
        void isTelevision(std::function<void(bool)> answer) override { answer(m_tv); }

    private:
        bool m_tv;
    };
};

// The process's impression sampler over a backend that writes down every
// event and a draw that reports every first sighting, for tests of what the
// rails feed it.
class ImpressionHook : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void record() {
        m_gateway = std::make_shared<vel::test::RecordingAnalyticsGateway>();
        m_service = vel::test::supportedAnalytics(true, m_gateway, m_scheduler);
        vel::appImpressionSampler() = vel::MediaImpressionSampler([] { return 0.0; }, [s = m_service] { return s; });
    }
    Q_INVOKABLE void restore() {
        vel::appImpressionSampler() = vel::MediaImpressionSampler();
        m_service.reset();
        m_gateway.reset();
    }
    // The media impressions received so far, one line each.
    Q_INVOKABLE QStringList events() const {
        QStringList out;
        if (!m_gateway) return out;
        for (const QString &call : m_gateway->sink->calls)
            if (call.startsWith(QStringLiteral("media_impression "))) out << call;
        return out;
    }

private:
    vel::test::FakeClock m_clock;
    vel::test::FakeScheduler m_scheduler{m_clock};
    std::shared_ptr<vel::test::RecordingAnalyticsGateway> m_gateway;
    std::shared_ptr<vel::AnalyticsService> m_service;
};

// A playback controller of the tests' own on the fake clock, built on first
// use, for the player's sheets: the sleep timer ends when a test moves time.
class PlaybackHook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controller CONSTANT)
public:
    QObject *controller() { return rig().playback.get(); }
    Q_INVOKABLE void advanceMinutes(int minutes) {
        rig().scheduler.advance(std::chrono::minutes(minutes));
        rig().settle();
    }
    void reset() { m_rig.reset(); }

private:
    vel::test::SessionRig &rig() {
        if (!m_rig) {
            m_rig = std::make_unique<vel::test::SessionRig>(QList<vel::MediaItem>{});
            QQmlEngine::setObjectOwnership(m_rig->playback.get(), QQmlEngine::CppOwnership);
        }
        return *m_rig;
    }
    std::unique_ptr<vel::test::SessionRig> m_rig;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        vel::loadAppFonts();
        // Input is tracked from the start, as the app tracks it.
        vel::InputModality::instance();
    }
    void qmlEngineAvailable(QQmlEngine *engine) {
        engine->addImportPath(QStringLiteral(":/"));
        engine->rootContext()->setContextProperty(QStringLiteral("testLanguage"), &m_language);
        engine->rootContext()->setContextProperty(QStringLiteral("testThemeMode"), &m_themeMode);
        engine->rootContext()->setContextProperty(QStringLiteral("testHistory"), &m_history);
        engine->rootContext()->setContextProperty(QStringLiteral("testGate"), &m_gate);
        engine->rootContext()->setContextProperty(QStringLiteral("testDetail"), &m_detail);
        engine->rootContext()->setContextProperty(QStringLiteral("testFormFactor"), &m_formFactor);
        engine->rootContext()->setContextProperty(QStringLiteral("testImpressions"), &m_impressions);
        engine->rootContext()->setContextProperty(QStringLiteral("testPlayback"), &m_playback);
    }
    // After the last test of the file, before the application object goes:
    // what the tests left under way ends first.
    void cleanupTestCase() {
        vel::appLanguage().setCode(QStringLiteral("en"));
        m_gate.reset();
        m_playback.reset();
        vel::test::settleScheduledWork();
    }

private:
    LanguageHook m_language;
    ThemeModeHook m_themeMode;
    HistoryHook m_history;
    GateHook m_gate;
    DetailHook m_detail;
    FormFactorHook m_formFactor;
    ImpressionHook m_impressions;
    PlaybackHook m_playback;
};

int main(int argc, char **argv) {
    vel::test::prepareEnvironment();
    vel::appLanguage().setCode(QStringLiteral("en"));
    vel::test::registerDownloadsSceneRig();
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "qml", vel::test::qmlTestDir(), &setup);
}

#include "tst_qml_main.moc"
