#pragma once
// Hands an item to a player outside the program: asks the service for an
// address meant for outside players, then starts the player with it, or
// opens a page from which the user can get the player.

#include "core/playback/data/playback_service.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace vel {

enum class ExternalPlayerApp { vlc, mxPlayer, kmPlayer };
QString externalPlayerPackageId(ExternalPlayerApp app);

enum class ExternalHandoffOutcome {
    launchedVlc,
    launchedExternalApp,
    openedFallback,
    unsupportedPlatform,
    mintFailed,
    streamLimitExceeded,
    ageRestricted,
};

// A minted address, or why there is none.
using ExternalMintResult = std::variant<QUrl, ExternalHandoffOutcome>;

// Only absolute http/https addresses with a host leave the program.
bool isHandOverUrl(const QUrl &url);

class VlcDispatcher {
public:
    struct Hooks {
        // Empty result: not installed.
        std::function<QString(const QString &name)> findExecutable;
        // Started without a shell; false when it could not be started.
        std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
        std::function<void(const QUrl &url)> openExternally;
    };

    static const QUrl &downloadPage();

    // Empty hooks: QStandardPaths, QProcess and the platform link opener.
    explicit VlcDispatcher(Hooks hooks = {});

    bool supportsPlatform() const { return true; }
    QCoro::Task<ExternalHandoffOutcome> dispatch(QUrl url);

private:
    Hooks m_hooks;
};

// The method channel "dev.velnoria.velnoria/external_player".
class ExternalPlayerChannel {
public:
    virtual ~ExternalPlayerChannel() = default;
    // False when the host has no handler.
    virtual QCoro::Task<bool> openInExternalPlayer(QString url, QString packageName) = 0;
};

// No desktop host answers that channel.
class LinuxExternalPlayerChannel final : public ExternalPlayerChannel {
public:
    static constexpr auto kChannelName = "dev.velnoria.velnoria/external_player";
    QCoro::Task<bool> openInExternalPlayer(QString url, QString packageName) override;
};

class ExternalPlayerAppDispatcher {
public:
    static const QString &storeHost();

    ExternalPlayerAppDispatcher(ExternalPlayerChannel &channel, std::function<void(const QUrl &url)> openExternally);
    QCoro::Task<ExternalHandoffOutcome> dispatch(ExternalPlayerApp app, QUrl url);
    static QUrl storePageFor(ExternalPlayerApp app);

private:
    ExternalPlayerChannel &m_channel;
    std::function<void(const QUrl &)> m_openExternally;
};

class ExternalPlayerHandoff {
public:
    ExternalPlayerHandoff(std::function<PlaybackService *()> service, VlcDispatcher vlc,
                          ExternalPlayerAppDispatcher apps);

    bool isAvailable() const;
    // What a banner offers: a hand-off of the item to VLC; none when not available.
    std::optional<std::function<QCoro::Task<ExternalHandoffOutcome>()>> bannerActionFor(const QString &itemId);
    QCoro::Task<ExternalHandoffOutcome> openInExternalPlayer(QString itemId, ExternalPlayerApp app = ExternalPlayerApp::vlc);
    // Service failures other than the stream limit and the age restriction reach the caller.
    QCoro::Task<ExternalMintResult> mintUrl(QString itemId);

private:
    std::function<PlaybackService *()> m_service;
    VlcDispatcher m_vlc;
    ExternalPlayerAppDispatcher m_apps;
};

// The process-wide hand-off over the controller's playback service.
ExternalPlayerHandoff &externalPlayerHandoff();

} // namespace vel
