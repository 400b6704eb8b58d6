/*
 * Tracks one media item and turns its saved and download state into action maps for the bar. A
 * change of the source leads through syncFromSource to update, which works out the save target,
 * reads the download state, emits changed and then starts an asynchronous read of the saved state.
 * Button presses start coroutines that may outlast both the item and this object, so they copy
 * what they need before waiting and check again before touching members. The download itself goes
 * through a replaceable process-wide hook. After dispose, updates are ignored and changed is no
 * longer emitted.
 */
#include "player_media_actions.h"

#include "app_localizations.h"
#include "core/l10n/l10n_support.h"
#include "core/playback/data/playback_service.h"
#include "core/settings/settings_service.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/player/overlay/player_overlay_model.h"
#include "features/library/favorites.h"
#include "features/library/library_store.h"
#include "features/library/watchlist.h"
#include "features/telegram/telegram_send.h"

namespace vel {

// Hands out a reference to one static function, so assigning to the result replaces the download
// start for every player. The default leaves beforeRedirect and shown unused. The store is passed
// by reference and has to outlive the returned task.
PlayerDownloadHook &playerDownloadHook() {
    static PlayerDownloadHook hook = [](DownloadStore &store, MediaItem item, DownloadPlacement placement,
                                        std::function<void()>, std::function<bool()>) -> QCoro::Task<bool> {
        SettingsService &settings = demoSettings();
        const bool queued = co_await resolveAndEnqueueDownload(store, std::move(item), settings.downloadQuality(),
                                                               installedPlaybackService(), settings, std::move(placement));
        co_return queued;
    };
    return hook;
}

namespace {

// A value that is not callable, such as the default undefined one, becomes an empty function, so
// receivers can test for it.
std::function<void()> playerActionCallback(const QJSValue &value) {
    if (!value.isCallable()) return {};
    return [value]() mutable { value.call(); };
}

} // namespace

PlayerMediaActions::PlayerMediaActions(QObject *parent) : PlayerMediaActions(Deps{}, parent) {}

PlayerMediaActions::PlayerMediaActions(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    loadServices();
}

PlayerMediaActions::~PlayerMediaActions() { dispose(); }

void PlayerMediaActions::loadServices() {
    // Without a preferences store the lists stay absent: saved reads as no and
    // local writes are skipped, while the actions are still offered.
    if (PreferencesStore *prefs = libraryPreferences()) {
        m_favorites = std::make_unique<FavoritesService>(prefs);
        m_watchlist = std::make_unique<WatchlistService>(prefs);
    }
}

// Resolved on each call: the injected store if there is one, otherwise the app's.
DownloadStore &PlayerMediaActions::store() const { return m_deps.downloads ? *m_deps.downloads : downloadStore(); }

// Maps an item to the list and id it is saved under; nullopt means it cannot be saved. All
// episodes of a series share the series' id as target, so saving one saves the series. Without a
// known location a series episode has no target.
std::optional<LibrarySaveTarget> PlayerMediaActions::targetFor(const MediaItem &item,
                                                               const std::optional<EpisodeLocation> &episode) {
    switch (item.kind()) {
    case MediaKind::Song:
        // A song may carry a separate id for favorites, which takes precedence over its own.
        return LibrarySaveTarget{LibraryList::Favorites, item.favoriteRefId().value_or(item.id()), MediaKind::Song,
                                 FavoriteMediaType::Song};
    case MediaKind::Album:
        return LibrarySaveTarget{LibraryList::Favorites, item.id(), MediaKind::Album, FavoriteMediaType::Album};
    case MediaKind::Movie: return LibrarySaveTarget{LibraryList::Watchlist, item.id(), MediaKind::Movie, std::nullopt};
    case MediaKind::Series:
        if (!episode) return std::nullopt;
        return LibrarySaveTarget{LibraryList::Watchlist, episode->series.seriesId(), MediaKind::Series, std::nullopt};
    case MediaKind::Podcast:
        // Only the podcast as a whole can be a favorite, not a single episode.
        if (item.isPodcastEpisode()) return std::nullopt;
        return LibrarySaveTarget{LibraryList::Favorites, item.id(), MediaKind::Podcast, FavoriteMediaType::Podcast};
    case MediaKind::Artist: return std::nullopt;
    }
    return std::nullopt;
}

// Central entry for a new item. The item and episode are replaced even when nothing else changes,
// so later presses use the latest data; the rest runs only for a different item or target. A
// series episode whose location arrives late is such a case: same id, but the target goes from
// nullopt to the series.
void PlayerMediaActions::update(std::optional<MediaItem> item, std::optional<EpisodeLocation> episode) {
    if (m_disposed) return;
    const std::optional<LibrarySaveTarget> target = item ? targetFor(*item, episode) : std::nullopt;
    // Has to be compared before m_item is overwritten below.
    const bool sameId = item && m_item && item->id() == m_item->id();
    const bool sameItem = sameId || (!item && !m_item);
    m_item = std::move(item);
    m_episode = std::move(episode);
    if (sameItem && target == m_target) return;
    m_target = target;
    // Reads as not saved until the refresh started below brings the real value, so the previous
    // item's state is not shown for this one.
    m_saved = false;
    // Connected once, at the first item, and kept for later ones, since onDownloads looks up
    // whatever item is current.
    if (!m_downloadSubscription)
        m_downloadSubscription = connect(&store(), &DownloadStore::snapshots, this,
                                         [this](const DownloadSnapshot &items) { onDownloads(items, true); });
    // Silent because the notify below covers both the target and the download state with one
    // signal.
    onDownloads(store().items(), false);
    notify();
    fireAndForget(refreshSaved(), QStringLiteral("[player] saved state: "));
}

// Anything that holds no MediaItem clears the current item. No episode location is passed on, so a
// series item set this way has no save action.
void PlayerMediaActions::updateItem(const QVariant &item) {
    if (item.canConvert<MediaItem>()) update(item.value<MediaItem>());
    else update(std::nullopt);
}

// The old source is disconnected first so that it can no longer drive this object. With a null
// source the sync returns early and the last item stays in place.
void PlayerMediaActions::setSource(QObject *source) {
    if (m_source == source) return;
    disconnect(m_sourceConnection);
    m_source = source;
    // The source's type is known only at run time, hence the string-based connect and the check
    // that the signal exists. A source without changed() is read just once, here.
    if (source && source->metaObject()->indexOfSignal("changed()") >= 0)
        m_sourceConnection = connect(source, SIGNAL(changed()), this, SLOT(syncFromSource()));
    syncFromSource();
    emit sourceChanged();
}

void PlayerMediaActions::syncFromSource() {
    // The QPointer turns null by itself when the source is destroyed.
    if (!m_source) return;
    const QVariant item = m_source->property("item");
    std::optional<MediaItem> current;
    if (item.canConvert<MediaItem>()) current = item.value<MediaItem>();
    std::optional<EpisodeLocation> episode;
    if (current && current->kind() == MediaKind::Series) {
        // The overlay's own location also covers series fetched while playing.
        if (auto *overlay = qobject_cast<PlayerOverlayModel *>(m_source.data())) episode = overlay->location();
        else episode = locateEpisode(current->id());
    }
    update(std::move(current), std::move(episode));
}

// Reads the saved state without blocking and publishes it only if it still applies to the same
// target.
QCoro::Task<> PlayerMediaActions::refreshSaved() {
    if (!m_target || m_disposed) co_return;
    // Target and generation are copied before the wait, as update or a toggle may change the
    // members meanwhile.
    const LibrarySaveTarget target = *m_target;
    const int generation = m_saveGeneration;
    const LifeWatch alive = m_life.watch();
    const bool value = co_await loadLibrarySaved(target, m_favorites.get(), m_watchlist.get());
    // The watch must be tested before m_disposed, because reading a member of a destroyed object
    // is not allowed.
    if (!alive || m_disposed) co_return;
    // A refresh that started before a local toggle never overwrites it.
    if (m_target != target || m_saveGeneration != generation || value == m_saved) co_return;
    m_saved = value;
    notify();
}

// The store reports on all its items; comparing with the last state keeps changes to other
// downloads from emitting changed.
void PlayerMediaActions::onDownloads(const DownloadSnapshot &items, bool notifyListeners) {
    const ItemDownloadState state = m_item ? itemDownloadStateFor(m_item->id(), items) : ItemDownloadState::none;
    if (state == m_downloadState) return;
    m_downloadState = state;
    if (notifyListeners) notify();
}

void PlayerMediaActions::notify() {
    if (!m_disposed) emit changed();
}

bool PlayerMediaActions::canOfferDownload() const {
    return m_item && m_item->source().has_value() && m_item->kind() != MediaKind::Artist;
}

bool PlayerMediaActions::canSendToTelegram() const {
    if (!m_item) return false;
    return canSendViaTelegram(*m_item);
}

// An empty map means there is no save action. The target's list selects heart or bookmark and the
// matching wording, m_saved the filled or plain form. The text is built on each read, so changed
// has to be emitted for the bar to pick up a new state.
QVariantMap PlayerMediaActions::saveAction() const {
    if (!m_target) return {};
    const AppLocalizations &t = currentLocalizations();
    const bool likes = m_target->list == LibraryList::Favorites;
    QString label;
    if (likes) label = m_saved ? t.playerControlsUnlike() : t.playerControlsLike();
    else label = m_saved ? t.playerControlsRemoveFromMyList() : t.playerControlsAddToMyList();
    const QString icon = likes ? (m_saved ? QStringLiteral("heartFilled") : QStringLiteral("heart"))
                               : (m_saved ? QStringLiteral("bookmarkFilled") : QStringLiteral("bookmark"));
    return {{QStringLiteral("id"), QStringLiteral("library")}, {QStringLiteral("icon"), icon},
            {QStringLiteral("label"), label},                  {QStringLiteral("selected"), m_saved},
            {QStringLiteral("primary"), true},                 {QStringLiteral("rank"), 4}};
}

QVariantMap PlayerMediaActions::downloadAction() const {
    if (!canOfferDownload()) return {};
    const AppLocalizations &t = currentLocalizations();
    QVariantMap out{{QStringLiteral("id"), QStringLiteral("download")}, {QStringLiteral("primary"), true}};
    switch (m_downloadState) {
    case ItemDownloadState::downloaded:
        out.insert(QStringLiteral("icon"), QStringLiteral("downloadDone"));
        out.insert(QStringLiteral("label"), t.playerControlsDownloaded());
        out.insert(QStringLiteral("selected"), true);
        break;
    case ItemDownloadState::inProgress:
        out.insert(QStringLiteral("icon"), QStringLiteral("downloading"));
        out.insert(QStringLiteral("label"), t.playerControlsDownloading());
        out.insert(QStringLiteral("selected"), true);
        break;
    // "selected" is left out here; only a running or finished download sets it.
    case ItemDownloadState::none:
        out.insert(QStringLiteral("icon"), QStringLiteral("arrowDownCircle"));
        out.insert(QStringLiteral("label"), t.playerControlsDownload());
        break;
    }
    return out;
}

QVariantMap PlayerMediaActions::telegramAction() const {
    if (!canSendToTelegram()) return {};
    return {{QStringLiteral("id"), QStringLiteral("telegram")},
            {QStringLiteral("icon"), QStringLiteral("send")},
            {QStringLiteral("label"), currentLocalizations().playerControlsSendViaTelegram()},
            {QStringLiteral("primary"), false},
            {QStringLiteral("rank"), 0}};
}

// Flips the saved state through the shared toggler, which gets the current value and a callback
// that performs the local write.
QCoro::Task<> PlayerMediaActions::toggleSaved(QPointer<QObject> context, std::function<void()> beforeNavigate) {
    if (!m_target || m_disposed) co_return;
    const LibrarySaveTarget target = *m_target;
    const LifeWatch alive = m_life.watch();
    // This copy keeps the toggler alive until the toggle ends, even if the object is destroyed
    // while it waits.
    const std::shared_ptr<LibrarySaveToggler> toggler = m_toggler;
    LibrarySaveToggler::Apply apply = [this, alive, target](bool value) -> QCoro::Task<> {
        if (!alive) co_return;
        co_await writeLocalLibrarySaved(target, value, m_favorites.get(), m_watchlist.get());
        // If the player moved to another target during the write, the write stands but the state
        // on show, which now belongs to the new target, is left alone.
        if (!alive || m_disposed || m_target != target) co_return;
        // Outdates refreshes already under way: one started at generation 0 may come back with the
        // old value, sees 1 and drops it.
        ++m_saveGeneration;
        m_saved = value;
        notify();
    };
    co_await toggler->toggle(context, apply, target, m_saved, std::move(beforeNavigate));
}

// Works on a copy of the item, so a track change during the wait does not alter what gets queued.
// False means nothing was started.
QCoro::Task<bool> PlayerMediaActions::download(QPointer<QObject> context, std::function<void()> beforeRedirect) {
    if (!m_item || m_disposed) co_return false;
    MediaItem item = *m_item;
    DownloadPlacement placement;
    if (item.kind() == MediaKind::Series && m_episode) {
        const Episode &episode = m_episode->episode();
        // The episode's own item carries its series, season and number in the downloads list.
        if (seriesCatalogItem(m_episode->series))
            item = episodeMediaItem(m_episode->series, episode, currentLocalizations());
        // The placement is filled only for a series with a known location; for other items it
        // stays at its defaults.
        placement.seriesId = m_episode->series.seriesId();
        placement.seasonNumber = episode.seasonNumber();
        placement.episodeNumber = episode.episodeNumber();
    }
    // Copied so that replacing the global hook during the wait does not destroy the function that
    // is running.
    const PlayerDownloadHook hook = playerDownloadHook();
    if (!hook) co_return false;
    // The player's view goes when it closes, these actions when it is torn down.
    std::function<bool()> shown = [context, viewGiven = !context.isNull(), alive = m_life.watch()] {
        // viewGiven tells a call made without a view from one whose view has since gone; only the
        // latter counts as closed.
        return alive.alive() && (!viewGiven || !context.isNull());
    };
    const bool started =
        co_await hook(store(), std::move(item), std::move(placement), std::move(beforeRedirect), std::move(shown));
    co_return started;
}

void PlayerMediaActions::pressSave(QObject *context, const QJSValue &beforeNavigate) {
    fireAndForget(toggleSaved(context, playerActionCallback(beforeNavigate)), QStringLiteral("[player] save: "));
}

// Acts only in the none state. A finished or running download just shows a toast, so pressing
// again does not queue the item twice.
void PlayerMediaActions::pressDownload(QObject *context, const QJSValue &beforeRedirect) {
    if (!canOfferDownload()) return;
    const AppLocalizations &t = currentLocalizations();
    switch (m_downloadState) {
    case ItemDownloadState::downloaded: chrome::ChromeToasts::instance().show(t.playerControlsDownloaded()); return;
    case ItemDownloadState::inProgress: chrome::ChromeToasts::instance().show(t.playerControlsDownloading()); return;
    case ItemDownloadState::none: break;
    }
    // Drops the bool to get a plain Task<>. The task is taken by value and so moves into the
    // coroutine's frame, where it survives the return of this method.
    auto run = [](QCoro::Task<bool> task) -> QCoro::Task<> { co_await std::move(task); };
    fireAndForget(run(download(context, playerActionCallback(beforeRedirect))), QStringLiteral("[player] download: "));
}

void PlayerMediaActions::pressTelegram(QObject *context, const QJSValue &beforeNavigate) {
    if (!m_item || !canSendToTelegram()) return;
    TelegramSend::instance().send(*m_item, context, beforeNavigate);
}

// May be called from QML and again by the destructor; the flag makes the second call do nothing.
// Ending the life token tells waiting coroutines and the shown check that the player has gone, and
// the disconnects stop further updates from the store and the source.
void PlayerMediaActions::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_life.end();
    disconnect(m_downloadSubscription);
    disconnect(m_sourceConnection);
}

} // namespace vel
