/*
 * Sets up push delivery after sign-in and turns incoming messages into a banner or a page change.
 * initAfterLogin asks the capability, the stored preference and the gateway in that order, stops
 * at the first no, then posts the token and connects the gateway's signals. From there a
 * foreground message goes through bannerText to the banner function, and a tap through tapTarget
 * to the route function.
 */
#include "core/notifications/push_client.h"

#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/notifications/chrome_toasts.h"
#include "core/notifications/navigator_key.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/notifications/notification_prefs.h"
#include "core/platform/platform_capabilities.h"
#include "core/utils/async.h"
#include <QPointer>

namespace vel {

namespace {
Json tokenBody(const QString &token) {
    Json body = Json::object();
    body["token"] = token.toStdString();
    return body;
}
} // namespace

QCoro::Task<> PushTokenRepository::registerToken(QString token) {
    Json body = tokenBody(token);
    co_await m_api.postNoContent(QStringLiteral("/devices/fcm-token"), std::move(body));
}

QCoro::Task<> PushTokenRepository::unregisterToken(QString token) {
    std::optional<Json> body = tokenBody(token);
    co_await m_api.del(QStringLiteral("/devices/fcm-token"), std::move(body));
}

// m_deps is declared before m_tokens, so it is already filled when the repository picks its
// ApiClient from it. The repository keeps a reference, so that client must outlive this object.
PushNotificationClient::PushNotificationClient(Dependencies deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_tokens(m_deps.api ? *m_deps.api : appApiClient()) {
    if (!m_deps.gateway) m_deps.gateway = new UnavailableMessagingGateway(this);
    if (!m_deps.prefs) m_deps.prefs = &demoNotificationPrefs();
    // Tests whether a value was given, not the value itself, so an explicit false stays false.
    if (!m_deps.hasPush) m_deps.hasPush = kPlatformCapabilities.hasPush;
    if (!m_deps.routeHint) {
        m_deps.routeHint = [](const QString &location) { goOrReplace(appRouter(), location, appHistory()); };
    }
    if (!m_deps.banner) {
        m_deps.banner = [](const QString &text) {
            // No root view on screen (start-up, shutting down): nowhere to show it.
            if (!pushNotificationNavigatorKey().hasContext()) return;
            chrome::ChromeToasts::instance().show(text);
        };
    }
}

QCoro::Task<bool> PushNotificationClient::initAfterLogin() {
    // The client can be destroyed while a step is awaited. Each resumption therefore checks this
    // pointer before it touches a member again.
    const QPointer<PushNotificationClient> self(this);
    if (!*m_deps.hasPush) co_return false;
    std::optional<QString> token;
    try {
        // Must come before enabled(), which otherwise answers with the initial true even when the
        // user stored false.
        m_deps.prefs->ensureHydrated();
        if (!m_deps.prefs->enabled()) co_return false;
        if (!co_await m_deps.gateway->ensureInitialized()) co_return false;
        if (!self) co_return false;
        if (!co_await m_deps.gateway->isSupported()) co_return false;
        if (!self) co_return false;
        if (!co_await m_deps.gateway->requestPermission()) co_return false;
        if (!self) co_return false;
        token = co_await m_deps.gateway->getToken();
        if (!self) co_return false;
    } catch (...) {
        co_return false;
    }
    if (!token || token->isEmpty()) co_return false;
    try {
        co_await m_tokens.registerToken(*token);
        if (!self) co_return false;
    } catch (...) {
        // The next sign-in or the settings switch posts it again.
    }
    // Reached even when the post failed, so messages are still handled. On a later sign-in the
    // token is posted again, but this call returns at once.
    co_await wireListeners();
    if (!self) co_return false;
    co_return true;
}

// Having nothing to withdraw counts as success, so an unavailable gateway or a missing token gives
// true. Unlike initAfterLogin it does not ask the preference, so it still works once the switch is
// off.
QCoro::Task<bool> PushNotificationClient::revokeTokenRegistration() {
    const QPointer<PushNotificationClient> self(this);
    try {
        if (!co_await m_deps.gateway->ensureInitialized()) co_return true;
        if (!self) co_return true;
        if (!co_await m_deps.gateway->isSupported()) co_return true;
        if (!self) co_return true;
        // The token is not stored by this class, so the gateway is asked for it again.
        const std::optional<QString> token = co_await m_deps.gateway->getToken();
        if (!self) co_return false;
        if (!token || token->isEmpty()) co_return true;
        co_await m_tokens.unregisterToken(*token);
        if (!self) co_return false;
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> PushNotificationClient::wireListeners() {
    const QPointer<PushNotificationClient> self(this);
    if (m_listenersWired) co_return;
    // Set before the await below, so a second call made while the initial message is pending
    // cannot connect twice and show each banner twice.
    m_listenersWired = true;
    connect(m_deps.gateway, &FirebaseMessagingGateway::foregroundMessage, this, &PushNotificationClient::showBanner);
    connect(m_deps.gateway, &FirebaseMessagingGateway::messageOpenedFromBackground, this, &PushNotificationClient::handleTap);
    std::optional<PushMessage> initial;
    try {
        initial = co_await m_deps.gateway->getInitialMessage();
        if (!self) co_return;
    } catch (...) {
    }
    // The initial message is handled like a tap. When fetching it fails, the connections made
    // above stay in place.
    if (initial) handleTap(*initial);
}

std::optional<QString> PushNotificationClient::tapTarget(const PushMessage &message) {
    const Json &data = message.data;
    if (!data.is_object()) return std::nullopt;
    // A non-empty string route decides alone: if it is refused, the result is nothing, even with
    // type "download_complete". A missing, empty or non-string route falls through to the type.
    if (const auto route = data.find("route"); route != data.end() && route->is_string() && !route->get<std::string>().empty()) {
        // A route from outside may only name a page of this app.
        const QString location = QString::fromStdString(route->get<std::string>());
        return isInAppLocation(location) ? std::optional(location) : std::nullopt;
    }
    if (const auto type = data.find("type"); type != data.end() && type->is_string()) {
        const std::string kind = type->get<std::string>();
        if (kind == "download_complete" || kind == "download_expiring") return QStringLiteral("/downloads");
    }
    return std::nullopt;
}

// With title "Ready" and no body the result is "Ready", without a dash. With neither it is empty,
// and showBanner then shows nothing.
QString PushNotificationClient::bannerText(const PushMessage &message) {
    QStringList parts;
    if (message.title && !message.title->isEmpty()) parts.append(*message.title);
    if (message.body && !message.body->isEmpty()) parts.append(*message.body);
    return parts.join(QStringLiteral(" — "));
}

void PushNotificationClient::handleTap(const PushMessage &message) {
    const std::optional<QString> target = tapTarget(message);
    if (!target) return;
    // This runs as a slot and from wireListeners, which initAfterLogin awaits outside its try
    // blocks. An exception let through here would reach Qt's signal delivery or the sign-in
    // caller.
    try {
        m_deps.routeHint(*target);
    } catch (...) {
    }
}

void PushNotificationClient::showBanner(const PushMessage &message) {
    const QString text = bannerText(message);
    if (text.isEmpty()) return;
    try {
        m_deps.banner(text);
    } catch (...) {
    }
}

PushNotificationClient &pushNotificationClient() {
    // Allocated and never deleted, so it takes no part in static destruction at exit.
    static PushNotificationClient *client = new PushNotificationClient(PushNotificationClient::Dependencies{});
    return *client;
}

} // namespace vel
