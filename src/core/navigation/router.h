#pragma once
// The application's URL router: the current location (a path with an optional
// query), the table of route patterns that names the page for it, and the
// redirects that may send a location elsewhere before it is taken. QML shows
// the page the router names; the back history records the locations it takes.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

// A location matched against the route table.
struct RouteMatch {
    QString name;     // the route's name, e.g. "album"
    QString pattern;  // e.g. "/album/:id"
    QString path;     // the location's path, still percent-encoded
    QHash<QString, QString> params; // decoded ":name" segments
    QUrlQuery query;
    bool inShell = true; // shown inside the app shell
};

class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString path READ path NOTIFY locationChanged)
    Q_PROPERTY(QString routeName READ routeName NOTIFY locationChanged)
    Q_PROPERTY(QVariantMap params READ paramsForQml NOTIFY locationChanged)
    Q_PROPERTY(QVariantMap query READ queryForQml NOTIFY locationChanged)
    // The page to show: a route name, or "" for Not Found (no route, a
    // redirect loop, too many redirects or a failing redirect).
    Q_PROPERTY(bool notFound READ notFound NOTIFY locationChanged)
    Q_PROPERTY(bool inShell READ inShell NOTIFY locationChanged)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY locationChanged)
    Q_PROPERTY(QString focusKey READ focusKey NOTIFY locationChanged)
    Q_PROPERTY(QString unit READ unit NOTIFY locationChanged)
public:
    // Given a location and the matched route (absent when no route matches),
    // the location to go to instead, or nothing to keep it.
    using Redirect = std::function<std::optional<QString>(const QString &location, const std::optional<RouteMatch> &)>;
    // The same, answering later (a guard that must ask a service). A newer
    // navigation drops the answer of a pending one.
    using AsyncRedirect = std::function<QCoro::Task<std::optional<QString>>(QString location, std::optional<RouteMatch>)>;

    // Deliberately not default-constructible: Qt 6.4 builds a QML singleton
    // with the default constructor when there is one, ignoring create().
    explicit Router(const QString &initialLocation, QObject *parent = nullptr);
    static Router *create(QQmlEngine *, QJSEngine *);

    struct RouteOptions {
        // Runs for this route and for its child routes (the outermost
        // parent's first), before the global redirects.
        Redirect redirect;
        // Runs after `redirect` when that one kept the location.
        AsyncRedirect asyncRedirect;
        bool inShell = true;
        // The page keeps one key while only the player keys of its location
        // change (see uriPageKey).
        bool uriPageKey = false;
        // One page for every location of the route: a change of its
        // parameters or query updates the page already shown.
        bool patternPageKey = false;
        // The separately loaded unit the page comes from; "" for none.
        QString unit;
    };
    // Patterns are paths whose segments are literal or ":name". The first
    // route whose pattern matches the whole path wins. A route without a
    // name only redirects; staying on it shows Not Found.
    void addRoute(const QString &pattern, const QString &name, RouteOptions options);
    void addRoute(const QString &pattern, const QString &name);
    // A child route: its pattern is relative to the parent's.
    void addChildRoute(const QString &parentPattern, const QString &pattern, const QString &name,
                       RouteOptions options);
    void addChildRoute(const QString &parentPattern, const QString &pattern, const QString &name);
    // Redirects run in the order added, again after each one that changed the
    // location, for at most kMaxRedirects hops; a loop, a longer chain or a
    // redirect that throws ends on Not Found for the location asked for.
    static constexpr int kMaxRedirects = 5;
    void addRedirect(Redirect redirect);
    void addAsyncRedirect(AsyncRedirect redirect);
    // Whether a navigation waits for a redirect that answers later.
    bool navigationPending() const { return m_pending > 0; }

    // Takes the location (after redirects). Nothing happens for an empty
    // location or the current one.
    Q_INVOKABLE void go(const QString &location);
    // The same, telling listeners that the new location takes the place of
    // the current one rather than following it.
    Q_INVOKABLE void replace(const QString &location);

    // Runs the redirects again for the current location, replacing it when
    // they lead elsewhere: for guards whose answer changed since it was
    // taken (the start-up wiring loads the onboarding flag after the first
    // location exists).
    Q_INVOKABLE void reevaluate();

    QString location() const { return m_location; }
    // Whether the last change came from replace().
    bool lastChangeWasReplace() const { return m_lastWasReplace; }
    QString path() const { return pathOf(m_location); }
    QString routeName() const { return m_match ? m_match->name : QString(); }
    const std::optional<RouteMatch> &currentMatch() const { return m_match; }
    bool notFound() const { return !m_match || m_match->name.isEmpty(); }
    bool inShell() const { return m_match && !m_match->name.isEmpty() ? m_match->inShell : false; }
    QString pageKey() const;
    // The key a page's focus memory is kept under: the page key where the
    // route gives one, else the matched path. A query such as "from" says how
    // a page was reached, not which page it is, so it never splits the memory.
    QString focusKey() const { return focusKeyOf(pageKey()); }
    // The same for a page key taken earlier, so a page being torn down keeps
    // the key it was built for.
    Q_INVOKABLE QString focusKeyOf(const QString &pageKey) const;
    QString unit() const;
    // A query value of the current location that is itself an in-app
    // location; "" when absent or not one (for "from" of standalone pages).
    Q_INVOKABLE QString inAppQueryValue(const QString &name) const;
    // A query parameter of the current location; "" when absent.
    Q_INVOKABLE QString queryValue(const QString &name) const;

    std::optional<RouteMatch> match(const QString &location) const;

    // The path of a location (no query, no fragment), still percent-encoded.
    static QString pathOf(const QString &location);
    // An id as one path segment: every reserved character percent-encoded,
    // and a segment of dots only encoded as well so it can never climb.
    Q_INVOKABLE static QString encodeSegment(const QString &id);
    // The location without the player keys "player", "kind" and "t": the
    // other query items keep their order and text, an empty query leaves no
    // "?", a fragment stays.
    static QString withoutOverlayParameters(const QString &location);
    // The key of a detail page: writing or removing the player keys never
    // replaces the page under the player.
    static QString uriPageKey(const QString &location) { return withoutOverlayParameters(location); }
    // A pattern filled with encoded parameters ("/album/:id" → "/album/a%2Fb").
    static QString fill(const QString &pattern, const QHash<QString, QString> &params);

signals:
    // The new location is in place; locationChanged follows at once. For
    // the history alone: it records the move before anything that the
    // change builds asks about it (QML bindings hear a signal before the
    // slots connected to it, so a page built by locationChanged would run
    // before the history).
    void locationTaken();
    void locationChanged();

private:
    struct Route {
        QString pattern;
        QString name;
        QStringList segments;
        RouteOptions options;
        QString parentPattern; // the full pattern of the parent route, if any
    };
    // One redirect of the chain, sync or answering later.
    struct Step {
        Redirect sync;
        AsyncRedirect later;
    };
    void navigate(const QString &location, bool replace);
    QCoro::Task<> navigateTask(QString asked, bool replace, quint64 generation);
    void take(const QString &asked, const std::optional<QString> &next, bool replace);
    // The location to take, or none for Not Found. Completes at once when no
    // redirect on the way answers later.
    QCoro::Task<std::optional<QString>> redirected(QString location) const;
    QCoro::Task<std::optional<QString>> applyRedirects(QString location, std::optional<RouteMatch> matched) const;
    QList<Step> chainFor(const std::optional<RouteMatch> &matched) const;
    const Route *routeFor(const QString &pattern) const;
    QVariantMap paramsForQml() const;
    QVariantMap queryForQml() const;

    QList<Route> m_routes;
    QList<Step> m_redirects;
    quint64 m_generation = 0;
    int m_pending = 0;
    QString m_location;
    std::optional<RouteMatch> m_match;
    bool m_lastWasReplace = false;
    bool m_redirectFailed = false;
};

// The application's router with the installed route table, created on first
// use at "/".
Router &appRouter();

// A location from outside (command line, notification, "from" query) that
// stays inside the app: starts with "/" but not "//" or "/\\", carries no
// scheme or authority and parses.
bool isInAppLocation(const QString &text);
// The sign-in pages' return target: an in-app location that is not a sign-in
// page itself (nor below one).
std::optional<QString> authReturnTarget(const QString &from);
// The route table appRouter() is built with. Its pages belong to the layers
// above this one, so start-up installs the application's table before the
// router is first used; left empty, the router has no routes.
std::function<void(Router &)> &appRouteTable();
// The profile guards of the route table (profile id being switched to or
// edited; none for a new profile): where to go instead, or none to stay.
std::optional<QString> profileSwitchRedirect(const QString &location, const std::optional<QString> &profileId);
std::optional<QString> profileAdminRedirect(const QString &location, const std::optional<QString> &profileId);

} // namespace vel
