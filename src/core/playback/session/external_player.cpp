/*
 * Gets an outside player to open an item, in two stages. ExternalPlayerHandoff first mints an
 * address through the playback service, and a failure there ends the hand-off with its own
 * outcome. The address then goes to VlcDispatcher, which starts a local process, or to
 * ExternalPlayerAppDispatcher, which asks a channel to launch the app. When a dispatcher cannot
 * launch its player, it tries to open a page for getting that player and reports openedFallback.
 */
#include "external_player.h"

#include "core/platform/external_link_port.h"
#include "core/playback/control/playback_controller.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

namespace vel {

QString externalPlayerPackageId(ExternalPlayerApp app) {
    switch (app) {
    case ExternalPlayerApp::vlc: return QStringLiteral("org.videolan.vlc");
    case ExternalPlayerApp::mxPlayer: return QStringLiteral("com.mxtech.videoplayer.ad");
    case ExternalPlayerApp::kmPlayer: return QStringLiteral("com.kmplayer");
    }
    // Reached only with a value outside the enumeration.
    return {};
}

bool isHandOverUrl(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

namespace {
void openIfWeb(const std::function<void(const QUrl &)> &open, const QUrl &url) {
    if (!open || !isHandOverUrl(url)) return;
    try {
        open(url);
    } catch (...) {
        // The fallback page is a courtesy; its failure changes no outcome.
    }
}
void openWithPlatform(const QUrl &url) {
    // Created on the first call and reused by later ones.
    static const auto port = createExternalLinkPort();
    port->openExternal(url.toString(QUrl::FullyEncoded));
}

} // namespace

const QUrl &VlcDispatcher::downloadPage() {
    static const QUrl page(QStringLiteral("https://www.videolan.org/vlc/"));
    return page;
}

VlcDispatcher::VlcDispatcher(Hooks hooks) : m_hooks(std::move(hooks)) {
    // Each empty hook is filled on its own, so a caller can replace one and keep the defaults for
    // the others.
    if (!m_hooks.findExecutable)
        m_hooks.findExecutable = [](const QString &name) { return QStandardPaths::findExecutable(name); };
    if (!m_hooks.startDetached) {
        m_hooks.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    }
    if (!m_hooks.openExternally) m_hooks.openExternally = openWithPlatform;
}

QCoro::Task<ExternalHandoffOutcome> VlcDispatcher::dispatch(QUrl url) {
    try {
        // A missing program, an unsuitable address, a failed start and an exception all end at the
        // download page below. The order matters: nothing is started before both the program and
        // the address have passed.
        const QString program = m_hooks.findExecutable(QStringLiteral("vlc"));
        // "--" ends VLC's options, so the address can never be read as one.
        if (!program.isEmpty() && isHandOverUrl(url) &&
            m_hooks.startDetached(program, {QStringLiteral("--"), url.toString(QUrl::FullyEncoded)}))
            co_return ExternalHandoffOutcome::launchedVlc;
    } catch (...) {
    }
    openIfWeb(m_hooks.openExternally, downloadPage());
    // Returned even when the page could not be opened, since openIfWeb() reports nothing back.
    co_return ExternalHandoffOutcome::openedFallback;
}

// The constant false sends ExternalPlayerAppDispatcher to the store page each time.
QCoro::Task<bool> LinuxExternalPlayerChannel::openInExternalPlayer(QString, QString) { co_return false; }

const QString &ExternalPlayerAppDispatcher::storeHost() {
    static const QString host = QStringLiteral("play.google.com");
    return host;
}

ExternalPlayerAppDispatcher::ExternalPlayerAppDispatcher(ExternalPlayerChannel &channel,
                                                         std::function<void(const QUrl &)> openExternally)
    : m_channel(channel), m_openExternally(std::move(openExternally)) {
    if (!m_openExternally) m_openExternally = openWithPlatform;
}

QUrl ExternalPlayerAppDispatcher::storePageFor(ExternalPlayerApp app) {
    QUrl page;
    page.setScheme(QStringLiteral("https"));
    page.setHost(storeHost());
    page.setPath(QStringLiteral("/store/apps/details"));
    QUrlQuery query;
    // For kmPlayer the query becomes id=com.kmplayer.
    query.addQueryItem(QStringLiteral("id"), externalPlayerPackageId(app));
    page.setQuery(query);
    return page;
}

QCoro::Task<ExternalHandoffOutcome> ExternalPlayerAppDispatcher::dispatch(ExternalPlayerApp app, QUrl url) {
    // Stays false when the address is refused or the channel throws, so both cases take the same
    // path as a channel that answers false.
    bool launched = false;
    if (isHandOverUrl(url)) {
        try {
            launched = co_await m_channel.openInExternalPlayer(url.toString(QUrl::FullyEncoded),
                                                               externalPlayerPackageId(app));
        } catch (...) {
            launched = false;
        }
    }
    if (launched) co_return ExternalHandoffOutcome::launchedExternalApp;
    openIfWeb(m_openExternally, storePageFor(app));
    co_return ExternalHandoffOutcome::openedFallback;
}

ExternalPlayerHandoff::ExternalPlayerHandoff(std::function<PlaybackService *()> service, VlcDispatcher vlc,
                                             ExternalPlayerAppDispatcher apps)
    : m_service(std::move(service)), m_vlc(std::move(vlc)), m_apps(std::move(apps)) {}

// The getter itself may be empty, so it is tested before it is called.
bool ExternalPlayerHandoff::isAvailable() const { return m_vlc.supportsPlatform() && m_service && m_service(); }

std::optional<std::function<QCoro::Task<ExternalHandoffOutcome>()>>
ExternalPlayerHandoff::bannerActionFor(const QString &itemId) {
    if (!isAvailable()) return std::nullopt;
    // The action runs later: it holds its own copy of the id, but only a pointer to this object,
    // which must therefore outlive it. mintUrl() looks the service up again at that time.
    return [this, itemId] { return openInExternalPlayer(itemId, ExternalPlayerApp::vlc); };
}

QCoro::Task<ExternalMintResult> ExternalPlayerHandoff::mintUrl(QString itemId) {
    // Asked for on each call rather than stored, so a service that has since gone away gives
    // mintFailed.
    PlaybackService *service = m_service ? m_service() : nullptr;
    if (!service) co_return ExternalHandoffOutcome::mintFailed;
    if (!m_vlc.supportsPlatform()) co_return ExternalHandoffOutcome::unsupportedPlatform;
    std::optional<QUrl> url;
    // Only these two exceptions become outcomes; others pass through this coroutine to whoever
    // awaits it.
    try {
        url = co_await service->externalPlaybackUrl(itemId);
    } catch (const PlaybackStreamLimitExceeded &) {
        co_return ExternalHandoffOutcome::streamLimitExceeded;
    } catch (const PlaybackAgeRestricted &) {
        co_return ExternalHandoffOutcome::ageRestricted;
    }
    if (!url) co_return ExternalHandoffOutcome::mintFailed;
    ExternalMintResult result = *url;
    co_return result;
}

QCoro::Task<ExternalHandoffOutcome> ExternalPlayerHandoff::openInExternalPlayer(QString itemId, ExternalPlayerApp app) {
    const ExternalMintResult minted = co_await mintUrl(itemId);
    // The variant holds either an address or a reason; a reason is returned as it is and no
    // dispatcher runs.
    if (const auto *failure = std::get_if<ExternalHandoffOutcome>(&minted)) co_return *failure;
    const QUrl url = std::get<QUrl>(minted);
    if (app == ExternalPlayerApp::vlc) co_return co_await m_vlc.dispatch(url);
    co_return co_await m_apps.dispatch(app, url);
}

ExternalPlayerHandoff &externalPlayerHandoff() {
    // Declared before the instance because the app dispatcher keeps a reference to it; statics are
    // destroyed in reverse order, so the channel also goes last.
    static LinuxExternalPlayerChannel channel;
    static ExternalPlayerHandoff instance([] { return demoPlayback().playbackService(); }, VlcDispatcher(),
                                          ExternalPlayerAppDispatcher(channel, {}));
    return instance;
}

} // namespace vel
