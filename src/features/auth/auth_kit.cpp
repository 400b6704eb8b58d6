#include "features/auth/auth_kit.h"

#include "core/l10n/l10n_support.h"

#include <QQmlEngine>
#include <QRegularExpression>

#include <array>
#include <functional>
#include <vector>

#include "app_localizations.h"

namespace vel {

QString authErrorText(const QString &key) { return authErrorText(key, currentLocalizations()); }

AuthTexts *AuthTexts::create(QQmlEngine *, QJSEngine *) {
    static AuthTexts *instance = new AuthTexts();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

QString authErrorText(const QString &key, const AppLocalizations &t) {
    using Text = QString (AppLocalizations::*)() const;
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
    return {index == 0 ? 16.0 : 4.0, index == count - 1 ? 16.0 : 4.0};
}

bool authPasswordHintMet(const QString &password) { return password.size() >= 8; }

QPainterPath parseSvgPath(QStringView data) {
    static const QRegularExpression tokenPattern(QStringLiteral("[MmLlHhVvCcSsZz]|-?\\d*\\.?\\d+(?:[eE][-+]?\\d+)?"));
    struct Token {
        QChar command; // null for a number
        double number = 0;
    };
    std::vector<Token> tokens;
    for (auto it = tokenPattern.globalMatch(data); it.hasNext();) {
        const QString text = it.next().captured();
        if (text.size() == 1 && QStringLiteral("MmLlHhVvCcSsZz").contains(text.at(0))) tokens.push_back({text.at(0)});
        else tokens.push_back({QChar(), text.toDouble()});
    }

    QPainterPath path;
    double x = 0, y = 0, sx = 0, sy = 0, qx = 0, qy = 0;
    bool lastWasCubic = false;
    QChar command;
    std::size_t i = 0;
    const auto arity = [](QChar c) -> std::size_t {
        switch (c.toLower().unicode()) {
        case u'm': case u'l': return 2;
        case u'h': case u'v': return 1;
        case u'c': return 6;
        case u's': return 4;
        default: return 0;
        }
    };
    while (i < tokens.size()) {
        const Token &token = tokens[i];
        if (!token.command.isNull()) {
            command = token.command;
            ++i;
            if (command == u'Z' || command == u'z') {
                path.closeSubpath();
                lastWasCubic = false;
                x = sx;
                y = sy;
            }
            continue;
        }
        // A number with no command to repeat (or after a close) is skipped.
        const std::size_t need = arity(command);
        if (command.isNull() || need == 0) {
            ++i;
            continue;
        }
        std::array<double, 6> a{};
        for (std::size_t k = 0; k < need; ++k) {
            if (i + k >= tokens.size() || !tokens[i + k].command.isNull()) return path; // too few numbers left
            a[k] = tokens[i + k].number;
        }
        i += need;
        switch (command.unicode()) {
        case u'M': case u'm': {
            const bool rel = command == u'm';
            x = rel ? x + a[0] : a[0];
            y = rel ? y + a[1] : a[1];
            path.moveTo(x, y);
            sx = x;
            sy = y;
            lastWasCubic = false;
            // Further pairs after a move are lines.
            command = rel ? QChar(u'l') : QChar(u'L');
            break;
        }
        case u'L': case u'l': {
            const bool rel = command == u'l';
            x = rel ? x + a[0] : a[0];
            y = rel ? y + a[1] : a[1];
            path.lineTo(x, y);
            lastWasCubic = false;
            break;
        }
        case u'H': case u'h':
            x = command == u'h' ? x + a[0] : a[0];
            path.lineTo(x, y);
            lastWasCubic = false;
            break;
        case u'V': case u'v':
            y = command == u'v' ? y + a[0] : a[0];
            path.lineTo(x, y);
            lastWasCubic = false;
            break;
        case u'C': case u'c': {
            const double ox = command == u'c' ? x : 0, oy = command == u'c' ? y : 0;
            path.cubicTo(ox + a[0], oy + a[1], ox + a[2], oy + a[3], ox + a[4], oy + a[5]);
            qx = ox + a[2];
            qy = oy + a[3];
            x = ox + a[4];
            y = oy + a[5];
            lastWasCubic = true;
            break;
        }
        case u'S': case u's': {
            const double ox = command == u's' ? x : 0, oy = command == u's' ? y : 0;
            const double c1x = lastWasCubic ? 2 * x - qx : x;
            const double c1y = lastWasCubic ? 2 * y - qy : y;
            path.cubicTo(c1x, c1y, ox + a[0], oy + a[1], ox + a[2], oy + a[3]);
            qx = ox + a[0];
            qy = oy + a[1];
            x = ox + a[2];
            y = oy + a[3];
            lastWasCubic = true;
            break;
        }
        default: break;
        }
    }
    return path;
}

} // namespace vel
