#include "app/bootstrap/gate_view_model.h"

#include "app_localizations.h"
#include "core/bootstrap/app_preferences.h"
#include "core/bootstrap/bootstrap_controller.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>

namespace vel {

namespace {
template<typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
} // namespace

GateViewModel::GateViewModel(Dependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    if (m_deps.deviceLanguage.isEmpty()) m_deps.deviceLanguage = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    if (!m_deps.storedLanguage) {
        m_deps.storedLanguage = []() -> std::optional<QString> {
            return appPreferences().getString(QStringLiteral("settings.language_code"));
        };
    }
    m_language = deviceOrFallback(m_deps.deviceLanguage);
    BootstrapController *controller = m_deps.controller;
    m_deps.controller = nullptr;
    setController(controller);
}

void GateViewModel::setController(BootstrapController *controller) {
    if (controller == m_deps.controller) return;
    if (m_deps.controller) disconnect(m_deps.controller, nullptr, this, nullptr);
    m_deps.controller = controller;
    if (controller) connect(controller, &BootstrapController::stateChanged, this, &GateViewModel::changed);
    emit changed();
}

QString GateViewModel::deviceOrFallback(const QString &deviceLanguage) {
    const QString code = deviceLanguage.toLower();
    return code == QLatin1String("en") || code == QLatin1String("fa") ? code : QStringLiteral("fa");
}

void GateViewModel::loadPersistedLanguage() {
    std::optional<QString> stored;
    try {
        stored = m_deps.storedLanguage();
    } catch (...) {
        return;
    }
    if (!stored || (*stored != QLatin1String("en") && *stored != QLatin1String("fa")) || *stored == m_language) return;
    m_language = *stored;
    emit changed();
}

GateViewModel::View GateViewModel::view() const {
    if (!m_deps.controller) return View::Splash;
    const bool hasDecision = m_deps.controller->updateDecision().has_value();
    return std::visit(Overloaded{
                          [](const BootstrapFailed &) { return View::Panel; },
                          [](const BootstrapUpdateAvailable &) { return View::Update; },
                          [hasDecision](const BootstrapUpdating &) { return hasDecision ? View::Update : View::Splash; },
                          [hasDecision](const BootstrapUpdateError &) { return hasDecision ? View::Update : View::Splash; },
                          [](const auto &) { return View::Splash; },
                      },
                      m_deps.controller->state());
}

QString GateViewModel::statusText() const {
    if (!m_deps.controller) return QString();
    const auto *resolving = std::get_if<BootstrapResolving>(&m_deps.controller->state());
    return resolving && resolving->showConnecting ? lookupAppLocalizations(m_language)->gateConnecting() : QString();
}

bool GateViewModel::offlineAction() const {
    if (!m_deps.controller) return false;
    const BootstrapState &state = m_deps.controller->state();
    if (const auto *resolving = std::get_if<BootstrapResolving>(&state))
        return resolving->showConnecting && resolving->canContinueOffline;
    if (const auto *failed = std::get_if<BootstrapFailed>(&state)) return failed->canContinueOffline;
    return false;
}

bool GateViewModel::mandatory() const {
    if (!m_deps.controller) return false;
    const BootstrapState &state = m_deps.controller->state();
    if (const auto *offer = std::get_if<BootstrapUpdateAvailable>(&state))
        return offer->decision.kind == UpdateDecisionKind::mandatory;
    if (const auto *running = std::get_if<BootstrapUpdating>(&state)) return running->mandatory;
    if (const auto *error = std::get_if<BootstrapUpdateError>(&state)) return error->mandatory;
    return false;
}

bool GateViewModel::updating() const {
    return m_deps.controller && std::holds_alternative<BootstrapUpdating>(m_deps.controller->state());
}

qreal GateViewModel::progress() const {
    if (!m_deps.controller) return 0;
    const auto *running = std::get_if<BootstrapUpdating>(&m_deps.controller->state());
    if (!running || !(running->progress == running->progress)) return 0; // NaN counts as 0
    return std::clamp(running->progress, 0.0, 1.0);
}

QVariantMap GateViewModel::texts() const {
    const auto l10n = lookupAppLocalizations(m_language);
    return {
        {QStringLiteral("wordmark"), l10n->gateWordmark()},
        {QStringLiteral("continueOffline"), l10n->gateContinueOffline()},
        {QStringLiteral("failedTitle"), l10n->gateFailedTitle()},
        {QStringLiteral("failedMessage"), l10n->gateFailedMessage()},
        {QStringLiteral("retry"), l10n->gateRetry()},
        {QStringLiteral("updateRequired"), l10n->gateUpdateRequired()},
        {QStringLiteral("updateAvailable"), l10n->gateUpdateAvailable()},
        {QStringLiteral("updateNow"), l10n->gateUpdateNow()},
        {QStringLiteral("later"), l10n->gateUpdateLater()},
        {QStringLiteral("cancel"), l10n->gateUpdateCancel()},
        {QStringLiteral("unsupported"), l10n->gateUpdateUnsupported()},
    };
}

void GateViewModel::retry() {
    if (m_deps.controller) fireAndForget(m_deps.controller->retry(), QStringLiteral("bootstrap retry failed: "));
}
void GateViewModel::continueOffline() {
    if (m_deps.controller) m_deps.controller->continueOffline();
}
void GateViewModel::startUpdate() {
    if (m_deps.controller) fireAndForget(m_deps.controller->startUpdate(), QStringLiteral("update failed: "));
}
void GateViewModel::skipUpdate() {
    if (m_deps.controller) m_deps.controller->skipUpdate();
}
void GateViewModel::cancelUpdate() {
    if (m_deps.controller) m_deps.controller->cancelUpdate();
}

} // namespace vel
