#pragma once
// Pages that are rarely opened come from page units: their QML is created
// asynchronously, not with the app's view, in the background once the app
// has drawn its first page, or when a route of theirs opens before that.
// DeferredRouteState is what one such route shows: loading, a retry after a
// failure, "Reload" from the second failure, or the unit's page once it is
// there. The set of loaded units is process-wide and a load under way is
// shared, so a unit loads once for all its routes; it is never unloaded.

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QSet>
#include <QStringList>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

class QQmlEngine;

namespace vel {

namespace DeferredRouteEnums {
Q_NAMESPACE
QML_ELEMENT
enum class View { Loading, Retry, Reload, Page };
Q_ENUM_NS(View)
} // namespace DeferredRouteEnums

// The names of the units loaded in this process.
QSet<QString> &loadedPageUnits();
// Every unit, in the order the background warm-up loads them.
const QStringList &pageUnitNames();

// Loads one unit for `engine`: completes once the unit's page can be built,
// throws when the unit could not be loaded. Every DeferredRouteState loads
// through pageUnitLoader(); tests put a loader of their own there.
using PageUnitLoader = std::function<QCoro::Task<>(QQmlEngine *engine, QString unit)>;
PageUnitLoader &pageUnitLoader();
// The app's loader: the unit's page component created asynchronously from
// its QML file, and kept for the engine.
QCoro::Task<> loadPageUnitComponent(QQmlEngine *engine, QString unit);
// The QML file of a unit's page; empty for a name that is no unit.
QUrl pageUnitSource(const QString &unit);
// The unit's page component for `engine`: the one its load made, else (a
// unit another engine of this process loaded) made now. Null when the file
// does not build.
QQmlComponent *pageUnitComponent(QQmlEngine *engine, const QString &unit);

// Loads the units not loaded yet, one after another, while the app is idle:
// a route opened later finds its unit there, or waits for the load under way,
// never starting a second one. A failure here is nobody's page failure: it is
// logged, and the route's own load tries again when it opens. Ends early
// when `engine` goes.
QCoro::Task<> warmUpPageUnits(QPointer<QQmlEngine> engine);
// Runs the warm-up for `engine` unless it already started in this process.
void startPageUnitWarmUp(QQmlEngine *engine);

class DeferredRouteState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The route's unit; fixed once the state is made (a route keeps its unit
    // while the page leaves).
    Q_PROPERTY(QString unit READ unit WRITE setUnit NOTIFY unitChanged)
    Q_PROPERTY(vel::DeferredRouteEnums::View view READ view NOTIFY changed)
    Q_PROPERTY(int failureCount READ failureCount NOTIFY changed)
    // What the last load failed with; "" when it did not.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The unit's page component while the view is Page, else null.
    Q_PROPERTY(QQmlComponent *page READ page NOTIFY changed)
public:
    // Failures from which the state offers "Reload" instead of a retry.
    static constexpr int kFailuresBeforeReload = 2;

    explicit DeferredRouteState(QObject *parent = nullptr);
    ~DeferredRouteState() override;

    QString unit() const { return m_unit; }
    void setUnit(const QString &unit);
    DeferredRouteEnums::View view() const;
    int failureCount() const { return m_failures; }
    QString error() const { return m_error; }
    QQmlComponent *page() const;

    // Back to loading, then the same load again; the count of failures stays.
    Q_INVOKABLE void retry();

    // A state made outside QML: starts as QML's would once its unit is set.
    void start(QQmlEngine *engine);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void unitChanged();
    void changed();

private:
    void load();
    void finished(const std::exception_ptr &failure);

    QString m_unit;
    QPointer<QQmlEngine> m_engine;
    bool m_started = false;
    bool m_loading = false;
    QString m_error;
    int m_failures = 0;
};

} // namespace vel
