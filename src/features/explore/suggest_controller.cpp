/*
 * Turns the text of a search field into a list of suggestions for QML. Each change cancels the
 * pending timer; short text and cached queries are settled at once, and other text starts a fetch
 * after the pause. Showing a list and starting a fetch both raise the generation, by which a fetch
 * knows after its await whether its answer is still wanted. The cache is shared and may outlive
 * the controller, so it is filled even when the list is not.
 */
#include "features/explore/suggest_controller.h"

#include "core/network/active_profile.h"
#include "core/utils/async.h"
#include "features/explore/suggest_repository.h"
#include "features/home/viewing_scope.h"

#include <QVariantMap>

namespace vel {

SuggestResultCache::SuggestResultCache(ScopeFn scopeKey, int capacity)
    : m_scopeKey(std::move(scopeKey)), m_capacity(capacity) {}

QString SuggestResultCache::normalize(const QString &query) {
    // Every Unicode space counts, as the field's own trim does: a no-break
    // space pasted between two words must find the entry typed with a plain
    // one.
    return query.simplified().toLower();
}

// Must run before the entries are read or written. The scope starts unset, so the first call
// always records one.
void SuggestResultCache::syncScope() {
    const QString scope = m_scopeKey();
    if (m_scope == scope) return;
    m_entries.clear();
    m_scope = scope;
}

std::optional<QList<SuggestItem>> SuggestResultCache::get(const QString &query) {
    syncScope();
    const QString key = normalize(query);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first != key) continue;
        // Moves the entry to the end without copying it, which marks it as most recently used; put
        // drops entries from the front.
        m_entries.splice(m_entries.end(), m_entries, it);
        return m_entries.back().second;
    }
    return std::nullopt;
}

void SuggestResultCache::put(const QString &query, QList<SuggestItem> items, const QString &scopeAtRequest) {
    syncScope();
    // An answer requested for one user or profile must not be stored for the next.
    if (m_scope != scopeAtRequest) return;
    const QString key = normalize(query);
    // Removing first keeps each key unique and makes the renewed entry the most recent.
    m_entries.remove_if([&](const auto &entry) { return entry.first == key; });
    m_entries.emplace_back(key, std::move(items));
    while (static_cast<int>(m_entries.size()) > m_capacity) m_entries.pop_front();
}

SuggestResultCache &appSuggestCache() {
    static SuggestResultCache cache([] {
        const auto user = isSignedIn() ? currentUserId() : std::nullopt;
        return user.value_or(QString()) + QLatin1Char('|') + activeProfileId().value();
    });
    return cache;
}

SuggestController::SuggestController(SuggestResultCache &cache, Scheduler &scheduler, SuggestRepository *repository,
                                     QObject *parent)
    : QObject(parent), m_cache(cache), m_scheduler(scheduler),
      m_repository(repository ? repository : &suggestRepository()) {}

SuggestController::~SuggestController() {
    m_life.end();
    m_timer.cancel();
}

void SuggestController::notify() {
    if (!m_disposed) emit suggestionsChanged();
}

void SuggestController::show(QList<SuggestItem> items) {
    // Makes a fetch still under way outdated, so its answer cannot overwrite this list.
    ++m_generation;
    m_suggestions = std::move(items);
    notify();
}

void SuggestController::onQueryChanged(const QString &text) {
    if (m_disposed) return;
    m_timer.cancel();
    const QString query = text.trimmed();
    // Measured after trimming: " a " counts as one character and empties the list.
    if (query.size() < kMinLength) {
        show({});
        return;
    }
    if (auto cached = m_cache.get(query)) {
        show(std::move(*cached));
        return;
    }
    m_timer = m_scheduler.singleShot(kDebounce, [this, query] {
        fireAndForget(fetch(query), QStringLiteral("[suggest] "));
    });
}

QCoro::Task<> SuggestController::fetch(QString query) {
    const LifeWatch alive = m_life.watch();
    const quint64 generation = ++m_generation;
    notify();
    const QString scope = m_cache.scopeKey();
    // The members may be gone after the await, so what is needed to store the answer is held in
    // locals.
    SuggestResultCache &cache = m_cache;
    std::optional<QList<SuggestItem>> answer;
    try {
        answer = co_await m_repository->suggest(query);
    } catch (...) {
        // The previous list stays; a failed request is not reported.
    }
    // Comes before the checks below, so an outdated answer still serves a later query.
    if (answer) cache.put(query, *answer, scope);
    // The life check must stay first, as the other two read members of the controller.
    if (!alive || m_disposed || generation != m_generation) co_return;
    if (answer) m_suggestions = std::move(*answer);
    notify();
}

void SuggestController::clear() {
    m_timer.cancel();
    show({});
}

void SuggestController::dispose() {
    m_disposed = true;
    m_timer.cancel();
}

QVariantList SuggestController::suggestionsForQml() const {
    QVariantList out;
    for (const SuggestItem &s : m_suggestions)
        out.push_back(QVariantMap{{QStringLiteral("id"), s.id},
                                  {QStringLiteral("kind"), s.kind},
                                  {QStringLiteral("title"), s.title},
                                  {QStringLiteral("subtitle"), s.subtitle},
                                  {QStringLiteral("type"), static_cast<int>(s.type)}});
    return out;
}

} // namespace vel
