/*
 * Builds the gateway from the build's OAuth constants; an empty client id gives a gateway around a
 * null flow, so callers get an object either way.
 */
#include "features/auth/google_sign_in_factory.h"

#include "core/build_config.h"
#include "core/platform/external_link_port.h"
#include "features/auth/desktop_google_sign_in.h"

namespace vel {

std::shared_ptr<NativeGoogleAuthGateway> createGoogleAuthGateway() {
    // Without a configured OAuth client no desktop flow exists at all.
    if (build::kOAuthClientId[0] == '\0') return std::make_shared<DesktopGoogleAuthGateway>(nullptr);
    // Static, so the opener below can use the port without capturing it, long after this function
    // has returned, and later gateways share it.
    static std::shared_ptr<ExternalLinkPort> links = createExternalLinkPort();
    auto flow = std::make_shared<DesktopGoogleSignIn>(
        DesktopGoogleSignIn::Config{QString::fromUtf8(build::kOAuthClientId), QString::fromUtf8(build::kOAuthClientSecret),
                                    QUrl(QString::fromUtf8(build::kOAuthAuthorizeUrl)),
                                    QUrl(QString::fromUtf8(build::kOAuthTokenUrl))},
        [](const QString &url) { return links->openExternal(url); }, systemScheduler());
    return std::make_shared<DesktopGoogleAuthGateway>(std::move(flow));
}

} // namespace vel
