/*
 * Turns authentication message keys into text of the current language and holds the small layout
 * and drawing data of the sign-in form. C++ callers use authErrorText() directly, while QML
 * reaches the same functions through the AuthTexts singleton. The one-argument overload only adds
 * currentLocalizations(); the lookup itself is in the two-argument one.
 */
#include "features/auth/auth_kit.h"

#include "core/l10n/l10n_support.h"

#include <QQmlEngine>

#include <array>

#include "app_localizations.h"

namespace vel {

QString authErrorText(const QString &key) { return authErrorText(key, currentLocalizations()); }

AuthTexts *AuthTexts::create(QQmlEngine *, QJSEngine *) {
    // One instance serves the whole process. CppOwnership keeps a QML engine from deleting it on
    // shutdown, which would leave this static pointer dangling for the next engine.
    static AuthTexts *instance = new AuthTexts();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

QString authErrorText(const QString &key, const AppLocalizations &t) {
    using Text = QString (AppLocalizations::*)() const;
    // The table holds member pointers, not finished strings, so the language follows `t` on each
    // call. Keep the size equal to the number of rows: with a row too few, the last pair would
    // hold null pointers, and an empty key would match it and call through null.
    static const std::array<std::pair<const char *, Text>, 21> table{{
        {"auth.error.invalidCredentials", &AppLocalizations::authErrInvalidCredentials},
        {"auth.error.invalidRegistration", &AppLocalizations::authErrInvalidRegistration},
        {"auth.error.wrongCredentials", &AppLocalizations::authErrWrongCredentials},
        {"auth.error.wrongPassword", &AppLocalizations::authErrWrongPassword},
        {"auth.error.wrongConfirmation", &AppLocalizations::authErrWrongConfirmation},
        {"auth.error.deleteNeedsPassword", &AppLocalizations::authErrDeleteNeedsPassword},
        {"auth.error.accountDeactivated", &AppLocalizations::authErrAccountDeactivated},
        {"auth.error.loginFailed", &AppLocalizations::authErrLoginFailed},
        {"auth.error.registerFailed", &AppLocalizations::authErrRegisterFailed},
        {"auth.error.sessionNotStored", &AppLocalizations::authErrSessionNotStored},
        {"auth.error.socialFailed", &AppLocalizations::authErrLoginFailed},
        {"auth.error.googleUnavailable", &AppLocalizations::authErrGoogleUnavailable},
        {"auth.error.googleTimedOut", &AppLocalizations::authErrGoogleTimedOut},
        {"auth.error.googleBrowserFailed", &AppLocalizations::authErrGoogleBrowserFailed},
        {"auth.error.forgotPasswordFailed", &AppLocalizations::authErrForgotPasswordFailed},
        {"auth.error.resetPasswordFailed", &AppLocalizations::authErrResetPasswordFailed},
        {"auth.validation.emailRequired", &AppLocalizations::authValEmailRequired},
        {"auth.validation.emailInvalid", &AppLocalizations::authValEmailInvalid},
        {"auth.validation.passwordRequired", &AppLocalizations::authValPasswordRequired},
        {"auth.validation.passwordTooShort", &AppLocalizations::authValPasswordTooShort},
        {"auth.validation.nameRequired", &AppLocalizations::authValNameRequired},
    }};
    for (const auto &[name, text] : table)
        if (key == QLatin1String(name)) return (t.*text)();
    return t.authErrFallback();
}

AuthFieldCorners authFieldCorners(int index, int count) {
    // For a count of 3 the pairs are {16, 4}, {4, 4} and {4, 16}; a single field gets {16, 16}.
    return {index == 0 ? 16.0 : 4.0, index == count - 1 ? 16.0 : 4.0};
}

// size() counts UTF-16 units, so a character outside the basic plane, such as most emoji, counts
// as two.
bool authPasswordHintMet(const QString &password) { return password.size() >= 8; }

const std::array<GoogleGMarkLayer, 4> &googleGMarkLayers() {
    // The paths are views into string literals, which live as long as the program, so the layers
    // can be copied freely.
    static const std::array<GoogleGMarkLayer, 4> layers{{
        {u"M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 14.62 0 6.51 5.38 2.56 13.22l7.98 "
         u"6.19C12.43 13.72 17.74 9.5 24 9.5z",
         0xFFEA4335},
        {u"M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19C.92 16.46 0 20.12 0 24c0 3.88.92 "
         u"7.54 2.56 10.78l7.97-6.19z",
         0xFFFBBC05},
        {u"M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 "
         u"6.19C6.51 42.62 14.62 48 24 48z",
         0xFF34A853},
        {u"M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 5.48-4.78 7.18l7.73 6c4.51-4.18 "
         u"7.09-10.36 7.09-17.65z",
         0xFF4285F4},
    }};
    return layers;
}

} // namespace vel
