#pragma once
// Push notifications: the device's token registered with the service after
// sign-in and withdrawn when the user turns notifications off, a banner for
// a message that arrives while the app is in front, and the page a tapped
// notification names. The platform's messaging service sits behind
// FirebaseMessagingGateway; this desktop build has none, so its gateway
// answers as an unavailable service would.

#include "core/utils/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vel {

class ApiClient;
class NotificationPrefs;

struct PushMessage {
    std::optional<QString> title;
    std::optional<QString> body;
    Json data = Json::object();
};

class FirebaseMessagingGateway : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Each answers as an unavailable service would instead of throwing.
    virtual QCoro::Task<bool> ensureInitialized() = 0;
    virtual QCoro::Task<bool> isSupported() = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    virtual QCoro::Task<std::optional<PushMessage>> getInitialMessage() = 0;
signals:
    void foregroundMessage(const vel::PushMessage &message);
    void messageOpenedFromBackground(const vel::PushMessage &message);
};

// No messaging project exists for this platform.
class UnavailableMessagingGateway final : public FirebaseMessagingGateway {
    Q_OBJECT
public:
    using FirebaseMessagingGateway::FirebaseMessagingGateway;
    QCoro::Task<bool> ensureInitialized() override { co_return false; }
    QCoro::Task<bool> isSupported() override { co_return false; }
    QCoro::Task<bool> requestPermission() override { co_return false; }
    QCoro::Task<std::optional<QString>> getToken() override { co_return std::nullopt; }
    QCoro::Task<std::optional<PushMessage>> getInitialMessage() override { co_return std::nullopt; }
};

// The device's token on the service; failures throw the ApiClient errors.
class PushTokenRepository {
public:
    explicit PushTokenRepository(ApiClient &api) : m_api(api) {}
    QCoro::Task<> registerToken(QString token);
    QCoro::Task<> unregisterToken(QString token);

private:
    ApiClient &m_api;
};

class PushNotificationClient : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        FirebaseMessagingGateway *gateway = nullptr; // null: the unavailable one
        ApiClient *api = nullptr;                    // null: the app's
        NotificationPrefs *prefs = nullptr;          // null: demoNotificationPrefs()
        std::optional<bool> hasPush;                 // none: the platform's capability
        // Opens an in-app location (already checked); empty: the app router.
        std::function<void(const QString &)> routeHint;
        // Shows a plain-text banner; empty: the shell's toast.
        std::function<void(const QString &)> banner;
    };

    explicit PushNotificationClient(Dependencies deps, QObject *parent = nullptr);

    // True once the token went to the service (whatever it answered) and the
    // listeners are wired. Never throws.
    QCoro::Task<bool> initAfterLogin();
    // False only when the withdrawal failed. Never throws.
    QCoro::Task<bool> revokeTokenRegistration();

    // What a tapped notification opens: its "route" when that is an in-app
    // location, "/downloads" for a download notice, else nothing.
    static std::optional<QString> tapTarget(const PushMessage &message);
    // Title and body joined by " — ", each only when not empty.
    static QString bannerText(const PushMessage &message);

private:
    QCoro::Task<> wireListeners();
    void handleTap(const PushMessage &message);
    void showBanner(const PushMessage &message);

    Dependencies m_deps;
    PushTokenRepository m_tokens;
    bool m_listenersWired = false;
};

PushNotificationClient &pushNotificationClient();

} // namespace vel

Q_DECLARE_METATYPE(vel::PushMessage)
