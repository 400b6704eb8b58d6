/*
 * Decides the API's base address and builds the process-wide token provider and client on first
 * use. An address from the remote configuration passes a chain of checks before it replaces the
 * override that effectiveBaseUrl() reads. The client is given that address once, at construction,
 * but its callbacks look up the hooks at each call, so a hook may be set or replaced after the
 * client exists.
 */
#include "core/network/api_config.h"

#include "core/build_config.h"
#include "core/network/access_token_provider.h"
#include "core/network/api_client.h"
#include "core/network/service_ca_bundle.h"
#include "core/network/active_profile.h"
#include "core/network/identity_change.h"

#include <QSslCertificate>

namespace vel {

namespace {

// A function-local static is built on the first call, so callers do not depend on the order in
// which files initialise their globals.
std::optional<QString> &override_() {
    static std::optional<QString> value;
    return value;
}

std::function<void()> &authFailureHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<std::optional<QString>()> &userIdHook() {
    static std::function<std::optional<QString>()> hook;
    return hook;
}

// The authority of a URL as written, so "https://@host" is caught even where
// the parser reports no user information.
QString rawAuthority(const QString &text) {
    const qsizetype start = text.indexOf(QStringLiteral("//"));
    if (start < 0) return {};
    qsizetype end = text.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(stop, start + 2);
        if (at >= 0 && at < end) end = at;
    }
    return text.mid(start + 2, end - start - 2);
}

} // namespace

QString ApiConfig::defaultBaseUrl() {
    return QString::fromLatin1(build::kDefaultApiBaseUrl);
}

QString ApiConfig::effectiveBaseUrl() {
    return override_().value_or(defaultBaseUrl());
}

// Lower case because isAllowedApiOrigin() lowers the host and then compares exactly.
QStringList ApiConfig::allowedDomains() {
    return {QString::fromLatin1(build::kServiceDomain).toLower()};
}

bool ApiConfig::isAllowedApiOrigin(const QUrl &uri) {
    if (!uri.isValid() || uri.scheme() != QLatin1String("https")) return false;
    if (!uri.userInfo().isEmpty() || uri.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'))) return false;
    // The API path is appended as text, so after a "?" or "#" it would become part of the query or
    // fragment.
    if (uri.hasQuery() || uri.hasFragment()) return false;
    const QString host = uri.host().toLower();
    if (host.isEmpty()) return false;
    // The dot keeps the match on whole labels: for example.com, api.example.com passes and
    // badexample.com does not.
    for (const QString &domain : allowedDomains())
        if (host == domain || host.endsWith(QLatin1Char('.') + domain)) return true;
    return false;
}

bool ApiConfig::applyRemoteBaseUrl(const QString &baseUrl, const QString &version) {
    // Only "v1" gets past here, so the suffix added below is always "/api/v1".
    if (version != QLatin1String("v1")) return false;
    const QUrl uri(baseUrl, QUrl::StrictMode);
    if (!uri.isValid()) return false;
    if (rawAuthority(baseUrl).contains(QLatin1Char('@'))) return false;
    if (!isAllowedApiOrigin(uri)) return false;
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    override_() = base + QStringLiteral("/api/") + version;
    return true;
}

void ApiConfig::resetOverrideForTests() {
    override_().reset();
}

SessionAccessTokenProvider &appAccessTokenProvider() {
    static SessionAccessTokenProvider provider(systemClock(), SessionAccessTokenProvider::kDefaultRefreshMargin);
    return provider;
}

ApiClient &appApiClient() {
    // Built once and not deleted here, so its destructor does not run among those of the statics
    // at exit.
    static ApiClient *client = [] {
        auto *c = new ApiClient(
            [] { return appAccessTokenProvider().accessToken(); }, ApiConfig::effectiveBaseUrl(),
            [] {
                // An empty hook is skipped, since calling an empty std::function throws.
                if (auto &hook = authFailureHook()) hook();
            },
            []() -> std::optional<QString> {
                if (auto &hook = userIdHook()) return hook();
                return std::nullopt;
            },
            [] { return activeProfileId().sentValue(); });
        c->useRefreshGate(appAccessTokenProvider().refreshGate());
        c->setIdentityGeneration([] { return identityChange().generation(); });
        c->setAccountGeneration([] { return identityChange().accountGeneration(); });
        c->setSslConfiguration(serviceSslConfiguration());
        return c;
    }();
    return *client;
}

void setApiAuthFailureHook(std::function<void()> hook) {
    authFailureHook() = std::move(hook);
}

void setApiUserIdHook(std::function<std::optional<QString>()> hook) {
    userIdHook() = std::move(hook);
}

QSslConfiguration serviceSslConfiguration() {
    // A copy: the process's default configuration keeps its own CA list.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> extra = buildExtraCaCertificates();
    // Qt loads the system's CAs on demand only while a configuration names
    // none of its own: with the extra CA they are listed too, or they would
    // stop being trusted.
    if (!extra.isEmpty()) config.setCaCertificates(serviceCaCertificates(extra));
    return config;
}

} // namespace vel
