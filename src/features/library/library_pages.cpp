/*
 * Holds the state behind the library hub, the playlist page and the followed artists page, plus
 * the playlist actions QML calls. The pages give QML plain lists and announce updates through one
 * changed signal. Loads are coroutines that take a watch on their page's life before the first
 * wait and check it before touching members again; the destructors end that life. Local playlists
 * are read live from the playlist service, while one that is only on the service is kept as a
 * fetched copy. Row indexes coming from QML are checked against the current list before use.
 */
#include "features/library/library_pages.h"

#include "app_localizations.h"
#include "core/format/localized.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/network/active_profile.h"
#include "core/playback/control/pending_play.h"
#include "core/utils/async.h"
#include "features/details/controllers/detail_formatters.h"
#include "core/utils/text_hash.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/auth_support.h"
#include "features/follows/follows_controller.h"
#include "features/follows/follows_repository.h"
#include "features/home/viewing_scope.h"
#include "features/library/library_controller.h"
#include "features/library/library_store.h"
#include "features/library/watchlist.h"
#include "features/profiles/profile_play.h"

#include <QQmlEngine>

#include <cmath>

namespace vel {

// Turns watched progress, a fraction of the duration, into whole seconds. The duration is cut to
// whole seconds first and the product is rounded: 90.9 s at 0.25 gives 90 × 0.25 = 22.5, so 23. An
// unknown progress, or an unknown or zero duration, gives no start time.
std::optional<std::int64_t> resumeStartSeconds(std::optional<double> progress,
                                               std::optional<std::chrono::microseconds> duration) {
    if (!progress || !duration || duration->count() <= 0) return std::nullopt;
    const std::int64_t whole = duration->count() / 1000000;
    return std::llround(*progress * double(whole));
}

void playLibraryItem(const MediaItem &item, std::optional<std::int64_t> startSeconds, const QObject *screen) {
    ProfilePlayOptions options;
    options.advisories = item.advisories();
    // Seconds become microseconds, so 23 is passed on as 23000000. Without a start time the option
    // keeps its default.
    if (startSeconds) options.startAt = Micros(*startSeconds * 1000000);
    PlayGateContext context;
    // Starting playback can take a while, so the gate gets a check tied to the screen that asked
    // for it.
    context.isMounted = shownPageCheck(appRouter(), screen);
    fireAndForget(playGatedForProfile(std::move(context), QList<MediaItem>{item}, std::move(options)),
                  QStringLiteral("[library] play: "));
}

// The limits are inclusive: 600 already gives two columns and 1024 three, while 599.5 still gives
// one.
int libraryCategoryColumns(double width) {
    if (width >= 1024) return 3;
    if (width >= 600) return 2;
    return 1;
}

namespace {
QString kindLabel(MediaKind kind) {
    const AppLocalizations &t = currentLocalizations();
    // There is no default case, so a compiler can warn when a new kind lacks a label; the return
    // below covers values outside the enum.
    switch (kind) {
    case MediaKind::Song: return t.libraryKindSong();
    case MediaKind::Album: return t.libraryKindAlbum();
    case MediaKind::Movie: return t.libraryKindMovie();
    case MediaKind::Series: return t.libraryKindSeries();
    case MediaKind::Podcast: return t.libraryKindPodcast();
    case MediaKind::Artist: return t.libraryKindArtist();
    }
    return {};
}
} // namespace

LibraryHubState::LibraryHubState(QObject *parent) : QObject(parent) {
    // Local playlists are counted live, so a change in the service only needs passing on, not a
    // new load.
    connect(&demoPlaylistService(), &PlaylistService::changed, this, &LibraryHubState::changed);
    reload();
}

// Turns the watches of suspended loads false, so they return without touching the destroyed
// object.
LibraryHubState::~LibraryHubState() { m_life.end(); }

// The order is that of m_continue, which resumeEntry indexes; both must keep using the same list.
QVariantList LibraryHubState::continueWatching() const {
    QVariantList out;
    for (const auto &[item, progress] : m_continue)
        out.push_back(QVariantMap{{QStringLiteral("item"), QVariant::fromValue(item)},
                                  {QStringLiteral("progress"), progress},
                                  {QStringLiteral("id"), item.id()}});
    return out;
}

// Makes display copies whose subtitle is the name of the kind, carrying over only the source and
// the two pictures. openMyListItem opens the original from m_myList, not one of these copies.
QVariantList LibraryHubState::myList() const {
    QVariantList out;
    for (const MediaItem &item : m_myList) {
        MediaItem::Extras extras;
        extras.source = item.source();
        extras.artworkUrl = item.artworkUrl();
        extras.backdropUrl = item.backdropUrl();
        out.push_back(QVariant::fromValue(
            MediaItem(item.id(), item.title(), kindLabel(item.kind()), item.kind(), item.artSeed(), std::move(extras))));
    }
    return out;
}

// The local part is current at each call; the remote-only part dates from the last load that
// succeeded.
int LibraryHubState::playlistsCount() const { return int(demoPlaylistService().playlists().size()) + m_remoteOnly; }

bool LibraryHubState::signedIn() const { return chrome::sessionPort().hasSession(); }

// A failed My List does not count as empty, since the page cannot know that nothing is saved.
bool LibraryHubState::empty() const {
    return !m_myListFailed && m_continue.isEmpty() && m_myList.isEmpty() && playlistsCount() == 0;
}

void LibraryHubState::reload() { fireAndForget(load(), QStringLiteral("[library] hub: ")); }

void LibraryHubState::refresh() {
    // Set and announced before the load starts, because the load itself clears the flag when it
    // ends.
    m_refreshing = true;
    emit changed();
    reload();
}

QCoro::Task<> LibraryHubState::load() {
    // Each load takes the next number, and only the newest may store its result. If load 1 is
    // still waiting when a refresh starts load 2, load 1 finds 2 in m_generation and leaves
    // without a change.
    const quint64 generation = ++m_generation;
    const LifeWatch alive = m_life.watch();
    const QString profileId = activeProfileId().value();
    try {
        const QList<HistoryEntry> history = co_await loadContinueWatching(libraryPreferences(), profileId);
        QList<MediaItem> myList;
        bool myListFailed = false;
        // My List has its own handler, so its failure leaves the other parts of the hub usable. An
        // exception from the other calls reaches the outer handler and fails the whole load.
        try {
            myList = co_await loadWatchlist(profileId);
        } catch (const std::exception &) {
            myListFailed = true;
        }
        const auto profile = co_await profileListFilter().resolveActiveProfile();
        const QList<Playlist> remoteOnly = co_await loadRemoteOnlyPlaylists(remotePlaylistService());
        // The life is tested first because m_generation cannot be read once the object is gone. Up
        // to here the results sit in locals, so an outdated load leaves no half-updated hub.
        if (!alive || generation != m_generation) co_return;
        QList<MediaItem> historyItems;
        for (const HistoryEntry &entry : history) historyItems.push_back(entry.item());
        // The filter works on bare items and so loses the progress. The loop below goes through
        // the history again and keeps the entries whose item was allowed, which preserves both
        // their order and their progress.
        const QList<MediaItem> allowed = profileListFilter().filterItemsForProfile(historyItems, profile);
        m_continue.clear();
        for (const HistoryEntry &entry : history)
            if (allowed.contains(entry.item())) m_continue.push_back({entry.item(), entry.progress()});
        m_myList = profileListFilter().filterItemsForProfile(myList, profile);
        m_myListFailed = myListFailed;
        m_remoteOnly = int(remoteOnly.size());
        m_status = Ready;
    } catch (...) {
        // The failure of an outdated load is dropped too, or it would mark the newer one as
        // failed.
        if (!alive || generation != m_generation) co_return;
        printWithPrefix(QStringLiteral("[library] "), QStringLiteral("hub load failed: ") +
                                                        describeException(std::current_exception()));
        // The lists keep what an earlier load stored; only the status tells of the failure.
        m_status = Failed;
    }
    // The latest load ends the pull-to-refresh, whichever started it.
    m_refreshing = false;
    emit changed();
}

// Songs and albums share the likes section and differ only in the kind filter of the query. An id
// without a section gives an empty string, which openCategory relies on.
QString LibraryHubState::sectionLocation(const QString &categoryId) {
    if (categoryId == QLatin1String("playlists")) return QStringLiteral("/library/playlists");
    if (categoryId == QLatin1String("songs")) return QStringLiteral("/library/likes?kind=song");
    if (categoryId == QLatin1String("albums")) return QStringLiteral("/library/likes?kind=album");
    if (categoryId == QLatin1String("my-list")) return QStringLiteral("/library/watch-later");
    if (categoryId == QLatin1String("continue-watching")) return QStringLiteral("/library/continue-watching");
    return {};
}

QString LibraryHubState::digits(const QString &text) { return localizeDigits(text, currentLocalizations()); }

void LibraryHubState::openCategory(const QString &id) {
    const QString section = sectionLocation(id);
    if (!section.isEmpty()) {
        appRouter().go(section);
        return;
    }
    // Only ids without a section get here: "artists" has its own page and any other id leads to
    // the downloads.
    const QString location = id == QLatin1String("artists") ? QStringLiteral("/library/artists")
                                                            : QStringLiteral("/downloads");
    goOrReplace(appRouter(), location + QStringLiteral("?from=/library"), appHistory());
}

void LibraryHubState::resumeEntry(int index) {
    if (index < 0 || index >= m_continue.size()) return;
    const auto &[item, progress] = m_continue.at(index);
    // An item without a source has no known duration, so it is played without a start time,
    // whatever its progress.
    const auto duration = item.source() ? std::optional(item.source()->duration()) : std::nullopt;
    playLibraryItem(item, resumeStartSeconds(progress, duration), this);
}

void LibraryHubState::openMyListItem(int index) {
    if (index < 0 || index >= m_myList.size()) return;
    openMediaItem(appRouter(), m_myList.at(index), appHistory());
}

void LibraryHubState::createPlaylist(const QString &name) {
    // The name is trimmed before the test, so one made of spaces alone creates nothing.
    const QString clean = name.trimmed();
    if (!clean.isEmpty()) demoPlaylistService().create(clean);
}

PlaylistDetailState::PlaylistDetailState(QObject *parent) : QObject(parent) {
    connect(&demoPlaylistService(), &PlaylistService::changed, this, &PlaylistDetailState::changed);
}

PlaylistDetailState::~PlaylistDetailState() { m_life.end(); }

// The fetched copy and the hidden ids belong to the former playlist and are dropped before the new
// one starts loading. Setting the same id again does nothing, so it neither reloads nor brings
// hidden items back.
void PlaylistDetailState::setPlaylistId(const QString &id) {
    if (m_id == id) return;
    m_id = id;
    m_fallback.reset();
    m_removed.clear();
    fireAndForget(start(), QStringLiteral("[library] playlist: "));
    emit changed();
}

QCoro::Task<> PlaylistDetailState::start() {
    const LifeWatch alive = m_life.watch();
    // A copy of the id is kept because m_id can change during a wait; comparing the two afterwards
    // discards the answer for a playlist that is no longer shown.
    const QString id = m_id;
    // Decided once at the start: a local playlist needs no fetch, and its page shows no loading
    // state for one.
    const bool needsRemote = !demoPlaylistService().byId(id).has_value();
    if (needsRemote) {
        m_loading = true;
        emit changed();
    }
    auto profile = co_await profileListFilter().resolveActiveProfile();
    if (!alive || id != m_id) co_return;
    m_profileKnown = profile.has_value();
    // A profile that cannot be resolved is noted as restricted.
    m_profileRestricted = !profile || profile->restricted;
    if (needsRemote) {
        auto found = co_await resolveMergedPlaylist(&demoPlaylistService(), remotePlaylistService(), id);
        if (!alive || id != m_id) co_return;
        m_fallback = found;
        m_loading = false;
    }
    emit changed();
}

// The local playlist comes first, so edits show at once; the fetched copy serves only when no
// local one has this id.
std::optional<Playlist> PlaylistDetailState::current() const {
    if (auto local = demoPlaylistService().byId(m_id)) return local;
    return m_fallback;
}

bool PlaylistDetailState::local() const { return demoPlaylistService().byId(m_id).has_value(); }

QString PlaylistDetailState::name() const {
    const auto playlist = current();
    return playlist ? playlist->name : QString();
}

// Rebuilt at each call: the display items, less those removed here, then filtered for the profile.
// The rows, the titles and the index lookups all go through this list, which is what makes a row's
// index mean the same item in each of them.
QList<MediaItem> PlaylistDetailState::shownItems() const {
    const auto playlist = current();
    if (!playlist) return {};
    QList<MediaItem> items;
    for (const MediaItem &item : playlistDisplayItems(*playlist))
        if (!m_removed.contains(item.id())) items.push_back(item);
    std::optional<ViewingProfile> profile;
    // Until the profile is resolved the filter is given none, and it decides what may be shown.
    if (m_profileKnown) profile = ViewingProfile{activeProfileId().value(), m_profileRestricted};
    return profileListFilter().filterItemsForProfile(items, profile);
}

QString PlaylistDetailState::subtitle() const {
    const auto playlist = current();
    if (!playlist) return {};
    const QList<MediaItem> items = shownItems();
    const AppLocalizations &t = currentLocalizations();
    QStringList parts{t.libraryPlaylistItemCount(int(items.size()))};
    std::chrono::milliseconds total{0};
    // Adds up the durations found for the shown items: 180000 ms and 150000 ms give 330000 ms,
    // handed to the formatter as 330000000 microseconds. A total of zero leaves only the item
    // count in the line.
    for (const auto &duration : playlistItemDurations(*playlist, items)) total += duration;
    if (total.count() > 0)
        parts << formatVideoDuration(std::chrono::duration_cast<std::chrono::microseconds>(total), t);
    return joinIsolated(parts, QStringLiteral(" · "), t);
}

QVariantList PlaylistDetailState::rows() const {
    const auto playlist = current();
    if (!playlist) return {};
    const QList<MediaItem> items = shownItems();
    const auto durations = playlistItemDurations(*playlist, items);
    const AppLocalizations &t = currentLocalizations();
    QVariantList out;
    for (int i = 0; i < items.size(); ++i) {
        const MediaItem &item = items.at(i);
        // Positions count from one, so index 0 is shown as 1. The spoken label receives plain
        // digits, while the visible position has them localised.
        QVariantMap row{{QStringLiteral("id"), item.id()},
                        {QStringLiteral("title"), item.title()},
                        {QStringLiteral("subtitle"), item.subtitle()},
                        {QStringLiteral("artSeed"), QVariant::fromValue<qint64>(item.artSeed())},
                        {QStringLiteral("artworkUrl"), item.artworkUrl().value_or(QString())},
                        {QStringLiteral("circular"), item.kind() == MediaKind::Artist},
                        {QStringLiteral("semanticLabel"), t.libraryTrackLabel(QString::number(i + 1), item.title())},
                        {QStringLiteral("position"), localizeDigits(QString::number(i + 1), t)}};
        // The "trailing" key is left out when the duration is unknown, so the delegate has to cope
        // with its absence.
        if (const auto it = durations.constFind(item.id()); it != durations.cend())
            row.insert(QStringLiteral("trailing"),
                       formatTrackDuration(std::chrono::duration_cast<std::chrono::microseconds>(*it), t));
        out.push_back(row);
    }
    return out;
}

QVariantList PlaylistDetailState::artworkItems() const {
    QVariantList out;
    for (const MediaItem &item : shownItems())
        out.push_back(QVariantMap{{QStringLiteral("artSeed"), QVariant::fromValue<qint64>(item.artSeed())},
                                  {QStringLiteral("artworkUrl"), item.artworkUrl().value_or(QString())}});
    return out;
}

// Uses the same two kinds as play(); if they differed, the page could offer playback that then
// does nothing.
bool PlaylistDetailState::playable() const {
    for (const MediaItem &item : shownItems())
        if (item.kind() == MediaKind::Song || item.kind() == MediaKind::Podcast) return true;
    return false;
}

void PlaylistDetailState::play(bool shuffle) {
    QList<MediaItem> items;
    // Only songs and podcasts enter the queue; other kinds in the playlist are skipped, and with
    // none left nothing starts.
    for (const MediaItem &item : shownItems())
        if (item.kind() == MediaKind::Song || item.kind() == MediaKind::Podcast) items.push_back(item);
    if (items.isEmpty()) return;
    ProfilePlayOptions options;
    options.shuffle = shuffle;
    PlayGateContext context;
    context.isMounted = shownPageCheck(appRouter(), this);
    fireAndForget(playGatedForProfile(std::move(context), items, std::move(options)), QStringLiteral("[library] play: "));
}

void PlaylistDetailState::openItem(int index) {
    const QList<MediaItem> items = shownItems();
    if (index < 0 || index >= items.size()) return;
    openMediaItem(appRouter(), items.at(index), appHistory());
}

// An index outside the shown rows gives an empty text, as in itemId, so a stale index from QML is
// harmless here.
QString PlaylistDetailState::itemTitle(int index) const {
    const QList<MediaItem> items = shownItems();
    return index >= 0 && index < items.size() ? items.at(index).title() : QString();
}

QString PlaylistDetailState::itemId(int index) const {
    const QList<MediaItem> items = shownItems();
    return index >= 0 && index < items.size() ? items.at(index).id() : QString();
}

void PlaylistDetailState::removeItem(const QString &id) {
    const auto playlist = current();
    if (id.isEmpty() || !playlist) return;
    if (local()) {
        removeItemFromPlaylist(demoPlaylistService(), playlist->id, id);
        return;
    }
    // The fetched copy is not edited. The id is hidden at once, before the request goes out, and
    // stays hidden until another playlist is set.
    m_removed.insert(id);
    emit changed();
    if (RemotePlaylistService *remote = remotePlaylistService())
        fireAndForget(remote->removeItem(playlist->id, id), QStringLiteral("[library] playlist remove: "));
}

PlaylistActions *PlaylistActions::create(QQmlEngine *, QJSEngine *) {
    // One instance serves every call. It is marked as owned by C++ because the QML engine would
    // otherwise delete an object that the static pointer still refers to.
    static PlaylistActions *actions = new PlaylistActions();
    QQmlEngine::setObjectOwnership(actions, QQmlEngine::CppOwnership);
    return actions;
}

// Returns the new playlist's id, or an empty string when the cleaned name is empty and nothing was
// created.
QString PlaylistActions::createPlaylist(const QString &name) {
    const QString clean = cleanName(name);
    if (clean.isEmpty()) return {};
    return demoPlaylistService().create(clean).id;
}

bool PlaylistActions::isLocal(const QString &id) const { return demoPlaylistService().byId(id).has_value(); }

void PlaylistActions::rename(const QString &id, const QString &name) {
    const QString clean = cleanName(name);
    if (clean.isEmpty()) return;
    if (isLocal(id)) {
        demoPlaylistService().rename(id, clean);
        return;
    }
    if (RemotePlaylistService *remote = remotePlaylistService()) {
        // The lambda captures nothing and takes its data as parameters. Parameters are kept in the
        // coroutine's frame, while captures would vanish with the lambda object as this function
        // returns, during the request.
        auto task = [](RemotePlaylistService *r, QString i, QString n) -> QCoro::Task<> { (void)co_await r->rename(i, n); };
        fireAndForget(task(remote, id, clean), QStringLiteral("[library] playlist rename: "));
    }
}

void PlaylistActions::deletePlaylist(const QString &id) {
    if (isLocal(id)) {
        demoPlaylistService().del(id);
        return;
    }
    RemotePlaylistService *remote = remotePlaylistService();
    if (!remote) return;
    QPointer<PlaylistActions> self(this);
    // The id and the guarded pointer are parameters for the same reason as in rename. The pointer
    // is tested after the wait because this object may be gone by then. The signal belongs to this
    // path alone; a local delete returns earlier without it.
    auto task = [](RemotePlaylistService *r, QString i, QPointer<PlaylistActions> s) -> QCoro::Task<> {
        try {
            co_await r->del(i);
        } catch (...) {
        }
        if (s) emit s->remoteDeleted(i);
    };
    fireAndForget(task(remote, id, self), QStringLiteral("[library] playlist delete: "));
}

// The local name is looked up anew, so a rename shows; for a playlist that is not local the
// caller's own name is returned.
QString PlaylistActions::currentName(const QString &id, const QString &fallback) const {
    const auto playlist = demoPlaylistService().byId(id);
    return playlist ? playlist->name : fallback;
}

// Reads local playlists only, so a playlist kept solely on the service gives an empty list.
QVariantList PlaylistActions::artworkItemsFor(const QString &id) const {
    QVariantList out;
    const auto playlist = demoPlaylistService().byId(id);
    if (!playlist) return out;
    for (const MediaItem &item : playlistDisplayItems(*playlist))
        out.push_back(QVariantMap{{QStringLiteral("artSeed"), QVariant::fromValue<qint64>(item.artSeed())},
                                  {QStringLiteral("artworkUrl"), item.artworkUrl().value_or(QString())}});
    return out;
}

FollowedArtistsState::FollowedArtistsState(QObject *parent) : QObject(parent) {
    connect(m_toggler.get(), &LibrarySaveToggler::busyChanged, this, &FollowedArtistsState::changed);
}

FollowedArtistsState::~FollowedArtistsState() { m_life.end(); }

// Being signed out matters only when there is a remote follows repository; without one nobody
// counts as a guest and the list loads as usual.
bool FollowedArtistsState::guest() const {
    return remoteFollowsRepository() != nullptr && !chrome::sessionPort().hasSession();
}

QVariantList FollowedArtistsState::artists() const {
    const AppLocalizations &t = currentLocalizations();
    QVariantList out;
    // The follower count is capped to what an int holds, so 3000000000 becomes 2147483647 instead
    // of wrapping. An unfollowed artist stays listed with "followed" false until the next reload;
    // an id without an entry counts as followed.
    for (const FollowedArtist &artist : m_artists)
        out.push_back(QVariantMap{
            {QStringLiteral("id"), artist.id},
            {QStringLiteral("name"), artist.name},
            {QStringLiteral("imageUrl"), artist.imageUrl.value_or(QString())},
            {QStringLiteral("artSeed"), QVariant::fromValue<qint64>(stableTextHash(artist.id))},
            {QStringLiteral("subtitle"), artist.followersCount ? t.libraryFollowers(int(std::min<qint64>(*artist.followersCount, INT_MAX))) : QString()},
            {QStringLiteral("followed"), m_followed.value(artist.id, true)}});
    return out;
}

void FollowedArtistsState::start() {
    if (guest()) {
        // No request is made for a guest, so the loading state has to be ended here.
        m_loading = false;
        emit changed();
        return;
    }
    reload();
}

void FollowedArtistsState::reload() { fireAndForget(reloadTask(), QStringLiteral("[library] artists: ")); }
void FollowedArtistsState::loadMore() { fireAndForget(loadMoreTask(), QStringLiteral("[library] artists: ")); }

void FollowedArtistsState::refresh() { fireAndForget(refreshTask(), QStringLiteral("[library] artists: ")); }

QCoro::Task<> FollowedArtistsState::refreshTask() {
    // A guest's pull does nothing; a pull while one runs joins it.
    if (guest() || m_refreshing) co_return;
    const LifeWatch alive = m_life.watch();
    m_refreshing = true;
    emit changed();
    // Both run at once (a task starts as it is made); the pull ends when
    // both have.
    QCoro::Task<> page = reloadTask();
    QCoro::Task<> follows = appFollowsController().refresh();
    // Each task has its own handler, so an exception from the first cannot skip waiting for the
    // second.
    try {
        co_await std::move(page);
    } catch (...) {
    }
    try {
        co_await std::move(follows);
    } catch (...) {
        printWithPrefix(QStringLiteral("[library] "), QStringLiteral("follows refresh failed: ") +
                                                        describeException(std::current_exception()));
    }
    if (!alive) co_return;
    m_refreshing = false;
    emit changed();
}

QCoro::Task<> FollowedArtistsState::reloadTask() {
    const LifeWatch alive = m_life.watch();
    // Loading is shown only while there is nothing to show; a reload over a filled list leaves the
    // rows in place.
    m_loading = m_artists.isEmpty();
    m_error = false;
    emit changed();
    try {
        const FollowsPage page = co_await appFollowsRepository().list(1);
        if (!alive) co_return;
        m_artists = page.artists;
        // Starting from an empty map drops the marks of artists unfollowed since the last load;
        // the first page is taken as followed throughout.
        m_followed.clear();
        for (const FollowedArtist &artist : m_artists) m_followed.insert(artist.id, true);
        m_lastPage = page.page;
        m_hasMore = page.hasMore();
        m_loading = false;
    } catch (...) {
        if (!alive) co_return;
        m_loading = false;
        // An error is reported only when no artists are listed; otherwise the old rows stay and
        // the failure is silent.
        m_error = m_artists.isEmpty();
    }
    emit changed();
}

QCoro::Task<> FollowedArtistsState::loadMoreTask() {
    // Lets one page load at a time, so two quick calls cannot ask for the same page twice.
    if (m_loadingMore || !m_hasMore) co_return;
    const LifeWatch alive = m_life.watch();
    m_loadingMore = true;
    try {
        const FollowsPage page = co_await appFollowsRepository().list(m_lastPage + 1);
        if (!alive) co_return;
        // Pages can overlap when the follows change between requests. With A and B listed, a page
        // holding B and C adds only C. Adding each id to the set as it is taken also catches a
        // repeat within the page.
        QSet<QString> listed;
        for (const FollowedArtist &artist : m_artists) listed.insert(artist.id);
        for (const FollowedArtist &artist : page.artists) {
            if (listed.contains(artist.id)) continue;
            listed.insert(artist.id);
            m_artists.push_back(artist);
            m_followed.insert(artist.id, true);
        }
        // Moves on only after a success: if page 3 fails, m_lastPage stays 2 and the next call
        // asks for page 3 again.
        m_lastPage = page.page;
        m_hasMore = page.hasMore();
        emit changed();
    } catch (...) {
        if (!alive) co_return;
    }
    m_loadingMore = false;
}

void FollowedArtistsState::toggle(int index) {
    if (index < 0 || index >= m_artists.size()) return;
    // The id is copied because the list may be replaced before the toggle is done, and the index
    // would then mean another artist.
    const QString id = m_artists.at(index).id;
    const bool current = m_followed.value(id, true);
    const LifeWatch alive = m_life.watch();
    // The follow is stored even when the page has gone; only the page's own mark and signal need
    // it alive. The body waits for nothing, so its captures are not needed after a suspension.
    LibrarySaveToggler::Apply apply = [this, id, alive](bool value) -> QCoro::Task<> {
        appFollowsController().setFollowing(id, value);
        if (alive) {
            m_followed.insert(id, value);
            emit changed();
        }
        co_return;
    };
    const LibrarySaveTarget target{LibraryList::Follows, id, MediaKind::Artist, std::nullopt};
    // The coroutine holds a share of the toggler, so the toggler outlives a page that closes
    // meanwhile, and the page itself is passed as a guarded pointer.
    auto run = [](std::shared_ptr<LibrarySaveToggler> toggler, QPointer<QObject> page, LibrarySaveToggler::Apply a, LibrarySaveTarget t,
                  bool saved) -> QCoro::Task<> { co_await toggler->toggle(page, std::move(a), t, saved); };
    fireAndForget(run(m_toggler, this, std::move(apply), target, current), QStringLiteral("[library] follow: "));
}

void FollowedArtistsState::open(int index) {
    if (index < 0 || index >= m_artists.size()) return;
    openMediaItem(appRouter(), m_artists.at(index).toMediaItem(), appHistory());
}

} // namespace vel
