#pragma once
// The hand-off of a download address to an external download manager or the
// browser.

#include <QString>

namespace vel {

class ExternalLinkPort;

enum class ExternalDownloadOutcome { launchedAdm, openedFallback, openedBrowser, failed };

class ExternalDownloadDispatcher {
public:
    explicit ExternalDownloadDispatcher(ExternalLinkPort &links) : m_links(links) {}

    // This platform has no channel to the manager: its store page opens.
    ExternalDownloadOutcome launchAdm(const QString &url);
    // Only an http or https address with a host reaches the browser.
    ExternalDownloadOutcome launchBrowser(const QString &url);

    static QString admStorePage();

private:
    ExternalLinkPort &m_links;
};

} // namespace vel
