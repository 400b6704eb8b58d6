#pragma once
// A bounded in-memory cache of what the data sources fetched: pages open at
// once from it, work without a network, and a stale value is served while a
// fresh one loads. Concurrent readers of one key share one load, so a burst of
// widgets asking for the same detail bundle makes one request.

#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "core/utils/shared_future.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QMetaObject>

#include <any>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vel {

template<typename V>
struct CacheEntry {
    V value;
    // When the value was stored, or the stamp handed to restore().
    EpochMicros storedAt{};
    // A stamp chosen by the writer; 0 unless it passes one.
    int version = 0;
};

template<typename K, typename V>
class AsyncCache {
public:
    using Entry = CacheEntry<V>;
    using Loader = std::function<QCoro::Task<V>()>;
    using OnPut = std::function<void(const K &key, const Entry &entry)>;

    static constexpr std::chrono::seconds kTtl{300};

    explicit AsyncCache(int maxEntries, Clock &clock = systemClock()) : m_maxEntries(maxEntries), m_clock(&clock) {}
    AsyncCache(const AsyncCache &) = delete;
    AsyncCache &operator=(const AsyncCache &) = delete;

    int maxEntries() const { return m_maxEntries; }
    std::chrono::seconds ttl() const { return kTtl; }
    int size() const { return static_cast<int>(m_index.size()); }
    bool contains(const K &key) const { return m_index.contains(key); }
    bool isLoading(const K &key) const { return m_inFlight.contains(key); }

    // The stored value (answered on a later event-loop turn; a stale one also
    // starts a background refresh), or the shared load of the key when nothing
    // is stored or `forceRefresh` asks for a new value. A forced read leaves
    // the old entry and its place alone until the load succeeds.
    QCoro::Task<V> get(K key, Loader loader, bool forceRefresh = false) {
        auto it = m_index.find(key);
        if (it == m_index.end() || forceRefresh) {
            const SharedFuture<V> load = sharedLoad(key, std::move(loader));
            co_return co_await load;
        }
        m_order.splice(m_order.end(), m_order, *it);
        V value = (*it)->second.entry.value;
        if (!isFreshNode((*it)->second)) (void)sharedLoad(key, std::move(loader));
        // An answer taken from memory reaches its caller the same way a loaded
        // one does, and can never re-enter the code that asked.
        co_await NextTurn{};
        co_return value;
    }

    // Stores `value` as the newest entry, evicts beyond the bound, then tells
    // the onPut listener.
    void put(const K &key, V value, int version = 0) {
        Entry entry{std::move(value), epochMicrosOf(m_clock->now()), version};
        store(key, entry, m_clock->monotonic());
        if (m_onPut) m_onPut(key, entry);
    }

    // put() with the given stamp and version and without onPut: how the disk
    // mirror brings entries back at start-up.
    void restore(const K &key, V value, EpochMicros storedAt, int version) {
        store(key, Entry{std::move(value), storedAt, version}, std::nullopt);
    }

    // The stored entry, stale or not; the recency order stays as it is.
    std::optional<Entry> peek(const K &key) const {
        auto it = m_index.constFind(key);
        if (it == m_index.cend()) return std::nullopt;
        return (*it)->second.entry;
    }

    // Whether an entry exists and is younger than the freshness window.
    bool isFresh(const K &key) const {
        auto it = m_index.constFind(key);
        return it != m_index.cend() && isFreshNode((*it)->second);
    }

    // Drops every entry and forgets every running load: a load that finishes
    // later still answers its callers but stores nothing.
    void clear() {
        m_order.clear();
        m_index.clear();
        m_inFlight.clear();
    }

    // A copy of the entries, least recently used first.
    std::vector<std::pair<K, Entry>> entries() const {
        std::vector<std::pair<K, Entry>> out;
        out.reserve(m_order.size());
        for (const auto &[key, node] : m_order) out.emplace_back(key, node.entry);
        return out;
    }

    void setOnPut(OnPut onPut) { m_onPut = std::move(onPut); }
    bool hasOnPut() const { return static_cast<bool>(m_onPut); }

private:
    struct Node {
        Entry entry;
        // Entries stored in this process age on the monotonic clock, so a
        // change of the system time neither expires nor revives them.
        std::optional<Micros> storedAtMonotonic;
    };
    using Order = std::list<std::pair<K, Node>>;

    bool isFreshNode(const Node &node) const {
        if (node.storedAtMonotonic) return m_clock->monotonic() - *node.storedAtMonotonic < kTtl;
        // A stamp in the future gives a negative age: fresh.
        return epochMicrosOf(m_clock->now()) - node.entry.storedAt < kTtl;
    }

    void store(const K &key, Entry entry, std::optional<Micros> monotonic) {
        if (auto it = m_index.find(key); it != m_index.end()) {
            m_order.erase(*it);
            m_index.erase(it);
        }
        m_order.emplace_back(key, Node{std::move(entry), monotonic});
        m_index.insert(key, std::prev(m_order.end()));
        while (static_cast<int>(m_order.size()) > m_maxEntries) {
            m_index.remove(m_order.front().first);
            m_order.pop_front();
        }
    }

    SharedFuture<V> sharedLoad(const K &key, Loader loader) {
        if (auto it = m_inFlight.constFind(key); it != m_inFlight.cend()) return *it;
        SharedFuture<V> future;
        // Recorded before the loader runs: a loader that answers at once then
        // finds its own slot and clears it.
        m_inFlight.insert(key, future);
        (void)runLoad(this, m_life.watch(), key, std::move(loader), future);
        return future;
    }

    static QCoro::Task<> runLoad(AsyncCache *self, LifeWatch alive, K key, Loader loader,
                                 SharedFuture<V> future) {
        std::optional<V> value;
        std::exception_ptr error;
        try {
            // Inside the try: a loader that throws before its first suspension
            // fails the load instead of the caller.
            value.emplace(co_await loader());
        } catch (...) {
            error = std::current_exception();
        }
        if (alive) {
            auto it = self->m_inFlight.find(key);
            const bool current = it != self->m_inFlight.end() && it->sameAs(future);
            if (current) self->m_inFlight.erase(it);
            if (current && value) {
                try {
                    self->put(key, *value);
                } catch (...) {
                    detail::printFailure(QStringLiteral("[cache] storing a loaded value failed: "),
                                         std::current_exception());
                }
            }
        }
        if (value) future.setValue(std::move(*value));
        else future.setError(error);
    }

    int m_maxEntries;
    Clock *m_clock;
    Order m_order;
    QHash<K, typename Order::iterator> m_index;
    QHash<K, SharedFuture<V>> m_inFlight;
    OnPut m_onPut;
    // Loads outlive a cache that is destroyed while they run; they check this.
    LifeToken m_life;
};

// A cache of text keys whose values may be of any type: the detail bucket
// holds bundles, single items and lists side by side. The typed helpers keep
// the type erasure out of the data sources.
class AnyCache : public AsyncCache<QString, std::any> {
public:
    using AsyncCache::AsyncCache;

    // get() for a value of type T. Reading a key stored with another type is
    // a programming error and throws std::bad_any_cast.
    template<typename T>
    QCoro::Task<T> getAs(QString key, std::function<QCoro::Task<T>()> loader, bool forceRefresh = false) {
        Loader erased = [typed = std::move(loader)]() -> QCoro::Task<std::any> {
            co_return std::any(co_await typed());
        };
        std::any value = co_await get(std::move(key), std::move(erased), forceRefresh);
        co_return std::any_cast<T>(std::move(value));
    }

    // The stored value as T, stale or not; nothing when the key is absent.
    template<typename T>
    std::optional<T> peekAs(const QString &key) const {
        auto entry = peek(key);
        if (!entry) return std::nullopt;
        return std::any_cast<T>(entry->value);
    }
};

} // namespace vel
