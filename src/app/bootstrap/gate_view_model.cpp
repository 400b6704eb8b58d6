/*
 * Translates the controller's state into what the start gate draws: which view, which texts and
 * which buttons. The getters compute their answers from the controller's current state and
 * m_language on each read, and the changed signal tells readers to look again. A controller may be
 * absent, in which case the gate shows the splash and user actions do nothing. Actions such as
 * retry or skipUpdate go straight to the controller, whose next state change comes back through
 * the same signal.
 */
#include "app/bootstrap/gate_view_model.h"

#include "app_localizations.h"
#include "core/bootstrap/app_preferences.h"
#include "app/bootstrap/update_screen_rules.h"
#include "core/bootstrap/bootstrap_controller.h"
#include "core/format/digits.h"
#include "core/platform/platform_ports.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"

#include "core/utils/logging.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>

namespace vel {

namespace {
// Merges several lambdas into one visitor for std::visit. A lambda naming the exact state type
// wins over a generic one, so a final const auto & handler takes the states not listed.
template<typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
} // namespace

GateViewModel::GateViewModel(Dependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    // Keeps the part before the underscore: "en_US" becomes "en".
    if (m_deps.deviceLanguage.isEmpty()) m_deps.deviceLanguage = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    if (!m_deps.storedLanguage) {
        m_deps.storedLanguage = []() -> std::optional<QString> {
            return appPreferences().getString(QStringLiteral("settings.language_code"));
        };
    }
    // The device language applies until loadPersistedLanguage is called and finds a different one
    // in the preferences.
    m_language = deviceOrFallback(m_deps.deviceLanguage);
    BootstrapController *controller = m_deps.controller;
    // Cleared first because setController returns early when it is given the controller it already
    // has, and the signal would then never be connected.
    m_deps.controller = nullptr;
    setController(controller);
}

void GateViewModel::setController(BootstrapController *controller) {
    if (controller == m_deps.controller) return;
    // Without this the old controller would go on triggering redraws after it was replaced.
    if (m_deps.controller) disconnect(m_deps.controller, nullptr, this, nullptr);
    m_deps.controller = controller;
    if (controller) connect(controller, &BootstrapController::stateChanged, this, &GateViewModel::changed);
    emit changed();
}

// Limits the language to the two the gate handles: "EN" gives "en", while "de" or an empty code
// gives "fa".
QString GateViewModel::deviceOrFallback(const QString &deviceLanguage) {
    const QString code = deviceLanguage.toLower();
    return code == QLatin1String("en") || code == QLatin1String("fa") ? code : QStringLiteral("fa");
}

// A stored language replaces the current one only if it is "en" or "fa" and differs, so changed is
// emitted just for a real switch. When reading the preference throws, the gate keeps the language
// it has.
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
    // The update view needs a decision to describe. The running and error states may come without
    // one, and the splash is shown then instead of an empty panel.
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
    // The text appears only while resolving and once the controller asks for it; in other states
    // it is empty.
    return resolving && resolving->showConnecting ? lookupAppLocalizations(m_language)->gateConnecting() : QString();
}

// While resolving, the offline button needs the connecting text to be up as well; after a failure
// the controller's permission alone is enough.
bool GateViewModel::offlineAction() const {
    if (!m_deps.controller) return false;
    const BootstrapState &state = m_deps.controller->state();
    if (const auto *resolving = std::get_if<BootstrapResolving>(&state))
        return resolving->showConnecting && resolving->canContinueOffline;
    if (const auto *failed = std::get_if<BootstrapFailed>(&state)) return failed->canContinueOffline;
    return false;
}

// An offer carries this in its decision, whereas the running and error states hold a flag of their
// own, so the answer survives the move from the offer to the download.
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
    // A NaN is not equal to itself. It has to go before the clamp, which would let it through to
    // the rounding in update().
    if (!running || !(running->progress == running->progress)) return 0; // NaN counts as 0
    // A reported 1.2 becomes 1 and -0.1 becomes 0, so the percentage stays between 0 and 100.
    return std::clamp(running->progress, 0.0, 1.0);
}

// The keys are the names QML reads, so renaming one here means renaming it there. The map is built
// anew on each read and needs no clearing when the language changes.
QVariantMap GateViewModel::texts() const {
    const auto l10n = lookupAppLocalizations(m_language);
    return {
        {QStringLiteral("wordmark"), l10n->gateWordmark()},
        {QStringLiteral("windowTitle"), l10n->appWindowTitle()},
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
        {QStringLiteral("installedLabel"), l10n->gateUpdateInstalled()},
        {QStringLiteral("newLabel"), l10n->gateUpdateNew()},
        {QStringLiteral("opensDownloadPage"), l10n->gateUpdateOpensDownloadPage()},
        {QStringLiteral("whatsNew"), l10n->gateUpdateWhatsNew()},
        {QStringLiteral("downloading"), l10n->gateUpdateDownloading()},
        {QStringLiteral("errorTitle"), l10n->gateUpdateErrorTitle()},
        {QStringLiteral("linkHint"), l10n->gateUpdateLinkHint()},
        {QStringLiteral("releaseNotesLink"), l10n->gateUpdateReleaseNotesLink()},
        {QStringLiteral("helpLink"), l10n->gateUpdateHelpLink()},
        {QStringLiteral("profileReadOnly"), l10n->gateProfileReadOnly()},
    };
}

// An open offer brings its own decision. In later states the one remembered by the controller is
// used, which keeps the versions on screen during the download and after an error.
std::optional<UpdateDecision> GateViewModel::shownDecision() const {
    if (!m_deps.controller) return std::nullopt;
    if (const auto *offer = std::get_if<BootstrapUpdateAvailable>(&m_deps.controller->state())) return offer->decision;
    return m_deps.controller->updateDecision();
}

// Builds the update view's data, or an empty map without a decision. Keys such as "latest",
// "note", "percent" and "error" exist only when they apply, so QML must expect them to be missing.
QVariantMap GateViewModel::update() const {
    const std::optional<UpdateDecision> decision = shownDecision();
    if (!decision) return {};
    const auto l10n = lookupAppLocalizations(m_language);
    const bool persian = m_language == QLatin1String("fa");
    const bool isMandatory = mandatory();
    QVariantMap out;
    const QString installed = formatUpdateVersion(decision->installed, m_language);
    out[QStringLiteral("installed")] = installed;
    out[QStringLiteral("hasOffer")] = decision->update.has_value();
    out[QStringLiteral("kicker")] = isMandatory ? l10n->gateUpdateRequired() : l10n->gateUpdateAvailable();
    out[QStringLiteral("subtitle")] =
        isMandatory ? l10n->gateUpdateSubtitleMandatory() : l10n->gateUpdateSubtitleOptional();
    if (decision->update) {
        const QString latest = formatUpdateVersion(decision->update->latestVersion, m_language);
        out[QStringLiteral("latest")] = latest;
        out[QStringLiteral("title")] = l10n->gateUpdateTitlePrefix() + latest;
        out[QStringLiteral("versionLabel")] = l10n->gateUpdateVersionRange(installed, latest);
        if (const std::optional<QString> note = pickReleaseNotes(decision->update->releaseNotes, m_language)) {
            const QStringList pieces = splitReleaseNotes(*note);
            out[QStringLiteral("note")] = note->trimmed();
            // A note that splits into one piece gets no bullets and is left to be shown whole from
            // "note"; three pieces give three bullets.
            out[QStringLiteral("noteBullets")] = pieces.size() > 1 ? pieces : QStringList();
            out[QStringLiteral("notePersian")] = isPersianText(*note);
        }
    } else {
        // With no release to name, the kicker serves as the title too, so it must have been set
        // before this branch.
        out[QStringLiteral("title")] = out.value(QStringLiteral("kicker"));
        out[QStringLiteral("versionLabel")] = l10n->gateUpdateInstalled() + QLatin1Char(' ') + installed;
    }
    if (const auto *running = std::get_if<BootstrapUpdating>(&m_deps.controller->state())) {
        (void)running;
        const qreal value = progress();
        // A progress of 0.426 gives 42.6, rounded to 43. Persian gets its own digits and the
        // Arabic percent sign.
        const QString digits = localizeDigitsForLocale(QString::number(qRound(value * 100)), m_language);
        out[QStringLiteral("percent")] = digits + (persian ? QString(QChar(0x066A)) : QStringLiteral("%"));
    }
    if (const auto *failed = std::get_if<BootstrapUpdateError>(&m_deps.controller->state())) {
        // Outcomes other than the two named here are shown as a failed download.
        out[QStringLiteral("error")] = failed->outcome == UpdateInstallOutcome::checksumMismatch ? l10n->gateUpdateErrorChecksum()
                                       : failed->outcome == UpdateInstallOutcome::installFailed ? l10n->gateUpdateErrorInstaller()
                                                                                                 : l10n->gateUpdateErrorDownload();
    }
    out[QStringLiteral("releasesUrl")] = updateReleasesUrl(m_language).toString();
    out[QStringLiteral("helpUrl")] = updateHelpUrl(m_language).toString();
    return out;
}

// Opens a link only if it equals one of the two addresses that update() gives for the current
// language; other text is ignored. A link read before a language switch may therefore no longer
// match. Exceptions are logged here, so they do not travel back into QML.
void GateViewModel::openLink(const QString &url) {
    if (url != updateReleasesUrl(m_language).toString() && url != updateHelpUrl(m_language).toString()) return;
    try {
        (void)externalLinkPort().openExternal(url);
    } catch (const std::exception &e) {
        printWithPrefix(QStringLiteral("bootstrap: opening link failed "), QString::fromLatin1(typeid(e).name()));
    } catch (...) {
        printWithPrefix(QStringLiteral("bootstrap: opening link failed "), QStringLiteral("unknown"));
    }
}

// retry and startUpdate return tasks that are not awaited, so their failures appear only in the
// log under the given prefix. The other three actions are plain calls.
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
