/*
 * Runs one detail page: setting the route id builds the controller, starts the load and reads the
 * saved flag, and the getters then derive what QML shows from the controller's item and m_save. A
 * single changed signal makes the bindings read those getters again. Work that waits can resume
 * after the page is gone, so the coroutines here that touch members after a co_await take a
 * LifeWatch first and test it on resuming. Plays and downloads leave through the slots of
 * detail_ports, carrying a check that the page is still shown.
 */
#include "features/details/controllers/detail_screen_state.h"

#include "app_localizations.h"
#include "core/cache/media_item_registry.h"
#include <QFontMetricsF>
#include <QQmlEngine>
#include "core/downloads/download_store.h"
#include "core/format/copy_tables.h"
#include "core/format/digits.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/history_service.h"
#include "core/navigation/navigation.h"
#include "core/navigation/router.h"
#include "core/playback/control/playback_controller.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/details/controllers/card_play.h"
#include "features/details/controllers/detail_formatters.h"
#include "features/details/data/detail_repository.h"

namespace vel {

DetailKit *DetailKit::create(QQmlEngine *, QJSEngine *) {
    static DetailKit *kit = new DetailKit;
    // Shared by every engine of the process: the first engine to go must not
    // delete it under the next one.
    QQmlEngine::setObjectOwnership(kit, QQmlEngine::CppOwnership);
    return kit;
}

bool DetailKit::isTwoColumn(double availableWidth, double screenWidth) {
    // A known body width decides alone: 700 on a screen 1920 wide is one column. Zero or less
    // counts as unknown, so 0 on a screen 1024 wide gives two.
    if (availableWidth > 0) return availableWidth >= 780;
    return screenWidth >= 1024;
}

QString DetailKit::trackDuration(qint64 durationMs) {
    return formatTrackDuration(std::chrono::milliseconds(durationMs), currentLocalizations());
}

QString DetailKit::episodeTitle(int episodeNumber, const QString &title) {
    return episodeDisplayTitle(episodeNumber, title, currentLocalizations());
}

QString DetailKit::shareUrl(const QString &path) { return canonicalShareUrl(path); }

QString DetailKit::fitGenreLabel(const QString &label, const QFont &font, double maxWidth) {
    const QFontMetricsF metrics(font);
    // The measuring callback borrows the local metrics, so it is valid only during this call.
    return fitArtistGenreLabel(label, maxWidth, [&metrics](const QString &text) {
        return metrics.horizontalAdvance(text);
    });
}

QString DetailKit::localDigits(const QString &text, const QString &localeName) {
    return localizeDigits(text, localeName);
}

// The vel:: prefix is needed: the bare name would find this member and recurse without end.
double DetailKit::audioDetailCoverSize(double availableWidth) { return vel::audioDetailCoverSize(availableWidth); }

QString DetailKit::metaLineText(const QStringList &parts) { return joinMetaParts(parts, currentLocalizations()); }

QStringList DetailKit::advisoryLabels(const QStringList &advisories, const QString &localeName) {
    return localizedAdvisories(localeName, advisories);
}

QVariantList DetailKit::itemList(const QList<MediaItem> &items) {
    QVariantList list;
    list.reserve(items.size());
    // Each item keeps its MediaItem type inside the variant, which openItem, playFromList and
    // addToQueue test for when QML hands it back.
    for (const MediaItem &item : items) list.push_back(QVariant::fromValue(item));
    return list;
}

DetailScreenState::DetailScreenState(SaveMode saveMode, QObject *parent) : QObject(parent), m_saveMode(saveMode) {}

DetailScreenState::~DetailScreenState() {
    // Ended before the controller is disposed, so work that resumes from here on finds its watch
    // dead and leaves the members alone.
    m_life.end();
    if (m_controller) m_controller->dispose();
}

void DetailScreenState::setRouteId(const QString &id) {
    // Only the first non-empty id takes effect; a state serves one route for its whole life.
    if (m_controller || id.isEmpty()) return;
    m_routeId = id;
    // Made here and not in the constructor, because a virtual call from the base constructor would
    // not reach the subclass.
    m_controller = makeController(id, m_repository ? m_repository : &detailRepository());
    // Connected before the load starts, so a change reported during its first, synchronous part is
    // not missed.
    connect(m_controller.get(), &DetailControllerBase::changed, this, &DetailScreenState::changed);
    emit routeIdChanged();
    fireAndForget(startLoad(), QStringLiteral("detail page load: "));
    // A save made elsewhere reaches this page through the port's signal. With `this` as context,
    // the connection ends with the page.
    connect(&libraryPort(), &LibraryPort::changed, this, [this] {
        fireAndForget(refreshSaved(), QStringLiteral("detail saved state: "));
    });
}

QCoro::Task<> DetailScreenState::startLoad() {
    const LifeWatch guard = m_life.watch();
    // A prime answers before this returns, so the first frame has content.
    auto loading = m_controller->load();
    // With a primed item the saved flag is read alongside the load. Without one the base
    // saveTarget() is empty and the flag reads false until the second refresh below.
    fireAndForget(refreshSaved(), QStringLiteral("detail saved state: "));
    co_await std::move(loading);
    if (!guard) co_return;
    // Reached whatever state the load ended in, unless it threw, so an override must check for an
    // item itself.
    onLoaded();
    // Read again because the load may have brought the item that names the save target.
    co_await refreshSaved();
}

void DetailScreenState::retry() {
    if (!m_controller) return;
    fireAndForget(startLoad(), QStringLiteral("detail page retry: "));
}

DetailScreenState::Status DetailScreenState::status() const {
    // Loading is tested first: while the controller reports it, neither an error nor an item
    // already held counts. A load that ended without an item is an error.
    if (!m_controller || m_controller->loading()) return Status::Loading;
    if (m_controller->hasError() || !m_controller->mainItem()) return Status::Error;
    return Status::Content;
}

QString DetailScreenState::windowTitle() const {
    const QString product = currentLocalizations().appWindowTitle();
    const auto item = m_controller ? m_controller->mainItem() : std::nullopt;
    // The page's own title appears only with content; while loading or on an error the window
    // shows the product name alone.
    if (status() != Status::Content || !item) return product;
    return pageTitle() + QStringLiteral(" — ") + product;
}

QString DetailScreenState::pageTitle() const {
    const auto item = m_controller ? m_controller->mainItem() : std::nullopt;
    return item ? item->title() : QString();
}

QVariant DetailScreenState::itemValue() const {
    const auto item = m_controller ? m_controller->mainItem() : std::nullopt;
    return item ? QVariant::fromValue(*item) : QVariant();
}

QVariant DetailScreenState::seedValue() const {
    const auto item = m_controller ? m_controller->mainItem() : std::nullopt;
    // The loaded item wins over the seed, which stands in only while there is no item.
    if (item) return QVariant::fromValue(*item);
    const auto seed = m_controller ? m_controller->seed() : std::nullopt;
    return seed ? QVariant::fromValue(*seed) : QVariant();
}

QString DetailScreenState::heroSubtitle() const {
    const auto item = m_controller ? m_controller->mainItem() : std::nullopt;
    return item ? item->subtitle() : QString();
}

QString DetailScreenState::sectionPrefix() const {
    // Kind "track" with route id "42" gives "detail:track:42".
    return QStringLiteral("detail:") + pageKind() + QLatin1Char(':') + m_routeId;
}

QString DetailScreenState::playLabel() const { return currentLocalizations().detailPlayNow(); }

QString DetailScreenState::saveLabel() const {
    const auto &t = currentLocalizations();
    switch (m_saveMode) {
    case SaveMode::Favorite: return saved() ? t.detailUnlike() : t.detailLike();
    case SaveMode::Watchlist: return saved() ? t.detailRemoveFromMyList() : t.detailAddToMyList();
    case SaveMode::Follow: return saved() ? t.detailFollowing() : t.detailFollow();
    }
    return {};
}

QString DetailScreenState::saveIcon() const {
    switch (m_saveMode) {
    case SaveMode::Favorite: return saved() ? QStringLiteral("heartFilled") : QStringLiteral("heart");
    case SaveMode::Watchlist: return saved() ? QStringLiteral("bookmarkCheck") : QStringLiteral("bookmarkAdd");
    case SaveMode::Follow: return saved() ? QStringLiteral("check") : QStringLiteral("personAdd");
    }
    return {};
}

QString DetailScreenState::saveSemanticLabel() const {
    const auto &t = currentLocalizations();
    // The visible label of a followed item names only the state, so the action is added for screen
    // readers.
    if (m_saveMode == SaveMode::Follow && saved()) return t.detailFollowing() + QStringLiteral(", ") + t.detailUnfollow();
    return saveLabel();
}

QVariantList DetailScreenState::menuEntries() const {
    // The id must match the one runMenuEntry tests for.
    return {menuEntry(QStringLiteral("share"), currentLocalizations().detailShare(), QStringLiteral("share"))};
}

QString DetailScreenState::downloadState() const {
    const auto item = m_controller ? m_controller->mainItem() : std::nullopt;
    return item ? downloadStateOf(item->id()) : QString();
}

QString DetailScreenState::downloadStateOf(const QString &mediaId) const {
    DownloadStore &store = downloadStore();
    // Connects once, on the first question. Without the flag each read would add another
    // connection, and every snapshot would emit changed that many times. It is mutable because the
    // getters are const.
    if (!m_followingDownloads) {
        m_followingDownloads = true;
        connect(&store, &DownloadStore::snapshots, this, &DetailScreenState::changed);
    }
    const DownloadItemPtr record = store.item(mediaId);
    if (!record) return {};
    switch (record->status) {
    case DownloadItemStatus::done: return QStringLiteral("done");
    case DownloadItemStatus::failed:
    case DownloadItemStatus::integrityFailed: return QStringLiteral("failed");
    case DownloadItemStatus::canceled: return {};
    // Every status not named above counts as active, including one added to the enum later.
    default: return QStringLiteral("active");
    }
}

QVariantMap DetailScreenState::menuEntry(const QString &id, const QString &label, const QString &icon) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("label"), label}, {QStringLiteral("icon"), icon}};
}

std::optional<LibrarySaveTarget> DetailScreenState::saveTarget() const {
    const auto item = m_controller ? m_controller->mainItem() : std::nullopt;
    if (!item) return std::nullopt;
    LibraryList list = m_saveMode == SaveMode::Favorite   ? LibraryList::Favorites
                       : m_saveMode == SaveMode::Watchlist ? LibraryList::Watchlist
                                                           : LibraryList::Follows;
    QString key = item->id();
    // A song with a favoriteRefId is saved under that id: item "a" referring to "b" is looked up
    // and written as "b".
    if (item->kind() == MediaKind::Song && item->favoriteRefId()) key = *item->favoriteRefId();
    return LibrarySaveTarget{list, key, item->kind()};
}

QCoro::Task<> DetailScreenState::refreshSaved() {
    const auto target = saveTarget();
    // Drawn before the wait, so finishRefresh can judge whether this answer went stale meanwhile;
    // changed is emitted only when it returns true.
    const int generation = m_save.beginRefresh();
    const LifeWatch guard = m_life.watch();
    bool value = false;
    // Without a target nothing is asked and the value stays false.
    if (target) value = co_await libraryPort().loadSaved(*target);
    if (!guard) co_return;
    if (m_save.finishRefresh(generation, value)) emit changed();
}

void DetailScreenState::toggleSaved() {
    // A second tap during a running write is dropped. The target test also protects writeToggle,
    // which dereferences saveTarget() unchecked.
    if (m_toggling || !saveTarget()) return;
    fireAndForget(writeToggle(!saved()), QStringLiteral("detail save toggle: "));
}

QCoro::Task<> DetailScreenState::writeToggle(bool value) {
    const auto target = *saveTarget();
    const LifeWatch guard = m_life.watch();
    // Set before the first co_await, so taps that arrive during the write see it.
    m_toggling = true;
    // The port shows the new state once the write goes ahead, and the old
    // one again when the service refuses it.
    const LibraryPort::Show show = [this, guard](bool saved) {
        // The port may call this after the page is gone, so the lambda holds its own copy of the
        // watch.
        if (!guard) return;
        m_save.toggleTo(saved);
        emit changed();
    };
    bool failed = false;
    try {
        const QPointer<QObject> page(this);
        co_await libraryPort().writeSaved(target, value, page, show);
    } catch (const LibraryWriteDeclined &) {
        // Already told and shown by the port.
    } catch (...) {
        // Only noted here: the page may be gone by now, so its members wait for the guard check
        // below.
        failed = true;
    }
    if (!guard) co_return;
    m_toggling = false;
    if (failed) {
        // Goes back to the state before the tap: a failed save had `value` true, so the flag
        // returns to false.
        m_save.toggleTo(!value);
        toast(currentLocalizations().detailSyncFailed(), chrome::ChromeToasts::Error);
    }
    emit changed();
}

std::function<bool()> DetailScreenState::shownWhileAlive() const {
    // The page check is made now, at the request, and only asked later. The lambda does not
    // capture `this`, so it may outlive the page; a dead watch answers before shown() is called.
    return [guard = m_life.watch(), shown = shownPageCheck(appRouter())] { return guard.alive() && shown(); };
}

void DetailScreenState::download(bool forceMethodChoice) {
    const auto item = m_controller ? m_controller->mainItem() : std::nullopt;
    if (!item) return;
    if (auto &hook = detailDownloadHook()) hook(*item, forceMethodChoice, shownWhileAlive());
}

QString DetailScreenState::sharePath() const {
    return QLatin1Char('/') + pageKind() + QLatin1Char('/') + Router::encodeSegment(m_routeId);
}

QString DetailScreenState::share() {
    const QString url = canonicalShareUrl(sharePath());
    // Directly connected handlers run before the toast, so the page can copy the link first.
    emit shareLinkReady(url);
    toast(currentLocalizations().detailLinkCopied());
    return url;
}

void DetailScreenState::runMenuEntry(const QString &id) {
    if (id == QLatin1String("share")) share();
}

void DetailScreenState::openItem(const QVariant &value) {
    // A variant of another type would convert to a default-made item, so it is ignored instead.
    if (value.metaType() != QMetaType::fromType<MediaItem>()) return;
    vel::openMediaItem(value.value<MediaItem>(), [this](const QString &location) { go(location); });
}

void DetailScreenState::playFromList(const QVariantList &values, int index) {
    QList<MediaItem> items;
    for (const QVariant &value : values)
        if (value.metaType() == QMetaType::fromType<MediaItem>()) items.push_back(value.value<MediaItem>());
    // All or nothing: leaving out a foreign value would shift the rest. With one dropped at
    // position 1, index 3 would name what was the fifth value.
    if (items.size() != values.size()) return;
    CardPlayContext context;
    const LifeWatch guard = m_life.watch();
    context.isMounted = [guard] { return guard.alive(); };
    context.repository = m_repository;
    // No action for this card means the tap does nothing.
    if (auto action = cardPlayAction(std::move(items), index, std::move(context))) (*action)();
}

void DetailScreenState::addToQueue(const QVariant &value) {
    if (value.metaType() != QMetaType::fromType<MediaItem>()) return;
    demoPlayback().addToQueue(value.value<MediaItem>());
}

void DetailScreenState::go(const QString &location) const {
    // A navigator set by setNavigator replaces the app router entirely.
    if (m_go) m_go(location);
    else appRouter().go(location);
}

void DetailScreenState::toast(const QString &text, chrome::ChromeToasts::Kind kind) const {
    chrome::ChromeToasts::instance().show(text, kind);
}

void DetailScreenState::runPlay(QList<MediaItem> items, DetailPlayOptions options) const {
    // An empty list returns before noteDetailPlay(), so it is not noted as a play.
    if (items.isEmpty()) return;
    noteDetailPlay();
    // A check the caller already supplied is kept.
    if (!options.shown) options.shown = shownWhileAlive();
    startGatedPlay(std::move(items), std::move(options));
}

QCoro::Task<> DetailScreenState::playAndWait(QList<MediaItem> items, DetailPlayOptions options) const {
    if (items.isEmpty()) co_return;
    noteDetailPlay();
    if (!options.shown) options.shown = shownWhileAlive();
    // Awaited directly, so a failure reaches the caller, unlike runPlay, where it is only printed.
    if (auto &gate = profilePlayGate()) co_await gate(std::move(items), std::move(options));
}

} // namespace vel
