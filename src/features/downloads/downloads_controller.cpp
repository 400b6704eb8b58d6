/*
 * Turns the download store's snapshots, the cached offline items and stored watch progress into a
 * two-level list model for a page, and carries the page's actions back to the store. Each snapshot
 * replaces m_items and queues one rebuild(), which filters and groups the items, records the focus
 * stops and then diffs the result into the models. Actions do not edit the list themselves: a
 * change shows once the store sends its next snapshot. Focus stops outlive the rows they name, so
 * focusTarget() can still find a neighbour for a row that went. Exporting copies a finished file
 * on a pool thread and reports through toasts.
 */
#include "downloads_controller.h"

#include "core/bootstrap/app_preferences.h"
#include "core/cache/app_cache.h"
#include "core/format/bidi.h"
#include "core/format/digits.h"
#include "core/format/number_format.h"
#include "core/history/watch_history.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/notifications/chrome_toasts.h"
#include "core/network/active_profile.h"
#include "core/network/identity_change.h"
#include "core/playback/queue/offline_playback.h"
#include "core/sync/connectivity.h"
#include "core/sync/offline_catalog.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"
#include "features/home/viewing_scope.h"
#include "app_localizations.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <stdexcept>

namespace vel {

// ---- entry model -----------------------------------------------------------

QVariant DownloadsEntryModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size()) return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case TypeRole: return entry.type;
    case KeyRole: return entry.key;
    case SectionIdRole: return entry.sectionId;
    case DataRole: return entry.data;
    case RowsRole: return QVariant::fromValue<QObject *>(entry.rows);
    }
    return {};
}

QHash<int, QByteArray> DownloadsEntryModel::roleNames() const {
    return {{TypeRole, "entryType"}, {KeyRole, "entryKey"}, {SectionIdRole, "sectionId"}, {DataRole, "entry"}, {RowsRole, "rows"}};
}

// Keys must be unique within next: they are how an entry is recognised from one call to the next.
// With A B C held and C A D coming, B is removed, C moves from 1 to 0, A already stands at 1, and
// D is inserted at 2. Every step is announced by itself, so an attached view sees a consistent
// list throughout.
void DownloadsEntryModel::apply(QList<Entry> next) {
    // Leave out what went, then put in what came, each at its place; entries
    // that stay keep their delegates and only report changed data.
    QSet<QString> nextKeys;
    for (const auto &entry : next) nextKeys.insert(entry.key);
    // Backwards, so a removal does not shift the indexes still to be visited.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (nextKeys.contains(m_entries.at(i).key)) continue;
        beginRemoveRows({}, int(i), int(i));
        m_entries.removeAt(i);
        endRemoveRows();
    }
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QString &key = next.at(i).key;
        if (i < m_entries.size() && m_entries.at(i).key == key) continue;
        // The search starts at i because the places before it are already settled. A match
        // therefore lies after i, and the move always goes upwards, which lets i serve as the
        // destination row beginMoveRows expects.
        const auto found = std::find_if(m_entries.begin() + i, m_entries.end(),
                                        [&](const Entry &e) { return e.key == key; });
        if (found == m_entries.end()) {
            beginInsertRows({}, int(i), int(i));
            m_entries.insert(i, next.at(i));
            endInsertRows();
        } else {
            const int from = int(found - m_entries.begin());
            beginMoveRows({}, from, from, {}, int(i));
            m_entries.move(from, i);
            endMoveRows();
        }
    }
    // By now both lists hold the same keys in the same order, so comparing place by place is
    // enough. Equal entries emit nothing, which keeps a progress tick from touching the rows that
    // did not change.
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (m_entries.at(i) == next.at(i)) continue;
        m_entries[i] = next.at(i);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

// ---- controller ------------------------------------------------------------

namespace {

// A focus stop's name: its section and key, or its block for a header.
QString stopId(const QString &sectionId, const QString &itemKey, const QString &blockKey) {
    // The newline keeps the parts apart: a row is "downloads-series-42\nep1", the header of the
    // same group "block\nseries-42". With neither section nor block the name is empty, which
    // focusTarget() takes as no stop at all.
    if (sectionId.isEmpty()) return blockKey.isEmpty() ? QString() : QStringLiteral("block\n") + blockKey;
    return sectionId + QLatin1Char('\n') + itemKey;
}

// Where a kind of block stands on the page: the series groups, the album
// groups, the loose downloads, the offline items.
int blockRank(const QString &sectionId, const QString &blockKey) {
    // Section ids are the block key behind "downloads-", so "downloads-series-42" is cut to
    // "series-42" and ranks 0. Header stops have no section and are ranked by their block key
    // directly. These ranks must follow the order in which rebuild() appends its blocks.
    const QString block = sectionId.isEmpty() ? blockKey : sectionId.mid(QStringLiteral("downloads-").size());
    if (block.startsWith(QLatin1String("series-"))) return 0;
    if (block.startsWith(QLatin1String("album-"))) return 1;
    if (block == QLatin1String("standalone")) return 2;
    return 3;
}

// An item still resolving does not count as active: "pause all" passes it by and its row shows no
// progress.
bool isActiveStatus(DownloadItemStatus s) {
    return s == DownloadItemStatus::queued || s == DownloadItemStatus::downloading;
}

// Maps media ids to the watched fraction, leaving out completed entries so that they show no bar.
// Should reading throw, even part way, the map comes back empty and the page opens without watch
// progress.
QHash<QString, double> loadWatchProgress() {
    QHash<QString, double> out;
    try {
        WatchHistoryStore history(appPreferences());
        for (const auto &entry : history.loadAll(activeProfileId().value())) {
            if (entry.completed) continue;
            out.insert(entry.mediaId, entry.pct());
        }
    } catch (...) {
        out.clear();
    }
    return out;
}

} // namespace

// Only this constructor follows identity changes. One that passes its own Deps gets no such hook
// and keeps the offline items and watch progress it was given until something else reloads them.
DownloadsController::DownloadsController(QObject *parent)
    : DownloadsController(Deps{.store = &downloadStore(),
                               .wifiProbe = [] { return networkTypeSignal().onWifi(); },
                               .offlineItems = [] { return cachedOfflineItems(appCache(), viewingScopeKey()); },
                               .deviceOfflineItems = [] { return cachedOfflineItems(appCache()); },
                               .watchProgress = loadWatchProgress,
                               .texts = [] () -> const AppLocalizations & { return currentLocalizations(); }},
                          parent) {
    // What was watched and what is kept for offline belong to whoever uses
    // the app: a sign-in on this page shows the new identity's at once.
    identityChange().hold(IdentityChange::Step::Enter, this, [this](const IdentityMove &move) {
        // The scope key is built from the account and profile being moved to, not read through
        // viewingScopeKey() as the dependency above does.
        m_offline = cachedOfflineItems(appCache(), viewingScopeKeyOf(move.toAccount, move.toProfile));
        m_watchProgress = loadWatchProgress();
        rebuild();
    });
}

// The store is required and must outlive the controller, which keeps a reference to it. The
// functions in Deps may be left empty, and each is tested before its call. m_store is initialised
// from m_deps, so m_deps has to be declared before it.
DownloadsController::DownloadsController(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_store(*m_deps.store), m_entries(this) {
    m_items = m_store.items();
    if (m_deps.offlineItems) m_offline = m_deps.offlineItems();
    connect(&m_store, &DownloadStore::snapshots, this, &DownloadsController::onSnapshot);
    if (m_deps.watchProgress) m_watchProgress = m_deps.watchProgress();
    // A queued row's status line and its wifiBlocked flag depend on the network, so a change of
    // network rebuilds the list. Without a probe isWifiBlocked() is always false and there is
    // nothing to follow.
    if (QObject *network = &networkTypeSignal(); m_deps.wifiProbe) {
        connect(static_cast<NetworkTypeSignal *>(network), &NetworkTypeSignal::changed, this,
                &DownloadsController::rebuild);
    }
    // Fills the models before the constructor returns, so a view attached afterwards starts with
    // the full list.
    rebuild();
}

DownloadsController::~DownloadsController() = default;

const AppLocalizations &DownloadsController::texts() const {
    return m_deps.texts ? m_deps.texts() : currentLocalizations();
}

void DownloadsController::onSnapshot(const DownloadSnapshot &items) {
    // Stored at once, ahead of the queued rebuild: totalBytes(), canPauseAll() and the bulk
    // actions work on the newest items even while the models still show the previous ones.
    m_items = items;
    // Progress of many transfers arrives as a burst of snapshots: the list
    // follows once per burst.
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    // With this as the context object, the queued call is dropped if the controller is destroyed
    // before the event loop reaches it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so a snapshot that arrives while rebuild() is signalling
            // its changes queues another pass instead of being taken for part of this one.
            m_rebuildPending = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

// Counts finished downloads only; bytes of partial transfers are left out, and filters play no
// part.
qint64 DownloadsController::totalBytes() const {
    qint64 sum = 0;
    for (const auto &item : m_items) {
        if (item->status == DownloadItemStatus::done) sum += item->totalBytes;
    }
    return sum;
}

QString DownloadsController::totalBytesText() const { return formatBytes(totalBytes(), texts().localeName()); }

bool DownloadsController::hasActiveFilters() const {
    // The query is trimmed just as in passes(), so a search of blanks alone neither filters nor
    // counts as a filter.
    return m_statusFilter || m_kindFilter || !m_searchQuery.trimmed().isEmpty();
}

// The filters add up: an item must meet the status, the kind and the query together. The query is
// looked for anywhere in the title or the subtitle, whatever the case.
bool DownloadsController::passes(const DownloadItem &item) const {
    if (m_statusFilter && item.status != *m_statusFilter) return false;
    if (m_kindFilter && item.kind != *m_kindFilter) return false;
    const QString query = m_searchQuery.trimmed().toLower();
    return query.isEmpty() || item.title.toLower().contains(query) || item.subtitle.toLower().contains(query);
}

// Asks exactly what pauseAll() asks of each item, filters included, so the answer is true just
// when that call would find something to pause. Keep the two in step, as well as canResumeAll()
// and resumeAll().
bool DownloadsController::canPauseAll() const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const DownloadItemPtr &i) { return passes(*i) && isActiveStatus(i->status); });
}

bool DownloadsController::canResumeAll() const {
    return std::any_of(m_items.begin(), m_items.end(), [&](const DownloadItemPtr &i) {
        return passes(*i) && i->status == DownloadItemStatus::paused;
    });
}

// Loose items have neither a series nor an album. An item with both ids is listed in a group of
// each kind, which works because row models and stop names are kept apart by section.
QList<DownloadItemPtr> DownloadsController::standalone() const {
    QList<DownloadItemPtr> out;
    for (const auto &item : m_items) {
        if (!item->seriesId && !item->albumId) out.append(item);
    }
    return out;
}

QList<DownloadItemPtr> DownloadsController::visibleStandalone() const {
    QList<DownloadItemPtr> out;
    for (const auto &item : standalone()) {
        if (passes(*item)) out.append(item);
    }
    return out;
}

// Groups stand in the order in which their first item appears in m_items, and items keep their
// order within a group. The grouping ignores filters; visibleSeriesGroups() applies them
// afterwards.
QList<SeriesDownloadGroup> DownloadsController::seriesGroups() const {
    QList<SeriesDownloadGroup> out;
    for (const auto &item : m_items) {
        if (!item->seriesId) continue;
        auto group = std::find_if(out.begin(), out.end(), [&](const auto &g) { return g.seriesId == *item->seriesId; });
        // insert() gives back an iterator to the new group, so the append below is valid even when
        // the list had to reallocate.
        if (group == out.end()) group = out.insert(out.end(), SeriesDownloadGroup{*item->seriesId, {}});
        group->items.append(item);
    }
    return out;
}

QList<AlbumDownloadGroup> DownloadsController::albumGroups() const {
    QList<AlbumDownloadGroup> out;
    for (const auto &item : m_items) {
        if (!item->albumId) continue;
        auto group = std::find_if(out.begin(), out.end(), [&](const auto &g) { return g.albumId == *item->albumId; });
        if (group == out.end()) group = out.insert(out.end(), AlbumDownloadGroup{*item->albumId, {}});
        group->items.append(item);
    }
    return out;
}

QList<SeriesDownloadGroup> DownloadsController::visibleSeriesGroups() const {
    QList<SeriesDownloadGroup> out;
    // Each group is a copy, thinned to the items that pass. One left without items is dropped, so
    // no header stands over an empty result.
    for (auto group : seriesGroups()) {
        group.items.removeIf([&](const DownloadItemPtr &i) { return !passes(*i); });
        if (!group.items.isEmpty()) out.append(group);
    }
    return out;
}

QList<AlbumDownloadGroup> DownloadsController::visibleAlbumGroups() const {
    QList<AlbumDownloadGroup> out;
    for (auto group : albumGroups()) {
        group.items.removeIf([&](const DownloadItemPtr &i) { return !passes(*i); });
        if (!group.items.isEmpty()) out.append(group);
    }
    return out;
}

// Nothing is returned when the map has no entry for the id, which differs from a progress of 0:
// rowData() then reports no progress at all. The clamp keeps a stored value beyond the ends, say
// 1.02, within the bar.
std::optional<double> DownloadsController::watchProgressFor(const QString &mediaId) const {
    const auto found = m_watchProgress.constFind(mediaId);
    if (found == m_watchProgress.constEnd()) return std::nullopt;
    return std::clamp(*found, 0.0, 1.0);
}

// Only a queued item that requires Wi-Fi can be blocked. An unknown network, where the probe gives
// no value, counts as not blocked, so the row does not claim to wait for Wi-Fi on a guess.
bool DownloadsController::isWifiBlocked(const DownloadItem &item) const {
    if (item.status != DownloadItemStatus::queued || !item.requiresWiFi || !m_deps.wifiProbe) return false;
    const std::optional<bool> onWifi = m_deps.wifiProbe();
    return onWifi.has_value() && !*onWifi;
}

// Looks in the history first, then among the offline items of the current scope, and last among
// those of the whole device. That last list is fetched anew by each call that gets so far, which
// is why it comes at the end.
std::optional<MediaItem> DownloadsController::resolveMediaItem(const QString &mediaId) const {
    if (auto found = resolveHistoryItem(mediaId)) return found;
    const auto first = [&mediaId](const QList<MediaItem> &items) -> std::optional<MediaItem> {
        for (const auto &known : items)
            if (known.id() == mediaId) return known;
        return std::nullopt;
    };
    if (auto found = first(m_offline)) return found;
    if (m_deps.deviceOfflineItems) return first(m_deps.deviceOfflineItems());
    return std::nullopt;
}

void DownloadsController::setStatusFilter(std::optional<DownloadItemStatus> status) {
    // An unchanged value stops here, which spares the models a rebuild; the other two setters do
    // the same.
    if (m_statusFilter == status) return;
    m_statusFilter = status;
    rebuild();
}

void DownloadsController::setKindFilter(std::optional<MediaKind> kind) {
    if (m_kindFilter == kind) return;
    m_kindFilter = kind;
    rebuild();
}

void DownloadsController::setSearchQuery(const QString &text) {
    if (m_searchQuery == text) return;
    m_searchQuery = text;
    rebuild();
}

void DownloadsController::setStatusFilterValue(int value) {
    // Any negative value, such as the -1 of the "all" chip, clears the filter. Other values are
    // cast to the enum unchecked, so callers should hand back a value taken from statusChips().
    setStatusFilter(value < 0 ? std::nullopt : std::optional(DownloadItemStatus(value)));
}

void DownloadsController::setKindFilterValue(int value) {
    setKindFilter(value < 0 ? std::nullopt : std::optional(MediaKind(value)));
}

QVariantList DownloadsController::kindChips() const {
    const AppLocalizations &t = texts();
    const std::pair<int, QString> chips[] = {{-1, t.downloadsChipAll()},
                                             {int(MediaKind::Song), t.downloadsChipSongs()},
                                             {int(MediaKind::Movie), t.downloadsChipMovies()},
                                             {int(MediaKind::Series), t.downloadsChipSeries()},
                                             {int(MediaKind::Podcast), t.downloadsChipPodcasts()}};
    QVariantList out;
    for (const auto &[value, label] : chips) {
        out.append(QVariantMap{{"value", value}, {"label", label}, {"selected", kindFilterValue() == value}});
    }
    return out;
}

QVariantList DownloadsController::statusChips() const {
    const AppLocalizations &t = texts();
    const std::pair<int, QString> chips[] = {{-1, t.downloadsChipAll()},
                                             {int(DownloadItemStatus::downloading), t.downloadsChipDownloading()},
                                             {int(DownloadItemStatus::queued), t.downloadsChipQueued()},
                                             {int(DownloadItemStatus::paused), t.downloadsChipPaused()},
                                             {int(DownloadItemStatus::done), t.downloadsChipDone()},
                                             {int(DownloadItemStatus::failed), t.downloadsChipFailed()}};
    QVariantList out;
    for (const auto &[value, label] : chips) {
        out.append(QVariantMap{{"value", value}, {"label", label}, {"selected", statusFilterValue() == value}});
    }
    return out;
}

void DownloadsController::clearFilters() {
    // With nothing to clear there is no rebuild. A query of blanks alone is no active filter, so
    // it stays as typed.
    if (!hasActiveFilters()) return;
    m_statusFilter.reset();
    m_kindFilter.reset();
    m_searchQuery.clear();
    rebuild();
}

// Nobody waits for the task or gets its result. A failure is handed to fireAndForget() with this
// prefix and does not reach the caller.
void DownloadsController::start(QCoro::Task<> task) {
    fireAndForget(std::move(task), QStringLiteral("downloads page action failed: "));
}

void DownloadsController::pause(const QString &id) { start(m_store.pause(id)); }
void DownloadsController::resume(const QString &id) { start(m_store.resume(id)); }
void DownloadsController::retry(const QString &id) { start(m_store.retry(id)); }
void DownloadsController::cancel(const QString &id) { start(m_store.cancel(id)); }
void DownloadsController::remove(const QString &id) { start(m_store.del(id)); }

// The list must not be empty, since an unknown id falls back to its first item; bump() and
// sendToBack() check this before they call.
int DownloadsController::clampedPriority(const QString &id, int delta) const {
    auto found = std::find_if(m_items.begin(), m_items.end(), [&](const DownloadItemPtr &i) { return i->id == id; });
    const DownloadItemPtr item = found != m_items.end() ? *found : m_items.first();
    // Priorities stay within 0 to 10: 3 with -1 gives 2, while 0 with -1 stays 0 and 10 with +1
    // stays 10. Each call moves an item by one step, not to an end of the queue.
    return std::clamp(item->priority + delta, 0, 10);
}

void DownloadsController::bump(const QString &id) {
    if (m_items.isEmpty()) return;
    start(m_store.reorder(id, clampedPriority(id, -1)));
}

void DownloadsController::sendToBack(const QString &id) {
    if (m_items.isEmpty()) return;
    start(m_store.reorder(id, clampedPriority(id, +1)));
}

void DownloadsController::pauseAll() {
    for (const auto &item : m_items) {
        if (passes(*item) && isActiveStatus(item->status)) start(m_store.pause(item->id));
    }
}

void DownloadsController::resumeAll() {
    for (const auto &item : m_items) {
        if (passes(*item) && item->status == DownloadItemStatus::paused) start(m_store.resume(item->id));
    }
}

void DownloadsController::removeAll() {
    // The loop walks its own copy: a snapshot that arrives while a delete is being started
    // replaces m_items, and the walk must not depend on that. Only items passing the current
    // filters are deleted.
    const QList<DownloadItemPtr> items = m_items;
    for (const auto &item : items) {
        if (passes(*item)) start(m_store.del(item->id));
    }
}

// Filters are not consulted here: every download of the album goes, including those a filter hides
// at the moment. The same holds for a series.
void DownloadsController::removeAllForAlbum(const QString &albumId) {
    const QList<DownloadItemPtr> items = m_items;
    for (const auto &item : items) {
        if (item->albumId == albumId) start(m_store.del(item->id));
    }
}

void DownloadsController::removeAllForSeries(const QString &seriesId) {
    const QList<DownloadItemPtr> items = m_items;
    for (const auto &item : items) {
        if (item->seriesId == seriesId) start(m_store.del(item->id));
    }
}

void DownloadsController::removeGroup(const QString &key) {
    // The cut lengths match the prefixes, 7 for "series-" and 6 for "album-", so "album-7" gives
    // the id "7". Keys of other blocks, such as "standalone", do nothing.
    if (key.startsWith(QLatin1String("series-"))) removeAllForSeries(key.mid(7));
    else if (key.startsWith(QLatin1String("album-"))) removeAllForAlbum(key.mid(6));
}

void DownloadsController::refreshHistory() {
    if (m_deps.offlineItems) m_offline = m_deps.offlineItems();
    rebuild();
}

void DownloadsController::toggleGroup(const QString &key) {
    // A group that was not toggled yet has no entry in m_expanded: series start open, albums
    // closed. The first toggle of "album-7" thus stores true. rebuild() uses the same default, and
    // the two must agree or the first click would seem to do nothing.
    const bool series = key.startsWith(QLatin1String("series-"));
    m_expanded.insert(key, !m_expanded.value(key, series));
    rebuild();
}

void DownloadsController::openItem(const QString &id) {
    // Asks the store rather than m_items for the item's present state. Only a finished download
    // opens, and nothing happens when its media item cannot be resolved.
    const DownloadItemPtr item = m_store.item(id);
    if (!item || item->status != DownloadItemStatus::done) return;
    if (const auto media = resolveMediaItem(item->mediaId)) openMediaItem(appRouter(), *media, appHistory());
}

void DownloadsController::openOffline(const QString &mediaId) {
    for (const auto &item : m_offline) {
        if (item.id() == mediaId) {
            openMediaItem(appRouter(), item, appHistory());
            return;
        }
    }
}

QString DownloadsController::backFallback(const QString &from) const {
    // The origin is used only when it is a location inside the app; an empty or foreign one leads
    // to the settings page.
    return !from.isEmpty() && isInAppLocation(from) ? from : QStringLiteral("/settings");
}

void DownloadsController::exportItem(const QString &id) {
    auto &toasts = chrome::ChromeToasts::instance();
    const DownloadItemPtr item = m_store.item(id);
    if (!item) {
        toasts.error(texts().downloadRowExportFailed());
        return;
    }
    const QString folder = m_deps.exportFolder ? m_deps.exportFolder()
                                               : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The lambda captures nothing and takes all it needs as parameters by value: these live in the
    // coroutine's frame, whereas captures would be gone with the lambda once exportItem() returns.
    // The QPointer turns null if the controller is destroyed during the copy.
    auto run = [](QPointer<DownloadsController> self, DownloadItem item, QString folder) -> QCoro::Task<> {
        std::optional<QString> target;
        // A thrown error is logged and leaves target empty, which selects the failure toast below.
        try {
            target = co_await DownloadExporter::exportTo(item, folder);
        } catch (const std::exception &e) {
            printWithPrefix(QStringLiteral("[downloads] "), QStringLiteral("export failed: ") + QString::fromUtf8(e.what()));
        }
        // Told only while the page that asked is still there.
        if (!self) co_return;
        auto &toasts = chrome::ChromeToasts::instance();
        const AppLocalizations &t = self->texts();
        if (target) toasts.success(t.downloadRowExported(ltrIsolate(QDir::toNativeSeparators(*target))));
        else toasts.error(t.downloadRowExportFailed());
    };
    // Shown before the task starts, because the coroutine runs at once up to its first suspension:
    // an item without a file path fails within that stretch, and its error toast would otherwise
    // come ahead of this one.
    toasts.show(texts().downloadRowExportStarted());
    start(run(this, *item, folder));
}

QString DownloadsController::statusLine(const DownloadItem &item) const {
    const AppLocalizations &t = texts();
    const QString locale = t.localeName();
    // A size is digits beside a Latin unit: isolated, it keeps its place in a
    // Persian line ("۳٫۰ MB از ۸٫۰ MB").
    const QString total = isolateInDirection(formatBytes(item.totalBytes, locale), locale);
    // Tested before the switch, since a blocked item has the status queued and would get the
    // ordinary queued text.
    if (isWifiBlocked(item)) return t.downloadRowWaitingForWifi(total);
    switch (item.status) {
    case DownloadItemStatus::resolving: return t.downloadRowPreparing();
    case DownloadItemStatus::queued: return t.downloadRowQueued(total);
    case DownloadItemStatus::downloading: {
        // Until the server names the size, the size the service gave stands
        // in for it; with neither, "0 B of 0 B" would say nothing true.
        const qint64 size = item.totalBytes > 0 ? item.totalBytes : item.expectedBytes;
        const QString received = isolateInDirection(formatBytes(item.receivedBytes, locale), locale);
        if (size > 0) return t.downloadRowProgress(received, isolateInDirection(formatBytes(size, locale), locale));
        // No size is known from either source: the received amount stands alone, or the preparing
        // text while nothing has arrived.
        return item.receivedBytes > 0 ? received : t.downloadRowPreparing();
    }
    case DownloadItemStatus::paused: return t.downloadRowPaused(total);
    case DownloadItemStatus::done: return item.totalBytes > 0 ? t.downloadRowDoneSize(total) : t.downloadRowDone();
    case DownloadItemStatus::failed:
        // A full disk is the one failure the person can mend themselves.
        return item.error == diskFullError() ? t.downloadRowFailedStorageFull() : t.downloadRowFailed();
    case DownloadItemStatus::integrityFailed: return t.downloadRowVerificationFailed();
    case DownloadItemStatus::canceled: return t.downloadRowCancelled();
    }
    return {};
}

QVariantMap DownloadsController::rowData(const DownloadItem &item) const {
    const AppLocalizations &t = texts();
    const QString title = item.title.isEmpty() ? t.downloadRowUnavailable() : item.title;
    // Progress means two things: the transferred share while an item is queued or downloading, and
    // the watched share once a movie or series is done. In other states it stays unset, and
    // hasProgress lets the view tell that from a progress of 0.
    std::optional<double> progress;
    if (isActiveStatus(item.status)) {
        // 3 MB of 12 MB gives 0.25. Without a total the bar stays at 0 instead of dividing by
        // zero; expectedBytes, which statusLine() may show in its place, is not used here.
        progress = item.totalBytes > 0 ? std::clamp(double(item.receivedBytes) / double(item.totalBytes), 0.0, 1.0) : 0.0;
    } else if (item.status == DownloadItemStatus::done
               && (item.kind == MediaKind::Movie || item.kind == MediaKind::Series)) {
        progress = watchProgressFor(item.mediaId);
    }
    QStringList actions;
    switch (item.status) {
    case DownloadItemStatus::resolving: actions = {"busy", "more"}; break;
    case DownloadItemStatus::queued:
    case DownloadItemStatus::paused: actions = {"resume", "more"}; break;
    case DownloadItemStatus::downloading: actions = {"pause", "more"}; break;
    case DownloadItemStatus::done:
        // The file is looked up on disk at each rebuild, so export is offered only while the file
        // is really there.
        if (item.filePath && offlineFileExists(*item.filePath)) actions.append("export");
        actions.append("delete");
        break;
    case DownloadItemStatus::failed:
    case DownloadItemStatus::integrityFailed: actions = {"retry", "more"}; break;
    case DownloadItemStatus::canceled: actions = {"delete"}; break;
    }
    QStringList sheet;
    if (item.status == DownloadItemStatus::queued) sheet << "moveUp" << "moveDown";
    // Downloads that are only listed (their folder cannot be written) offer
    // neither cancelling nor deleting: the store could carry out neither.
    const bool writable = canDelete();
    if (writable && (item.status == DownloadItemStatus::resolving || item.status == DownloadItemStatus::queued
                     || item.status == DownloadItemStatus::downloading || item.status == DownloadItemStatus::paused)) {
        sheet << "cancel";
    }
    if (writable) sheet << "delete";
    else actions.removeAll(QStringLiteral("delete"));
    // The "more" button opens the sheet, so it goes when the sheet is empty. A failed item in a
    // folder that cannot be written keeps just "retry", while a queued one keeps "more" for its
    // two move entries.
    if (sheet.isEmpty()) actions.removeAll(QStringLiteral("more"));
    return {{"id", item.id},
            {"mediaId", item.mediaId},
            {"title", title},
            {"statusLine", statusLine(item)},
            {"wifiBlocked", isWifiBlocked(item)},
            {"hasProgress", progress.has_value()},
            {"progress", progress.value_or(0)},
            {"artSeed", qint64(item.artSeed)},
            {"artUrl", item.artUrl.value_or(QString())},
            {"playable", item.status == DownloadItemStatus::done},
            {"actions", actions},
            {"sheetActions", sheet},
            {"resumeLabel", t.downloadRowResumeLabel(title)},
            {"pauseLabel", t.downloadRowPauseLabel(title)},
            {"retryLabel", t.downloadRowRetryLabel(title)},
            {"deleteLabel", t.downloadRowDeleteLabel(title)},
            {"moreLabel", t.downloadRowMoreLabel(title)},
            {"exportLabel", t.downloadRowExportLabel(title)},
            {"changeSettingLabel", t.downloadRowChangeSettingLabel(title)},
            {"confirmTitle", t.downloadsConfirmDeleteTitle(title)}};
}

// Gives one model per block key, made on first use and kept afterwards, even when its block leaves
// the page. The pointer in a block's entry thus stays the same across rebuilds, and the entry does
// not count as changed because of it.
DownloadsEntryModel *DownloadsController::rowsOf(const QString &key) {
    DownloadsEntryModel *&rows = m_rows[key];
    if (!rows) rows = new DownloadsEntryModel(this);
    return rows;
}

// Builds the whole page anew as plain lists and leaves it to apply() to find the differences. The
// order of appending is the order on the page: series, albums, loose items, offline items.
void DownloadsController::rebuild() {
    const AppLocalizations &t = texts();
    const bool filtered = hasActiveFilters();
    QList<DownloadsEntryModel::Entry> next;
    QHash<QString, QList<DownloadsEntryModel::Entry>> rows;
    const auto series = visibleSeriesGroups();
    const auto albums = visibleAlbumGroups();
    const auto loose = visibleStandalone();
    // Shown only when a filter hides every download. The offline block is not filtered and may
    // still follow it.
    if (filtered && series.isEmpty() && albums.isEmpty() && loose.isEmpty()) {
        next.append({QStringLiteral("noMatch"), QStringLiteral("no-match"), QString(), {}});
    }
    auto addGroup = [&](const QString &kind, const QString &id, const QString &title,
                        const QList<DownloadItemPtr> &items) {
        const QString key = kind + QLatin1Char('-') + id;
        const QString section = QStringLiteral("downloads-") + key;
        const bool expanded = m_expanded.value(key, kind == QLatin1String("series"));
        next.append({QStringLiteral("group"), key, section,
                     QVariantMap{{"groupKey", key},
                                 {"title", title},
                                 {"expanded", expanded || filtered},
                                 {"deleteLabel", t.downloadsGroupDeleteLabel(title)},
                                 {"confirmTitle", t.downloadsConfirmDeleteTitle(title)},
                                 {"confirmMessage", kind == QLatin1String("series") ? t.downloadsSeriesDeleteMessage()
                                                                                    : t.downloadsAlbumDeleteMessage()}},
                     rowsOf(key)});
        // The list is created even for a collapsed group. Staying empty, it makes the group's
        // model drop its rows when it is applied below.
        auto &groupRows = rows[key];
        if (!expanded && !filtered) return;
        for (const auto &item : items) groupRows.append({QStringLiteral("row"), item->id, section, rowData(*item)});
    };
    for (const auto &group : series) addGroup(QStringLiteral("series"), group.seriesId, group.title(), group.items);
    for (const auto &group : albums) addGroup(QStringLiteral("album"), group.albumId, group.title(), group.items);
    if (!loose.isEmpty()) {
        const QString key = QStringLiteral("standalone");
        const QString section = QStringLiteral("downloads-standalone");
        next.append({key, key, section, {}, rowsOf(key)});
        auto &looseRows = rows[key];
        for (const auto &item : loose) looseRows.append({QStringLiteral("row"), item->id, section, rowData(*item)});
    }
    if (!m_offline.isEmpty()) {
        const QString key = QStringLiteral("offline");
        const QString section = QStringLiteral("downloads-offline");
        next.append({key, key, section, {}, rowsOf(key)});
        auto &offlineRows = rows[key];
        for (const auto &item : m_offline) {
            offlineRows.append({key, item.id(), section,
                                QVariantMap{{"mediaId", item.id()},
                                            {"title", item.title()},
                                            {"subtitle", localizeSubtitleDigits(item.subtitle(), item.kind(), t.localeName())},
                                            {"artSeed", qint64(item.artSeed())}}});
        }
    }
    // Placed before any model changes, so a view that asks focusTarget() in answer to a model
    // signal is already told about the new list.
    placeStops(next, rows);
    // Rows first, so a block that comes finds its rows there; a block that
    // went has its rows emptied once its view is told.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) rowsOf(it.key())->apply(it.value());
    m_entries.apply(std::move(next));
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (!rows.contains(it.key())) it.value()->apply({});
    }
    emit changed();
}

void DownloadsController::placeStops(const QList<DownloadsEntryModel::Entry> &blocks,
                                     const QHash<QString, QList<DownloadsEntryModel::Entry>> &rows) {
    QList<FocusStop> stops;
    for (int b = 0; b < blocks.size(); ++b) {
        const DownloadsEntryModel::Entry &block = blocks.at(b);
        // Only series and album groups have a header that takes focus. A group at block 0 with two
        // rows gives three stops, all with index 0; the loose and offline blocks give a stop for
        // each row alone.
        if (block.type == QLatin1String("group")) stops.append({b, block.key, QString(), QString()});
        for (const auto &row : rows.value(block.key)) stops.append({b, block.key, row.sectionId, row.key});
    }
    // Only listed stops get new links; those of stops that went stay as they last were. After A B
    // C becomes A C, B still points on to C and back to A, and focusTarget() depends on this.
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const FocusStop &stop = stops.at(i);
        const QString id = stopId(stop.sectionId, stop.itemKey, stop.blockKey);
        if (i + 1 < stops.size()) {
            const FocusStop &after = stops.at(i + 1);
            m_stopAfter.insert(id, stopId(after.sectionId, after.itemKey, after.blockKey));
        } else {
            // The last stop loses any older link, or a walk from it would lead to a stop that no
            // longer follows it. The first stop is treated alike on the other side.
            m_stopAfter.remove(id);
        }
        if (i > 0) {
            const FocusStop &before = stops.at(i - 1);
            m_stopBefore.insert(id, stopId(before.sectionId, before.itemKey, before.blockKey));
        } else {
            m_stopBefore.remove(id);
        }
    }
    // Rebuilt from nothing, unlike the links: being in this index is what tells that a stop is
    // listed now. Should a name occur twice, its first place counts.
    m_stopIndex.clear();
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const FocusStop &stop = stops.at(i);
        const QString id = stopId(stop.sectionId, stop.itemKey, stop.blockKey);
        if (!m_stopIndex.contains(id)) m_stopIndex.insert(id, i);
    }
    m_stops = std::move(stops);
}

// Gives the block's index along with the section and item to focus, the latter two empty for a
// header. The map is empty only when there are no stops or no name was asked for.
QVariantMap DownloadsController::focusTarget(const QString &sectionId, const QString &itemKey,
                                             const QString &blockKey) const {
    const QString id = stopId(sectionId, itemKey, blockKey);
    if (m_stops.isEmpty() || id.isEmpty()) return {};
    const auto indexOf = [this](const QString &wanted) { return m_stopIndex.value(wanted, -1); };
    const auto answer = [this](qsizetype i) {
        const FocusStop &stop = m_stops.at(i);
        return QVariantMap{{QStringLiteral("index"), stop.block},
                           {QStringLiteral("sectionId"), stop.sectionId},
                           {QStringLiteral("itemKey"), stop.itemKey}};
    };
    if (const qsizetype at = indexOf(id); at >= 0) return answer(at);
    // Gone: the first of its later neighbours still listed took its place;
    // at the list's end, the nearest earlier one.
    for (const QHash<QString, QString> *side : {&m_stopAfter, &m_stopBefore}) {
        QSet<QString> seen{id};
        // Stops that went too are stepped over. Say A B C became A C and then A: from B the later
        // side leads to C, which is gone and has no successor, so the earlier side answers with A.
        // The seen set ends the walk if links should lead back to a name already visited.
        for (QString next = side->value(id); !next.isEmpty() && !seen.contains(next); next = side->value(next)) {
            if (const qsizetype at = indexOf(next); at >= 0) return answer(at);
            seen.insert(next);
        }
    }
    // Never listed here. Its section, when listed, at its first row.
    if (!sectionId.isEmpty()) {
        for (qsizetype i = 0; i < m_stops.size(); ++i)
            if (m_stops.at(i).sectionId == sectionId) return answer(i);
    }
    // Else the first stop of a block standing where its kind stands or
    // after; with none, the last stop above.
    const int rank = blockRank(sectionId, blockKey);
    // An album asked for that was not seen before has rank 1; with only series and loose items
    // listed, the first loose row, rank 2, is chosen.
    for (qsizetype i = 0; i < m_stops.size(); ++i) {
        const FocusStop &stop = m_stops.at(i);
        if (blockRank(stop.sectionId, stop.blockKey) >= rank) return answer(i);
    }
    // There is at least one stop here, since an empty list was answered at the top.
    return answer(m_stops.size() - 1);
}

// ---- export ----------------------------------------------------------------

QString DownloadExporter::suggestedExportFilename(const DownloadItem &item) {
    QString name = item.title;
    // A title composed from a text (an episode's "E3 — title") carries
    // directional isolates and marks; a file name keeps none of them (the
    // zero-width non-joiner of Persian words stays).
    name.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    name = name.trimmed();
    // Reached when the title is empty or held nothing but marks and blanks. The id then goes
    // through the same replacement of characters below.
    if (name.isEmpty()) name = item.id;
    // These characters are not allowed in Windows file names, and the slash parts folders
    // elsewhere too. "AC/DC: Live" becomes "AC_DC_ Live".
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) name.replace(c, QLatin1Char('_'));
    // The extension follows from the kind of media, not from the name of the stored file. A title
    // that already ends in it, in whatever case, does not get it twice.
    const QString ext = shape(item.kind) == MediaShape::Poster ? QStringLiteral(".mp4") : QStringLiteral(".mp3");
    if (name.toLower().endsWith(ext)) return name;
    return name + ext;
}

// Both parameters are taken by value so that they live in the coroutine's frame across the wait.
// Failures arrive as exceptions at the caller's co_await, and success yields the full path that
// was written.
QCoro::Task<QString> DownloadExporter::exportTo(DownloadItem item, QString folder) {
    if (!item.filePath) throw std::runtime_error("No file to export");
    const QString source = *item.filePath;
    const QString name = suggestedExportFilename(item);
    // Errors come back as text led by "!", which is taken apart after the wait, so a path returned
    // on success must not begin with that character. The lambda holds copies only and uses nothing
    // of the coroutine's frame from the pool thread.
    auto copy = [source, folder, name]() -> QString {
        if (!QFileInfo(source).isFile()) return QStringLiteral("!No file to export");
        if (!QDir().mkpath(folder)) return QStringLiteral("!Cannot create ") + folder;
        const QFileInfo n(name);
        // The stem runs to the last dot, so the number lands before the extension: "Song.v2.mp3"
        // becomes "Song.v2 (1).mp3".
        const QString stem = n.completeBaseName();
        const QString suffix = n.suffix().isEmpty() ? QString() : QLatin1Char('.') + n.suffix();
        QString target = QDir(folder).filePath(name);
        // Files already in the folder are not overwritten; the first free number is taken.
        for (int i = 1; QFileInfo::exists(target); ++i) {
            target = QDir(folder).filePath(stem + QStringLiteral(" (%1)").arg(i) + suffix);
        }
        // Under a temporary name until whole, so no half copy carries the name.
        const QString partial = target + QStringLiteral(".part");
        // Clears what an interrupted export may have left, since QFile::copy refuses to write over
        // an existing file.
        QFile::remove(partial);
        if (!QFile::copy(source, partial)) return QStringLiteral("!Copy failed");
        // QFile::rename does not replace an existing file either: if the name was taken during the
        // copy, this fails and the partial file is removed.
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            return QStringLiteral("!Rename failed");
        }
        return target;
    };
    // QPromise can only be moved, while the pool's function object has to be copyable, hence the
    // shared pointer. It also keeps the promise alive until the pool thread has finished with it.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    // Copying may take long for a large file, so it runs on the pool and the calling thread stays
    // free for the page.
    QThreadPool::globalInstance()->start([promise, copy] {
        promise->addResult(copy());
        promise->finish();
    });
    const QString result = co_await future;
    // The leading mark is cut off, and the rest becomes the text of the exception that
    // exportItem() logs.
    if (result.startsWith(QLatin1Char('!'))) throw std::runtime_error(result.mid(1).toStdString());
    co_return result;
}

} // namespace vel
