#pragma once
// The self-contained blocks of the settings page: the push switch, the
// profile-switch PIN row, the account rows with the legal links and account
// deletion, and the version row that leads to the releases page.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vel {

class AuthController;
class ExternalLinkPort;
class NotificationPrefs;
class PushNotificationClient;

// The push switch. On this platform it carries its reason and ignores input;
// the flow behind it runs where push exists.
class NotificationsSectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
public:
    struct Deps {
        NotificationPrefs *prefs = nullptr;        // none: the app's
        PushNotificationClient *push = nullptr;    // none: the app's
        std::optional<bool> hasPush;               // none: the platform's
        std::function<void(QString)> toast;        // none: the shell's
    };
    explicit NotificationsSectionState(QObject *parent = nullptr);
    NotificationsSectionState(Deps deps, QObject *parent);

    bool enabled() const;
    QString reason() const;
    // Flipping the switch; returns once the service answered.
    QCoro::Task<> setEnabledTask(bool enabled);
    Q_INVOKABLE void setEnabled(bool enabled);

signals:
    void changed();

private:
    Deps m_deps;
};

// What the PIN row asks of the profiles work: whether a PIN is stored, the
// verification sheet and the set-up sheet. Until they are wired no PIN is
// stored and the sheets answer "cancelled".
struct ProfilePinHooks {
    std::function<QCoro::Task<bool>()> hasProfileSwitchPin;
    std::function<QCoro::Task<bool>(QString title, QString subtitle)> verify;
    std::function<QCoro::Task<bool>()> setup;
};
ProfilePinHooks &profilePinHooks();

class ParentalControlsPinRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "", "Change PIN" or "Not set"
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
public:
    enum class PinState { unknown, set, notSet };
    explicit ParentalControlsPinRowState(QObject *parent = nullptr);
    ParentalControlsPinRowState(ProfilePinHooks hooks, QObject *parent);

    PinState state() const { return m_state; }
    QString subtitle() const;
    QCoro::Task<> tap();
    Q_INVOKABLE void activate();

signals:
    void changed();

private:
    QCoro::Task<> readState();
    ProfilePinHooks m_hooks;
    PinState m_state = PinState::unknown;
};

// The account block: the legal addresses and, while signed in, deletion.
class AccountSectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString privacyUrl READ privacyUrl NOTIFY changed)
    Q_PROPERTY(QString termsUrl READ termsUrl NOTIFY changed)
public:
    explicit AccountSectionState(QObject *parent = nullptr);
    AccountSectionState(AuthController &auth, ExternalLinkPort &links, QObject *parent);

    bool signedIn() const;
    QString email() const;
    QString privacyUrl() const;
    QString termsUrl() const;
    // Opens the address outside; when it cannot be opened, asks the page for
    // the copy sheet.
    Q_INVOKABLE void openLegal(const QString &url);
    Q_INVOKABLE void copyLink(const QString &url);
    // After the deletion sheet closed with true.
    Q_INVOKABLE void accountDeleted();

signals:
    void changed();
    void copySheetRequested(const QString &url);

private:
    AuthController &m_auth;
    ExternalLinkPort &m_links;
};

// The deletion sheet's state: the confirmation mode, busy, the error.
class DeleteAccountController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool wordMode READ wordMode NOTIFY changed)
    Q_PROPERTY(bool canSwitchMode READ canSwitchMode CONSTANT)
    Q_PROPERTY(QString switchModeLabel READ switchModeLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    explicit DeleteAccountController(QObject *parent = nullptr);
    DeleteAccountController(AuthController &auth, QObject *parent);

    bool wordMode() const { return m_wordMode; }
    bool canSwitchMode() const;
    QString switchModeLabel() const;
    bool busy() const { return m_busy; }
    QString errorKey() const { return m_errorKey; }
    QString errorText() const;
    static QString errorTextFor(const QString &key);

    // True when the account was deleted.
    QCoro::Task<bool> submit(QString word, QString password);
    Q_INVOKABLE void submitFields(const QString &word, const QString &password);
    Q_INVOKABLE void switchMode();

signals:
    void changed();
    // The sheet closes with true.
    void deleted();

private:
    AuthController &m_auth;
    bool m_wordMode = false;
    bool m_busy = false;
    QString m_errorKey;
};

// The version row: "1.4.0 (57)", "" while reading, "— (—)" when the read failed.
class AboutRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
public:
    using Reader = std::function<QCoro::Task<std::pair<QString, QString>>()>;
    explicit AboutRowState(QObject *parent = nullptr);
    AboutRowState(Reader reader, QObject *parent);

    QString subtitle() const { return m_subtitle; }
    // To the releases page, with the current location as "from".
    Q_INVOKABLE void open();
    // This build's version and build number; throws when there is no version.
    static QCoro::Task<std::pair<QString, QString>> readPackage();

signals:
    void changed();

private:
    QString m_subtitle;
};

} // namespace vel
