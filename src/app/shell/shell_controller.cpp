/*
 * Turns the router's path, the window width and the playback and download state into what the
 * shell shows, and keeps the player's part of the location in step with the player. A location
 * change passes through onLocationChanged, which picks the selected entries and then lets
 * handleDeepLink open a player link. The other way, setOverlayOpen and notePlaybackChange lead to
 * writePlayerLocation, whose replaced location comes back through the same path. m_lastDeepLink is
 * what keeps that round trip from opening the player again. Sizes are worked out when read, so the
 * signals only say that they may differ.
 */
#include "app/shell/shell_controller.h"

#include "core/theme/theme.h"

#include "app_localizations.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/playback/session/player_deep_link_resolver.h"
#include "core/playback/session/player_location.h"
#include "core/playback/session/player_overlay_controller.h"
#include "features/details/data/detail_wiring.h"
#include "features/home/sync_service.h"
#include "features/player/controls/player_controls_rules.h"
#include "features/profiles/maturity.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/chrome/chrome_rules.h"

#include "core/playback/control/playback_controller.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace vel {

namespace {
// Matches whole segments: "/explore/rail" is below "/explore", but "/profiles" is not below
// "/profile", which is why the lists further down name both.
bool isBelow(const QString &path, QLatin1String prefix) {
    return path == prefix || path.startsWith(prefix + QLatin1Char('/'));
}

bool isBelowAny(const QString &path, std::initializer_list<const char *> prefixes) {
    for (const char *prefix : prefixes) {
        if (isBelow(path, QLatin1String(prefix))) return true;
    }
    return false;
}

// The position is the index tabIndexFor returns and selectTab takes, so the order must agree with
// both. The sidebar's order differs: "/library" is 1 here and 2 there.
const QStringList kTabLocations{QStringLiteral("/"), QStringLiteral("/library"), QStringLiteral("/explore"),
                                QStringLiteral("/auth")};
const QStringList kSidebarLocations{QStringLiteral("/"), QStringLiteral("/explore"), QStringLiteral("/library")};
} // namespace

namespace {
// A location plays what a tap on the item would: the profile's verdict
// first, with the words the play gate uses when it refuses.
QCoro::Task<std::optional<QString>> deepLinkAdmission(MediaItem item) {
    // An empty result means no objection; only the Blocked and Unverified verdicts produce words,
    // and those words are the refusal.
    const ProfileGateVerdict verdict = co_await resolveProfileGateVerdict(item);
    std::optional<QString> refusal;
    if (verdict == ProfileGateVerdict::Blocked) refusal = currentLocalizations().profileBlockedToast();
    else if (verdict == ProfileGateVerdict::Unverified) refusal = currentLocalizations().profileUnverifiedToast();
    co_return refusal;
}

// Only the sync service is set here, as the constructor fills in the other dependencies but leaves
// a null sync alone. A controller given its own Dependencies without one follows no sync changes.
ShellController::Dependencies appDependencies() {
    ShellController::Dependencies deps;
    deps.sync = &demoSync();
    return deps;
}
} // namespace

ShellController::ShellController(QObject *parent) : ShellController(appDependencies(), parent) {}

ShellController::ShellController(Dependencies deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_router(m_deps.router ? *m_deps.router : appRouter()),
      m_history(m_deps.history ? *m_deps.history : appHistory()) {
    if (!m_deps.downloads) m_deps.downloads = &downloadStore();
    if (!m_deps.scheduler) m_deps.scheduler = &systemScheduler();
    if (!m_deps.openDeepLink) {
        m_deps.openDeepLink = [](QString id, std::optional<QString> kind, std::optional<QString> start) {
            return openPlayerDeepLink(playerDeepLinkResolver(), demoPlayerOverlay(), std::move(id), std::move(kind),
                                      std::move(start), deepLinkAdmission);
        };
    }
    if (!m_deps.closeOverlay) m_deps.closeOverlay = [] { demoPlayerOverlay().close(); };
    if (!m_deps.lastClose) m_deps.lastClose = [] { return demoPlayerOverlay().closing(); };
    if (!m_deps.requestPending) m_deps.requestPending = [] { return demoPlayback().phase().pendingItem().has_value(); };
    if (!m_deps.togglePlayback) m_deps.togglePlayback = [] { demoPlayback().toggle(); };
    if (!m_deps.openOverlay) m_deps.openOverlay = [] { demoPlayerOverlay().expand(); };
    // The playback signal is connected only together with the default source of the item. Whoever
    // supplies shownItem gets no such connection from here.
    if (!m_deps.shownItem) {
        connect(&demoPlayback(), &PlaybackController::changed, this, &ShellController::notePlaybackChange);
        m_deps.shownItem = []() -> std::optional<MediaItem> {
            // A pending item goes before the current one, so while a new item is being opened the
            // location already names that one.
            if (auto pending = demoPlayback().phase().pendingItem()) return *pending;
            const MediaItem &current = demoPlayback().currentItem();
            return current.id().isEmpty() ? std::nullopt : std::optional(current);
        };
    }
    connect(&m_router, &Router::locationChanged, this, &ShellController::onLocationChanged);
    // The clearance depends on the layout and, through downloadsButtonShown, on the path, so both
    // signals have to pass it on.
    connect(this, &ShellController::layoutChanged, this, &ShellController::pageClearanceChanged);
    connect(this, &ShellController::selectionChanged, this, &ShellController::pageClearanceChanged);
    connect(m_deps.downloads, &DownloadStore::snapshots, this, &ShellController::refreshDownloads);
    if (m_deps.sync) connect(m_deps.sync, &SyncService::changed, this, [this] { noteSyncChange(m_deps.sync->hasPending()); });
    // The signals report later changes only, so the present state is read once here. It comes last
    // because a location that already holds a player link calls openDeepLink at once, which needs
    // the defaults above.
    refreshDownloads(m_deps.downloads->items());
    onLocationChanged();
}

void ShellController::setWindowWidth(qreal width) {
    if (qFuzzyCompare(width, m_windowWidth)) return;
    m_windowWidth = width;
    emit layoutChanged();
}

// Each breakpoint belongs to the wider class: a width equal to kCompactBreakpoint is Collapsed,
// and one equal to kWideBreakpoint is Wide.
ShellEnums::LayoutClass ShellController::layoutClass() const {
    if (m_windowWidth < kCompactBreakpoint) return ShellEnums::LayoutClass::Compact;
    if (m_windowWidth >= kWideBreakpoint) return ShellEnums::LayoutClass::Wide;
    return ShellEnums::LayoutClass::Collapsed;
}

void ShellController::setPlaybackActive(bool active) {
    if (active == m_playbackActive) return;
    m_playbackActive = active;
    if (!active) m_deps.closeOverlay();
    emit layoutChanged();
}

// The tab bar counts in the compact layout even while minimized. With a pill 60 high, the other
// layouts give 108 during playback and 0 without it, and compact gives the tab bar plus 68 or the
// tab bar alone.
qreal ShellController::dockClearance() const {
    if (compact()) return kTabBarHeight + (m_playbackActive ? pillHeight() + 8 : 0);
    return m_playbackActive ? pillHeight() + 48 : 0;
}

qreal ShellController::pillHeight() { return miniPlayerPillHeight(appTheme().minTapTarget()); }

void ShellController::setDownloadsButtonHeight(qreal height) {
    if (qFuzzyCompare(height, m_downloadsButtonHeight)) return;
    m_downloadsButtonHeight = height;
    emit layoutChanged();
}

qreal ShellController::pageClearance() const {
    const qreal dock = dockClearance();
    // Measured from where the button rests with the tab bar shown, so the
    // page's end does not move while the tab bar hides and shows.
    if (!downloadsButtonShown() || m_downloadsButtonHeight <= 0) return dock;
    return dock + kButtonMargin + m_downloadsButtonHeight + kButtonMargin / 2;
}

bool ShellController::downloadsButtonShown() const { return !isBelow(m_router.path(), QLatin1String("/downloads")); }

qreal ShellController::downloadsButtonBottom() const {
    // Takes back the tab bar height that dockClearance added, so the button sinks as the bar
    // hides. The compact() test matters because the minimized flag can outlast a widening of the
    // window, where no such height was added.
    return dockClearance() - (compact() && m_tabBarMinimized ? kTabBarHeight : 0) + kButtonMargin;
}

bool ShellController::isDetailPath(const QString &path) {
    return isBelowAny(path, {"/movie", "/series", "/album", "/track", "/podcast", "/artist"});
}

// A detail page keeps the entry it was reached from, or 0 when it is the first location. -1
// selects no entry and is remembered like the others: from "/settings" to "/movie/7" it stays -1.
// A path that matches nothing falls to 0.
int ShellController::sidebarIndexFor(const QString &path, std::optional<int> remembered) {
    if (isDetailPath(path)) return remembered.value_or(0);
    if (isBelowAny(path, {"/auth", "/profile", "/profiles", "/login", "/register", "/forgot-password", "/reset-password",
                          "/settings", "/downloads", "/devices", "/releases"}))
        return -1;
    if (isBelow(path, QLatin1String("/explore"))) return 1;
    if (isBelow(path, QLatin1String("/library"))) return 2;
    return 0;
}

// Splits the pages the sidebar answers with -1: account and profile pages are tab 3, while
// settings, downloads, devices and releases are tab 4, which has no location of its own.
int ShellController::tabIndexFor(const QString &path, std::optional<int> remembered) {
    if (isDetailPath(path)) return remembered.value_or(0);
    if (isBelowAny(path, {"/auth", "/profile", "/profiles", "/login", "/register", "/forgot-password", "/reset-password"}))
        return 3;
    if (isBelowAny(path, {"/settings", "/downloads", "/devices", "/releases"})) return 4;
    if (isBelow(path, QLatin1String("/library"))) return 1;
    if (isBelow(path, QLatin1String("/explore"))) return 2;
    return 0;
}

void ShellController::onLocationChanged() {
    const QString path = m_router.path();
    // Detail pages leave the memory untouched, so going from "/library" to "/album/3" and on to
    // "/artist/5" keeps tab 1 and sidebar entry 2 throughout.
    if (!isDetailPath(path)) {
        m_rememberedSidebar = sidebarIndexFor(path, std::nullopt);
        m_rememberedTab = tabIndexFor(path, std::nullopt);
    }
    m_sidebarIndex = sidebarIndexFor(path, m_rememberedSidebar);
    m_tabIndex = tabIndexFor(path, m_rememberedTab);
    // A change in the query alone, such as the player's own write, must neither bring the tab bar
    // back nor move the focus. The first path does neither as well, since nothing was navigated
    // yet.
    if (m_lastPath != path) {
        const bool hadPath = m_lastPath.has_value();
        m_lastPath = path;
        const bool byShell = m_navigatedByShell || m_sidebarHasFocus || m_tabBarHasFocus;
        m_navigatedByShell = false;
        if (hadPath) {
            setMinimized(false);
            if (byShell) {
                ++m_focusGeneration;
                if (compact() && !m_tabBarHasFocus) emit tabBarFocusRequested();
            }
        }
    }
    emit selectionChanged();
    handleDeepLink();
}

void ShellController::handleDeepLink() {
    const QString id = m_router.queryValue(QString::fromLatin1(kPlayerQueryKey));
    // Forgetting the key once the link has left the location lets the same link open the player
    // again later.
    if (id.isEmpty()) {
        m_lastDeepLink.reset();
        return;
    }
    const QString rawStart = m_router.queryValue(QString::fromLatin1(kPlayerStartQueryKey));
    const std::optional<Micros> start = parsePlayerStart(rawStart.isEmpty() ? std::nullopt : std::optional(rawStart));
    // Made of the id and whole seconds: a start of 90,500,000 µs for item "a" gives "a@90", and a
    // missing or unreadable start gives "a@0".
    const QString key = id + QLatin1Char('@') + QString::number(start ? start->count() / 1'000'000 : 0);
    if (m_lastDeepLink == key) return;
    // Stored before the checks below, so a link they skip is not taken up again by the next
    // location change that still carries it.
    m_lastDeepLink = key;
    if (m_overlayOpen) {
        const std::optional<MediaItem> shown = m_deps.shownItem();
        if (shown && shown->id() == id) return;
    }
    // Stepping through the history never reopens the player.
    const HistoryMove move = m_history.lastMove();
    if (move == HistoryMove::Back || move == HistoryMove::Forward) return;
    const QString kind = m_router.queryValue(QString::fromLatin1(kPlayerKindQueryKey));
    QPointer<ShellController> self(this);
    // Everything comes in as a parameter, since captures would go with the lambda when this
    // function returns while the coroutine may still be waiting. The QPointer tells whether the
    // controller outlived the wait.
    auto run = [](QPointer<ShellController> self, DeepLinkOpener open, QString id, std::optional<QString> kind,
                  std::optional<QString> start) -> QCoro::Task<> {
        PlayerDeepLinkOutcome outcome;
        try {
            outcome = co_await open(id, kind, start);
        } catch (...) {
            outcome = {};
        }
        if (!self || outcome.opened) co_return;
        emit self->deepLinkFailed(outcome.refusal.isEmpty() ? currentLocalizations().playerDeepLinkNoStream()
                                                            : outcome.refusal);
        // Worked out from the location as it is after the wait, so a navigation made meanwhile is
        // kept and only the player's part is dropped.
        const QString without = playerLocation(self->m_router.location(), std::nullopt);
        if (without != self->m_router.location()) appReplace(self->m_router, without, self->m_history);
    };
    fireAndForget(run(self, m_deps.openDeepLink, id, kind.isEmpty() ? std::nullopt : std::optional(kind),
                      rawStart.isEmpty() ? std::nullopt : std::optional(rawStart)),
                  QStringLiteral("[shell] deep link: "));
}

void ShellController::noteSyncChange(bool homeFeedPending) {
    // Changes that come during the quiet time are dropped, not saved up, and do not extend it: it
    // runs from the message that was shown.
    if (!homeFeedPending || m_syncMessageShown) return;
    m_syncMessageShown = true;
    emit contentUpdatedRequested(int(kSyncMessageShown.count()));
    m_syncTimer.cancel();
    m_syncTimer = m_deps.scheduler->singleShot(kSyncMessageQuiet, [this] { m_syncMessageShown = false; });
}

void ShellController::setOverlayOpen(bool open) {
    if (open == m_overlayOpen) return;
    m_overlayOpen = open;
    emit overlayOpenChanged();
    QPointer<ShellController> self(this);
    if (open) {
        // After the frame, and only if the player is still open.
        QTimer::singleShot(0, this, [this] {
            if (m_overlayOpen) writePlayerLocation(m_deps.shownItem());
        });
        return;
    }
    // Once the player has finished closing (its slide may still run), and
    // only if no reopening came in between.
    auto afterClose = [](QPointer<ShellController> self, SharedFuture<void> closing) -> QCoro::Task<> {
        co_await closing;
        if (!self || self->m_overlayOpen) co_return;
        self->writePlayerLocation(std::nullopt);
    };
    // The future is fetched now, not after a wait, so the coroutine follows the close known at
    // this moment.
    fireAndForget(afterClose(self, m_deps.lastClose()), QStringLiteral("[shell] player location: "));
}

void ShellController::notePlaybackChange() {
    if (!m_overlayOpen || m_locationWritePending) return;
    // Several changes in one turn end in a single write, which reads the item when the timer fires
    // and so gets the latest. The flag is cleared before the write, so a change the write causes
    // can queue another.
    m_locationWritePending = true;
    QTimer::singleShot(0, this, [this] {
        m_locationWritePending = false;
        if (m_overlayOpen) writePlayerLocation(m_deps.shownItem());
    });
}

void ShellController::writePlayerLocation(const std::optional<MediaItem> &item) {
    const QString next = playerLocation(m_router.location(), item);
    if (next == m_router.location()) return;
    // The write must not reopen the player it describes.
    if (item) m_lastDeepLink = item->id() + QStringLiteral("@0");
    appReplace(m_router, next, m_history);
}

void ShellController::setMinimized(bool minimized) {
    if (minimized == m_tabBarMinimized) return;
    m_tabBarMinimized = minimized;
    emit layoutChanged();
}

void ShellController::refreshDownloads(const DownloadSnapshot &items) {
    const int count = chrome::activeDownloadCount(items);
    if (count == m_activeDownloads) return;
    m_activeDownloads = count;
    emit downloadsChanged();
}

void ShellController::toggleSidebar() {
    m_sidebarCollapsed = !m_sidebarCollapsed;
    emit layoutChanged();
}

void ShellController::selectSidebar(int index) {
    if (index < 0 || index >= kSidebarLocations.size()) return;
    // Without this return the flag below would stay set with no path change to clear it, and the
    // next navigation from elsewhere would pass for the shell's and move the focus. Only the path
    // is compared, so "/explore" with a query stays as it is.
    if (m_router.path() == kSidebarLocations.at(index)) return;
    m_navigatedByShell = true;
    m_router.go(kSidebarLocations.at(index));
}

void ShellController::selectTab(int index) {
    // This tab opens a menu request instead of a location, so it is handled before the range
    // check, which would reject 4.
    if (index == 4) {
        emit moreRequested();
        return;
    }
    if (index < 0 || index >= kTabLocations.size()) return;
    if (m_router.path() == kTabLocations.at(index)) return;
    m_navigatedByShell = true;
    m_router.go(kTabLocations.at(index));
}

void ShellController::openDownloads() {
    goOrReplace(m_router, chrome::locationWithFrom(QStringLiteral("/downloads"), m_router.location()), m_history);
}

ShellController::MiniPlayAction ShellController::miniPlayAction(bool requestPending, std::optional<MediaKind> kind) {
    // A pending request decides before the kind does. After it, films and series open the player,
    // while other kinds, and no item at all, toggle playback.
    if (requestPending) return MiniPlayAction::OpenPlayer;
    if (kind == MediaKind::Movie || kind == MediaKind::Series) return MiniPlayAction::OpenPlayer;
    return MiniPlayAction::Toggle;
}

void ShellController::miniPlayerTogglePlay() {
    const bool pending = m_deps.requestPending();
    const std::optional<MediaItem> item = m_deps.shownItem();
    const std::optional<MediaKind> kind = item ? std::optional(item->kind()) : std::nullopt;
    if (miniPlayAction(pending, kind) == MiniPlayAction::OpenPlayer) m_deps.openOverlay();
    else m_deps.togglePlayback();
}

void ShellController::scrollUpdate(qreal delta, qreal offset, bool byDrag) {
    if (!compact()) return;
    if (m_accessibleNavigation) {
        setMinimized(false);
        return;
    }
    if (!byDrag) return;
    // Small moves between -4 and 4 change nothing, which keeps the bar from flickering. A delta of
    // 6 hides it at offset 60 but not at 40, while a delta of -6 shows it at any offset.
    if (delta > 4 && offset > 48) setMinimized(true);
    else if (delta < -4) setMinimized(false);
}

void ShellController::scrollEnd(qreal offset, qreal minExtent) {
    if (!compact()) return;
    // Covers what scrollUpdate passes over: a return to the top by small steps or without a drag
    // still brings the bar back.
    if (m_accessibleNavigation || offset <= minExtent) setMinimized(false);
}

void ShellController::tabBarHighlighted() { setMinimized(false); }

} // namespace vel
