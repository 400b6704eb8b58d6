/*
 * Opens web addresses in the desktop's default handler, after checking that they are absolute http
 * or https URLs with a host.
 */
#include "core/platform/external_link_port.h"

#include "core/utils/logging.h"

#include <QDesktopServices>

namespace vel {

bool isOpenableExternalUrl(const QString &url) {
    // Strict mode rejects malformed input instead of repairing it, and openExternal parses the
    // same way, so the URL checked is the URL launched.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return !parsed.host().isEmpty();
}

bool LauncherExternalLinkPort::openExternal(const QString &url) {
    // An empty launcher function gives false here instead of throwing when called.
    if (!m_launch || !isOpenableExternalUrl(url)) return false;
    try {
        return m_launch(QUrl(url, QUrl::StrictMode));
    } catch (...) {
        printWithPrefix(QStringLiteral("[external link] "), QStringLiteral("the launcher failed"));
        return false;
    }
}

std::unique_ptr<ExternalLinkPort> createExternalLinkPort() {
    return std::make_unique<LauncherExternalLinkPort>([](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

} // namespace vel
