#pragma once
// The navigation helpers every page uses: back with a fallback, replacing the
// current entry, the standalone pages that always replace, the parent of a
// location for a back with nothing behind it, catalog detail locations and
// opening a catalog item. Each takes the router and history explicitly;
// the QML singleton `Navigation` calls them with the application's.

#include "core/models/media_item.h"
#include "core/navigation/scroll_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class HistoryService;
class Router;

// A standalone page shown over another gives the entry back to that page
// (its "from" when that is the fallback, else the page the history saw it
// opened over). Otherwise back when the history has an earlier entry, else
// the fallback takes the place of the current entry.
void appBack(Router &router, const QString &fallback, HistoryService &history);
// Goes to the location without adding a history entry. Going to the location
// that is already current does nothing (and leaves no pending replace behind
// to swallow the next navigation).
void appReplace(Router &router, const QString &location, HistoryService &history);
// Standalone pages (settings, account, profile, devices, downloads,
// onboarding, sign-in) replace the current entry; every other page is pushed.
void goOrReplace(Router &router, const QString &location, HistoryService &history);
bool isStandaloneRoute(const QString &location);
// Goes to the location with a history that starts there: the pages seen
// before (another person's, after a sign-out) are out of reach of back.
void startAfresh(Router &router, HistoryService &history, const QString &location);
// Where back leads when nothing is behind: "/" for a one-segment path,
// "/explore" or "/library" below those sections, "/" for everything else.
QString parentLocationOf(const QString &location);
// System back and Escape: for a standalone page the step to the page it was
// opened over; else a history step when there is one, else the parent
// location. False when there is nowhere to go (already at "/"), so the
// caller can do its own root handling.
bool appSystemBack(Router &router, HistoryService &history);

// "/track/", "/album/", "/movie/", "/series/", "/podcast/" or "/artist/"
// followed by the encoded id.
QString mediaDetailLocationFor(MediaKind kind, const QString &id);
QString mediaDetailLocation(const MediaItem &item);

// Whether the page shown now is still shown when asked later: false once the
// router shows another page, and, given `owner` (the page's own state), once
// that is gone. A page left goes on a later turn of the event loop and an
// answer may come first, so its state being alive alone does not say it is
// still shown. For work a page starts that must end with the page (a play
// waiting for the profile check, a prompt, a toast).
std::function<bool()> shownPageCheck(Router &router, const QObject *owner = nullptr);

// What opening an item needs from services that sit above navigation.
struct NavigationHooks {
    // Records the item in the item registry when its id is not there yet.
    std::function<void(const MediaItem &)> registerItem;
    // Starts the profile-gated play of the one-item list.
    std::function<void(const MediaItem &)> playPodcastEpisode;
};
NavigationHooks &navigationHooks();

// Registers the item; a podcast episode then plays, anything else opens its
// detail page.
void openMediaItem(Router &router, const MediaItem &item, HistoryService &history,
                   const NavigationHooks &hooks = navigationHooks());
// The same for a page that navigates through a function of its own.
void openMediaItem(const MediaItem &item, const std::function<void(const QString &location)> &go,
                   const NavigationHooks &hooks = navigationHooks());

// A platform's history entry for an open modal; this platform keeps none.
struct OverlayHistoryMarker {
    static std::optional<OverlayHistoryMarker> push() { return std::nullopt; }
};
// Opens a modal through `show`, handing it the marker's wrap function, which
// here returns the content unchanged.
template<typename Show>
auto showWithOverlayMarker(Show &&show) {
    [[maybe_unused]] const auto marker = OverlayHistoryMarker::push();
    return std::forward<Show>(show)([](auto content) { return content; });
}

// QML: `Navigation.go(location)`, `Navigation.appBack(fallback)`, ... over
// appRouter() and appHistory().
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Navigation *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void go(const QString &location);
    Q_INVOKABLE void appBack(const QString &fallback);
    Q_INVOKABLE void appReplace(const QString &location);
    Q_INVOKABLE void goOrReplace(const QString &location);
    Q_INVOKABLE bool systemBack();
    Q_INVOKABLE void openMediaItem(const vel::MediaItem &item);
    Q_INVOKABLE QString mediaDetailLocation(const vel::MediaItem &item) const;
    Q_INVOKABLE bool isStandaloneRoute(const QString &location) const;
    Q_INVOKABLE QString parentLocationOf(const QString &location) const;
    // The saved scroll offsets of a location (see ScrollStateRegistry).
    Q_INVOKABLE vel::ScrollBucket *scrollBucketFor(const QString &location);

private:
    Navigation() = default;
};

} // namespace vel
