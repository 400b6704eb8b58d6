#include "app/shell/app_routes.h"
#include "core/network/active_profile.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/explore/explore_results_filter.h"
#include "features/onboarding/onboarding_store.h"
#include "features/auth/sign_in_pages.h"
#include "features/profiles/profile_pin.h"

#include <QUrl>

namespace vel {

namespace {
using Options = Router::RouteOptions;

QString text(const char *latin) { return QString::fromLatin1(latin); }

Options redirectTo(Router::Redirect redirect, const char *unitName = "") {
    Options options;
    options.redirect = std::move(redirect);
    options.unit = QString::fromLatin1(unitName);
    return options;
}

Options unit(const char *name, Options options = {}) {
    options.unit = QString::fromLatin1(name);
    return options;
}

// A route whose guard may have to list profiles before it answers.
Options guarded(const char *unitName, std::function<ProfileGuardAnswer(const RouteMatch &)> guard) {
    Options options;
    options.asyncRedirect = [guard = std::move(guard)](QString, std::optional<RouteMatch> match)
        -> QCoro::Task<std::optional<QString>> {
        if (!match) co_return std::nullopt;
        ProfileGuardAnswer answer = guard(*match);
        if (answer.pending) co_return co_await std::move(*answer.pending);
        co_return answer.now;
    };
    options.unit = QString::fromLatin1(unitName);
    return options;
}

Options detailPage() {
    Options options;
    options.uriPageKey = true;
    return options;
}
} // namespace

// The one route table. Routes match in the order given; a page replaces its
// placeholder by its name in RouteHost.qml.
void installAppRoutes(Router &router) {
    router.addRoute(text("/"), text("home"), redirectTo([](const QString &, const std::optional<RouteMatch> &) {
                        return onboardingCompleted() ? std::nullopt : std::optional(text("/onboarding"));
                    }));

    // One page for every explore location: a search, tab, sort or page only
    // hands it a new filter, so its state, focus and scroll stay.
    Options explore;
    explore.patternPageKey = true;
    router.addRoute(text("/explore"), text("explore"), explore);
    // "results", "rail" and ":kind" below "/explore" only lead to today's
    // explore query (the older-location rewrite below); "rail/:key" is a page.
    router.addChildRoute(text("/explore"), text("results"), QString());
    router.addChildRoute(text("/explore"), text("rail"), QString());
    router.addChildRoute(text("/explore/rail"), text(":key"), text("exploreRail"), unit("explore_rail"));
    router.addChildRoute(text("/explore"), text(":kind"), QString());

    router.addRoute(text("/library"), text("library"));
    router.addChildRoute(text("/library"), text("playlist/:id"), text("libraryPlaylist"), unit("playlist_detail"));
    router.addChildRoute(text("/library"), text("artists"), text("libraryArtists"));
    Options section = redirectTo([](const QString &, const std::optional<RouteMatch> &match) -> std::optional<QString> {
        static const QStringList sections{text("continue-watching"), text("watch-later"), text("likes"), text("playlists")};
        if (match && sections.contains(match->params.value(text("section")))) return std::nullopt;
        return text("/library");
    }, "library_section");
    // A new kind filter or sort shows the rows already loaded.
    section.patternPageKey = true;
    router.addChildRoute(text("/library"), text(":section"), text("librarySection"), section);

    router.addRoute(text("/track/:id"), text("trackDetail"), detailPage());
    router.addRoute(text("/album/:id"), text("albumDetail"), detailPage());
    router.addRoute(text("/movie/:id"), text("movieDetail"), detailPage());
    router.addRoute(text("/series/:id"), text("seriesDetail"), detailPage());
    router.addRoute(text("/artist/:id"), text("artistDetail"), detailPage());
    router.addRoute(text("/podcast/:id"), text("podcastDetail"), detailPage());

    router.addRoute(text("/auth"), text("auth"));
    // With no active profile there is nothing to open: the account page.
    router.addRoute(text("/profile"), QString(), redirectTo([](const QString &, const std::optional<RouteMatch> &) {
                        const QString id = activeProfileId().value();
                        return std::optional(id.isEmpty() ? text("/auth") : text("/profile/") + Router::encodeSegment(id));
                    }));
    router.addRoute(text("/profile/:id"), text("profile"),
                    guarded("playback_profile", [](const RouteMatch &match) {
                        return profileSwitchRedirect(match.params.value(text("id")));
                    }));
    router.addRoute(text("/auth/edit"), text("accountEdit"), redirectTo([](const QString &, const std::optional<RouteMatch> &) {
                        return chrome::sessionPort().hasSession() ? std::nullopt : std::optional(text("/auth"));
                    }, "account_edit"));
    router.addRoute(text("/profiles"), text("profilesManage"), unit("profile_management"));
    router.addChildRoute(text("/profiles"), text("new"), text("profileCreate"),
                         guarded("profile_editor", [](const RouteMatch &) {
                             return profileAdminRedirect(std::nullopt);
                         }));
    router.addChildRoute(text("/profiles"), text(":id/edit"), text("profileEdit"),
                         guarded("profile_editor", [](const RouteMatch &match) {
                             return profileAdminRedirect(match.params.value(text("id")));
                         }));

    router.addRoute(text("/settings"), text("settings"), unit("settings"));
    router.addRoute(text("/downloads"), text("downloads"), unit("downloads"));
    router.addRoute(text("/devices"), text("devices"), unit("devices"));
    router.addRoute(text("/releases"), text("releases"), unit("releases"));
    router.addRoute(text("/login"), text("login"));
    router.addRoute(text("/register"), text("register"), unit("register"));
    router.addRoute(text("/forgot-password"), text("forgotPassword"), unit("forgot_password"));
    // The link's token goes to the reset page alone, never into the location.
    router.addRoute(text("/reset-password"), text("resetPassword"),
                    redirectTo([](const QString &location, const std::optional<RouteMatch> &) {
                        return withResetTokenTakenOut(location);
                    }, "reset_password"));

    Options outsideShell;
    outsideShell.inShell = false;
    router.addRoute(text("/onboarding"), text("onboarding"), outsideShell);

    // Older explore locations (type words, "/explore/results", kind segments)
    // lead to today's explore query before any page is built.
    router.addRedirect([](const QString &location, const std::optional<RouteMatch> &) {
        return rewriteOlderExploreLocation(location);
    });
    // A rail page without its key is the landing.
    router.addRedirect([](const QString &location, const std::optional<RouteMatch> &) -> std::optional<QString> {
        const QString path = QUrl(location).path();
        if (path == QLatin1String("/explore/rail") || path == QLatin1String("/explore/rail/"))
            return QStringLiteral("/explore");
        return std::nullopt;
    });
}

void installAppRouteTable() { appRouteTable() = installAppRoutes; }

} // namespace vel
