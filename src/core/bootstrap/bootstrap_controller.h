#pragma once
// The start-up state machine between the process entry and the application:
// it walks the mirrors for a configuration, applies its API address, weighs
// the installed version against the configuration's minimum and update offer,
// and publishes one state at a time for the gate and the update screen.

#include "cancellation.h"
#include "config_resolver.h"
#include "core/utils/lifetime.h"
#include "signed_config.h"

#include "core/utils/clock.h"
#include "core/version/semver.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vel {

class ExternalLinkPort;

enum class UpdateDecisionKind { none, optional, mandatory };

struct UpdateDecision {
    UpdateDecisionKind kind = UpdateDecisionKind::none;
    SemVer installed;
    std::optional<UpdateConfig> update; // none when the kind is none
};

enum class UpdateInstallOutcome { openedExternally, downloadFailed, checksumMismatch, installFailed, cancelled };

struct BootstrapResolving {
    bool canContinueOffline = false;
    bool showConnecting = false;
};
struct BootstrapReady {};
struct BootstrapFailed {
    bool canContinueOffline = false;
};
struct BootstrapUpdateAvailable {
    UpdateDecision decision;
};
struct BootstrapUpdating {
    double progress = 0;
    bool mandatory = false;
};
struct BootstrapUpdateError {
    UpdateInstallOutcome outcome = UpdateInstallOutcome::installFailed;
    bool mandatory = false;
};
using BootstrapState = std::variant<BootstrapResolving, BootstrapReady, BootstrapFailed, BootstrapUpdateAvailable,
                                    BootstrapUpdating, BootstrapUpdateError>;

// First match wins: below the minimum is mandatory whatever the offer says.
UpdateDecision evaluateUpdate(const RemoteConfig &config, const SemVer &installed);

// The version text cut before "+", trimmed and parsed; nothing on any failure.
QCoro::Task<std::optional<SemVer>> readInstalledVersion(AppVersionSource versionLoader = buildAppVersion);

class UpdateInstaller {
public:
    using Progress = std::function<void(double)>;
    virtual ~UpdateInstaller() = default;
    virtual QCoro::Task<UpdateInstallOutcome> install(UpdateConfig update, CancellationTokenPtr token,
                                                      Progress progress) = 0;
};

// The desktop installer hands the download address to the system's browser.
// It runs nothing itself, so it neither reports progress nor checks "sha256";
// an installer that ran the download in place would have to check it first.
class IoUpdateInstaller final : public UpdateInstaller {
public:
    explicit IoUpdateInstaller(std::shared_ptr<ExternalLinkPort> links) : m_links(std::move(links)) {}
    QCoro::Task<UpdateInstallOutcome> install(UpdateConfig update, CancellationTokenPtr token,
                                              Progress progress) override;

private:
    std::shared_ptr<ExternalLinkPort> m_links;
};

std::shared_ptr<UpdateInstaller> createPlatformUpdateInstaller();

class BootstrapController : public QObject {
    Q_OBJECT
public:
    using OnDomainFailed = std::function<void(int)>;
    using Walk = std::function<QCoro::Task<BootstrapResolution>(OnDomainFailed, CancellationTokenPtr)>;

    struct Parts {
        bool enabled = true;
        BufferedBootstrapEventSink *events = nullptr;
        std::shared_ptr<UpdateInstaller> installer;
        std::function<QCoro::Task<std::optional<RemoteConfig>>()> cacheLoader;
        // Each call answers a fresh walk (a ClientOwningResolver's resolve).
        std::function<QCoro::Task<Walk>()> resolverFactory;
        std::function<QCoro::Task<std::optional<SemVer>>()> installedVersionReader;
        std::function<bool(const QString &baseUrl, const QString &version)> applyBaseUrl;
        // Told when the user chose to go on offline; empty: nobody is.
        std::function<void()> wentOffline;
        Clock *clock = nullptr;
    };

    explicit BootstrapController(Parts parts, QObject *parent = nullptr);
    ~BootstrapController() override;

    const BootstrapState &state() const { return m_state; }
    const std::optional<UpdateDecision> &updateDecision() const { return m_updateDecision; }

    QCoro::Task<> start();
    QCoro::Task<> retry();
    QCoro::Task<> startUpdate();
    void continueOffline();
    void cancelUpdate();
    void skipUpdate();
    void dispose();

signals:
    // Every publication, even of an equal state.
    void stateChanged();

private:
    QCoro::Task<> resolveWalk();
    QCoro::Task<> onResolved(RemoteConfig config, int index, CancellationTokenPtr token);
    QCoro::Task<> lookUpCache(CancellationTokenPtr token);
    QCoro::Task<> evaluateOffline(RemoteConfig fallback, CancellationTokenPtr token);
    void onDomainFailed(const CancellationTokenPtr &token);
    void complete();
    void publish(BootstrapState state);
    void emitEvent(const QString &name, const BootstrapEventFields &fields = {});
    void onProgress(const CancellationTokenPtr &token, double value, bool mandatory);
    bool isCurrentWalk(const CancellationTokenPtr &token) const;
    CancellationTokenPtr replaceWalkToken();

    Parts m_parts;
    BootstrapState m_state;
    std::optional<UpdateDecision> m_updateDecision;
    std::optional<Micros> m_startedAt;
    std::optional<RemoteConfig> m_fallback;
    std::optional<int> m_domainIndex;
    CancellationTokenPtr m_walkToken;
    CancellationTokenPtr m_updateToken;
    double m_lastProgress = 0;
    bool m_disposed = false;
    bool m_started = false;
    bool m_cacheLookedUp = false;
    LifeToken m_life;
};

// The parts of this process's controller: the built-in key, the shared event
// sink, the desktop installer, walks over fresh clients, the app's
// preferences, and the shared connectivity port that the user's choice to go
// on offline marks unreachable.
BootstrapController::Parts appBootstrapParts();
// The controller over appBootstrapParts().
std::unique_ptr<BootstrapController> createAppBootstrapController(QObject *parent = nullptr);

} // namespace vel
