#pragma once
// The last ten searches of this device, newest first, in preferences under
// "explore.recentSearches". A failed read is an empty list and a failed write
// is dropped: recent searches are a convenience, never an error.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

namespace vel {

class PreferencesStore;

class RecentSearchesStore {
public:
    static constexpr const char *kKey = "explore.recentSearches";
    static constexpr int kLimit = 10;

    // Without preferences nothing is kept between calls.
    explicit RecentSearchesStore(PreferencesStore *preferences);
    virtual ~RecentSearchesStore() = default;

    QCoro::Task<QStringList> load();
    // The trimmed query first, then every entry that differs from it ignoring
    // case, cut to ten; a blank query gives `current` back without a write.
    QCoro::Task<QStringList> add(QString query, QStringList current);
    // Every entry not exactly `query`.
    QCoro::Task<QStringList> remove(QString query, QStringList current);
    QCoro::Task<> clear();

protected:
    // May throw; the callers drop the failure.
    virtual QStringList read();
    virtual void write(const QStringList &entries);

private:
    void writeQuietly(const QStringList &entries);
    QPointer<PreferencesStore> m_preferences;
};

} // namespace vel
