/*
 * Keeps the hash of buckets and the list of their use in step. A fresh mark is used up by the next
 * bucketFor(), which replaces the old bucket instead of emptying it.
 */
#include "core/navigation/scroll_state.h"

#include <QQmlEngine>

namespace vel {

ScrollBucket *ScrollStateRegistry::bucketFor(const QString &location) {
    if (m_fresh.remove(location)) drop(location);
    ScrollBucket *bucket = m_buckets.value(location);
    if (bucket) {
        m_order.removeOne(location);
    } else {
        bucket = new ScrollBucket(this);
        // QML reads the bucket; it must never be garbage-collected from there.
        QQmlEngine::setObjectOwnership(bucket, QQmlEngine::CppOwnership);
        m_buckets.insert(location, bucket);
    }
    // Appended before the trim: a 33rd location then evicts the one at the head, not itself.
    m_order.append(location);
    while (m_order.size() > kMaxBuckets) drop(m_order.first());
    return bucket;
}

void ScrollStateRegistry::drop(const QString &location) {
    if (ScrollBucket *bucket = m_buckets.take(location)) bucket->deleteLater();
    m_order.removeOne(location);
}

ScrollStateRegistry &scrollStateRegistry() {
    static ScrollStateRegistry *instance = new ScrollStateRegistry();
    return *instance;
}

} // namespace vel
