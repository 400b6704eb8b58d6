#pragma once
// The state of the sign-in and registration pages over the process-wide
// AuthController: the typed values (write-only: no password is readable from
// QML), the field errors shown after a submit, and the completion that takes
// the user back to where they came from.

#include "core/utils/lifetime.h"
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vel {

class AuthController;
class ScrollBucket;

class LoginPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The "from" query parameter as given; validated before any use.
    Q_PROPERTY(QString from READ from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
public:
    explicit LoginPageModel(QObject *parent = nullptr);
    explicit LoginPageModel(AuthController &controller, QObject *parent = nullptr);
    // Leaving the page ends a Google sign-in that still waits for the browser.
    ~LoginPageModel() override;

    QString from() const { return m_from; }
    void setFrom(const QString &from);
    QString emailError() const;
    QString passwordError() const;

    Q_INVOKABLE void setEmail(const QString &text);
    Q_INVOKABLE void setPassword(const QString &text);
    // Ignored while a flow runs.
    Q_INVOKABLE void submit();
    // The toasts owed from a finished reset or deletion (each once).
    Q_INVOKABLE void firstFrame();
    // The Google button: cancels a running Google sign-in, else starts one
    // unless another flow runs; a completed one finishes the page.
    Q_INVOKABLE void google();
    Q_INVOKABLE void goAuthRoute(const QString &route);
    Q_INVOKABLE void close();

signals:
    void changed();
    // kind: a ChromeToasts kind.
    void toastRequested(const QString &text, int kind);

private:
    QCoro::Task<> runSubmit();

    AuthController &m_controller;
    QString m_from;
    QString m_email;
    QString m_password;
    std::optional<QString> m_emailError;
    std::optional<QString> m_passwordError;
    LifeToken m_life;
};

class RegisterPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString from READ from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString mismatch READ mismatch NOTIFY changed)
    // At least 8 characters as typed (spaces count).
    Q_PROPERTY(bool passwordLongEnough READ passwordLongEnough NOTIFY changed)
public:
    static constexpr int kMinPasswordLength = 8;
    explicit RegisterPageModel(QObject *parent = nullptr);
    explicit RegisterPageModel(AuthController &controller, QObject *parent = nullptr);
    // Leaving the page ends a Google sign-in that still waits for the browser.
    ~RegisterPageModel() override;

    QString from() const { return m_from; }
    void setFrom(const QString &from);
    QString nameError() const;
    QString emailError() const;
    QString passwordError() const;
    QString mismatch() const { return m_mismatch.value_or(QString()); }
    bool passwordLongEnough() const { return m_password.size() >= kMinPasswordLength; }

    Q_INVOKABLE void setName(const QString &text);
    Q_INVOKABLE void setEmail(const QString &text);
    Q_INVOKABLE void setPassword(const QString &text);
    Q_INVOKABLE void setConfirmation(const QString &text);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void google();
    Q_INVOKABLE void goAuthRoute(const QString &route);
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    QCoro::Task<> runSubmit();

    AuthController &m_controller;
    QString m_from;
    QString m_name, m_email, m_password, m_confirmation;
    std::optional<QString> m_nameError, m_emailError, m_passwordError, m_mismatch;
    LifeToken m_life;
};

// After a successful sign-in or registration: the parked route, else the
// return target, else "/".
void completeAuth(AuthController &controller, const QString &from);
// The Google button's press for a page whose liveness `alive` tells.
void pressGoogle(AuthController &controller, QString from, LifeWatch alive);
// A sign-in page goes away (Escape, its close button, another route, the
// window closing): a Google sign-in still running is cancelled, so its
// loopback listener closes now rather than at the end of its wait.
void leaveGoogle(AuthController &controller);

} // namespace vel

namespace vel {

// The reset token of the link being opened. The route hands it over here and
// drops it from the location, so no history entry, log line or page key ever
// holds it; the reset page takes it once, and keeps it in memory only, in the
// state its entry finds again on a return by back.
class ResetTokenSlot {
public:
    void put(QString token) { m_token = std::move(token); }
    QString take() {
        QString t = std::move(m_token);
        m_token.clear();
        return t;
    }

private:
    QString m_token;
};
ResetTokenSlot &resetTokenSlot();
// "/reset-password?…token=…": the token moved into the slot and the
// location without it; none for any other location.
std::optional<QString> withResetTokenTakenOut(const QString &location);

class ForgotPasswordPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString from READ from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    // Empty until a link was sent; then the sent view shows.
    Q_PROPERTY(QString sentTo READ sentTo NOTIFY changed)
    // The address as typed: what the field shows when the page comes back.
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(bool resending READ resending NOTIFY changed)
public:
    explicit ForgotPasswordPageModel(QObject *parent = nullptr);
    ~ForgotPasswordPageModel() override;
    QString from() const { return m_from; }
    void setFrom(const QString &from);
    QString emailError() const;
    QString sentTo() const { return m_sentTo; }
    QString email() const { return m_email; }
    bool resending() const { return m_resending; }

    Q_INVOKABLE void setEmail(const QString &text);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void resend();
    Q_INVOKABLE void goAuthRoute(const QString &route);
    Q_INVOKABLE void close();

signals:
    void changed();
    // kind: a ChromeToasts kind.
    void toastRequested(const QString &text, int kind);

private:
    QCoro::Task<> runSubmit(QString address);
    QCoro::Task<> runResend();
    void keep();

    AuthController &m_controller;
    // The state a return by back finds again (a new visit starts empty).
    QPointer<ScrollBucket> m_kept;
    QString m_from, m_email, m_sentTo;
    std::optional<QString> m_emailError;
    bool m_resending = false;
    LifeToken m_life;
};

class ResetPasswordPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString from READ from WRITE setFrom NOTIFY changed)
    // The route's e-mail, for the prefilled field.
    Q_PROPERTY(QString initialEmail READ initialEmail CONSTANT)
    // "form", "missingToken" or "done".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString mismatch READ mismatch NOTIFY changed)
    Q_PROPERTY(bool passwordLongEnough READ passwordLongEnough NOTIFY changed)
public:
    // Takes the token from resetTokenSlot(), else from the state a return by
    // back finds, and the e-mail from the route.
    explicit ResetPasswordPageModel(QObject *parent = nullptr);
    ~ResetPasswordPageModel() override;
    QString from() const { return m_from; }
    void setFrom(const QString &from);
    QString initialEmail() const { return m_initialEmail; }
    QString view() const;
    QString emailError() const;
    QString passwordError() const;
    QString mismatch() const { return m_mismatch.value_or(QString()); }
    bool passwordLongEnough() const { return m_password.size() >= 8; }

    Q_INVOKABLE void setEmail(const QString &text);
    Q_INVOKABLE void setPassword(const QString &text);
    Q_INVOKABLE void setConfirmation(const QString &text);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void goAuthRoute(const QString &route);
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    QCoro::Task<> runSubmit();
    void keep();

    AuthController &m_controller;
    // The state a return by back finds again (a new visit starts empty); in
    // memory only, as it holds the token.
    QPointer<ScrollBucket> m_kept;
    QString m_from, m_initialEmail, m_email, m_token, m_password, m_confirmation;
    std::optional<QString> m_emailError, m_passwordError, m_mismatch;
    bool m_done = false;
    LifeToken m_life;
};

} // namespace vel
