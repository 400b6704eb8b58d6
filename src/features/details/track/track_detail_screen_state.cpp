/*
 * Presents the song held by its controller as page values and actions: lyrics, meta parts, titles,
 * menu, playback and links to the artist and album. Values are worked out on each read. Song,
 * artist and album details are optional and tested separately, so a page without an artist falls
 * back to the song's own subtitle. Playback goes through runPlay, queueing goes straight to the
 * playback object, and menu ids not handled here pass to the base class. Two helpers work without
 * the page: one removes repeats between two rails, the other reads built-in lyrics.
 */
#include "features/details/track/track_detail_screen_state.h"

#include "app_localizations.h"
#include "core/cache/media_item_registry.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/router.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/lyrics.h"
#include "features/details/controllers/detail_formatters.h"

#include <QFile>
#include <QSet>

namespace vel {

// With related a, b and fans b, c the result is c. If every fan item is also related, the result
// is empty and the rail counts as hidden. Repeats within the fans list itself are kept.
AudioRailData AudioRecommendationRails::dedupedFansAlsoLike() const {
    if (related.items.isEmpty() || fansAlsoLike.items.isEmpty()) return fansAlsoLike;
    QSet<QString> ids;
    for (const MediaItem &item : related.items) ids.insert(item.id());
    AudioRailData kept;
    for (const MediaItem &item : fansAlsoLike.items)
        if (!ids.contains(item.id())) kept.items.push_back(item);
    // Equal sizes mean nothing was dropped, so the original rail is returned as it was.
    return kept.items.size() == fansAlsoLike.items.size() ? fansAlsoLike : kept;
}

QString lyricsTextFor(const QString &songId) {
    static const QHash<QString, QString> table{
        {QStringLiteral("sg1"), QStringLiteral(":/assets/lyrics/afterglow.lrc")},
        {QStringLiteral("sg2"), QStringLiteral(":/assets/lyrics/static-bloom.lrc")},
    };
    const auto it = table.constFind(songId);
    if (it == table.cend()) return {};
    QFile file(*it);
    // A file that can't be opened gives the same empty text as an unknown id, so callers have one
    // case to handle.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    // Only the text of each parsed line is kept, so the result has no timing and suits plain
    // display.
    for (const LyricLine &line : parseLrc(QString::fromUtf8(file.readAll()))) lines.push_back(line.text);
    return lines.join(QLatin1Char('\n'));
}

TrackDetailScreenState::TrackDetailScreenState(QObject *parent) : DetailScreenState(SaveMode::Favorite, parent) {}

std::unique_ptr<DetailControllerBase> TrackDetailScreenState::makeController(const QString &id,
                                                                           DetailRepository *repository) {
    return std::make_unique<TrackDetailController>(id, repository);
}

QVariantList TrackDetailScreenState::related() const {
    return track() ? DetailKit::itemList(track()->related) : QVariantList();
}

QVariantList TrackDetailScreenState::fansAlsoLike() const {
    if (!track()) return {};
    // Repeats leave the fans rail only; related() still lists them. The controller's own lists are
    // not altered.
    AudioRecommendationRails rails{sectionPrefix(), {track()->related}, {track()->fansAlsoLike}};
    return DetailKit::itemList(rails.dedupedFansAlsoLike().items);
}

QVariant TrackDetailScreenState::artistValue() const {
    // An invalid QVariant stands for no artist, which the page can test for.
    return track() && track()->artist ? QVariant::fromValue(*track()->artist) : QVariant();
}

QString TrackDetailScreenState::lyrics() const {
    return track() && track()->song ? lyricsTextFor(track()->song->id()) : QString();
}

// Both id and name are required: a name without an id could not be opened, so it counts as no
// album. openAlbum() relies on this check.
QString TrackDetailScreenState::albumName() const {
    if (!track() || !track()->song) return {};
    const MediaItem &song = *track()->song;
    if (!song.albumId() || !song.albumName()) return {};
    return *song.albumName();
}

QString TrackDetailScreenState::albumSubtitle() const {
    return track() && track()->artist ? track()->artist->title() : currentLocalizations().detailAlbum();
}

// Each link is tested in turn: song, source, then audio address. A source without an audio address
// is not playable.
bool TrackDetailScreenState::playable() const {
    return track() && track()->song && track()->song->source() && track()->song->source()->audioUrl();
}

QString TrackDetailScreenState::heroSubtitle() const {
    if (!track() || !track()->song) return {};
    return track()->artist ? track()->artist->title() : track()->song->subtitle();
}

bool TrackDetailScreenState::heroSubtitleLinked() const { return track() && track()->artist; }

QStringList TrackDetailScreenState::metaParts() const {
    if (!track() || !track()->song) return {};
    const MediaItem &song = *track()->song;
    QStringList entries;
    if (song.source() && song.source()->duration().count() > 0)
        entries << formatTrackDuration(song.source()->duration(), currentLocalizations());
    // The genre is trimmed only for the test: one made of spaces is left out, any other is added
    // as stored.
    if (song.genre() && !song.genre()->trimmed().isEmpty()) entries << *song.genre();
    return entries;
}

QString TrackDetailScreenState::playLabel() const {
    const auto &t = currentLocalizations();
    return playable() ? t.detailPlayNow() : t.detailNotAvailable();
}

QString TrackDetailScreenState::pageTitle() const {
    if (!track() || !track()->song) return {};
    const std::optional<QString> artistName =
        track()->artist ? std::optional(track()->artist->title()) : std::nullopt;
    return displayTrackTitle(track()->song->title(), artistName);
}

QVariantList TrackDetailScreenState::menuEntries() const {
    const auto &t = currentLocalizations();
    QVariantList list;
    // The conditional yields a copy, kept alive by the reference until the method ends, so the
    // song can't change between the checks below.
    const auto &song = track() ? track()->song : std::nullopt;
    if (song) {
        list << menuEntry(QStringLiteral("queue"), t.detailAddToQueue(), QStringLiteral("listNotes"));
        list << menuEntry(QStringLiteral("playlist"), t.detailAddToPlaylist(), QStringLiteral("playlist"));
    }
    list << menuEntry(QStringLiteral("share"), t.detailShare(), QStringLiteral("share"));
    // The port decides per song, so this entry can be absent while the others are shown.
    if (song && telegramPort().canSendViaTelegram(*song))
        list << menuEntry(QStringLiteral("telegram"), t.detailSendViaTelegram(), QStringLiteral("send"));
    if (song && song->artistId())
        list << menuEntry(QStringLiteral("artist"), t.detailGoToArtist(), QStringLiteral("person"));
    if (song && song->albumId())
        list << menuEntry(QStringLiteral("album"), t.detailGoToAlbum(), QStringLiteral("album"));
    return list;
}

// The method choice is ignored for songs. One without an audio address gives a message instead of
// an empty queue.
void TrackDetailScreenState::play(bool) {
    if (!track() || !track()->song) return;
    if (!playable()) {
        toast(currentLocalizations().detailNoStream());
        return;
    }
    runPlay({*track()->song}, {});
}

void TrackDetailScreenState::shuffle() {
    if (!track() || !track()->song) return;
    DetailPlayOptions options;
    // Without a tracklist there is nothing to mix, so the song plays alone with the shuffle flag
    // off. Otherwise the whole album is queued and no start index is set for this song.
    if (track()->albumTracklist.isEmpty()) {
        runPlay({*track()->song}, options);
        return;
    }
    options.shuffle = true;
    runPlay(track()->albumTracklist, options);
}

// An id that needs a missing song or link falls through to the base class, as do "playlist" and
// "share", which have no branch here.
void TrackDetailScreenState::runMenuEntry(const QString &id) {
    const auto &song = track() ? track()->song : std::nullopt;
    if (id == QLatin1String("queue") && song) demoPlayback().addToQueue(*song);
    else if (id == QLatin1String("telegram") && song) telegramPort().sendViaTelegram(*song);
    else if (id == QLatin1String("artist") && song && song->artistId())
        go(QStringLiteral("/artist/") + Router::encodeSegment(*song->artistId()));
    else if (id == QLatin1String("album") && song && song->albumId())
        go(QStringLiteral("/album/") + Router::encodeSegment(*song->albumId()));
    else DetailScreenState::runMenuEntry(id);
}

void TrackDetailScreenState::openSubtitle() {
    if (track() && track()->artist) go(QStringLiteral("/artist/") + Router::encodeSegment(track()->artist->id()));
}

void TrackDetailScreenState::openAlbum() {
    // A non-empty name proves that controller, song, album id and album name are all present,
    // which makes the dereferences below valid.
    if (albumName().isEmpty()) return;
    const MediaItem &song = *track()->song;
    // The album item is put together from the song's fields, with the song's art seed, so no
    // lookup is needed before opening it.
    MediaItem album(*song.albumId(), *song.albumName(), track()->artist ? track()->artist->title() : song.subtitle(),
                    MediaKind::Album, song.artSeed());
    openItem(QVariant::fromValue(album));
}

} // namespace vel
