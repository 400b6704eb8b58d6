/*
 * Moves the user into and out of the sign-in pages, checks the form fields and hands out the watch
 * list and likes. A return target travels in the "from" query item; authLocation() writes it and
 * closeAuth() follows it, both only after authReturnTarget() has accepted it. The two list ports
 * fall back to memory while nothing is installed.
 */
#include "features/auth/auth_support.h"

#include "core/navigation/history_service.h"
#include "core/network/api_errors.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace vel {

PendingIntent &demoPendingIntent() {
    static PendingIntent intent;
    return intent;
}

QString authLocation(const QString &target, const QString &from) {
    const std::optional<QString> back = authReturnTarget(from);
    if (!back) return target;
    QUrl url(target);
    QUrlQuery query(url);
    // A target that already has a "from" would otherwise carry two. With an accepted
    // "/title/5?x=1", "/login" becomes "/login?from=%2Ftitle%2F5%3Fx%3D1".
    query.removeAllQueryItems(QStringLiteral("from"));
    // Every reserved character escaped, so the router reads back the same text.
    query.addQueryItem(QStringLiteral("from"), QString::fromLatin1(QUrl::toPercentEncoding(*back)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void goAuth(Router &router, HistoryService &history, const QString &target, const QString &from) {
    goOrReplace(router, authLocation(target, from), history);
}

void goAfterAuth(Router &router, HistoryService &history, const QString &destination) {
    // The finished sign-in page is never to be come back to: whatever comes
    // next takes its entry.
    appReplace(router, destination, history);
}

bool failureNeedsSignIn(const std::exception_ptr &failure) {
    // Rethrowing a null exception_ptr is undefined, so no failure is answered first. Rethrowing is
    // the way to learn the type; anything but an ApiException counts as no.
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.statusCode() == 401;
    } catch (...) {
        return false;
    }
}

void goSignInFromHere() { goAuth(appRouter(), appHistory(), QStringLiteral("/login"), appRouter().location()); }

void closeAuth(Router &router, HistoryService &history, const QString &from) {
    if (const std::optional<QString> back = authReturnTarget(from)) appReplace(router, *back, history);
    else appBack(router, QStringLiteral("/"), history);
}

std::optional<QString> validateAuthEmail(const QString &value) {
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    const QString v = value.trimmed();
    if (v.isEmpty()) return QStringLiteral("auth.validation.emailRequired");
    if (!pattern.match(v).hasMatch()) return QStringLiteral("auth.validation.emailInvalid");
    return std::nullopt;
}

std::optional<QString> validateDisplayName(const QString &value) {
    if (value.trimmed().isEmpty()) return QStringLiteral("auth.validation.nameRequired");
    return std::nullopt;
}

namespace {

ProfileIdListPort *&watchlistSlot() {
    static ProfileIdListPort *port = nullptr;
    return port;
}

ProfileIdListPort *&favoritesSlot() {
    static ProfileIdListPort *port = nullptr;
    return port;
}

} // namespace

ProfileIdListPort &watchlistPort() {
    // Ids added here stay in this list; installing a port later does not move them over.
    static InMemoryProfileIdList fallback;
    return watchlistSlot() ? *watchlistSlot() : fallback;
}

ProfileIdListPort &favoritesPort() {
    static InMemoryProfileIdList fallback;
    return favoritesSlot() ? *favoritesSlot() : fallback;
}

// The port is not owned: it must stay alive until another one or null is installed. References
// handed out earlier still point at the previous port.
void installWatchlistPort(ProfileIdListPort *port) {
    watchlistSlot() = port;
}

void installFavoritesPort(ProfileIdListPort *port) {
    favoritesSlot() = port;
}

} // namespace vel
