/*
 * Turns a requested location into the current one: it is given a leading slash, sent through the
 * redirects in a coroutine, matched against the route table and then announced by two signals. A
 * generation counter shared by the navigations lets only the newest request take effect, however
 * late an older answer arrives. Page keys, focus keys and query values are derived from the
 * current location and its match, so they change together with it. The route table belongs in
 * place before appRouter() is first called, because that call installs it once.
 */
#include "core/navigation/router.h"

#include "core/utils/logging.h"

#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <algorithm>

namespace vel {

namespace {

// "library" becomes "/library"; an empty text stays empty so that navigate() can ignore it.
QString normalised(const QString &location) {
    if (location.isEmpty() || location.startsWith(QLatin1Char('/'))) return location;
    return QLatin1Char('/') + location;
}

QStringList segmentsOf(const QString &path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }
} // namespace

Router::Router(const QString &initialLocation, QObject *parent)
    : QObject(parent), m_location(normalised(initialLocation)) {
    m_match = match(m_location);
}

static_assert(!std::is_default_constructible_v<Router>, "QML must get appRouter() through create()");

Router *Router::create(QQmlEngine *, QJSEngine *) {
    Router *instance = &appRouter();
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

void Router::addRoute(const QString &pattern, const QString &name, RouteOptions options) {
    m_routes.append({pattern, name, segmentsOf(pattern), std::move(options), QString()});
    // The current location is matched again because it may have been set before its route existed.
    // No signal is sent and no redirect runs; reevaluate() does the latter.
    m_match = match(m_location);
}

void Router::addChildRoute(const QString &parentPattern, const QString &pattern, const QString &name,
                           RouteOptions options) {
    // A root parent adds no text, so "/" with "search" gives "/search" and not "//search", while
    // "/library" with "albums" gives "/library/albums".
    const QString full = (parentPattern == QLatin1String("/") ? QString() : parentPattern) + QLatin1Char('/') + pattern;
    m_routes.append({full, name, segmentsOf(full), std::move(options), parentPattern});
    m_match = match(m_location);
}

void Router::addRoute(const QString &pattern, const QString &name) { addRoute(pattern, name, RouteOptions{}); }
void Router::addChildRoute(const QString &parentPattern, const QString &pattern, const QString &name) {
    addChildRoute(parentPattern, pattern, name, RouteOptions{});
}

// With duplicate patterns the first one added is found. The pointer leads into m_routes and must
// not be kept across adding a route.
const Router::Route *Router::routeFor(const QString &pattern) const {
    for (const Route &route : m_routes) {
        if (route.pattern == pattern) return &route;
    }
    return nullptr;
}

void Router::addRedirect(Redirect redirect) {
    // Sync and async redirects share one list, which keeps the order in which they were added
    // across both kinds. An empty function is ignored.
    if (redirect) m_redirects.append({std::move(redirect), {}});
}

void Router::addAsyncRedirect(AsyncRedirect redirect) {
    if (redirect) m_redirects.append({{}, std::move(redirect)});
}

void Router::go(const QString &location) { navigate(location, false); }
void Router::replace(const QString &location) { navigate(location, true); }

void Router::navigate(const QString &location, bool replace) {
    const QString asked = normalised(location);
    if (asked.isEmpty()) return;
    // Tasks start eagerly: without a redirect that answers later the
    // location is taken before go() returns.
    navigateTask(asked, replace, ++m_generation);
}

void Router::reevaluate() {
    if (m_location.isEmpty()) return;
    // When the redirects keep the location and the failure state is unchanged, take() returns
    // without a signal.
    navigateTask(m_location, true, ++m_generation);
}

// The parameters are taken by value because the coroutine may outlive the caller's strings once it
// is suspended.
QCoro::Task<> Router::navigateTask(QString asked, bool replace, quint64 generation) {
    QPointer<Router> self(this);
    ++m_pending;
    std::optional<QString> next;
    try {
        next = co_await redirected(asked);
    } catch (...) {
        next = std::nullopt;
    }
    // The router may have been destroyed during the wait, so this comes before any member is
    // touched.
    if (!self) co_return;
    // Counted down before the generation check, or an outdated navigation would leave
    // navigationPending() true for good.
    --m_pending;
    // A newer navigation has been asked for since: its answer counts.
    if (generation != m_generation) co_return;
    take(asked, next, replace);
}

void Router::take(const QString &asked, const std::optional<QString> &next, bool replace) {
    const QString taken = next.value_or(asked);
    // The same location is skipped only if its outcome is the same too: a page whose redirect now
    // fails must still change to Not Found, and one that recovers must change back.
    if (taken == m_location && m_redirectFailed == !next.has_value()) return;
    m_location = taken;
    m_redirectFailed = !next.has_value();
    m_match = next ? match(taken) : std::nullopt;
    // All state is in place before the signals, so a listener reads the new location, match and
    // replace flag together.
    m_lastWasReplace = replace;
    emit locationTaken();
    emit locationChanged();
}

QList<Router::Step> Router::chainFor(const std::optional<RouteMatch> &matched) const {
    QList<Step> chain;
    // A parent's redirect also guards its children, the outermost first.
    // Copies: a route added while an answer is pending must not move these.
    for (const Route *route = matched ? routeFor(matched->pattern) : nullptr; route;
         route = route->parentPattern.isEmpty() ? nullptr : routeFor(route->parentPattern)) {
        // The async step is prepended before the sync one, which leaves the sync one in front. A
        // child with both and a parent with a sync redirect give parent sync, child sync, child
        // async, then the global redirects.
        if (route->options.asyncRedirect) chain.prepend({{}, route->options.asyncRedirect});
        if (route->options.redirect) chain.prepend({route->options.redirect, {}});
    }
    chain.append(m_redirects);
    return chain;
}

QCoro::Task<std::optional<QString>> Router::applyRedirects(QString location, std::optional<RouteMatch> matched) const {
    const QList<Step> chain = chainFor(matched);
    for (const Step &step : chain) {
        std::optional<QString> target;
        if (step.sync) {
            target = step.sync(location, matched);
        } else {
            target = co_await step.later(location, matched);
        }
        // A target equal to the location counts as keeping it. The first step that moves the
        // location ends this pass; redirected() then starts again with the new location and that
        // location's own route.
        if (target && !target->isEmpty() && normalised(*target) != location) {
            std::optional<QString> out = normalised(*target);
            co_return out;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Router::redirected(QString location) const {
    QStringList seen{location};
    for (int hop = 0;; ++hop) {
        std::optional<QString> target;
        try {
            target = co_await applyRedirects(location, match(location));
        } catch (...) {
            printWithPrefix(QStringLiteral("[router] "), QStringLiteral("a redirect failed for ") + pathOf(location));
            co_return std::nullopt;
        }
        // The two empty results differ: none from applyRedirects() means the location has settled,
        // none from this method means Not Found.
        if (!target) {
            std::optional<QString> out = location;
            co_return out;
        }
        // Hops 0 to 4 are followed, so five redirects pass and a sixth fails. `seen` holds the
        // starting location as well, so "/a" to "/b" and back to "/a" stops at the second hop.
        if (hop >= kMaxRedirects || seen.contains(*target)) {
            printWithPrefix(QStringLiteral("[router] "), QStringLiteral("redirects do not settle at ") + pathOf(location));
            co_return std::nullopt;
        }
        seen.append(*target);
        location = *target;
    }
}

// Empty when no route matched, even if the location carries a query. For a repeated name the first
// value is returned.
QString Router::queryValue(const QString &name) const {
    return m_match ? m_match->query.queryItemValue(name, QUrl::FullyDecoded) : QString();
}

std::optional<RouteMatch> Router::match(const QString &location) const {
    const QString path = pathOf(location);
    const QStringList segments = segmentsOf(path);
    for (const Route &route : m_routes) {
        // Empty segments were dropped from both sides, so "/album/7/" matches "/album/:id" as
        // well.
        if (route.segments.size() != segments.size()) continue;
        QHash<QString, QString> params;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            const QString &expected = route.segments.at(i);
            if (expected.startsWith(QLatin1Char(':'))) {
                // Decoded only after splitting, so "a%2Fb" stays one segment and arrives as "a/b".
                params.insert(expected.mid(1), QUrl::fromPercentEncoding(segments.at(i).toUtf8()));
            } else {
                matches = expected == segments.at(i);
            }
        }
        if (!matches) continue;
        const qsizetype q = location.indexOf(QLatin1Char('?'));
        QString queryText = q < 0 ? QString() : location.mid(q + 1);
        const qsizetype hash = queryText.indexOf(QLatin1Char('#'));
        if (hash >= 0) queryText.truncate(hash);
        return RouteMatch{route.name, route.pattern, path, params, QUrlQuery(queryText), route.options.inShell};
    }
    return std::nullopt;
}

QString Router::pathOf(const QString &location) {
    qsizetype end = location.size();
    // The nearer of the two marks ends the path, whichever comes first.
    for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end) end = at;
    }
    return location.left(end);
}

// When a route sets both options, uriPageKey wins. The "route:" prefix cannot clash with a
// location, which starts with a slash. Without either option the whole location is the key, so a
// changed query means another page.
QString Router::pageKey() const {
    if (m_match && !m_match->name.isEmpty()) {
        if (const Route *route = routeFor(m_match->pattern); route && route->options.uriPageKey)
            return uriPageKey(m_location);
        if (const Route *route = routeFor(m_match->pattern); route && route->options.patternPageKey)
            return QStringLiteral("route:") + m_match->pattern;
    }
    return m_location;
}

QString Router::focusKeyOf(const QString &pageKey) const {
    if (pageKey.startsWith(QStringLiteral("route:"))) return pageKey;
    // Matches the given key instead of using m_match, because the key may belong to a page the
    // router has already left.
    if (const auto found = match(pageKey); found && !found->name.isEmpty()) {
        if (const Route *route = routeFor(found->pattern); route && route->options.uriPageKey) return pageKey;
    }
    return pathOf(pageKey);
}

QString Router::unit() const {
    if (m_match && !m_match->name.isEmpty()) {
        // A route without a name shows Not Found, so its unit is not reported.
        if (const Route *route = routeFor(m_match->pattern)) return route->options.unit;
    }
    return QString();
}

QString Router::inAppQueryValue(const QString &name) const {
    const QString value = queryValue(name);
    return isInAppLocation(value) ? value : QString();
}

QString Router::withoutOverlayParameters(const QString &location) {
    const qsizetype hash = location.indexOf(QLatin1Char('#'));
    const QString fragment = hash >= 0 ? location.mid(hash) : QString();
    const QString beforeFragment = hash >= 0 ? location.left(hash) : location;
    const qsizetype q = beforeFragment.indexOf(QLatin1Char('?'));
    if (q < 0) return location;
    QStringList kept;
    for (const QString &item : beforeFragment.mid(q + 1).split(QLatin1Char('&'))) {
        // The key is decoded for the comparison only, so "%74=30" is dropped like "t=30", while
        // kept items retain their original text. "/album/7?t=30&tab=2#top" becomes
        // "/album/7?tab=2#top".
        const QString key = QUrl::fromPercentEncoding(item.section(QLatin1Char('='), 0, 0).toUtf8());
        if (key == QLatin1String("player") || key == QLatin1String("kind") || key == QLatin1String("t")) continue;
        kept.append(item);
    }
    QString out = beforeFragment.left(q);
    if (!kept.isEmpty()) out += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    // An empty fragment ("#") says nothing and is dropped with the query.
    if (fragment.size() > 1) out += fragment;
    return out;
}

QString Router::encodeSegment(const QString &id) {
    const bool dotsOnly = !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c == QLatin1Char('.'); });
    // Percent-encoding leaves dots alone, so ".." would otherwise survive as a parent step; it
    // becomes "%2E%2E".
    if (dotsOnly) return QString(id).replace(QLatin1Char('.'), QStringLiteral("%2E"));
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString Router::fill(const QString &pattern, const QHash<QString, QString> &params) {
    QStringList out;
    for (const QString &segment : segmentsOf(pattern)) {
        // A missing parameter leaves an empty segment: "/album/:id" without an id gives "/album/",
        // which match() sees as one segment.
        out.append(segment.startsWith(QLatin1Char(':')) ? encodeSegment(params.value(segment.mid(1))) : segment);
    }
    return QLatin1Char('/') + out.join(QLatin1Char('/'));
}

QVariantMap Router::paramsForQml() const {
    QVariantMap out;
    if (m_match) {
        for (auto it = m_match->params.cbegin(); it != m_match->params.cend(); ++it) out.insert(it.key(), it.value());
    }
    return out;
}

QVariantMap Router::queryForQml() const {
    QVariantMap out;
    if (m_match) {
        // A repeated name ends up with its last value in the map.
        for (const auto &[key, value] : m_match->query.queryItems(QUrl::FullyDecoded)) out.insert(key, value);
    }
    return out;
}

bool isInAppLocation(const QString &text) {
    if (!text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("//"))) return false;
    // Browsers and URL parsers read a backslash as a slash: "/\\host" is
    // another site.
    if (text.startsWith(QLatin1String("/\\"))) return false;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().isEmpty() && url.authority().isEmpty() && !url.isEmpty();
}

std::optional<QString> authReturnTarget(const QString &from) {
    if (!isInAppLocation(from)) return std::nullopt;
    const QString path = Router::pathOf(from);
    for (const char *page : {"/login", "/register", "/forgot-password", "/reset-password"}) {
        const QLatin1String prefix(page);
        // Whole segments are compared: "/login/help" is refused, "/loginhelp" is accepted. The
        // query plays no part in the test but is kept in the returned location.
        if (path == prefix || path.startsWith(prefix + QLatin1Char('/'))) return std::nullopt;
    }
    return from;
}

std::function<void(Router &)> &appRouteTable() {
    static std::function<void(Router &)> table;
    return table;
}

Router &appRouter() {
    // Built once and never deleted. The table function must use the router it is handed, because
    // calling appRouter() from inside it would re-enter this initialisation. A table installed
    // after the first call has no effect.
    static Router *instance = [] {
        auto *router = new Router(QStringLiteral("/"));
        if (const auto &table = appRouteTable()) table(*router);
        return router;
    }();
    return *instance;
}

} // namespace vel
