#pragma once
// Where the service's API lives, and the process-wide token provider and API
// client every data source shares. The remote configuration may move the API
// to another host, but only to an https address on the service's own domain.

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vel {

class ApiClient;
class SessionAccessTokenProvider;

class ApiConfig {
public:
    // The built-in base address (a build setting), "…/api/v1".
    static QString defaultBaseUrl();
    // The override when one was accepted, else the default.
    static QString effectiveBaseUrl();
    // Accepts `baseUrl` (the API's origin and any leading path, without
    // "/api/v1") when it is an https address on the service's domain and
    // `version` is "v1"; the override then becomes it plus "/api/" and the
    // version. A refused call leaves the earlier override in place.
    static bool applyRemoteBaseUrl(const QString &baseUrl, const QString &version);
    static bool isAllowedApiOrigin(const QUrl &uri);
    static QStringList allowedDomains();

    // Tests only: forget the override.
    static void resetOverrideForTests();
};

// The one token provider and the one API client. The client takes the
// effective base address when it is first used, so the remote configuration
// must be applied before that.
SessionAccessTokenProvider &appAccessTokenProvider();
ApiClient &appApiClient();

// Filled by the authentication installer at start-up.
void setApiAuthFailureHook(std::function<void()> hook);
void setApiUserIdHook(std::function<std::optional<QString>()> hook);

// TLS settings for the service: the system's CAs plus the build's extra CA
// (the local emulator's certificate in the local profile). libmpv gets the
// same trust through serviceMediaCaFile() (service_ca_bundle.h).
QSslConfiguration serviceSslConfiguration();

} // namespace vel
