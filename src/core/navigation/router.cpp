#include "core/navigation/router.h"

#include "core/utils/logging.h"

#include <QQmlEngine>
#include <QUrl>

#include <algorithm>

namespace vel {

namespace {
constexpr int kMaxRedirectHops = 8;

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

void Router::addRoute(const QString &pattern, const QString &name) {
    m_routes.append({pattern, name, segmentsOf(pattern)});
    m_match = match(m_location);
}

void Router::addRedirect(Redirect redirect) {
    if (redirect) m_redirects.append(std::move(redirect));
}

void Router::go(const QString &location) { navigate(location, false); }
void Router::replace(const QString &location) { navigate(location, true); }

void Router::navigate(const QString &location, bool replace) {
    const QString next = redirected(normalised(location));
    if (next.isEmpty() || next == m_location) return;
    m_location = next;
    m_match = match(next);
    m_lastWasReplace = replace;
    emit locationChanged();
}

QString Router::redirected(QString location) const {
    if (location.isEmpty()) return location;
    for (int hop = 0; hop < kMaxRedirectHops; ++hop) {
        bool changed = false;
        const std::optional<RouteMatch> matched = match(location);
        for (const Redirect &redirect : m_redirects) {
            std::optional<QString> target;
            try {
                target = redirect(location, matched);
            } catch (...) {
                printWithPrefix(QStringLiteral("[router] "), QStringLiteral("a redirect failed for ") + pathOf(location));
                continue;
            }
            if (target && !target->isEmpty() && normalised(*target) != location) {
                location = normalised(*target);
                changed = true;
                break;
            }
        }
        if (!changed) return location;
    }
    printWithPrefix(QStringLiteral("[router] "), QStringLiteral("redirects do not settle at ") + pathOf(location));
    return location;
}

QString Router::queryValue(const QString &name) const {
    return m_match ? m_match->query.queryItemValue(name, QUrl::FullyDecoded) : QString();
}

std::optional<RouteMatch> Router::match(const QString &location) const {
    const QString path = pathOf(location);
    const QStringList segments = segmentsOf(path);
    for (const Route &route : m_routes) {
        if (route.segments.size() != segments.size()) continue;
        QHash<QString, QString> params;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            const QString &expected = route.segments.at(i);
            if (expected.startsWith(QLatin1Char(':'))) {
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
        return RouteMatch{route.name, route.pattern, path, params, QUrlQuery(queryText)};
    }
    return std::nullopt;
}

QString Router::pathOf(const QString &location) {
    qsizetype end = location.size();
    for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end) end = at;
    }
    return location.left(end);
}

QString Router::encodeSegment(const QString &id) {
    const bool dotsOnly = !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c == QLatin1Char('.'); });
    if (dotsOnly) return QString(id).replace(QLatin1Char('.'), QStringLiteral("%2E"));
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString Router::fill(const QString &pattern, const QHash<QString, QString> &params) {
    QStringList out;
    for (const QString &segment : segmentsOf(pattern)) {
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
        for (const auto &[key, value] : m_match->query.queryItems(QUrl::FullyDecoded)) out.insert(key, value);
    }
    return out;
}

Router &appRouter() {
    static Router *instance = [] {
        auto *router = new Router(QStringLiteral("/"));
        installAppRoutes(*router);
        return router;
    }();
    return *instance;
}

} // namespace vel
