/*
 * Turns one library section into a list model. A section name selects criteria, the criteria
 * select a loader, the loaded rows are kept whole in m_entries, and m_shown holds the filtered and
 * sorted copy that views read. A new kind or sort only rebuilds that copy, while a new section or
 * a reload runs a loader again. Loads are coroutines that can overlap, so a generation counter and
 * a life watch decide whether a result may be stored. The free functions build the rows of each
 * section, and those for history, likes and saved items consult the active profile.
 */
#include "features/library/library_controller.h"

#include "core/format/localized.h"
#include "core/history/watch_history.h"
#include "core/l10n/l10n_support.h"
#include "app_localizations.h"
#include "core/network/active_profile.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"
#include "core/utils/text_hash.h"
#include "features/home/viewing_scope.h"
#include "features/library/favorites.h"
#include "features/library/library_pages.h"
#include "core/data/demo_catalog.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "features/library/library_store.h"
#include "features/library/watchlist.h"

#include <QUrl>

#include <algorithm>

namespace vel {

namespace {

QString kindName(MediaKind kind) {
    const auto name = mediaKindName(kind);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// A missing profile counts as restricted, as it does in filterItemsForProfile, so the sections
// agree while no profile is resolved.
bool blockedFor(const MediaItem &item, const std::optional<ViewingProfile> &profile) {
    return (!profile || profile->restricted) && isMatureContent(item);
}

const QString kGenericError = QStringLiteral("library.error.generic");

} // namespace

// An unknown section leaves all flags false; load() then calls no loader and ends with an empty
// list and no error.
LibraryCriteria LibraryCriteria::forSection(const QString &section) {
    LibraryCriteria c;
    if (section == QLatin1String("continue-watching")) c.continueWatching = true;
    else if (section == QLatin1String("watch-later")) c.myList = true;
    else if (section == QLatin1String("likes")) c.likes = true;
    else if (section == QLatin1String("playlists")) c.playlists = true;
    return c;
}

LibraryViewOptions LibraryViewOptions::fromQuery(const QHash<QString, QString> &query) {
    LibraryViewOptions options;
    const QString kind = query.value(QStringLiteral("kind"));
    if (!kind.isEmpty()) options.kind = mediaKindFromName(kind.toStdString());
    // Anything but "title", including an absent value, means recent.
    options.sort = query.value(QStringLiteral("sort")) == QLatin1String("title") ? LibrarySort::Title : LibrarySort::Recent;
    return options;
}

LibraryViewOptions LibraryViewOptions::fromQuery(const QVariantMap &query) {
    QHash<QString, QString> hash;
    for (auto it = query.cbegin(); it != query.cend(); ++it) hash.insert(it.key(), it.value().toString());
    return fromQuery(hash);
}

// Default values are left out, so the default view has an empty query and fromQuery reads it back
// as the same options.
QList<std::pair<QString, QString>> LibraryViewOptions::toQuery() const {
    QList<std::pair<QString, QString>> query;
    if (kind) query.push_back({QStringLiteral("kind"), kindName(*kind)});
    if (sort != LibrarySort::Recent) query.push_back({QStringLiteral("sort"), QStringLiteral("title")});
    return query;
}

// Sorting the likes by title gives "/library/likes?sort=title"; with default options the location
// stays "/library/likes". Keys and values are encoded so that an "&" or "=" inside one cannot
// split the query.
QString LibraryViewOptions::locationFor(const QString &section) const {
    QString location = QStringLiteral("/library/") + section;
    const auto query = toQuery();
    if (query.isEmpty()) return location;
    QStringList parts;
    for (const auto &[key, value] : query)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
    return location + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

// The kind filter runs first, then the sort. For the recent order nothing is moved: the rows stay
// as the loader delivered them.
QList<LibraryEntry> LibraryViewOptions::apply(const QList<LibraryEntry> &rows) const {
    QList<LibraryEntry> out;
    if (!kind) {
        out = rows;
    } else {
        for (const LibraryEntry &row : rows)
            if (row.kind == *kind) out.push_back(row);
    }
    if (sort == LibrarySort::Title) {
        // Lower case once per row, compared code unit by code unit.
        QList<std::pair<QString, qsizetype>> keys;
        keys.reserve(out.size());
        // Each key carries its row's index, so the sort moves small pairs and the entries are
        // copied once at the end.
        for (qsizetype i = 0; i < out.size(); ++i) keys.push_back({out[i].title.toLower(), i});
        // Stability keeps titles that differ only in case in loaded order: "Blue", "alpha", "BLUE"
        // become the keys (blue, 0), (alpha, 1), (blue, 2) and come out as "alpha", "Blue",
        // "BLUE".
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
            return QStringView(a.first).compare(QStringView(b.first), Qt::CaseSensitive) < 0;
        });
        QList<LibraryEntry> sorted;
        sorted.reserve(out.size());
        for (const auto &key : keys) sorted.push_back(out[key.second]);
        out = std::move(sorted);
    }
    return out;
}

QList<MediaKind> LibraryViewOptions::kindsIn(const QList<LibraryEntry> &rows) {
    // Indexed by the enum's value, so each MediaKind must lie between 0 and 5; adding a kind means
    // enlarging this array and the loop below. The result lists each kind once, in enum order
    // whatever the row order.
    bool present[6] = {};
    for (const LibraryEntry &row : rows) present[int(row.kind)] = true;
    QList<MediaKind> kinds;
    for (int i = 0; i < 6; ++i)
        if (present[i]) kinds.push_back(MediaKind(i));
    return kinds;
}

QList<MediaItem> playlistDisplayItems(const Playlist &playlist) {
    QList<MediaItem> items;
    // Stored metadata wins as a whole: when there is some, itemIds is not looked at.
    if (!playlist.items.isEmpty()) {
        for (const PlaylistItemMeta &meta : playlist.items) {
            MediaItem::Extras extras;
            extras.artworkUrl = meta.artworkUrl;
            items.push_back(MediaItem(meta.refId, meta.title, meta.subtitle, meta.kind, stableTextHash(meta.refId),
                                      std::move(extras)));
        }
        return items;
    }
    // Ids that resolve to nothing are skipped, so the result can be shorter than itemIds.
    for (const QString &id : playlist.itemIds)
        if (auto item = resolveHistoryItem(id)) items.push_back(*item);
    return items;
}

// Durations from the playlist's metadata go in first; an item's source only fills an id that is
// still missing. Zero and negative lengths are left out, so a lookup that finds nothing means the
// length is unknown.
QHash<QString, std::chrono::milliseconds> playlistItemDurations(const Playlist &playlist,
                                                                const QList<MediaItem> &displayItems) {
    QHash<QString, std::chrono::milliseconds> durations;
    for (const PlaylistItemMeta &meta : playlist.items)
        if (meta.durationMs && *meta.durationMs >= 1) durations.insert(meta.refId, std::chrono::milliseconds(*meta.durationMs));
    for (const MediaItem &item : displayItems) {
        if (durations.contains(item.id()) || !item.source()) continue;
        const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(item.source()->duration());
        if (item.source()->duration().count() > 0) durations.insert(item.id(), duration);
    }
    return durations;
}

QCoro::Task<QList<LibraryEntry>> defaultContinueWatchingEntries(QString profileId) {
    QList<WatchHistoryEntry> history;
    // Without preferences the history stays empty and the section shows no rows.
    if (PreferencesStore *preferences = libraryPreferences())
        history = WatchHistoryStore(*preferences).continueEntries(profileId);
    const auto profile = co_await profileListFilter().resolveActiveProfile();
    QList<LibraryEntry> out;
    for (const WatchHistoryEntry &entry : history) {
        const auto item = resolveHistoryItem(entry.mediaId);
        // Only a resolved item has a rating to test; a row whose id resolves to nothing is kept.
        if (item && blockedFor(*item, profile)) continue;
        out.push_back(LibraryEntry::fromHistory(entry));
    }
    co_return out;
}

// Loading comes first, so an error from loadLikedItems leaves before the profile is asked for and
// ends up in load()'s handler.
QCoro::Task<QList<LibraryEntry>> likedEntriesForProfile(QString profileId) {
    const QList<LibraryEntry> rows = co_await loadLikedItems(profileId);
    const auto profile = co_await profileListFilter().resolveActiveProfile();
    QList<LibraryEntry> out;
    for (const LibraryEntry &row : rows) {
        const auto item = resolveHistoryItem(row.id);
        if (item && blockedFor(*item, profile)) continue;
        out.push_back(row);
    }
    co_return out;
}

QCoro::Task<QList<LibraryEntry>> myListEntries(QString profileId) {
    const QList<MediaItem> items = co_await loadWatchlist(profileId);
    const auto profile = co_await profileListFilter().resolveActiveProfile();
    QList<LibraryEntry> out;
    for (const MediaItem &item : profileListFilter().filterItemsForProfile(items, profile)) {
        LibraryEntry entry;
        entry.id = item.id();
        entry.targetId = item.id();
        entry.title = item.title();
        entry.subtitle = item.subtitle();
        entry.artSeed = item.artSeed();
        entry.kind = item.kind();
        // The backdrop is preferred, with the artwork as the substitute when there is none.
        entry.artworkUrl = item.backdropUrl() ? item.backdropUrl() : item.artworkUrl();
        out.push_back(entry);
    }
    co_return out;
}

QList<LibraryEntry> playlistEntries(const QList<Playlist> &playlists) {
    QList<LibraryEntry> out;
    for (const Playlist &playlist : playlists) {
        LibraryEntry entry;
        entry.id = playlist.id;
        entry.targetId = playlist.id;
        entry.title = playlist.name;
        // Seeded from the id and not the name, so renaming a playlist keeps its artwork.
        entry.artSeed = stableTextHash(playlist.id);
        entry.kind = MediaKind::Song;
        entry.itemCount = int(playlist.itemIds.size());
        out.push_back(entry);
    }
    return out;
}

namespace {
// A function-local static, empty until a loader is set; an empty function tests false in the
// constructor.
LibraryController::Loader &likesLoaderOverride() {
    static LibraryController::Loader loader;
    return loader;
}
} // namespace

// Read only in the constructor: controllers that already exist keep their loader, and an empty
// loader brings back the default for later ones.
void LibraryController::setLikesLoaderForNewControllers(Loader loader) { likesLoaderOverride() = std::move(loader); }

// Both playlist services are looked up once, here, and the playlists loader uses these members for
// the controller's whole life. The other loaders capture nothing.
LibraryController::LibraryController(QObject *parent)
    : QAbstractListModel(parent), m_playlistService(&demoPlaylistService()),
      m_remotePlaylists(remotePlaylistService()) {
    continueWatchingLoader = [](QString profileId) { return defaultContinueWatchingEntries(profileId); };
    likesLoader = [](QString profileId) { return likedEntriesForProfile(profileId); };
    if (likesLoaderOverride()) likesLoader = likesLoaderOverride();
    myListLoader = [](QString profileId) { return myListEntries(profileId); };
    playlistsLoader = [this]() { return loadMergedPlaylists(m_playlistService, m_remotePlaylists); };
    // Creating, renaming or deleting a playlist, or another profile's
    // playlists, reload the playlists section.
    connect(m_playlistService, &PlaylistService::changed, this, [this] {
        if (m_criteria.playlists && !m_disposed) reload();
    });
}

LibraryController::~LibraryController() {
    // Ends the life that load() watches, so a load still waiting returns without touching the
    // members of a destroyed controller.
    m_life.end();
}

// A flat list: a valid parent is a row, and rows have no children.
int LibraryController::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

QHash<int, QByteArray> LibraryController::roleNames() const {
    return {{EntryIdRole, "entryId"},   {TitleRole, "title"},           {SubtitleRole, "subtitle"},
            {ArtSeedRole, "artSeed"},   {KindRole, "kind"},             {KindNameRole, "kindName"},
            {TargetIdRole, "targetId"}, {ProgressRole, "progress"},     {ArtworkUrlRole, "artworkUrl"},
            {ItemCountRole, "itemCount"}, {ItemRole, "mediaItem"}};
}

QVariant LibraryController::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_shown.size()) return {};
    const LibraryEntry &e = m_shown.at(index.row());
    switch (role) {
    case EntryIdRole: return e.id;
    case TitleRole: return e.title;
    case SubtitleRole: return e.subtitle;
    case ArtSeedRole: return QVariant::fromValue<qint64>(e.artSeed);
    case KindRole: return QVariant::fromValue(e.kind);
    case KindNameRole: return kindName(e.kind);
    case TargetIdRole: return e.targetId;
    // Missing progress or artwork becomes an invalid QVariant, which QML sees as undefined. A
    // missing item count reads as 0 instead, so QML cannot tell it from an empty playlist.
    case ProgressRole: return e.progress ? QVariant(*e.progress) : QVariant();
    case ArtworkUrlRole: return e.artworkUrl ? QVariant(*e.artworkUrl) : QVariant();
    case ItemCountRole: return e.itemCount.value_or(0);
    case ItemRole: return QVariant::fromValue(itemAt(index.row()));
    default: return {};
    }
}

// The item carries the entry's targetId, not its own id, so opening it leads to the target. A row
// out of range gives a default-constructed item.
MediaItem LibraryController::itemAt(int row) const {
    if (row < 0 || row >= m_shown.size()) return {};
    const LibraryEntry &e = m_shown.at(row);
    QString subtitle = e.subtitle;
    if (e.kind == MediaKind::Movie || e.kind == MediaKind::Series) subtitle = localizeDigits(subtitle, currentLocalizations());
    MediaItem::Extras extras;
    extras.artworkUrl = e.artworkUrl;
    return MediaItem(e.targetId, e.title, subtitle, e.kind, e.artSeed, std::move(extras));
}

QVariantList LibraryController::itemsForPreview() const {
    QVariantList items;
    for (int i = 0; i < m_shown.size(); ++i) items.push_back(QVariant::fromValue(itemAt(i)));
    return items;
}

QString LibraryController::subtitleAt(int row) const {
    if (row < 0 || row >= m_shown.size()) return {};
    const LibraryEntry &e = m_shown.at(row);
    return localizeSubtitleDigits(e.subtitle, e.kind, currentLocalizations());
}

void LibraryController::openContinueEntry(int row) {
    if (row < 0 || row >= m_shown.size()) return;
    // A copy, because a reference into m_shown would dangle if something called below led to a
    // reshow.
    const LibraryEntry e = m_shown.at(row);
    const auto &catalog = demoCatalogById();
    std::optional<MediaItem> item;
    if (const auto it = catalog.constFind(e.targetId); it != catalog.cend()) item = *it;
    else item = resolveHistoryItem(e.targetId);
    // Neither the catalog nor the history knows the target, so there is nothing to play and the
    // item built from the row is opened instead.
    if (!item) {
        openMediaItem(appRouter(), itemAt(row), appHistory());
        return;
    }
    std::optional<std::int64_t> start;
    // The saved progress belongs to the entry's own id. When the target is another item it says
    // nothing about that one, so no start is passed. The source is needed for its duration,
    // against which the progress is turned into seconds.
    if (e.targetId == e.id && item->source())
        start = resumeStartSeconds(e.progress, item->source()->duration());
    playLibraryItem(*item, start, this);
}

// Looks at the shown rows, after the kind filter, and is also true when there are none.
bool LibraryController::allSongs() const {
    return std::all_of(m_shown.cbegin(), m_shown.cend(), [](const LibraryEntry &e) { return e.kind == MediaKind::Song; });
}

QStringList LibraryController::kindNames() const {
    QStringList names;
    // Taken from all loaded rows, not the shown ones; otherwise choosing one kind would remove the
    // other choices.
    for (MediaKind kind : LibraryViewOptions::kindsIn(m_entries)) names << kindName(kind);
    return names;
}

void LibraryController::setOptions(const LibraryViewOptions &options) {
    // Setting equal options emits nothing and resets nothing, so a property written back with its
    // own value cannot start a loop.
    if (m_options == options) return;
    m_options = options;
    emit optionsChanged();
    reshow();
}

QString LibraryController::kindFilter() const { return m_options.kind ? kindName(*m_options.kind) : QString(); }

void LibraryController::setKindFilter(const QString &kind) {
    // An empty string clears the filter; the sort is carried over.
    setOptions(m_options.withKind(kind.isEmpty() ? std::nullopt : mediaKindFromName(kind.toStdString())));
}

QString LibraryController::sortName() const {
    return m_options.sort == LibrarySort::Title ? QStringLiteral("title") : QStringLiteral("recent");
}

void LibraryController::setSortName(const QString &sort) {
    setOptions(m_options.withSort(sort == QLatin1String("title") ? LibrarySort::Title : LibrarySort::Recent));
}

// While unordered, the options are kept but not applied, so neither kind nor sort affects the
// shown rows. They take effect again when this is switched back on.
void LibraryController::setOrdered(bool ordered) {
    if (m_ordered == ordered) return;
    m_ordered = ordered;
    emit optionsChanged();
    reshow();
}

void LibraryController::reshow() {
    // The change must sit between the two reset calls: views drop their old rows and indexes here
    // and read the new count after the end.
    beginResetModel();
    m_shown = m_ordered ? m_options.apply(m_entries) : m_entries;
    endResetModel();
    emit shownChanged();
}

// Equal criteria load nothing; refresh() is the way to load the same section again. The member is
// set before load(), which reads it.
QCoro::Task<> LibraryController::applyCriteria(LibraryCriteria criteria) {
    if (criteria == m_criteria) co_return;
    m_criteria = criteria;
    co_await load();
}

QCoro::Task<> LibraryController::refresh() { co_await load(); }

QCoro::Task<> LibraryController::load() {
    if (m_disposed) co_return;
    // If load 1 is still waiting when load 2 starts, the counter stands at 2. Load 1 then finds 1
    // != 2 on waking and leaves, whichever finishes first.
    const quint64 generation = ++m_generation;
    // Taken before the first wait, and tested ahead of m_generation afterwards, because reading a
    // member is only allowed once the controller is known to exist.
    const LifeWatch alive = m_life.watch();
    m_loading = true;
    m_errorKey.reset();
    emit stateChanged();
    QList<LibraryEntry> rows;
    std::optional<QString> error;
    const LibraryCriteria criteria = m_criteria;
    const QString profileId = activeProfileId().value();
    // The loaders run from copies kept in this frame: a loader written as a
    // coroutine lambda reads its captures from its function object, which
    // must outlive the wait even when the page goes or a loader is replaced.
    try {
        if (criteria.continueWatching) {
            const Loader loader = continueWatchingLoader;
            rows = co_await loader(profileId);
        } else if (criteria.likes) {
            const Loader loader = likesLoader;
            rows = co_await loader(profileId);
        } else if (criteria.myList) {
            const Loader loader = myListLoader;
            rows = co_await loader(profileId);
        } else if (criteria.playlists) {
            const std::function<QCoro::Task<QList<Playlist>>()> loader = playlistsLoader;
            rows = playlistEntries(co_await loader());
        }
    } catch (...) {
        // The details go to the log, while the page gets one generic key whatever failed. With the
        // rows cleared, a failed load also replaces the rows shown before.
        printWithPrefix(QStringLiteral("[library] "), QStringLiteral("load failed: ") + describeException(std::current_exception()));
        rows.clear();
        error = kGenericError;
    }
    // A page that went away, or a load that a later one overtook, shows nothing.
    if (!alive || generation != m_generation) co_return;
    m_entries = std::move(rows);
    m_errorKey = error;
    // A disposed controller still exists, so storing the rows above is fine, but it sends no more
    // signals from here.
    if (m_disposed) co_return;
    // Cleared ahead of reshow(), so a slot on shownChanged already finds the load finished along
    // with the new rows and error key.
    m_loading = false;
    reshow();
    emit stateChanged();
}

void LibraryController::dispose() {
    // Stops further work without destroying anything: later loads return at once, playlist changes
    // no longer reload, and a load in progress ends without signals.
    m_disposed = true;
}

void LibraryController::applySection(const QString &section) {
    // Done before the criteria check, so the order setting follows the section even when no load
    // is needed. Continue watching keeps the order its loader gives.
    setOrdered(section != QLatin1String("continue-watching"));
    const LibraryCriteria criteria = LibraryCriteria::forSection(section);
    if (criteria == m_criteria) return;
    fireAndForget(applyCriteria(criteria), QStringLiteral("[library] section load: "));
}

// Always starts a load, even for unchanged criteria, and does not wait for it. A load already
// running is overtaken by the new generation.
void LibraryController::reload() { fireAndForget(refresh(), QStringLiteral("[library] reload: ")); }

// Builds the address from a changed copy and leaves the current options alone. With the sort at
// title, an empty kind for "likes" gives "/library/likes?sort=title".
QString LibraryController::locationWithKind(const QString &section, const QString &kind) const {
    return m_options.withKind(kind.isEmpty() ? std::nullopt : mediaKindFromName(kind.toStdString())).locationFor(section);
}

// The current kind is carried over. Choosing "recent" drops the sort parameter, so with no kind
// set "likes" gives the bare "/library/likes".
QString LibraryController::locationWithSort(const QString &section, const QString &sort) const {
    return m_options.withSort(sort == QLatin1String("title") ? LibrarySort::Title : LibrarySort::Recent).locationFor(section);
}

} // namespace vel
