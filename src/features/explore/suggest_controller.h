#pragma once
// Suggestions while the user types: a pause of 300 ms before a request, none
// for fewer than two characters, repeated queries from a cache, and a
// generation count so a late answer never replaces a newer state.

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "features/explore/search_models.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace vel {

class SuggestRepository;

// The answers of recent queries, for one user and viewing profile at a time:
// a change of either empties it at its next use.
class SuggestResultCache {
public:
    static constexpr int kCapacity = 50;
    using ScopeFn = std::function<QString()>;

    explicit SuggestResultCache(ScopeFn scopeKey, int capacity = kCapacity);

    std::optional<QList<SuggestItem>> get(const QString &query);
    // Stores nothing when the scope changed since `scopeAtRequest`.
    void put(const QString &query, QList<SuggestItem> items, const QString &scopeAtRequest);
    QString scopeKey() const { return m_scopeKey(); }
    int size() const { return static_cast<int>(m_entries.size()); }

    // Trimmed, lower-cased, every run of white space one space.
    static QString normalize(const QString &query);

private:
    void syncScope();

    ScopeFn m_scopeKey;
    int m_capacity;
    std::optional<QString> m_scope;
    // Least recently used first.
    std::list<std::pair<QString, QList<SuggestItem>>> m_entries;
};

// The process-wide cache: user id (empty for a guest), "|", active profile id.
SuggestResultCache &appSuggestCache();

class SuggestController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList suggestions READ suggestionsForQml NOTIFY suggestionsChanged)
public:
    static constexpr Millis kDebounce{300};
    static constexpr int kMinLength = 2;

    // `repository` null: the installed source, else the sample one.
    SuggestController(SuggestResultCache &cache, Scheduler &scheduler = systemScheduler(),
                      SuggestRepository *repository = nullptr, QObject *parent = nullptr);
    ~SuggestController() override;

    const QList<SuggestItem> &suggestions() const { return m_suggestions; }

    // On every change of the field text.
    Q_INVOKABLE void onQueryChanged(const QString &text);
    // Empties the list at once (a search was submitted or a suggestion chosen).
    Q_INVOKABLE void clear();
    // Answers still fill the cache; nothing else changes and nobody is told.
    Q_INVOKABLE void dispose();

signals:
    // After every change, and when a request starts or fails.
    void suggestionsChanged();

private:
    QCoro::Task<> fetch(QString query);
    void show(QList<SuggestItem> items);
    void notify();
    QVariantList suggestionsForQml() const;

    SuggestResultCache &m_cache;
    Scheduler &m_scheduler;
    SuggestRepository *m_repository;
    TimerHandle m_timer;
    QList<SuggestItem> m_suggestions;
    quint64 m_generation = 0;
    bool m_disposed = false;
    LifeToken m_life;
};

} // namespace vel
