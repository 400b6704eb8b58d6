/*
 * Backs the blocks of a settings page with objects whose state is read through properties and
 * refreshed by `changed`. Each block gets its collaborators through a constructor, and a shorter
 * constructor fills in the app-wide ones. User actions enter through plain methods; the slow ones
 * hand a coroutine to `fireAndForget`, which changes state around its awaits. The page may destroy
 * a block during an await, so coroutines hold a `QPointer` to it and check that before touching
 * members again. Texts are looked up on each read, which is why most blocks also forward the
 * language change as `changed`.
 */
#include "features/settings/settings_blocks.h"

#include "app_localizations.h"
#include "core/l10n/app_language.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/notifications/notification_prefs.h"
#include "core/notifications/push_client.h"
#include "core/platform/clipboard_port.h"
#include "core/platform/platform_ports.h"
#include "core/bootstrap/app_preferences.h"
#include "core/utils/async.h"
#include "core/version/semver.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_controller.h"

#include <QUrl>

#ifndef VEL_BUILD_NUMBER
// Must expand to a quoted literal, because `readPackage` wraps it in `QStringLiteral`. Without a
// build setting, version 1.4.0 shows as "1.4.0 (0)".
#define VEL_BUILD_NUMBER "0"
#endif

namespace vel {

namespace {
// An empty `toast` function means the shell's own error toast is used.
void errorToastOr(const std::function<void(QString)> &toast, const QString &text) {
    if (toast) toast(text);
    else chrome::ChromeToasts::instance().error(text);
}
} // namespace

// ---- notifications

NotificationsSectionState::NotificationsSectionState(QObject *parent) : NotificationsSectionState(Deps{}, parent) {}

NotificationsSectionState::NotificationsSectionState(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    // Only the fallback prefs are hydrated here; prefs passed in by the caller are used as they
    // come.
    if (!m_deps.prefs) {
        m_deps.prefs = &demoNotificationPrefs();
        m_deps.prefs->ensureHydrated();
    }
    connect(m_deps.prefs, &NotificationPrefs::changed, this, &NotificationsSectionState::changed);
    // `reason` is localized text, so a language switch must make the page read it again.
    connect(&appLanguage(), &AppLanguage::codeChanged, this, &NotificationsSectionState::changed);
}

bool NotificationsSectionState::enabled() const { return m_deps.prefs->enabled(); }

// An empty result means the switch is usable, and `setEnabledTask` relies on that as its gate. The
// capabilities are copied so that the `hasPush` override affects this answer alone.
QString NotificationsSectionState::reason() const {
    PlatformCapabilities caps = kPlatformCapabilities;
    if (m_deps.hasPush) caps.hasPush = *m_deps.hasPush;
    return SettingsAvailability::reasonFor(SettingsRowId::NotificationsPush, currentLocalizations(), caps).value_or(QString());
}

QCoro::Task<> NotificationsSectionState::setEnabledTask(bool enabled) {
    if (!reason().isEmpty()) co_return;
    // Taken out of the members before the first await: the rollback below needs the prefs even if
    // this object is gone by then.
    NotificationPrefs *prefs = m_deps.prefs;
    PushNotificationClient &push = m_deps.push ? *m_deps.push : pushNotificationClient();
    QPointer<NotificationsSectionState> self(this);
    // The preference flips before the service answers, so the switch moves at once. Turning on
    // keeps that value whatever `initAfterLogin` returns; turning off is undone if the token could
    // not be revoked.
    prefs->setEnabled(enabled);
    if (enabled) {
        (void)co_await push.initAfterLogin();
        co_return;
    }
    const bool revoked = co_await push.revokeTokenRegistration();
    if (revoked) co_return;
    prefs->setEnabled(true);
    // The rollback above happens regardless, but the toast function lives in this object, so the
    // message needs it alive.
    if (self) errorToastOr(m_deps.toast, currentLocalizations().settingsPushDisableFailed());
}

void NotificationsSectionState::setEnabled(bool enabled) {
    fireAndForget(setEnabledTask(enabled), QStringLiteral("[settings] "));
}

// ---- profile PIN

ProfilePinHooks &profilePinHooks() {
    // One shared set, returned by reference so it can be replaced. A PIN row copies the hooks when
    // it is built, so wiring them later does not reach rows that already exist.
    static ProfilePinHooks hooks{
        []() -> QCoro::Task<bool> { co_return false; },
        [](QString, QString) -> QCoro::Task<bool> { co_return false; },
        []() -> QCoro::Task<bool> { co_return false; },
    };
    return hooks;
}

ParentalControlsPinRowState::ParentalControlsPinRowState(QObject *parent)
    : ParentalControlsPinRowState(profilePinHooks(), parent) {}

ParentalControlsPinRowState::ParentalControlsPinRowState(ProfilePinHooks hooks, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)) {
    connect(&appLanguage(), &AppLanguage::codeChanged, this, &ParentalControlsPinRowState::changed);
    fireAndForget(readState(), QStringLiteral("[settings] "));
}

QCoro::Task<> ParentalControlsPinRowState::readState() {
    QPointer<ParentalControlsPinRowState> self(this);
    const bool has = co_await m_hooks.hasProfileSwitchPin();
    // `m_state` stays `unknown` until this point, which leaves the subtitle empty rather than
    // showing a wrong state.
    if (!self) co_return;
    m_state = has ? PinState::set : PinState::notSet;
    emit changed();
}

QString ParentalControlsPinRowState::subtitle() const {
    const AppLocalizations &t = currentLocalizations();
    switch (m_state) {
    case PinState::set: return t.settingsChangePin();
    case PinState::notSet: return t.settingsPinNotSet();
    case PinState::unknown: break;
    }
    return QString();
}

// With a PIN stored, the order is verify, then set up; without one, set-up opens directly.
// Cancelling either sheet leaves the state as it was.
QCoro::Task<> ParentalControlsPinRowState::tap() {
    QPointer<ParentalControlsPinRowState> self(this);
    // A copy in the coroutine's own frame keeps the hooks usable across the awaits even if the row
    // is destroyed.
    ProfilePinHooks hooks = m_hooks;
    bool isSet = m_state == PinState::set;
    // A tap can arrive before `readState` has finished. Asking again here keeps a stored PIN from
    // being replaced without verification.
    if (m_state == PinState::unknown) isSet = co_await hooks.hasProfileSwitchPin();
    if (isSet) {
        const AppLocalizations &t = currentLocalizations();
        const bool verified = co_await hooks.verify(t.settingsConfirmPinTitle(), t.settingsConfirmPinSubtitle());
        if (!verified || !self) co_return;
    }
    const bool stored = co_await hooks.setup();
    if (!stored || !self) co_return;
    m_state = PinState::set;
    emit changed();
}

void ParentalControlsPinRowState::activate() { fireAndForget(tap(), QStringLiteral("[settings] ")); }

// ---- account

AccountSectionState::AccountSectionState(QObject *parent)
    : AccountSectionState(demoAuthController(), externalLinkPort(), parent) {}

AccountSectionState::AccountSectionState(AuthController &auth, ExternalLinkPort &links, QObject *parent)
    : QObject(parent), m_auth(auth), m_links(links) {
    connect(&m_auth, &AuthController::changed, this, &AccountSectionState::changed);
    // The legal addresses depend on the language as well as the labels do.
    connect(&appLanguage(), &AppLanguage::codeChanged, this, &AccountSectionState::changed);
}

bool AccountSectionState::signedIn() const { return m_auth.signedIn(); }
QString AccountSectionState::email() const { return m_auth.email(); }
QString AccountSectionState::privacyUrl() const { return LegalLinks::privacyUrl(appLanguage().resolvedCode()); }
QString AccountSectionState::termsUrl() const { return LegalLinks::termsUrl(appLanguage().resolvedCode()); }

void AccountSectionState::openLegal(const QString &url) {
    if (!m_links.openExternal(url)) emit copySheetRequested(url);
}

void AccountSectionState::copyLink(const QString &url) {
    clipboardPort().setText(url);
    chrome::ChromeToasts::instance().success(currentLocalizations().settingsLinkCopied());
}

// The account is gone: nothing of it stays reachable by back.
void AccountSectionState::accountDeleted() { startAfresh(appRouter(), appHistory(), QStringLiteral("/login")); }

// ---- account deletion

DeleteAccountController::DeleteAccountController(QObject *parent) : DeleteAccountController(demoAuthController(), parent) {}

DeleteAccountController::DeleteAccountController(AuthController &auth, QObject *parent) : QObject(parent), m_auth(auth) {
    // Google sign-ins start by typing the word, all others, including no session, with the
    // password. The mode is chosen once here; afterwards only `switchMode` changes it.
    m_wordMode = m_auth.session() && m_auth.session()->signInMethod == SignInMethod::Google;
    connect(&appLanguage(), &AppLanguage::codeChanged, this, &DeleteAccountController::changed);
}

// Only password accounts are held to one mode. With no session the answer is true.
bool DeleteAccountController::canSwitchMode() const {
    return !(m_auth.session() && m_auth.session()->signInMethod == SignInMethod::Password);
}

QString DeleteAccountController::switchModeLabel() const {
    const AppLocalizations &t = currentLocalizations();
    return m_wordMode ? t.settingsUsePassword() : t.settingsUseWord();
}

// Maps error keys to localized text at read time, so a standing error follows a language switch.
// An empty key gives no text, and an unlisted one, such as "auth.error.generic", gives the generic
// message.
QString DeleteAccountController::errorTextFor(const QString &key) {
    const AppLocalizations &t = currentLocalizations();
    if (key.isEmpty()) return QString();
    if (key == QLatin1String("auth.error.wrongConfirmation")) return t.authErrorWrongConfirmation();
    if (key == QLatin1String("auth.validation.passwordRequired")) return t.authErrorPasswordRequired();
    if (key == QLatin1String("auth.error.wrongPassword")) return t.authErrorWrongPassword();
    if (key == QLatin1String("auth.error.deleteNeedsPassword")) return t.authErrorDeleteNeedsPassword();
    if (key == QLatin1String("auth.error.wrongCredentials")) return t.authErrorWrongCredentials();
    if (key == QLatin1String("auth.error.accountDeactivated")) return t.authErrorAccountDeactivated();
    return t.authErrorGeneric();
}

QString DeleteAccountController::errorText() const { return errorTextFor(m_errorKey); }

void DeleteAccountController::switchMode() {
    // Switching during a request is refused, so the mode on screen matches the one that was sent.
    if (m_busy || !canSwitchMode()) return;
    m_wordMode = !m_wordMode;
    // The old error belongs to the field of the mode just left.
    m_errorKey.clear();
    emit changed();
}

// Input is checked locally first, and a failed check sets the error without contacting the
// service. The result is true only when the account was deleted.
QCoro::Task<bool> DeleteAccountController::submit(QString word, QString password) {
    if (m_busy) co_return false;
    // Case and outer spaces are forgiven: " delete " becomes "DELETE" and passes. The password
    // below is taken exactly as typed.
    if (m_wordMode && word.trimmed().toUpper() != QLatin1String("DELETE")) {
        m_errorKey = QStringLiteral("auth.error.wrongConfirmation");
        emit changed();
        co_return false;
    }
    if (!m_wordMode && password.isEmpty()) {
        m_errorKey = QStringLiteral("auth.validation.passwordRequired");
        emit changed();
        co_return false;
    }
    // Set before the await, so a second press returns false instead of sending another deletion.
    m_busy = true;
    m_errorKey.clear();
    emit changed();
    QPointer<DeleteAccountController> self(this);
    AuthController &auth = m_auth;
    // Only the branch for the current mode runs, and the unused credential goes as `nullopt`. The
    // fixed word is sent, not the user's spelling of it.
    const bool ok = m_wordMode ? co_await auth.deleteAccount(QStringLiteral("DELETE"), std::nullopt)
                               : co_await auth.deleteAccount(std::nullopt, password);
    if (!self) co_return ok;
    // `m_busy` stays true on success, so nothing more can be submitted while the sheet closes.
    if (ok) {
        emit deleted();
        co_return true;
    }
    m_busy = false;
    m_errorKey = auth.errorKey().value_or(QStringLiteral("auth.error.generic"));
    emit changed();
    co_return false;
}

// `submit` takes its strings by value, so they outlive the caller's references while the request
// runs.
void DeleteAccountController::submitFields(const QString &word, const QString &password) {
    fireAndForget(submit(word, password), QStringLiteral("[settings] "));
}

// ---- about

QCoro::Task<std::pair<QString, QString>> AboutRowState::readPackage() {
    const auto version = co_await readInstalledAppVersion();
    // The constructor's coroutine catches this and shows the dashes instead.
    if (!version) throw std::runtime_error("no installed version");
    co_return std::pair{*version, QStringLiteral(VEL_BUILD_NUMBER)};
}

AboutRowState::AboutRowState(QObject *parent) : AboutRowState(&AboutRowState::readPackage, parent) {}

AboutRowState::AboutRowState(Reader reader, QObject *parent) : QObject(parent) {
    // The lambda captures nothing and takes all it needs as parameters. Those are kept in the
    // coroutine frame, whereas captures would die with the lambda when the constructor returns.
    auto run = [](QPointer<AboutRowState> self, Reader read) -> QCoro::Task<> {
        QString subtitle;
        try {
            const auto [version, build] = co_await read();
            subtitle = version + QStringLiteral(" (") + build + QLatin1Char(')');
        } catch (...) {
            subtitle = QStringLiteral("— (—)");
        }
        // Checked after both outcomes, since the row may have gone while the read was pending.
        if (!self) co_return;
        self->m_subtitle = subtitle;
        emit self->changed();
    };
    fireAndForget(run(QPointer(this), std::move(reader)), QStringLiteral("[settings] "));
}

void AboutRowState::open() {
    // Encoding keeps the location's own "?" and "&" inside the `from` value: "/settings?tab=2"
    // becomes "%2Fsettings%3Ftab%3D2". The encoded bytes are plain ASCII, so `fromLatin1` loses
    // nothing.
    const QString from = QString::fromLatin1(QUrl::toPercentEncoding(appRouter().location()));
    goOrReplace(appRouter(), QStringLiteral("/releases?from=") + from, appHistory());
}

} // namespace vel
