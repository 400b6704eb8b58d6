#pragma once
// The state of a page built from a separately loaded unit: loading, a retry
// after a failure, "Reload" after two, or the page once the unit is there.
// The set of loaded units is process-wide, so two routes of one unit load it
// once; a unit is never unloaded.

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vel {

namespace DeferredRouteEnums {
Q_NAMESPACE
QML_ELEMENT
enum class View { Loading, Retry, Reload, Page };
Q_ENUM_NS(View)
} // namespace DeferredRouteEnums

QSet<QString> &deferredLoadedUnits();

class DeferredRouteState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString unit READ unit WRITE setUnit NOTIFY changed)
    Q_PROPERTY(vel::DeferredRouteEnums::View view READ view NOTIFY changed)
    Q_PROPERTY(int failureCount READ failureCount NOTIFY changed)
    // True when the view should start a load now (then call loaded/failed).
    Q_PROPERTY(bool loadWanted READ loadWanted NOTIFY changed)
public:
    static constexpr int kFailuresBeforeReload = 2;

    using QObject::QObject;

    QString unit() const { return m_unit; }
    void setUnit(const QString &unit);
    DeferredRouteEnums::View view() const;
    int failureCount() const { return m_failures; }
    bool loadWanted() const { return m_loading && !deferredLoadedUnits().contains(m_unit); }

    Q_INVOKABLE void loaded();
    Q_INVOKABLE void failed(const QString &error);
    // Back to loading (the count of failures stays).
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    QString m_unit;
    bool m_loading = true;
    bool m_hasError = false;
    int m_failures = 0;
};

} // namespace vel
