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
public:
    // Given a location and the matched route (absent when no route matches),
    // the location to go to instead, or nothing to keep it.
    using Redirect = std::function<std::optional<QString>(const QString &location, const std::optional<RouteMatch> &)>;

    // Deliberately not default-constructible: Qt 6.4 builds a QML singleton
    // with the default constructor when there is one, ignoring create().
    explicit Router(const QString &initialLocation, QObject *parent = nullptr);
    static Router *create(QQmlEngine *, QJSEngine *);

    // Patterns are paths whose segments are literal or ":name".
    void addRoute(const QString &pattern, const QString &name);
    // Redirects run in the order added, again after each one that changed the
    // location, up to a fixed number of hops (a loop stops there).
    void addRedirect(Redirect redirect);

    // Takes the location (after redirects). Nothing happens for an empty
    // location or the current one.
    Q_INVOKABLE void go(const QString &location);
    // The same, telling listeners that the new location takes the place of
    // the current one rather than following it.
    Q_INVOKABLE void replace(const QString &location);

    QString location() const { return m_location; }
    // Whether the last change came from replace().
    bool lastChangeWasReplace() const { return m_lastWasReplace; }
    QString path() const { return pathOf(m_location); }
    QString routeName() const { return m_match ? m_match->name : QString(); }
    const std::optional<RouteMatch> &currentMatch() const { return m_match; }
    // A query parameter of the current location; "" when absent.
    Q_INVOKABLE QString queryValue(const QString &name) const;

    std::optional<RouteMatch> match(const QString &location) const;

    // The path of a location (no query, no fragment), still percent-encoded.
    static QString pathOf(const QString &location);
    // An id as one path segment: every reserved character percent-encoded,
    // and a segment of dots only encoded as well so it can never climb.
    Q_INVOKABLE static QString encodeSegment(const QString &id);
    // A pattern filled with encoded parameters ("/album/:id" → "/album/a%2Fb").
    static QString fill(const QString &pattern, const QHash<QString, QString> &params);

signals:
    void locationChanged();

private:
    struct Route {
        QString pattern;
        QString name;
        QStringList segments;
    };
    void navigate(const QString &location, bool replace);
    QString redirected(QString location) const;
    QVariantMap paramsForQml() const;
    QVariantMap queryForQml() const;

    QList<Route> m_routes;
    QList<Redirect> m_redirects;
    QString m_location;
    std::optional<RouteMatch> m_match;
    bool m_lastWasReplace = false;
};

// The application's router with its route table (app_routes.cpp), created on
// first use at "/".
Router &appRouter();
// The application's routes and redirects; the one place that lists them.
void installAppRoutes(Router &router);

} // namespace vel
