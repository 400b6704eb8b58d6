/*
 * Decides how a step through the app is carried out: a plain router move, a step through the back
 * history, or a change that takes over the current entry. The helpers ask the router where it is
 * and the history what lies behind, then call one of the two; the history hears of moves from the
 * router, so a pending replace has to be set before the router is told to go. Opening a catalog
 * item runs the installed hooks first and then navigates or plays. The QML singleton at the end
 * forwards to these functions with appRouter() and appHistory().
 */
#include "core/navigation/navigation.h"

#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "core/navigation/scroll_state.h"
#include "core/utils/logging.h"

#include <QPointer>
#include <QQmlEngine>

#include <array>

namespace vel {

namespace {
// Matched up to a segment boundary, so "/profile" does not cover "/profiles" and both need an
// entry.
const std::array<QLatin1String, 11> kStandaloneRoutes = {
    QLatin1String("/auth/edit"),  QLatin1String("/profile"),         QLatin1String("/profiles"),
    QLatin1String("/settings"),   QLatin1String("/devices"),         QLatin1String("/downloads"),
    QLatin1String("/onboarding"), QLatin1String("/login"),           QLatin1String("/register"),
    QLatin1String("/forgot-password"), QLatin1String("/reset-password"),
};
} // namespace

// A standalone page took the entry of the page it was opened from: back
// gives that entry its page again, instead of stepping past it to whatever
// came before. The page is the "from" the standalone page names, else the
// one the history saw it opened over.
namespace {
// Empty for a page that is not standalone, so a "from" in the query of an ordinary page never
// steers back.
QString standaloneFrom(const Router &router) {
    return isStandaloneRoute(router.location()) ? router.inAppQueryValue(QStringLiteral("from")) : QString();
}
QString recordedOrigin(const Router &router, const HistoryService &history) {
    return isStandaloneRoute(router.location()) ? history.currentOrigin() : QString();
}
} // namespace

void appBack(Router &router, const QString &fallback, HistoryService &history) {
    const QString from = standaloneFrom(router);
    const QString recorded = recordedOrigin(router, history);
    // A "from" that differs from the fallback matches neither of the first two cases, even with a
    // recorded origin: "/settings?from=/explore" with fallback "/library" takes an ordinary
    // history step, or the fallback at the first entry.
    if (!fallback.isEmpty() && from == fallback) {
        history.returnTo(router, fallback);
    } else if (from.isEmpty() && !recorded.isEmpty()) {
        history.returnTo(router, recorded);
    } else if (history.index() < 1) {
        // Also reached with index -1, before any entry exists. An empty fallback makes this a
        // no-op.
        appReplace(router, fallback, history);
    } else {
        history.backWithRouter(router);
    }
}

void appReplace(Router &router, const QString &location, HistoryService &history) {
    if (location.isEmpty() || location == router.location()) return;
    const QString before = router.location();
    // Set before go(), because the router may report the new location before go() returns.
    history.replaceNext();
    router.go(location);
    // A redirect may have led back to where the router was.
    if (router.location() == before) history.cancelReplaceNext();
}

void startAfresh(Router &router, HistoryService &history, const QString &location) {
    // The router moves first, since startOver() takes the router's location as the first entry;
    // the other way round the old page would become that entry.
    router.go(location);
    history.startOver();
}

void goOrReplace(Router &router, const QString &location, HistoryService &history) {
    if (isStandaloneRoute(location)) {
        appReplace(router, location, history);
    } else {
        router.go(location);
    }
}

bool isStandaloneRoute(const QString &location) {
    const QString path = Router::pathOf(location);
    for (const QLatin1String &route : kStandaloneRoutes) {
        if (path == route) return true;
        // The character after the prefix must be a slash: "/settings/audio" matches, "/settingsx"
        // does not. The length check keeps at() in range.
        if (path.startsWith(route) && path.size() > route.size() && path.at(route.size()) == QLatin1Char('/')) return true;
    }
    return false;
}

QString parentLocationOf(const QString &location) {
    // "/library/albums/7" gives "/library" and "/track/5" gives "/"; "/explore" alone has one
    // segment and also gives "/".
    const QStringList segments = Router::pathOf(location).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() >= 2) {
        if (segments.first() == QLatin1String("explore")) return QStringLiteral("/explore");
        if (segments.first() == QLatin1String("library")) return QStringLiteral("/library");
    }
    return QStringLiteral("/");
}

bool appSystemBack(Router &router, HistoryService &history) {
    // A "from" on a first entry that no page of this history replaced came
    // with the location from outside: it is not followed there.
    const QString recorded = recordedOrigin(router, history);
    const QString from = history.index() >= 1 || !recorded.isEmpty() ? standaloneFrom(router) : QString();
    // With no fallback to compare against, a usable "from" wins over the recorded origin here,
    // unlike in appBack().
    if (const QString origin = from.isEmpty() ? recorded : from; !origin.isEmpty()) {
        history.returnTo(router, origin);
        return true;
    }
    if (history.index() >= 1) {
        history.backWithRouter(router);
        return true;
    }
    const QString path = Router::pathOf(router.location());
    // Only the path is compared, so "/" with a query also counts as the root and is left to the
    // caller.
    if (path.isEmpty() || path == QLatin1String("/")) return false;
    appReplace(router, parentLocationOf(path), history);
    return true;
}

QString mediaDetailLocationFor(MediaKind kind, const QString &id) {
    // Stays in use for a kind value outside the cases below.
    const char *prefix = "/";
    switch (kind) {
    case MediaKind::Song: prefix = "/track/"; break;
    case MediaKind::Album: prefix = "/album/"; break;
    case MediaKind::Movie: prefix = "/movie/"; break;
    case MediaKind::Series: prefix = "/series/"; break;
    case MediaKind::Podcast: prefix = "/podcast/"; break;
    case MediaKind::Artist: prefix = "/artist/"; break;
    }
    return QLatin1String(prefix) + Router::encodeSegment(id);
}

QString mediaDetailLocation(const MediaItem &item) { return mediaDetailLocationFor(item.kind(), item.id()); }

std::function<bool()> shownPageCheck(Router &router, const QObject *owner) {
    const QPointer<const QObject> guard(owner);
    // A QPointer is null both for an owner never given and for one destroyed, so `watched` keeps
    // the two apart. The router is held by reference and must outlive the returned function.
    // Leaving and coming back to the same key makes the answer true again while the owner lives.
    return [&router, guard, watched = owner != nullptr, key = router.pageKey()] {
        return (!watched || guard) && router.pageKey() == key;
    };
}

NavigationHooks &navigationHooks() {
    static NavigationHooks hooks;
    return hooks;
}

void openMediaItem(Router &router, const MediaItem &item, HistoryService &history, const NavigationHooks &hooks) {
    // The history needs no call here: it records the push when the router reports the new
    // location.
    Q_UNUSED(history);
    openMediaItem(item, [&router](const QString &location) { router.go(location); }, hooks);
}

void openMediaItem(const MediaItem &item, const std::function<void(const QString &)> &go, const NavigationHooks &hooks) {
    // Runs before the play hook or go(), so the item has been handed over by the time its page can
    // be built.
    if (hooks.registerItem) hooks.registerItem(item);
    if (item.isPodcastEpisode()) {
        if (hooks.playPodcastEpisode) {
            hooks.playPodcastEpisode(item);
        } else {
            printWithPrefix(QStringLiteral("[navigation] "), QStringLiteral("no play entry installed for an episode"));
        }
        return;
    }
    go(mediaDetailLocation(item));
}

Navigation *Navigation::create(QQmlEngine *, QJSEngine *) {
    static Navigation *instance = new Navigation();
    // Without this the QML engine would take ownership of the static object and could delete it.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

void Navigation::go(const QString &location) { appRouter().go(location); }
// The vel:: prefix is needed because the member of the same name hides the free function.
void Navigation::appBack(const QString &fallback) { vel::appBack(appRouter(), fallback, appHistory()); }
void Navigation::appReplace(const QString &location) { vel::appReplace(appRouter(), location, appHistory()); }
void Navigation::goOrReplace(const QString &location) { vel::goOrReplace(appRouter(), location, appHistory()); }
bool Navigation::systemBack() { return appSystemBack(appRouter(), appHistory()); }
void Navigation::openMediaItem(const MediaItem &item) { vel::openMediaItem(appRouter(), item, appHistory()); }
QString Navigation::mediaDetailLocation(const MediaItem &item) const { return vel::mediaDetailLocation(item); }
bool Navigation::isStandaloneRoute(const QString &location) const { return vel::isStandaloneRoute(location); }
QString Navigation::parentLocationOf(const QString &location) const { return vel::parentLocationOf(location); }
ScrollBucket *Navigation::scrollBucketFor(const QString &location) { return scrollStateRegistry().bucketFor(location); }

} // namespace vel
