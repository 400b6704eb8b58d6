/*
 * Keeps the recent search list by rewriting it whole on each change. The caller holds the current
 * list, passes it in and takes the returned one as the new state, whether or not the write
 * succeeded.
 */
#include "features/explore/recent_searches_store.h"

#include "core/storage/preferences_store.h"

namespace vel {

RecentSearchesStore::RecentSearchesStore(PreferencesStore *preferences) : m_preferences(preferences) {}

QStringList RecentSearchesStore::read() {
    // The QPointer turns null when the preferences object is destroyed, so a late call reads an
    // empty list.
    if (!m_preferences) return {};
    return m_preferences->getStringList(QString::fromLatin1(kKey)).value_or(QStringList());
}

void RecentSearchesStore::write(const QStringList &entries) {
    if (m_preferences) m_preferences->setStringList(QString::fromLatin1(kKey), entries);
}

void RecentSearchesStore::writeQuietly(const QStringList &entries) {
    try {
        write(entries);
    } catch (...) {
        // The list in memory is still the new one; the next write tries again.
    }
}

QCoro::Task<QStringList> RecentSearchesStore::load() {
    try {
        co_return read();
    } catch (...) {
        co_return QStringList();
    }
}

QCoro::Task<QStringList> RecentSearchesStore::add(QString query, QStringList current) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) co_return current;
    const QString folded = trimmed.toLower();
    QStringList next{trimmed};
    for (const QString &entry : current) {
        // The new query already counts as one, so at most nine older entries follow. "Jazz " added
        // to ["jazz", "rock"] gives ["Jazz", "rock"].
        if (next.size() >= kLimit) break;
        if (entry.toLower() != folded) next.push_back(entry);
    }
    writeQuietly(next);
    co_return next;
}

QCoro::Task<QStringList> RecentSearchesStore::remove(QString query, QStringList current) {
    QStringList next;
    for (const QString &entry : current)
        if (entry != query) next.push_back(entry);
    writeQuietly(next);
    co_return next;
}

QCoro::Task<> RecentSearchesStore::clear() {
    writeQuietly({});
    co_return;
}

} // namespace vel
