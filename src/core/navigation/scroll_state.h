#pragma once
// The saved scroll offsets of every recently visited location. A page reached
// by back finds its offsets again; a page reached by a new navigation starts
// at the top, even when the same location was visited before.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vel {

// The offsets of one location, by the key of each scrolling view, and any
// other state its page keeps for a return by back (what a form showed).
class ScrollBucket : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;
    Q_INVOKABLE bool hasOffset(const QString &key) const { return m_offsets.contains(key); }
    // 0 when none was saved.
    Q_INVOKABLE qreal offset(const QString &key) const { return m_offsets.value(key, 0); }
    Q_INVOKABLE void setOffset(const QString &key, qreal offset) { m_offsets.insert(key, offset); }
    // An invalid value when none was saved.
    QVariant value(const QString &key) const { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) { m_values.insert(key, value); }

private:
    QHash<QString, qreal> m_offsets;
    QHash<QString, QVariant> m_values;
};

class ScrollStateRegistry : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxBuckets = 32;
    using QObject::QObject;

    // The bucket of a location: an empty one after markFreshVisit(), else the
    // one kept from earlier visits. Asking makes the location the most
    // recently used; beyond 32 locations the least recently used is dropped
    // (a page still holding it sees it destroyed).
    ScrollBucket *bucketFor(const QString &location);
    void markFreshVisit(const QString &location) { m_fresh.insert(location); }
    int bucketCount() const { return int(m_order.size()); }

private:
    void drop(const QString &location);

    QHash<QString, ScrollBucket *> m_buckets;
    QStringList m_order; // least recently used first
    QSet<QString> m_fresh;
};

ScrollStateRegistry &scrollStateRegistry();

} // namespace vel
