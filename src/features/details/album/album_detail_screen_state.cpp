/*
 * Presents the loaded album to its QML page and runs its play and download actions.
 * makeController() supplies the controller that album() casts back, and the getters derive lists,
 * labels and download state from it on each call, keeping no copy. Playing goes through runPlay(),
 * while downloads go through hooks that may be unset, in which case nothing is queued. Downloading
 * everything first checks for a session, then hands the tracks to a coroutine that may finish
 * after the page has gone.
 */
#include "features/details/album/album_detail_screen_state.h"

#include "app_localizations.h"
#include "core/format/digits.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/router.h"
#include "core/playback/queue/offline_playback.h"
#include "core/utils/async.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/details/controllers/detail_formatters.h"
#include "features/details/track/track_detail_screen_state.h"

namespace vel {

// The full case is tested first, so 0 of 0 counts as AllEnqueued. With 5 tracks, 5 gives
// AllEnqueued, 3 gives SomeFailed and 0 gives AllFailed.
BatchDownloadOutcome batchDownloadOutcome(int enqueued, int total) {
    if (enqueued >= total) return BatchDownloadOutcome::AllEnqueued;
    if (enqueued > 0) return BatchDownloadOutcome::SomeFailed;
    return BatchDownloadOutcome::AllFailed;
}

AlbumDetailScreenState::AlbumDetailScreenState(QObject *parent) : DetailScreenState(SaveMode::Favorite, parent) {}

// album() casts to AlbumDetailController without a check, so this must return that type or one
// derived from it.
std::unique_ptr<DetailControllerBase> AlbumDetailScreenState::makeController(const QString &id,
                                                                           DetailRepository *repository) {
    return std::make_unique<AlbumDetailController>(id, repository);
}

QVariantList AlbumDetailScreenState::tracklist() const {
    return album() ? DetailKit::itemList(album()->tracklist) : QVariantList();
}

QStringList AlbumDetailScreenState::trackDownloadStates() const {
    QStringList states;
    if (!album()) return states;
    // A track with a blank state still adds its entry, because the states are looked up by
    // tracklist index.
    for (const MediaItem &track : album()->tracklist) states << downloadStateOf(track.id());
    return states;
}

QString AlbumDetailScreenState::downloadState() const {
    const QStringList states = trackDownloadStates();
    // An empty list must leave here, since 0 done of 0 would pass the next test as "done". One
    // done and one active track give "active"; one done and one blank give a blank.
    if (states.isEmpty()) return {};
    if (states.count(QStringLiteral("done")) == states.size()) return QStringLiteral("done");
    if (states.contains(QStringLiteral("active"))) return QStringLiteral("active");
    return {};
}

QVariantList AlbumDetailScreenState::related() const {
    return album() ? DetailKit::itemList(album()->related) : QVariantList();
}

QVariantList AlbumDetailScreenState::fansAlsoLike() const {
    if (!album()) return {};
    AudioRecommendationRails rails{sectionPrefix(), {album()->related}, {album()->fansAlsoLike}};
    return DetailKit::itemList(rails.dedupedFansAlsoLike().items);
}

QVariant AlbumDetailScreenState::artistValue() const {
    return album() && album()->artist ? QVariant::fromValue(*album()->artist) : QVariant();
}

// Tracks without a source add nothing, so the sum covers only those that have one.
std::chrono::microseconds AlbumDetailScreenState::totalDuration() const {
    std::chrono::microseconds total{0};
    if (!album()) return total;
    for (const MediaItem &track : album()->tracklist)
        if (track.source()) total += track.source()->duration();
    return total;
}

QStringList AlbumDetailScreenState::metaParts() const {
    if (!album() || !album()->album) return {};
    const auto &t = currentLocalizations();
    const MediaItem &item = *album()->album;
    QStringList entries;
    // A missing year still adds a blank entry, so the track count is second either way. The
    // duration is left out when it is zero.
    entries << (item.year() ? localizeDigits(QString::number(*item.year()), t.localeName()) : QString());
    entries << t.detailTrackCount(album()->tracklist.size());
    if (!album()->tracklist.isEmpty() && totalDuration().count() > 0) entries << formatVideoDuration(totalDuration(), t);
    return entries;
}

QString AlbumDetailScreenState::playLabel() const { return currentLocalizations().detailPlayAll(); }

QVariantList AlbumDetailScreenState::menuEntries() const {
    const auto &t = currentLocalizations();
    QVariantList list;
    // Same condition as in openSubtitle(), so the entry is offered only when there is an artist to
    // open.
    if (album() && album()->artist)
        list << menuEntry(QStringLiteral("artist"), t.detailGoToArtist(), QStringLiteral("person"));
    list << menuEntry(QStringLiteral("share"), t.detailShare(), QStringLiteral("share"));
    return list;
}

void AlbumDetailScreenState::runMenuEntry(const QString &id) {
    if (id == QLatin1String("artist")) openSubtitle();
    else DetailScreenState::runMenuEntry(id);
}

void AlbumDetailScreenState::openSubtitle() {
    if (album() && album()->artist) go(QStringLiteral("/artist/") + Router::encodeSegment(album()->artist->id()));
}

void AlbumDetailScreenState::playAll(bool shuffle, int startIndex) {
    if (!album() || album()->tracklist.isEmpty()) return;
    DetailPlayOptions options;
    options.shuffle = shuffle;
    options.startIndex = startIndex;
    runPlay(album()->tracklist, options);
}

bool AlbumDetailScreenState::showsSubtitle(int index) const {
    if (!album() || !album()->album || index < 0 || index >= album()->tracklist.size()) return false;
    return album()->tracklist.at(index).subtitle() != album()->album->subtitle();
}

void AlbumDetailScreenState::downloadTrack(int index, bool forceMethodChoice) {
    if (!album() || index < 0 || index >= album()->tracklist.size()) return;
    if (auto &hook = detailDownloadHook()) hook(album()->tracklist.at(index), forceMethodChoice, shownWhileAlive());
}

void AlbumDetailScreenState::downloadAllTracks() {
    if (!album() || album()->tracklist.isEmpty()) return;
    // The list goes by value into the coroutine, so the batch keeps its tracks even if the
    // controller goes before it ends.
    const QList<MediaItem> tracks = album()->tracklist;
    const bool signedIn = m_signedIn ? m_signedIn() : chrome::sessionPort().hasSession();
    if (!signedIn) {
        // The gate tells a guest why, remembers this album for after signing
        // in and goes to sign in.
        (m_gate ? *m_gate : downloadGate()).canDownload(tracks.first());
        return;
    }
    // Gives the number asked for, before the result is known; the coroutine reports failures in a
    // toast of its own.
    toast(currentLocalizations().detailDownloadingTrackCount(tracks.size()));
    fireAndForget(resolveAndEnqueueTrackBatch(tracks), QStringLiteral("album download all: "));
    emit batchDownloadStarted();
}

QCoro::Task<> AlbumDetailScreenState::resolveAndEnqueueTrackBatch(QList<MediaItem> tracks) {
    // Taken before the wait, because the page may be destroyed during it and its members must not
    // be touched after that.
    const LifeWatch guard = alive();
    const QString groupId = routeId();
    int enqueued = 0;
    // Without a hook the count stays 0, so a batch with tracks is reported as failed.
    if (auto &hook = detailBatchDownloadHook()) enqueued = co_await hook(groupId, tracks);
    // The batch outlives the page; its toast does not.
    if (!guard) co_return;
    const int total = static_cast<int>(tracks.size());
    switch (batchDownloadOutcome(enqueued, total)) {
    case BatchDownloadOutcome::AllEnqueued: break;
    case BatchDownloadOutcome::SomeFailed:
        // Names the tracks that were missed: 12 in the batch and 9 queued gives 3.
        toast(currentLocalizations().detailDownloadBatchPartialFailed(total - enqueued), chrome::ChromeToasts::Error);
        break;
    case BatchDownloadOutcome::AllFailed: toast(currentLocalizations().detailDownloadsFailed(), chrome::ChromeToasts::Error); break;
    }
}

} // namespace vel
