/*
 * Drives the sign-in, registration, forgotten-password and reset pages, standing between QML and
 * an AuthController. Setters store what is typed and drop the errors it made stale; submit()
 * validates, publishes the errors and, when there are none, starts a coroutine that copies its
 * input, awaits the controller and touches the page afterwards only if its LifeWatch still holds.
 * A successful sign-in or registration ends in completeAuth(), which chooses the target and
 * navigates. A reset token goes from withResetTokenTakenOut() through the slot into the reset
 * page's constructor, so the location has to be stripped before that page is built.
 */
#include "features/auth/sign_in_pages.h"

#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/notifications/chrome_toasts.h"
#include "core/navigation/router.h"
#include "core/navigation/scroll_state.h"
#include "core/utils/async.h"
#include "features/auth/auth_controller.h"
#include "features/auth/auth_kit.h"
#include "features/auth/autofill_port.h"
#include "features/auth/auth_support.h"

#include <QPointer>
#include <QUrlQuery>

#include "app_localizations.h"

namespace vel {

namespace autofill_detail {
// Returns a reference to the pointer itself, so one function serves both reading and installing.
// Null means that autofillPort() falls back to its own Linux port.
AutofillPort *&installed() {
    static AutofillPort *port = nullptr;
    return port;
}
} // namespace autofill_detail

AutofillPort &autofillPort() {
    static LinuxAutofillPort linuxPort;
    return autofill_detail::installed() ? *autofill_detail::installed() : linuxPort;
}

// Only the pointer is stored and no ownership is taken, so the port must outlive its use here or
// be replaced first. Installing null brings the Linux port back.
void installAutofillPort(AutofillPort *port) { autofill_detail::installed() = port; }

namespace sign_in_detail {
QString textOf(const std::optional<QString> &key) { return key ? authErrorText(*key) : QString(); }
const QString kPrefix = QStringLiteral("[auth] ");
} // namespace sign_in_detail

using namespace sign_in_detail;

void completeAuth(AuthController &controller, const QString &from) {
    // `from` comes from the page's query parameter, so it counts only as far as authReturnTarget()
    // accepts it; otherwise "/" is the fallback handed to the controller.
    const std::optional<QString> back = authReturnTarget(from);
    const QString target = controller.consumeRedirectRoute(back.value_or(QStringLiteral("/")));
    // Another account than the one before starts with a history of its own.
    if (controller.consumeAccountSwitch()) startAfresh(appRouter(), appHistory(), target);
    else goAfterAuth(appRouter(), appHistory(), target);
}

namespace sign_in_detail {
// The arguments are held by value because the coroutine outlives the call that started it. Two
// things may vanish during the wait, the page and the controller, so both are checked before
// completeAuth() uses the raw pointer.
QCoro::Task<> runGoogle(AuthController *controller, QString from, LifeWatch alive) {
    const QPointer<AuthController> controllerAlive(controller);
    auto signingIn = controller->signInWithSocial();
    const bool ok = co_await std::move(signingIn);
    if (ok && alive && controllerAlive) completeAuth(*controller, from);
}
} // namespace sign_in_detail

void pressGoogle(AuthController &controller, QString from, LifeWatch alive) {
    // This test has to come before busy(): if busy() also covers a Google sign-in, the other order
    // would swallow the press meant to cancel it.
    if (controller.socialInProgress()) {
        controller.cancelSocialSignIn();
        return;
    }
    if (controller.busy()) return;
    fireAndForget(runGoogle(&controller, std::move(from), std::move(alive)), kPrefix);
}

// Does nothing when no Google sign-in runs, so the page destructors can call it without a check of
// their own. A password sign-in under way is not cancelled.
void leaveGoogle(AuthController &controller) {
    if (controller.socialInProgress()) controller.cancelSocialSignIn();
}

void LoginPageModel::google() { pressGoogle(m_controller, m_from, m_life.watch()); }
void RegisterPageModel::google() { pressGoogle(m_controller, m_from, m_life.watch()); }

LoginPageModel::LoginPageModel(QObject *parent) : LoginPageModel(demoAuthController(), parent) {}
LoginPageModel::LoginPageModel(AuthController &controller, QObject *parent)
    : QObject(parent), m_controller(controller) {}
LoginPageModel::~LoginPageModel() {
    // The life token ends before the cancel, so a Google coroutine that resumes because of it
    // finds the page gone and does not navigate.
    m_life.end();
    leaveGoogle(m_controller);
}

void LoginPageModel::setFrom(const QString &from) {
    if (from == m_from) return;
    m_from = from;
    emit changed();
}

QString LoginPageModel::emailError() const { return textOf(m_emailError); }
QString LoginPageModel::passwordError() const { return textOf(m_passwordError); }

void LoginPageModel::setEmail(const QString &text) {
    m_email = text;
    // The typed text has no property to read it back, so changed() is needed only when a visible
    // error goes away.
    if (m_emailError) {
        m_emailError.reset();
        emit changed();
    }
}

void LoginPageModel::setPassword(const QString &text) {
    m_password = text;
    if (m_passwordError) {
        m_passwordError.reset();
        emit changed();
    }
}

void LoginPageModel::submit() {
    if (m_controller.busy()) return;
    m_emailError = validateAuthEmail(m_email);
    // Only an empty password is refused here; the minimum length is a rule of registration and
    // reset.
    m_passwordError = m_password.isEmpty() ? std::optional(QStringLiteral("auth.validation.passwordRequired"))
                                           : std::nullopt;
    // Emitted before the early return, so that new errors show and old ones disappear whether or
    // not the request starts.
    emit changed();
    if (m_emailError || m_passwordError) return;
    fireAndForget(runSubmit(), kPrefix);
}

QCoro::Task<> LoginPageModel::runSubmit() {
    const LifeWatch alive = m_life.watch();
    // Copies keep the request on the values that were validated, even if the fields are edited
    // during the wait.
    const QString email = m_email;
    const QString password = m_password;
    auto signingIn = m_controller.login(email, password);
    const bool ok = co_await std::move(signingIn);
    if (!ok) co_return;
    // Done before the liveness check because the sign-in has succeeded even if the page is gone.
    // Everything after the check reads members and needs the page.
    autofillPort().commit();
    if (!alive) co_return;
    completeAuth(m_controller, m_from);
}

// Signals emitted from the constructor would be lost, as no handler can be connected yet, so the
// owed toasts wait for this call. The two checks are independent and both toasts may appear.
void LoginPageModel::firstFrame() {
    const AppLocalizations &t = currentLocalizations();
    if (m_controller.consumePasswordResetCompleted()) emit toastRequested(t.authPasswordUpdated(), chrome::ChromeToasts::Success);
    if (m_controller.consumeAccountDeletionCompleted()) emit toastRequested(t.authAccountDeleted(), chrome::ChromeToasts::Information);
}

void LoginPageModel::goAuthRoute(const QString &route) { goAuth(appRouter(), appHistory(), route, m_from); }
void LoginPageModel::close() { closeAuth(appRouter(), appHistory(), m_from); }

RegisterPageModel::RegisterPageModel(QObject *parent) : RegisterPageModel(demoAuthController(), parent) {}
RegisterPageModel::RegisterPageModel(AuthController &controller, QObject *parent)
    : QObject(parent), m_controller(controller) {}
RegisterPageModel::~RegisterPageModel() {
    // The same order as on the sign-in page: first the watch ends, then the cancel may resume the
    // coroutine.
    m_life.end();
    leaveGoogle(m_controller);
}

void RegisterPageModel::setFrom(const QString &from) {
    if (from == m_from) return;
    m_from = from;
    emit changed();
}

QString RegisterPageModel::nameError() const { return textOf(m_nameError); }
QString RegisterPageModel::emailError() const { return textOf(m_emailError); }
QString RegisterPageModel::passwordError() const { return textOf(m_passwordError); }

void RegisterPageModel::setName(const QString &text) {
    m_name = text;
    m_nameError.reset();
    emit changed();
}

void RegisterPageModel::setEmail(const QString &text) {
    m_email = text;
    m_emailError.reset();
    emit changed();
}

// Clears the mismatch too, since that error compares both password fields. The signal goes out on
// every edit because passwordLongEnough follows the length: typing the eighth character turns it
// true.
void RegisterPageModel::setPassword(const QString &text) {
    m_password = text;
    m_passwordError.reset();
    m_mismatch.reset();
    emit changed();
}

void RegisterPageModel::setConfirmation(const QString &text) {
    m_confirmation = text;
    m_mismatch.reset();
    emit changed();
}

void RegisterPageModel::submit() {
    if (m_controller.busy()) return;
    // All fields are checked before anything returns, so the user sees every error of one attempt
    // together.
    m_nameError = validateDisplayName(m_name);
    m_emailError = validateAuthEmail(m_email);
    // Empty is tested before short, as an empty password would satisfy both. Seven characters are
    // too short and eight pass; size() counts UTF-16 units, so an emoji outside the basic plane
    // counts as two.
    if (m_password.isEmpty()) m_passwordError = QStringLiteral("auth.validation.passwordRequired");
    else if (m_password.size() < kMinPasswordLength) m_passwordError = QStringLiteral("auth.validation.passwordTooShort");
    else m_passwordError.reset();
    // The mismatch holds finished text, whereas the other errors hold keys that textOf()
    // translates when they are read.
    if (m_confirmation != m_password) m_mismatch = currentLocalizations().authPasswordsMismatch();
    else m_mismatch.reset();
    emit changed();
    if (m_nameError || m_emailError || m_passwordError || m_mismatch) return;
    fireAndForget(runSubmit(), kPrefix);
}

QCoro::Task<> RegisterPageModel::runSubmit() {
    const LifeWatch alive = m_life.watch();
    const QString name = m_name;
    const QString email = m_email;
    const QString password = m_password;
    auto registering = m_controller.registerAccount(name, email, password);
    const bool ok = co_await std::move(registering);
    if (!ok) co_return;
    // As on the sign-in page, autofill is told once the account exists, and only the navigation
    // depends on the page still being there.
    autofillPort().commit();
    if (!alive) co_return;
    completeAuth(m_controller, m_from);
}

void RegisterPageModel::goAuthRoute(const QString &route) { goAuth(appRouter(), appHistory(), route, m_from); }
void RegisterPageModel::close() { closeAuth(appRouter(), appHistory(), m_from); }

} // namespace vel

namespace vel {

// One slot for the whole process. take() empties it, so a token put in once reaches one reader.
ResetTokenSlot &resetTokenSlot() {
    static ResetTokenSlot slot;
    return slot;
}

// "/reset-password?x=1&token=abc" puts "abc" into the slot and returns "/reset-password?x=1"; with
// the token as the only item the result has no "?". A location without a token item returns
// nothing and leaves the slot untouched.
std::optional<QString> withResetTokenTakenOut(const QString &location) {
    if (Router::pathOf(location) != QLatin1String("/reset-password")) return std::nullopt;
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    if (q < 0) return std::nullopt;
    QUrlQuery query(location.mid(q + 1));
    if (!query.hasQueryItem(QStringLiteral("token"))) return std::nullopt;
    // Percent escapes are decoded before trimming, so "a%2Bb" is stored as "a+b". An empty token
    // item still replaces what the slot held.
    resetTokenSlot().put(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).trimmed());
    // Of several token items the first was taken above, but all are removed, so none stays behind
    // in the location.
    query.removeAllQueryItems(QStringLiteral("token"));
    const QString rest = query.toString(QUrl::FullyEncoded);
    return QStringLiteral("/reset-password") + (rest.isEmpty() ? QString() : QLatin1Char('?') + rest);
}

// Restores what an earlier instance kept for this location. A restored sent address that is not
// empty opens the page directly in its sent view.
ForgotPasswordPageModel::ForgotPasswordPageModel(QObject *parent)
    : QObject(parent), m_controller(demoAuthController()),
      m_kept(scrollStateRegistry().bucketFor(appRouter().location())) {
    if (m_kept) {
        m_email = m_kept->value(QStringLiteral("forgot-email")).toString();
        m_sentTo = m_kept->value(QStringLiteral("forgot-sent-to")).toString();
    }
}

void ForgotPasswordPageModel::keep() {
    // The bucket is held by QPointer and may be gone by now, so it is tested on every call;
    // without it the page works but keeps nothing.
    if (!m_kept) return;
    m_kept->setValue(QStringLiteral("forgot-email"), m_email);
    m_kept->setValue(QStringLiteral("forgot-sent-to"), m_sentTo);
}
ForgotPasswordPageModel::~ForgotPasswordPageModel() { m_life.end(); }

void ForgotPasswordPageModel::setFrom(const QString &from) {
    if (from == m_from) return;
    m_from = from;
    emit changed();
}

QString ForgotPasswordPageModel::emailError() const { return textOf(m_emailError); }

void ForgotPasswordPageModel::setEmail(const QString &text) {
    m_email = text;
    // Saved on every edit because the destructor saves nothing.
    keep();
    if (m_emailError) {
        m_emailError.reset();
        emit changed();
    }
}

void ForgotPasswordPageModel::submit() {
    if (m_controller.busy()) return;
    m_emailError = validateAuthEmail(m_email);
    emit changed();
    // The trimmed address is validated input for the request only; the field and the kept state
    // stay as typed.
    if (!m_emailError) fireAndForget(runSubmit(m_email.trimmed()), kPrefix);
}

QCoro::Task<> ForgotPasswordPageModel::runSubmit(QString address) {
    const LifeWatch alive = m_life.watch();
    auto sending = m_controller.sendForgotPassword(address);
    const bool ok = co_await std::move(sending);
    if (!ok || !alive) co_return;
    // Setting this address is what switches to the sent view; after a failure the form stays.
    m_sentTo = address;
    keep();
    emit changed();
}

void ForgotPasswordPageModel::resend() {
    // Raising the flag before the coroutine starts makes a second press during the wait do
    // nothing.
    if (m_sentTo.isEmpty() || m_resending) return;
    m_resending = true;
    emit changed();
    fireAndForget(runResend(), kPrefix);
}

QCoro::Task<> ForgotPasswordPageModel::runResend() {
    const LifeWatch alive = m_life.watch();
    const QString address = m_sentTo;
    auto sending = m_controller.sendForgotPassword(address);
    const bool ok = co_await std::move(sending);
    // Only liveness is tested here, not success: the flag must also come down after a failed
    // request, or resend() would refuse every later press.
    if (!alive) co_return;
    m_resending = false;
    emit changed();
    if (ok) emit toastRequested(currentLocalizations().authResentToast(), chrome::ChromeToasts::Success);
}

void ForgotPasswordPageModel::goAuthRoute(const QString &route) { goAuth(appRouter(), appHistory(), route, m_from); }
void ForgotPasswordPageModel::close() { closeAuth(appRouter(), appHistory(), m_from); }

// Members are initialized in the order of their declaration, so m_initialEmail must stay declared
// before m_email, which copies it. Taking the token empties the slot, so a second page built from
// the same link has to rely on the kept state.
ResetPasswordPageModel::ResetPasswordPageModel(QObject *parent)
    : QObject(parent), m_controller(demoAuthController()),
      m_kept(scrollStateRegistry().bucketFor(appRouter().location())),
      m_initialEmail(appRouter().queryValue(QStringLiteral("email"))), m_email(m_initialEmail),
      m_token(resetTokenSlot().take()) {
    // A link just opened brings its token; a return by back finds the one
    // it left with.
    if (m_token.isEmpty() && m_kept) {
        m_token = m_kept->value(QStringLiteral("reset-token")).toString();
        // Restored along with the token because a finished reset keeps an empty one; without this
        // flag the page would come back as "missingToken".
        m_done = m_kept->value(QStringLiteral("reset-done")).toBool();
    }
    // Saved at once, as the slot is now empty and a return by back could not find the token
    // otherwise. For a fresh link this also overwrites an earlier "done" with false.
    keep();
}

// The typed e-mail and passwords are left out: after a return the e-mail comes from the route
// again and the passwords start empty.
void ResetPasswordPageModel::keep() {
    if (!m_kept) return;
    m_kept->setValue(QStringLiteral("reset-token"), m_token);
    m_kept->setValue(QStringLiteral("reset-done"), m_done);
}
ResetPasswordPageModel::~ResetPasswordPageModel() { m_life.end(); }

void ResetPasswordPageModel::setFrom(const QString &from) {
    if (from == m_from) return;
    m_from = from;
    emit changed();
}

QString ResetPasswordPageModel::view() const {
    // Tested first because success clears the token; the other order would show "missingToken"
    // after a finished reset.
    if (m_done) return QStringLiteral("done");
    return m_token.isEmpty() ? QStringLiteral("missingToken") : QStringLiteral("form");
}

QString ResetPasswordPageModel::emailError() const { return textOf(m_emailError); }
QString ResetPasswordPageModel::passwordError() const { return textOf(m_passwordError); }

void ResetPasswordPageModel::setEmail(const QString &text) {
    m_email = text;
    m_emailError.reset();
    emit changed();
}

void ResetPasswordPageModel::setPassword(const QString &text) {
    m_password = text;
    m_passwordError.reset();
    m_mismatch.reset();
    emit changed();
}

void ResetPasswordPageModel::setConfirmation(const QString &text) {
    m_confirmation = text;
    m_mismatch.reset();
    emit changed();
}

void ResetPasswordPageModel::submit() {
    // Besides a running flow, a missing token or a finished reset also stops the submit, matching
    // the views that show no form.
    if (m_controller.busy() || m_token.isEmpty() || m_done) return;
    m_emailError = validateAuthEmail(m_email);
    // The 8 has to agree with passwordLongEnough() in the header, or the page's hint and this
    // check would give different answers.
    if (m_password.isEmpty()) m_passwordError = QStringLiteral("auth.validation.passwordRequired");
    else if (m_password.size() < 8) m_passwordError = QStringLiteral("auth.validation.passwordTooShort");
    else m_passwordError.reset();
    if (m_confirmation != m_password) m_mismatch = currentLocalizations().authPasswordsMismatch();
    else m_mismatch.reset();
    emit changed();
    if (m_emailError || m_passwordError || m_mismatch) return;
    fireAndForget(runSubmit(), kPrefix);
}

QCoro::Task<> ResetPasswordPageModel::runSubmit() {
    const LifeWatch alive = m_life.watch();
    const QString email = m_email;
    const QString password = m_password;
    // Copied like the other values, so the request does not depend on members while it waits.
    const QString token = m_token;
    auto resetting = m_controller.resetPassword(email, password, token);
    const bool ok = co_await std::move(resetting);
    if (!ok) co_return;
    autofillPort().commit();
    // The done view says it; the sign-in page owes no toast.
    (void)m_controller.consumePasswordResetCompleted();
    // The completion flag is already consumed at this point, with or without a page; from here on
    // members are written.
    if (!alive) co_return;
    m_done = true;
    // Spent: nothing keeps it any longer.
    m_token.clear();
    // Called after both changes, so the kept state loses the token and gains the "done" mark in
    // one go.
    keep();
    emit changed();
}

void ResetPasswordPageModel::goAuthRoute(const QString &route) { goAuth(appRouter(), appHistory(), route, m_from); }
void ResetPasswordPageModel::close() { closeAuth(appRouter(), appHistory(), m_from); }

} // namespace vel
