#pragma once
// The state of the app shell around every in-shell page: which layout the
// window width gives, which sidebar entry and tab are selected (a detail page
// keeps the section it was opened from), whether scrolling hid the compact
// tab bar, how much room the docked controls take at the bottom, the
// Downloads button, the "Content updated" message and the player deep link of
// the location. AppShell.qml lays these out.

#include "core/downloads/download_store.h"
#include "core/models/media_item.h"
#include "core/playback/session/player_deep_link_resolver.h"
#include "core/utils/clock.h"
#include "core/utils/shared_future.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vel {

class HistoryService;
class Router;
class SyncService;
namespace chrome {
class DownloadItemsFeed;
}

// QML reads the values as ShellEnums.Compact.
namespace ShellEnums {
Q_NAMESPACE
QML_ELEMENT
enum class LayoutClass { Compact, Collapsed, Wide };
Q_ENUM_NS(LayoutClass)
} // namespace ShellEnums

class ShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(vel::ShellEnums::LayoutClass layoutClass READ layoutClass NOTIFY layoutChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(bool sidebarExpanded READ sidebarExpanded NOTIFY layoutChanged)
    Q_PROPERTY(bool sidebarToggleAvailable READ sidebarToggleAvailable NOTIFY layoutChanged)
    Q_PROPERTY(bool playbackActive READ playbackActive WRITE setPlaybackActive NOTIFY layoutChanged)
    Q_PROPERTY(qreal dockClearance READ dockClearance NOTIFY layoutChanged)
    // The docked mini player's pill: as tall as a tap target, at least 45.
    Q_PROPERTY(qreal pillHeight READ pillHeight NOTIFY layoutChanged)
    // Set by the view: the floating Downloads button's height.
    Q_PROPERTY(qreal downloadsButtonHeight READ downloadsButtonHeight WRITE setDownloadsButtonHeight NOTIFY layoutChanged)
    // The room a page keeps free at its end: the dock and, while it shows,
    // the Downloads button floating above it.
    Q_PROPERTY(qreal pageClearance READ pageClearance NOTIFY pageClearanceChanged)
    Q_PROPERTY(int selectedSidebarIndex READ selectedSidebarIndex NOTIFY selectionChanged)
    Q_PROPERTY(int selectedTabIndex READ selectedTabIndex NOTIFY selectionChanged)
    Q_PROPERTY(int focusGeneration READ focusGeneration NOTIFY selectionChanged)
    Q_PROPERTY(bool tabBarMinimized READ tabBarMinimized NOTIFY layoutChanged)
    Q_PROPERTY(bool downloadsButtonShown READ downloadsButtonShown NOTIFY selectionChanged)
    Q_PROPERTY(qreal downloadsButtonBottom READ downloadsButtonBottom NOTIFY layoutChanged)
    Q_PROPERTY(int activeDownloads READ activeDownloads NOTIFY downloadsChanged)
    // The full player's open state: the location follows it (player keys
    // written while open, removed when closed).
    Q_PROPERTY(bool overlayOpen READ overlayOpen WRITE setOverlayOpen NOTIFY overlayOpenChanged)
    Q_PROPERTY(bool tabBarHasFocus MEMBER m_tabBarHasFocus)
    Q_PROPERTY(bool sidebarHasFocus MEMBER m_sidebarHasFocus)
    Q_PROPERTY(bool accessibleNavigation MEMBER m_accessibleNavigation)

public:
    static constexpr qreal kCompactBreakpoint = 600;
    static constexpr qreal kWideBreakpoint = 1024;
    static constexpr qreal kTabBarHeight = 68;
    static constexpr qreal kButtonMargin = 16;
    static constexpr Millis kSyncMessageShown{8000};
    static constexpr Millis kSyncMessageQuiet{9000};

    // Opens the player on the deep link's item; false when nothing resolved.
    using DeepLinkOpener = std::function<QCoro::Task<PlayerDeepLinkOutcome>(QString id, std::optional<QString> kind, std::optional<QString> start)>;

    struct Dependencies {
        Router *router = nullptr;               // null: appRouter()
        HistoryService *history = nullptr;       // null: appHistory()
        DownloadStore *downloads = nullptr; // null: downloadStore()
        SyncService *sync = nullptr;            // null: no message (QML's shell uses the app's)
        Scheduler *scheduler = nullptr;         // null: the system scheduler
        DeepLinkOpener openDeepLink;            // empty: the app's overlay
        std::function<void()> closeOverlay;     // empty: the app's overlay
        // The item the open player shows (pending, else current); empty:
        // the app's playback, whose changes then reach notePlaybackChange().
        std::function<std::optional<MediaItem>()> shownItem;
        // Done when the player's last close has finished; empty: the app's
        // overlay.
        std::function<SharedFuture<void>()> lastClose;
        // Whether a play request is still resolving; empty: the app's playback.
        std::function<bool()> requestPending;
        // Play/pause of the current item; empty: the app's playback.
        std::function<void()> togglePlayback;
        // Opens the full player on what plays; empty: the app's overlay.
        std::function<void()> openOverlay;
    };

    // What the mini player's play button does.
    enum class MiniPlayAction { OpenPlayer, Toggle };

    explicit ShellController(QObject *parent = nullptr);
    ShellController(Dependencies deps, QObject *parent = nullptr);

    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    ShellEnums::LayoutClass layoutClass() const;
    bool compact() const { return layoutClass() == ShellEnums::LayoutClass::Compact; }
    bool sidebarExpanded() const { return layoutClass() == ShellEnums::LayoutClass::Wide && !m_sidebarCollapsed; }
    bool sidebarToggleAvailable() const { return layoutClass() == ShellEnums::LayoutClass::Wide; }
    bool playbackActive() const { return m_playbackActive; }
    // The playback controller's started flag; when it ends the full player
    // closes with it.
    void setPlaybackActive(bool active);
    qreal dockClearance() const;
    static qreal pillHeight();
    qreal downloadsButtonHeight() const { return m_downloadsButtonHeight; }
    void setDownloadsButtonHeight(qreal height);
    qreal pageClearance() const;
    int selectedSidebarIndex() const { return m_sidebarIndex; }
    int selectedTabIndex() const { return m_tabIndex; }
    int focusGeneration() const { return m_focusGeneration; }
    bool tabBarMinimized() const { return m_tabBarMinimized; }
    bool downloadsButtonShown() const;
    qreal downloadsButtonBottom() const;
    int activeDownloads() const { return m_activeDownloads; }
    bool overlayOpen() const { return m_overlayOpen; }
    void setOverlayOpen(bool open);

    // Selection rules for a path (pure, with the remembered indexes).
    static int sidebarIndexFor(const QString &path, std::optional<int> remembered);
    static int tabIndexFor(const QString &path, std::optional<int> remembered);
    static bool isDetailPath(const QString &path);

    Q_INVOKABLE void toggleSidebar();
    Q_INVOKABLE void selectSidebar(int index);
    // Tabs 0–3 go to their section; 4 asks for the More sheet.
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void openDownloads();
    // The mini player's play button: a pending request, a film or a series
    // opens the full player (a video never plays with the player closed),
    // anything else plays or pauses in place.
    static MiniPlayAction miniPlayAction(bool requestPending, std::optional<MediaKind> kind);
    Q_INVOKABLE void miniPlayerTogglePlay();
    // The routed page's scroll reports (depth 0 and vertical only reach here).
    Q_INVOKABLE void scrollUpdate(qreal delta, qreal offset, bool byDrag);
    Q_INVOKABLE void scrollEnd(qreal offset, qreal minExtent);
    // A change of the sync service: a pending newer home feed shows the
    // message, at most once in kSyncMessageQuiet.
    void noteSyncChange(bool homeFeedPending);
    // The tab bar got the focus in keyboard highlight mode.
    Q_INVOKABLE void tabBarHighlighted();
    // A change of playback: while the player is open the location follows
    // the item it shows, written once after the frame.
    void notePlaybackChange();

signals:
    void layoutChanged();
    void selectionChanged();
    void downloadsChanged();
    void moreRequested();
    // Compact layout after a shell navigation: the tab bar takes the focus.
    void tabBarFocusRequested();
    // "Content updated" with its "Refresh" action, up for `ms`.
    void contentUpdatedRequested(int ms);
    // A deep link named nothing playable.
    void deepLinkFailed(const QString &message);
    void overlayOpenChanged();
    void pageClearanceChanged();

private:
    void onLocationChanged();
    void handleDeepLink();

    void setMinimized(bool minimized);
    void refreshDownloads(const DownloadSnapshot &items);
    void writePlayerLocation(const std::optional<MediaItem> &item);

    Dependencies m_deps;
    Router &m_router;
    HistoryService &m_history;
    qreal m_windowWidth = 1280;
    bool m_sidebarCollapsed = false;
    bool m_playbackActive = false;
    qreal m_downloadsButtonHeight = 0;
    bool m_tabBarMinimized = false;
    bool m_navigatedByShell = false;
    bool m_tabBarHasFocus = false;
    bool m_sidebarHasFocus = false;
    bool m_accessibleNavigation = false;
    bool m_overlayOpen = false;
    bool m_locationWritePending = false;
    std::optional<int> m_rememberedSidebar;
    std::optional<int> m_rememberedTab;
    int m_sidebarIndex = 0;
    int m_tabIndex = 0;
    int m_focusGeneration = 0;
    std::optional<QString> m_lastPath;
    std::optional<QString> m_lastDeepLink;
    int m_activeDownloads = 0;
    bool m_syncMessageShown = false;
    TimerHandle m_syncTimer;
};

} // namespace vel
