#include "core/downloads/external_download.h"

#include "core/platform/external_link_port.h"

namespace vel {

QString ExternalDownloadDispatcher::admStorePage() {
    return QStringLiteral("https://play.google.com/store/apps/details?id=com.dv.adm");
}

ExternalDownloadOutcome ExternalDownloadDispatcher::launchAdm(const QString &) {
    // The store page's outcome is not the user's download: it is not read.
    (void)m_links.openExternal(admStorePage());
    return ExternalDownloadOutcome::openedFallback;
}

ExternalDownloadOutcome ExternalDownloadDispatcher::launchBrowser(const QString &url) {
    if (!isOpenableExternalUrl(url)) return ExternalDownloadOutcome::failed;
    return m_links.openExternal(url) ? ExternalDownloadOutcome::openedBrowser : ExternalDownloadOutcome::failed;
}

} // namespace vel
