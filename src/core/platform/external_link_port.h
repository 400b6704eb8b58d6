#pragma once
// Opening a link outside the application (the system browser, or whatever the
// desktop registered for the scheme). Only web links leave the process: any
// other scheme could start a local program or open a file.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace vel {

class ExternalLinkPort {
public:
    virtual ~ExternalLinkPort() = default;
    // True when the link was handed to an external application. Never throws;
    // false tells the caller to show its own message.
    virtual bool openExternal(const QString &url) = 0;
};

// http or https with a host, parsed strictly.
bool isOpenableExternalUrl(const QString &url);

// Checks the link, then hands it to a launch function; a launcher that throws
// counts as "not opened".
class LauncherExternalLinkPort final : public ExternalLinkPort {
public:
    using Launch = std::function<bool(const QUrl &)>;
    explicit LauncherExternalLinkPort(Launch launch) : m_launch(std::move(launch)) {}
    bool openExternal(const QString &url) override;

private:
    Launch m_launch;
};

// This platform's port: the desktop's URL handler (QDesktopServices), never a
// shell.
std::unique_ptr<ExternalLinkPort> createExternalLinkPort();

} // namespace vel
