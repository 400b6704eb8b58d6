/*
 * Presents the loaded artist, pages through the artist's catalogue and plays the popular songs.
 * Once the artist has loaded, onLoaded() makes one ArtistCatalogController, whose chip and page
 * changes run reload() and whose changed signal is passed on as the page's own. playAll() fetches
 * its own first page of songs, apart from the catalogue section, and then lets
 * appendRemainingPages() add later pages to the queue. Two checks protect the catalogue section
 * across its waits: a life watch stops work once the controller has gone, and a serial number
 * drops answers to older requests.
 */
#include "features/details/artist/artist_detail_screen_state.h"

#include "app_localizations.h"
#include "core/format/digits.h"
#include "core/format/number_format.h"
#include "core/l10n/l10n_support.h"
#include "core/navigation/router.h"
#include "core/playback/control/playback_controller.h"
#include "core/utils/async.h"
#include "features/details/controllers/detail_formatters.h"
#include "features/details/data/detail_repository.h"
#include "features/home/viewing_scope.h"

#include <QSet>

namespace vel {

namespace {
// The order here is the order of the chips. selectType() searches the same list, so a type left
// out has no chip and cannot be selected.
const QList<ArtistCatalogType> &allTypes() {
    static const QList<ArtistCatalogType> types{ArtistCatalogType::All, ArtistCatalogType::Track,
                                                ArtistCatalogType::Album, ArtistCatalogType::Movie,
                                                ArtistCatalogType::Series};
    return types;
}
const QList<ArtistCatalogSort> &allSorts() {
    static const QList<ArtistCatalogSort> sorts{ArtistCatalogSort::Popular, ArtistCatalogSort::Newest,
                                                ArtistCatalogSort::Oldest, ArtistCatalogSort::Title};
    return sorts;
}
} // namespace

// A null repository means the shared one. The pointer is not owned and must stay valid while
// requests run.
ArtistCatalogController::ArtistCatalogController(QString artistId, DetailRepository *repository, QObject *parent)
    : QObject(parent), m_artistId(std::move(artistId)), m_repository(repository ? repository : &detailRepository()) {}

// Ends the watches that reload() took, so a request still waiting returns without touching the
// destroyed controller.
ArtistCatalogController::~ArtistCatalogController() { m_life.end(); }

QVariantList ArtistCatalogController::typeChips() const {
    const auto &t = currentLocalizations();
    QVariantList chips;
    for (ArtistCatalogType type : allTypes()) {
        const int count = type == ArtistCatalogType::All ? m_result.allCount() : m_result.counts.value(type, 0);
        // The chip for all kinds stays even at zero, while the others need at least one entry.
        // Counts of 12 songs and 0 albums give the chips for all and for songs, with none for
        // albums.
        if (type != ArtistCatalogType::All && count < 1) continue;
        QString name;
        switch (type) {
        case ArtistCatalogType::All: name = t.detailCatalogAll(); break;
        case ArtistCatalogType::Track: name = t.detailCatalogSongs(); break;
        case ArtistCatalogType::Album: name = t.detailCatalogAlbums(); break;
        case ArtistCatalogType::Movie: name = t.detailCatalogMovies(); break;
        case ArtistCatalogType::Series: name = t.detailCatalogSeries(); break;
        }
        // The id is the wire name that selectType() compares with to find the type again.
        chips << QVariantMap{{QStringLiteral("id"), artistCatalogTypeWire(type)},
                             {QStringLiteral("label"),
                              t.detailChipCount(name, localizeDigitsForLocale(QString::number(count), t.localeName()))},
                             {QStringLiteral("selected"), type == m_type}};
    }
    return chips;
}

QVariantList ArtistCatalogController::sortChips() const {
    const auto &t = currentLocalizations();
    QVariantList chips;
    for (ArtistCatalogSort sort : allSorts()) {
        QString label;
        switch (sort) {
        case ArtistCatalogSort::Popular: label = t.detailSortPopular(); break;
        case ArtistCatalogSort::Newest: label = t.detailSortNewest(); break;
        case ArtistCatalogSort::Oldest: label = t.detailSortOldest(); break;
        case ArtistCatalogSort::Title: label = t.detailSortTitle(); break;
        }
        chips << QVariantMap{{QStringLiteral("id"), artistCatalogSortWire(sort)},
                             {QStringLiteral("label"), label},
                             {QStringLiteral("selected"), sort == m_sort}};
    }
    return chips;
}

void ArtistCatalogController::load() { fireAndForget(reload(), QStringLiteral("artist catalog: ")); }

QCoro::Task<> ArtistCatalogController::reload() {
    // Each request takes the next number. If a second starts while the first waits, m_serial is 2
    // when answer 1 arrives, so that answer is dropped and m_loading stays true until the second
    // is done.
    const int serial = ++m_serial;
    const LifeWatch guard = m_life.watch();
    m_loading = true;
    emit changed();
    std::optional<ArtistCatalogPage> answer;
    std::optional<ViewingProfile> profile;
    try {
        answer = co_await m_repository->fetchArtistCatalog(m_artistId, m_page, kPageSize, m_sort, m_type);
        if (!guard) co_return;
        // A failure here also lands in the catch and discards the fetched page, so items are not
        // shown without having gone through the profile filter.
        profile = co_await profileListFilter().resolveActiveProfile();
    } catch (...) {
        answer.reset();
    }
    // The guard is tested first because m_serial is a member and may be read only while the
    // controller lives.
    if (!guard || serial != m_serial) co_return;
    m_loading = false;
    m_loadedOnce = true;
    m_hasError = !answer;
    // On failure m_result keeps the previous answer, so its items, counts and page count remain
    // beside the error flag.
    if (answer) {
        // The service lists an artist's films and series whatever the
        // profile; the page, the counts and the total stay as it answered.
        answer->items = profileListFilter().filterItemsForProfile(answer->items, profile);
        m_result = *answer;
    }
    emit changed();
}

// An unknown wire name matches nothing and changes nothing.
void ArtistCatalogController::selectType(const QString &wire) {
    for (ArtistCatalogType type : allTypes()) {
        if (artistCatalogTypeWire(type) != wire) continue;
        // The chip already chosen keeps the page the user is on.
        if (type == m_type) return;
        m_type = type;
        // The old page number belongs to another list, which may have had more pages, so a new
        // type starts at the first.
        m_page = 1;
        load();
        return;
    }
}

void ArtistCatalogController::selectSort(const QString &wire) {
    for (ArtistCatalogSort sort : allSorts()) {
        if (artistCatalogSortWire(sort) != wire) continue;
        // As with the types, choosing the current order again neither reloads nor leaves the page
        // the user is on.
        if (sort == m_sort) return;
        m_sort = sort;
        m_page = 1;
        load();
        return;
    }
}

void ArtistCatalogController::goToPage(int page) {
    // With 4 pages, 9 becomes 4 and 0 becomes 1. The inner max keeps the upper bound at 1 or more
    // when there are no pages, since std::clamp needs its low bound not to exceed its high one.
    const int clamped = std::clamp(page, 1, std::max(1, m_result.pageCount()));
    if (clamped == m_page) return;
    m_page = clamped;
    load();
}

ArtistDetailScreenState::ArtistDetailScreenState(QObject *parent) : DetailScreenState(SaveMode::Follow, parent) {}

// artist() casts to ArtistDetailController without a check, so this must return that type or one
// derived from it.
std::unique_ptr<DetailControllerBase> ArtistDetailScreenState::makeController(const QString &id,
                                                                            DetailRepository *repository) {
    return std::make_unique<ArtistDetailController>(id, repository);
}

DetailRepository &ArtistDetailScreenState::source() const {
    return repository() ? *repository() : detailRepository();
}

// The functions hold a plain pointer, so the playback controller must outlive every copy of the
// result, including the one a queue extension keeps after the page has gone.
PlayQueueAccess playQueueAccess(PlaybackController &playback) {
    PlaybackController *player = &playback;
    return {[player] { return player->queue().currentItem().id(); },
            [player] { return player->queue().upcoming(); },
            [player](const MediaItem &item) { player->addToQueue(item); }};
}

void ArtistDetailScreenState::onLoaded() {
    // The catalogue is made once, so a later load of the page keeps its chosen type, order and
    // page number.
    if (m_catalog || !artist() || !artist()->artist) return;
    // Uses the id of the loaded artist, not the route's, which may be a slug. The page is the
    // parent and so owns the controller.
    m_catalog = new ArtistCatalogController(artist()->artist->id(), &source(), this);
    connect(m_catalog, &ArtistCatalogController::changed, this, &DetailScreenState::changed);
    m_catalog->load();
    emitChanged();
}

QVariantList ArtistDetailScreenState::topSongs() const {
    return artist() ? DetailKit::itemList(artist()->topSongs) : QVariantList();
}

QVariantList ArtistDetailScreenState::relatedArtists() const {
    return artist() ? DetailKit::itemList(artist()->relatedArtists) : QVariantList();
}

QString ArtistDetailScreenState::followersLine() const {
    // Zero followers still gives a line; only a missing or negative count leaves it empty.
    if (!artist() || !artist()->facts.followersCount || *artist()->facts.followersCount < 0) return {};
    return currentLocalizations().detailFollowers(*artist()->facts.followersCount);
}

// selectArtistBio() is given the profile's text, the English one and the locale. If its choice is
// blank, the message for no biography is shown instead.
QString ArtistDetailScreenState::biography() const {
    if (!artist()) return {};
    const std::optional<QString> bio = artist()->profile ? std::optional(artist()->profile->bio()) : std::nullopt;
    const QString text = selectArtistBio(bio, artist()->facts.bioEn, currentLocalizations().localeName());
    return text.trimmed().isEmpty() ? currentLocalizations().detailNoBiography() : text;
}

bool ArtistDetailScreenState::biographyGenerated() const {
    if (!artist() || !artist()->facts.bioGenerated) return false;
    const std::optional<QString> bio = artist()->profile ? std::optional(artist()->profile->bio()) : std::nullopt;
    // Repeats the choice made in biography(), so the message shown for a blank text is not marked
    // as generated. Keep the two calls alike.
    return !selectArtistBio(bio, artist()->facts.bioEn, currentLocalizations().localeName()).trimmed().isEmpty();
}

// A fact with no value adds no row, so the list can be shorter or empty; the rows keep the order
// of the calls below.
QVariantList ArtistDetailScreenState::facts() const {
    QVariantList list;
    if (!artist()) return list;
    const ArtistFacts &f = artist()->facts;
    const auto &t = currentLocalizations();
    auto add = [&list](const QString &icon, const QString &label, const QString &value) {
        list << QVariantMap{{QStringLiteral("icon"), icon}, {QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    if (f.country) add(QStringLiteral("globe"), t.detailCountry(), formatArtistCountry(*f.country, t));
    if (const auto kind = formatArtistKind(f.kind, t))
        add(f.kind == ArtistKind::Group ? QStringLiteral("group") : QStringLiteral("person"), t.detailType(), *kind);
    if (const auto span = formatArtistSpan(f, t)) add(QStringLiteral("event"), t.detailYears(), *span);
    if (f.placeOfBirth) add(QStringLiteral("place"), t.detailPlaceOfBirth(), *f.placeOfBirth);
    if (f.realName) add(QStringLiteral("badge"), t.detailRealName(), *f.realName);
    return list;
}

QStringList ArtistDetailScreenState::genres() const {
    QStringList list;
    if (!artist()) return list;
    for (const QString &genre : artist()->facts.genres) {
        const QString text = formatArtistGenre(genre);
        if (!text.isEmpty()) list << text;
    }
    return list;
}

QString ArtistDetailScreenState::genresLabel() const {
    // Persian text takes its own comma: two genres are joined with "، " there and with ", " in
    // other locales.
    const bool fa = currentLocalizations().localeName() == QLatin1String("fa");
    return currentLocalizations().detailGenresLabel(genres().join(fa ? QStringLiteral("، ") : QStringLiteral(", ")));
}

QString ArtistDetailScreenState::aliases() const {
    if (!artist()) return {};
    const bool fa = currentLocalizations().localeName() == QLatin1String("fa");
    return artist()->facts.aliases.join(fa ? QStringLiteral("، ") : QStringLiteral(", "));
}

QString ArtistDetailScreenState::popularMeta() const {
    if (!artist() || !artist()->artist) return {};
    QStringList parts;
    if (artist()->artist->genre() && !artist()->artist->genre()->isEmpty()) parts << *artist()->artist->genre();
    // Counts the popular songs held by the page, not the whole catalogue.
    parts << currentLocalizations().detailTrackCount(artist()->topSongs.size());
    return joinMetaParts(parts, currentLocalizations());
}

QString ArtistDetailScreenState::heroSubtitle() const {
    if (!artist() || !artist()->artist) return {};
    // With no listeners, or no profile, the artist's own subtitle is used instead.
    if (artist()->profile && artist()->profile->listeners() >= 1)
        return currentLocalizations().detailMonthlyListeners(
            l10n::pluralCount(artist()->profile->listeners(), currentLocalizations().localeName()));
    return artist()->artist->subtitle();
}

QString ArtistDetailScreenState::sharePath() const {
    if (!artist() || !artist()->artist) return DetailScreenState::sharePath();
    return QStringLiteral("/artist/") + Router::encodeSegment(artist()->artist->id());
}

QString ArtistDetailScreenState::playLabel() const { return currentLocalizations().detailPlay(); }

// Turns false while playAll() is fetching. hasShuffle() leaves that state out, so shuffle stays on
// offer, and a press during the fetch is ignored by playAll() itself.
bool ArtistDetailScreenState::playEnabled() const { return artist() && !artist()->topSongs.isEmpty() && !m_playAllBusy; }

bool ArtistDetailScreenState::hasShuffle() const { return artist() && !artist()->topSongs.isEmpty(); }

void ArtistDetailScreenState::play(bool) { fireAndForget(playAll(false), QStringLiteral("artist play all: ")); }

void ArtistDetailScreenState::shuffle() { fireAndForget(playAll(true), QStringLiteral("artist play all: ")); }

// Plays the songs already on the page from the given row, with no fetch and no queue extension.
void ArtistDetailScreenState::playTop(int index) {
    if (!artist() || artist()->topSongs.isEmpty()) return;
    DetailPlayOptions options;
    options.startIndex = index;
    runPlay(artist()->topSongs, options);
}

QCoro::Task<> ArtistDetailScreenState::playAll(bool shuffle) {
    if (!artist() || !artist()->artist || m_playAllBusy) co_return;
    const QString artistId = artist()->artist->id();
    const LifeWatch guard = alive();
    // Set before the wait so that a second press returns at once. The catch below lets a failed
    // fetch reach the line that clears it.
    m_playAllBusy = true;
    emit changed();
    std::optional<ArtistCatalogPage> first;
    try {
        first = co_await source().fetchArtistCatalog(artistId, 1, kPlayAllPageSize, ArtistCatalogSort::Popular,
                                                      ArtistCatalogType::Track);
    } catch (...) {
        first.reset();
    }
    if (!guard) co_return;
    m_playAllBusy = false;
    emit changed();
    const bool fromCatalog = first && !first->items.isEmpty();
    // A failed or empty fetch falls back to the popular songs the page already has.
    const QList<MediaItem> list = fromCatalog ? first->items : artist()->topSongs;
    if (list.isEmpty()) co_return;
    DetailPlayOptions options;
    options.shuffle = shuffle;
    // The repository and queue access are read before the next wait. After it only locals and a
    // static method are used, so the page may be gone by then.
    DetailRepository *repo = &source();
    const PlayQueueAccess queue = m_queue ? *m_queue : playQueueAccess(demoPlayback());
    // The extension checks that the queue still holds this run, so it starts
    // only once the play has been handled: before, the queue holds whatever
    // played earlier and the extension would stop at once.
    co_await playAndWait(list, options);
    // Later pages continue the catalogue's popularity order, so they are added only to an
    // unshuffled run that began with its first page.
    if (fromCatalog && !shuffle)
        fireAndForget(appendRemainingPages(repo, queue, artistId, *first, list),
                      QStringLiteral("artist queue extension: "));
}

// Everything is taken by value or as a plain pointer to the repository, because the caller's
// locals may be gone while this waits.
QCoro::Task<> ArtistDetailScreenState::appendRemainingPages(DetailRepository *repo, PlayQueueAccess queue,
                                                            QString artistId, ArtistCatalogPage first,
                                                            QList<MediaItem> played) {
    // Page 1 is already playing. With 3 pages the loop fetches 2 and 3; with 9 it stops after 5,
    // at most 240 songs in all; with 0 or 1 it does not run.
    const int lastPage = std::clamp(first.pageCount(), 1, kPlayAllMaxPages);
    // last() needs a non-empty list, which playAll() ensures by returning early when there is
    // nothing to play.
    QString expectedTail = played.last().id();
    // Serves two checks: whether the current song belongs to this run, and whether a fetched song
    // was already queued.
    QSet<QString> seen;
    for (const MediaItem &item : played) seen.insert(item.id());
    for (int p = 2; p <= lastPage; ++p) {
        ArtistCatalogPage next;
        try {
            next = co_await repo->fetchArtistCatalog(artistId, p, kPlayAllPageSize, ArtistCatalogSort::Popular,
                                                     ArtistCatalogType::Track);
        } catch (...) {
            // A failed page ends the extension quietly; songs added from earlier pages stay in the
            // queue.
            co_return;
        }
        // Tested after each fetch, since the listener may have started something else during the
        // wait.
        if (!seen.contains(queue.currentId())) co_return;
        const QList<MediaItem> upcoming = queue.upcoming();
        // A different last song means the queue's end was changed by something else, so nothing
        // more is added. An empty list passes, as the run's last song may be the one playing.
        if (!upcoming.isEmpty() && upcoming.last().id() != expectedTail) co_return;
        if (next.items.isEmpty()) co_return;
        for (const MediaItem &item : next.items) {
            // A song that appears on two pages is queued once.
            if (seen.contains(item.id())) continue;
            seen.insert(item.id());
            queue.append(item);
        }
        // The tail is read back from the queue, so a page made up wholly of repeats leaves the
        // right song expected. If nothing is upcoming, the earlier value stays.
        const QList<MediaItem> after = queue.upcoming();
        if (!after.isEmpty()) expectedTail = after.last().id();
    }
}

} // namespace vel
