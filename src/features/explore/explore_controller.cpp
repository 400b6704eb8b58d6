/*
 * Loads the explore landing and keeps the recent searches, with one changed signal for both.
 * Construction and refresh() run loadLanding(), which takes in the stored searches first, then the
 * rails, then the active profile that filters them. Edits of the searches go through
 * updateRecent(), whose counter m_recentEdits tells a load under way that the list it is reading
 * is out of date. After an await, a task goes on only if the controller still lives and is not
 * disposed.
 */
#include "features/explore/explore_controller.h"

#include "core/utils/async.h"
#include "features/explore/explore_repository.h"
#include "features/home/viewing_scope.h"

#include <QCoroCore>

namespace vel {

namespace {
enum RecentOp { AddRecent, RemoveRecent, ClearRecents };
} // namespace

ExploreController::ExploreController(ExploreRepository &repository, Dependencies d, QObject *parent)
    : QObject(parent), m_repository(repository), m_profiles(d.profiles ? *d.profiles : profileListFilter()),
      m_authenticated(d.authenticated ? std::move(d.authenticated) : std::function<bool()>(&isSignedIn)),
      m_store(d.recentStore ? std::move(d.recentStore) : std::make_unique<RecentSearchesStore>(d.preferences)) {
    fireAndForget(loadLanding(), QStringLiteral("[explore] landing: "));
}

ExploreController::~ExploreController() {
    m_life.end();
}

QString ExploreController::errorText() const {
    return m_error ? describeException(m_error) : QString();
}

void ExploreController::notify() {
    if (!m_disposed) emit changed();
}

QCoro::Task<> ExploreController::loadLanding() {
    const LifeWatch alive = m_life.watch();
    m_loading = true;
    notify();
    const bool authenticated = m_authenticated();
    try {
        // Both started before either is awaited, so they run together.
        QCoro::Task<QList<Rail>> railsTask = m_repository.fetchRails(authenticated);
        // Taken before the store is read: an edit begun during that read raises the counter, so
        // the list read is dropped as older than the edit.
        const quint64 recentEdits = m_recentEdits;
        QStringList recent = co_await m_store->load();
        // The life check comes first: m_disposed is a member itself and must not be read once the
        // controller is deleted.
        if (!alive || m_disposed) co_return;
        // The stored list is taken at once: a search made while the rails
        // load adds to it, instead of writing a list of one over it, and
        // is not overwritten by it when the rails arrive.
        if (m_recentEdits == recentEdits) m_recentSearches = std::move(recent);
        QList<Rail> rails = co_await std::move(railsTask);
        if (!alive || m_disposed) co_return;
        const std::optional<ViewingProfile> profile = co_await m_profiles.resolveActiveProfile();
        if (!alive || m_disposed) co_return;
        // Chips rails keep their items as fetched; the profile filter applies to the other
        // layouts.
        for (Rail &rail : rails)
            if (rail.layout != RailLayout::Chips) rail.items = m_profiles.filterItemsForProfile(rail.items, profile);
        m_rails = std::move(rails);
        m_loading = false;
        m_error = nullptr;
        notify();
    } catch (...) {
        if (!alive || m_disposed) co_return;
        m_loading = false;
        // The rails are left alone here, so those of an earlier load stay readable beside the new
        // error.
        m_error = std::current_exception();
        notify();
    }
}

void ExploreController::refresh() {
    m_repository.invalidateAll();
    fireAndForget(loadLanding(), QStringLiteral("[explore] landing: "));
}

QCoro::Task<> ExploreController::updateRecent(int op, QString query) {
    const LifeWatch alive = m_life.watch();
    ++m_recentEdits;
    // Clearing assigns nothing to this, so the empty list replaces the searches once the store is
    // done.
    QStringList next;
    if (op == AddRecent) next = co_await m_store->add(query, m_recentSearches);
    else if (op == RemoveRecent) next = co_await m_store->remove(query, m_recentSearches);
    else co_await m_store->clear();
    if (!alive || m_disposed) co_return;
    m_recentSearches = next;
    notify();
}

void ExploreController::persistRecent(const QString &query) {
    // Blank text is turned away, but other text goes to the store untrimmed.
    if (query.trimmed().isEmpty()) return;
    fireAndForget(updateRecent(AddRecent, query), QStringLiteral("[explore] recent: "));
}

void ExploreController::removeRecent(const QString &query) {
    fireAndForget(updateRecent(RemoveRecent, query), QStringLiteral("[explore] recent: "));
}

void ExploreController::clearRecents() {
    fireAndForget(updateRecent(ClearRecents, QString()), QStringLiteral("[explore] recent: "));
}

void ExploreController::dispose() {
    m_disposed = true;
}

QVariantList ExploreController::railsForQml() const {
    QVariantList out;
    for (const Rail &rail : m_rails) out.push_back(rail.toVariant());
    return out;
}

} // namespace vel
