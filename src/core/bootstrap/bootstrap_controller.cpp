/*
 * Drives start-up as a chain of coroutines that each end in a published state. start() or retry()
 * runs resolveWalk(), which hands a configuration to onResolved(), and that leads to ready, an
 * update offer or a failure. Each walk and each install has its own cancellation token, and a
 * result whose token is no longer current is dropped. m_fallback holds the cached configuration
 * that continueOffline() needs, and m_updateDecision the offer that startUpdate() needs. The
 * controller can be destroyed while a coroutine is suspended, so code that resumes checks for that
 * before it touches members.
 */
#include "bootstrap_controller.h"

#include "app_preferences.h"

#include "core/network/api_config.h"
#include "core/platform/external_link_port.h"
#include "core/sync/connectivity.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <cmath>
#include <typeinfo>
#include <QPointer>

namespace vel {
namespace {

// An exception_ptr can only be inspected by rethrowing and catching it, and rethrowing a null one
// is undefined, so callers pass a caught failure. Only the type's name is returned, which keeps
// the message text out of the log.
QString failureTypeName(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromLatin1(typeid(e).name());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

void printBootstrap(const QString &message) {
    printWithPrefix(QStringLiteral("bootstrap: "), message);
}

} // namespace

// The comparisons are strict. With a minimum of 2.0.0 and an enabled offer of 2.3.0, an installed
// 1.9.0 is mandatory, 2.0.0 follows the offer's own mandatory flag, and 2.3.0 needs nothing.
UpdateDecision evaluateUpdate(const RemoteConfig &config, const SemVer &installed) {
    if (installed < config.minimumSupportedVersion)
        return {UpdateDecisionKind::mandatory, installed, config.update};
    if (config.update.enabled && installed < config.update.latestVersion)
        return {config.update.mandatory ? UpdateDecisionKind::mandatory : UpdateDecisionKind::optional, installed,
                config.update};
    return {UpdateDecisionKind::none, installed, std::nullopt};
}

QCoro::Task<std::optional<SemVer>> readInstalledVersion(AppVersionSource versionLoader) {
    try {
        QString text = versionLoader ? versionLoader() : buildAppVersion();
        const qsizetype plus = text.indexOf(QLatin1Char('+'));
        if (plus >= 0) text.truncate(plus);
        co_return SemVer::tryParse(text.trimmed());
    } catch (...) {
        // Both callers take a missing version as "cannot compare" and let the app open.
        co_return std::nullopt;
    }
}

QCoro::Task<UpdateInstallOutcome> IoUpdateInstaller::install(UpdateConfig update, CancellationTokenPtr token,
                                                             Progress) {
    // The token matters only until the address is handed over; after that there is nothing left
    // here to stop.
    if (token && token->isCancelled()) co_return UpdateInstallOutcome::cancelled;
    try {
        const bool opened = m_links && m_links->openExternal(update.downloadUrl.toString(QUrl::FullyEncoded));
        co_return opened ? UpdateInstallOutcome::openedExternally : UpdateInstallOutcome::installFailed;
    } catch (...) {
        co_return UpdateInstallOutcome::installFailed;
    }
}

std::shared_ptr<UpdateInstaller> createPlatformUpdateInstaller() {
    return std::make_shared<IoUpdateInstaller>(std::shared_ptr<ExternalLinkPort>(createExternalLinkPort()));
}

BootstrapController::BootstrapController(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)),
      m_state(m_parts.enabled ? BootstrapState(BootstrapResolving{}) : BootstrapState(BootstrapReady{})) {
    // Parts left empty get the process-wide defaults. The installer and resolverFactory have none,
    // so whoever needs a walk or an install must supply them; cacheLoader and wentOffline may stay
    // empty and are tested at use.
    if (!m_parts.events) m_parts.events = &appBootstrapEventSink();
    if (!m_parts.clock) m_parts.clock = &systemClock();
    if (!m_parts.installedVersionReader) m_parts.installedVersionReader = [] { return readInstalledVersion(); };
    if (!m_parts.applyBaseUrl) m_parts.applyBaseUrl = &ApiConfig::applyRemoteBaseUrl;
}

// dispose() comes first, so running work is cancelled and nothing more is published. Ending m_life
// then tells coroutines that are still suspended, through the watches they hold, that this object
// is gone.
BootstrapController::~BootstrapController() {
    dispose();
    m_life.end();
}

void BootstrapController::publish(BootstrapState state) {
    if (m_disposed) return;
    // Stored before the signal, so a slot that reads state() sees the new value.
    m_state = std::move(state);
    emit stateChanged();
}

// Events only report progress, so a sink that throws must not stop start-up.
void BootstrapController::emitEvent(const QString &name, const BootstrapEventFields &fields) {
    try {
        m_parts.events->emitEvent(name, fields);
    } catch (...) {
    }
}

// Tokens are compared by identity: a replaced walk stays stale even while a newer one runs. Code
// that resumes after a wait asks this before it publishes.
bool BootstrapController::isCurrentWalk(const CancellationTokenPtr &token) const {
    return !m_disposed && token && m_walkToken == token && !token->isCancelled();
}

CancellationTokenPtr BootstrapController::replaceWalkToken() {
    if (m_walkToken) m_walkToken->cancel();
    m_walkToken = std::make_shared<CancellationToken>();
    return m_walkToken;
}

QCoro::Task<> BootstrapController::start() {
    if (m_disposed || m_started) co_return;
    m_started = true;
    if (!m_parts.enabled) {
        // The constructor already chose this state; publishing it gives listeners their signal.
        publish(BootstrapReady{});
        co_return;
    }
    // Taken once, so the duration that complete() reports spans later retries and the time spent
    // on failure or update screens.
    m_startedAt = m_parts.clock->monotonic();
    co_await resolveWalk();
}

QCoro::Task<> BootstrapController::retry() {
    const QPointer<BootstrapController> self(this);
    if (m_disposed) co_return;
    if (std::holds_alternative<BootstrapFailed>(m_state)) {
        co_await resolveWalk();
        if (!self) co_return;
    } else if (std::holds_alternative<BootstrapUpdateError>(m_state)) {
        co_await startUpdate();
    }
}

QCoro::Task<> BootstrapController::resolveWalk() {
    const QPointer<BootstrapController> self(this);
    const LifeWatch alive = m_life.watch();
    const CancellationTokenPtr token = replaceWalkToken();
    publish(BootstrapResolving{false, false});
    std::exception_ptr failure;
    try {
        Walk walk = co_await m_parts.resolverFactory();
        if (!self) co_return;
        if (!alive) co_return;
        if (isCurrentWalk(token)) {
            // The walk may still hold this callback after the controller is gone, so it carries
            // the watch and asks it before using `this`.
            OnDomainFailed onFailed = [this, alive, token](int) {
                if (alive) onDomainFailed(token);
            };
            const BootstrapResolution resolution = co_await walk(onFailed, token);
            if (!self) co_return;
            if (!alive) co_return;
            if (isCurrentWalk(token)) {
                if (const auto *resolved = std::get_if<BootstrapResolved>(&resolution)) {
                    co_await onResolved(resolved->config, resolved->domainIndex, token);
                    if (!self) co_return;
                    if (!alive) co_return;
                } else if (const auto *exhausted = std::get_if<BootstrapExhausted>(&resolution)) {
                    // Overwritten even when the walk found no cached configuration, so the
                    // published flag and the stored value agree. A cancelled resolution matches
                    // neither branch and publishes nothing.
                    m_fallback = exhausted->cachedConfig;
                    publish(BootstrapFailed{m_fallback.has_value()});
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure && isCurrentWalk(token)) {
        printBootstrap(QStringLiteral("unexpected failure ") + failureTypeName(failure));
        publish(BootstrapFailed{m_fallback.has_value()});
    }
    // A retry or continueOffline() may have installed a newer token meanwhile, and that one must
    // survive. Clearing our own makes isCurrentWalk() false, so a cache look-up that finishes late
    // is dropped.
    if (m_walkToken == token) m_walkToken.reset();
}

void BootstrapController::onDomainFailed(const CancellationTokenPtr &token) {
    if (!isCurrentWalk(token)) return;
    if (const auto *resolving = std::get_if<BootstrapResolving>(&m_state); resolving && !resolving->showConnecting)
        publish(BootstrapResolving{m_fallback.has_value(), true});
    // The look-up runs beside the walk, so going offline can be offered while further domains are
    // still tried. It starts at most once per controller; on a later walk a filled m_fallback
    // makes the offer with the first failed domain.
    if (!m_cacheLookedUp) {
        m_cacheLookedUp = true;
        fireAndForget(lookUpCache(token), QStringLiteral("bootstrap: "));
    }
}

QCoro::Task<> BootstrapController::lookUpCache(CancellationTokenPtr token) {
    const QPointer<BootstrapController> self(this);
    const LifeWatch alive = m_life.watch();
    std::optional<RemoteConfig> cached;
    try {
        if (m_parts.cacheLoader) cached = co_await m_parts.cacheLoader();
        if (!self) co_return;
    } catch (...) {
        cached.reset();
    }
    if (!alive || !cached || !isCurrentWalk(token)) co_return;
    m_fallback = std::move(cached);
    // The state test keeps a late look-up from covering a result that is already published.
    if (std::holds_alternative<BootstrapResolving>(m_state)) publish(BootstrapResolving{true, true});
}

// The arguments are taken by value so that they live in the coroutine's frame across its waits.
QCoro::Task<> BootstrapController::onResolved(RemoteConfig config, int index, CancellationTokenPtr token) {
    const QPointer<BootstrapController> self(this);
    const LifeWatch alive = m_life.watch();
    m_domainIndex = index;
    bool applied = false;
    try {
        // A refused address and a throwing call count the same: the configuration is reported as
        // invalid and the cached one becomes the fallback.
        applied = m_parts.applyBaseUrl(config.api.baseUrl, config.api.version);
    } catch (...) {
        applied = false;
    }
    if (applied) {
        std::optional<SemVer> installed;
        try {
            installed = co_await m_parts.installedVersionReader();
            if (!self) co_return;
        } catch (...) {
            installed.reset();
        }
        if (!alive || !isCurrentWalk(token)) co_return;
        if (!installed) {
            complete();
            co_return;
        }
        UpdateDecision decision = evaluateUpdate(config, *installed);
        if (decision.kind == UpdateDecisionKind::none) {
            complete();
            co_return;
        }
        const bool mandatory = decision.kind == UpdateDecisionKind::mandatory;
        // Stored before publishing, because a slot may call startUpdate() at once and that reads
        // m_updateDecision.
        m_updateDecision = decision;
        emitEvent(mandatory ? QStringLiteral("bootstrap_update_required") : QStringLiteral("bootstrap_update_available"),
                  {{QStringLiteral("domain_index"), qint64(index)}});
        publish(BootstrapUpdateAvailable{std::move(decision)});
        co_return;
    }
    emitEvent(QStringLiteral("bootstrap_config_invalid"),
              {{QStringLiteral("domain_index"), qint64(index)}, {QStringLiteral("error_type"), QStringLiteral("invalidConfig")}});
    // When the first domain answered, no look-up has been started, so the cache may have to be
    // read here.
    std::optional<RemoteConfig> fallback = m_fallback;
    if (!fallback) {
        try {
            if (m_parts.cacheLoader) fallback = co_await m_parts.cacheLoader();
            if (!self) co_return;
        } catch (...) {
            fallback.reset();
        }
        if (!alive) co_return;
    }
    m_cacheLookedUp = true;
    if (!isCurrentWalk(token)) co_return;
    m_fallback = std::move(fallback);
    publish(BootstrapFailed{m_fallback.has_value()});
}

// Ends an online start: without an update, or once an optional one is skipped or opened in the
// browser. Offline starts publish BootstrapReady directly and emit no completion event. The cast
// truncates, so 1.9 ms is reported as 1.
void BootstrapController::complete() {
    BootstrapEventFields fields;
    const Micros elapsed = m_startedAt ? m_parts.clock->monotonic() - *m_startedAt : Micros(0);
    fields.append({QStringLiteral("duration_ms"), qint64(std::chrono::duration_cast<Millis>(elapsed).count())});
    if (m_domainIndex) fields.append({QStringLiteral("domain_index"), qint64(*m_domainIndex)});
    emitEvent(QStringLiteral("bootstrap_completed"), fields);
    publish(BootstrapReady{});
}

void BootstrapController::continueOffline() {
    if (m_disposed || !m_fallback) return;
    bool allowed = false;
    if (const auto *resolving = std::get_if<BootstrapResolving>(&m_state)) allowed = resolving->canContinueOffline;
    if (const auto *failed = std::get_if<BootstrapFailed>(&m_state)) allowed = failed->canContinueOffline;
    if (!allowed) return;
    // Cancels the walk that may still be running and gives the offline evaluation a token of its
    // own, so isCurrentWalk() works for it too.
    const CancellationTokenPtr token = replaceWalkToken();
    const RemoteConfig fallback = *m_fallback;
    try {
        (void)m_parts.applyBaseUrl(fallback.api.baseUrl, fallback.api.version);
    } catch (...) {
    }
    // The walk has just failed to reach the service: the app opens offline,
    // not after the connectivity checks have failed twice of their own.
    if (m_parts.wentOffline) m_parts.wentOffline();
    // With canContinueOffline false, a second call during the evaluation is turned away by the
    // check above.
    publish(BootstrapResolving{false, false});
    fireAndForget(evaluateOffline(fallback, token), QStringLiteral("bootstrap: "));
}

QCoro::Task<> BootstrapController::evaluateOffline(RemoteConfig fallback, CancellationTokenPtr token) {
    const QPointer<BootstrapController> self(this);
    const LifeWatch alive = m_life.watch();
    std::exception_ptr failure;
    try {
        std::optional<SemVer> installed;
        try {
            installed = co_await m_parts.installedVersionReader();
            if (!self) co_return;
        } catch (...) {
            installed.reset();
        }
        if (!alive) co_return;
        if (isCurrentWalk(token)) {
            std::optional<UpdateDecision> decision;
            if (installed) decision = evaluateUpdate(fallback, *installed);
            // Only a mandatory update holds up an offline start; an optional offer or an unknown
            // installed version lets the app open.
            if (decision && decision->kind == UpdateDecisionKind::mandatory) {
                m_updateDecision = decision;
                emitEvent(QStringLiteral("bootstrap_update_required"));
                publish(BootstrapUpdateAvailable{*decision});
            } else {
                publish(BootstrapReady{});
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (failure && isCurrentWalk(token)) {
        printBootstrap(QStringLiteral("offline evaluation failed ") + failureTypeName(failure));
        // A failed evaluation opens the app, where a failed walk would show the failure screen.
        publish(BootstrapReady{});
    }
    if (m_walkToken == token) m_walkToken.reset();
}

QCoro::Task<> BootstrapController::startUpdate() {
    const QPointer<BootstrapController> self(this);
    if (m_disposed) co_return;
    if (!std::holds_alternative<BootstrapUpdateAvailable>(m_state) &&
        !std::holds_alternative<BootstrapUpdateError>(m_state))
        co_return;
    if (!m_updateDecision || !m_updateDecision->update) co_return;
    const LifeWatch alive = m_life.watch();
    // A copy, because it is used again after the install has been awaited.
    const UpdateDecision decision = *m_updateDecision;
    const bool mandatory = decision.kind == UpdateDecisionKind::mandatory;
    if (m_updateToken) m_updateToken->cancel();
    const CancellationTokenPtr token = std::make_shared<CancellationToken>();
    m_updateToken = token;
    m_lastProgress = 0;
    publish(BootstrapUpdating{0, mandatory});

    UpdateInstallOutcome outcome = UpdateInstallOutcome::downloadFailed;
    // Carries the token of this install, so onProgress() can drop reports from one that was
    // cancelled or replaced.
    UpdateInstaller::Progress progress = [this, alive, token, mandatory](double value) {
        if (alive) onProgress(token, value, mandatory);
    };
    try {
        outcome = co_await m_parts.installer->install(*decision.update, token, progress);
        if (!self) co_return;
    } catch (...) {
        if (alive) printBootstrap(QStringLiteral("update install threw ") + failureTypeName(std::current_exception()));
        outcome = UpdateInstallOutcome::downloadFailed;
    }
    // cancelUpdate() clears the token and publishes its own state, so the outcome of that install
    // must not overwrite it.
    if (!alive || m_disposed || m_updateToken != token) co_return;
    m_updateToken.reset();
    switch (outcome) {
    // Opening the browser does not change the installed version. A mandatory update therefore
    // returns to its offer, while an optional one lets the app open.
    case UpdateInstallOutcome::openedExternally:
        if (mandatory)
            publish(BootstrapUpdateAvailable{decision});
        else
            complete();
        break;
    case UpdateInstallOutcome::downloadFailed:
    case UpdateInstallOutcome::checksumMismatch:
    case UpdateInstallOutcome::installFailed:
        publish(BootstrapUpdateError{outcome, mandatory});
        break;
    case UpdateInstallOutcome::cancelled:
        publish(BootstrapUpdateAvailable{decision});
        break;
    }
}

void BootstrapController::onProgress(const CancellationTokenPtr &token, double value, bool mandatory) {
    if (m_disposed || m_updateToken != token) return;
    // NaN is tested first because std::clamp would pass it through.
    const double p = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    // Limits publications to steps of one percent. After 0.50, a report of 0.505 is dropped and
    // 0.52 is published; m_lastProgress moves only on publication, so small steps add up. A report
    // of 1.0 passes regardless of the step.
    if (std::abs(p - m_lastProgress) >= 0.01 || p >= 1.0) {
        m_lastProgress = p;
        publish(BootstrapUpdating{p, mandatory});
    }
}

void BootstrapController::cancelUpdate() {
    if (m_disposed || !m_updateDecision) return;
    const auto *updating = std::get_if<BootstrapUpdating>(&m_state);
    if (!updating || updating->mandatory) return;
    if (m_updateToken) m_updateToken->cancel();
    // Without a current token, startUpdate() ignores whatever the cancelled install still returns.
    m_updateToken.reset();
    publish(BootstrapUpdateAvailable{*m_updateDecision});
}

void BootstrapController::skipUpdate() {
    if (m_disposed) return;
    if (const auto *available = std::get_if<BootstrapUpdateAvailable>(&m_state)) {
        if (available->decision.kind == UpdateDecisionKind::optional) complete();
    } else if (const auto *error = std::get_if<BootstrapUpdateError>(&m_state)) {
        // After a failed optional update the user may still go on into the app; a mandatory one
        // leaves only retry().
        if (!error->mandatory) complete();
    }
}

void BootstrapController::dispose() {
    if (m_disposed) return;
    // Set before the tokens are cancelled, because cancel() runs its listeners at once and they
    // must find a controller that no longer publishes.
    m_disposed = true;
    if (m_walkToken) m_walkToken->cancel();
    if (m_updateToken) m_updateToken->cancel();
    disconnect(this, &BootstrapController::stateChanged, nullptr, nullptr);
}

BootstrapController::Parts appBootstrapParts() {
    auto verifier = std::make_shared<SignedConfigVerifier>(SignedConfigVerifier::builtIn());
    BufferedBootstrapEventSink *events = &appBootstrapEventSink();
    // The clock, version reader and applyBaseUrl are left to the constructor's defaults.
    BootstrapController::Parts parts;
    parts.enabled = true;
    parts.events = events;
    parts.installer = createPlatformUpdateInstaller();
    parts.resolverFactory = [verifier, events]() -> QCoro::Task<BootstrapController::Walk> {
        PreferencesStore *preferences = &appPreferences();
        auto resolver = std::make_shared<ClientOwningResolver>(
            [verifier, events, preferences](QNetworkAccessManager &client) {
                return std::make_unique<BootstrapConfigResolver>(client, BootstrapConfigStore(*preferences), *verifier,
                                                                 *events);
            });
        // The walk shares ownership of its resolver, which therefore lasts while resolveWalk()
        // keeps the Walk in its frame and awaits it.
        BootstrapController::Walk walk = [resolver](BootstrapController::OnDomainFailed onFailed,
                                                    CancellationTokenPtr token) {
            return resolver->resolve(std::move(onFailed), std::move(token));
        };
        co_return walk;
    };
    parts.wentOffline = [] { connectivityPort().markUnreachable(); };
    // Nothing is awaited here; it is a coroutine only to fit the type of the part.
    parts.cacheLoader = [verifier]() -> QCoro::Task<std::optional<RemoteConfig>> {
        const BootstrapConfigStore store(appPreferences());
        co_return store.loadCachedConfig(*verifier);
    };
    return parts;
}

std::unique_ptr<BootstrapController> createAppBootstrapController(QObject *parent) {
    return std::make_unique<BootstrapController>(appBootstrapParts(), parent);
}

} // namespace vel
