/*
 * Builds the sample catalog in memory and hands out const references to its parts. build() turns
 * the constant tables and inline rows into model objects and settles one order for the items that
 * are not albums. It then derives albums, artist profiles, the id lookup and the home feed from
 * that order, so its stages cannot be swapped freely. sampleCatalog() keeps the single result,
 * which the demo accessors share. exploreItems and searchableItems filter those lists through one
 * matcher and return new lists.
 */
#include "core/data/demo_catalog.h"

#include "core/data/demo_media.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace vel {

namespace {

using namespace std::chrono_literals;
using std::chrono::minutes;
using std::chrono::seconds;

// Decodes as UTF-8 because some literals hold characters outside ASCII, such as the dot in " ·
// Weekly"; a Latin-1 conversion would split that dot into two wrong characters.
QString s(const char *text) {
    return QString::fromUtf8(text);
}

// A table row for an artist. The id ties it to albums and songs, and the biography goes to the
// profile in build(), not to the artist's MediaItem.
struct ArtistSpec {
    const char *id;
    const char *name;
    const char *genre;
    int artSeed;
    const char *bio;
};

// The row order matters: build() picks song artists by position, kArtists[0] to kArtists[4], so
// moving a row would give songs to another artist. No song names "ar6", so its profile ends up
// with empty song and album lists.
const std::array<ArtistSpec, 6> kArtists{{
    {"ar1", "Nova Rey", "Synthwave", 41,
     "Nova Rey builds night-drive synthwave from vintage drum machines and a single battered analogue synth."},
    {"ar2", "The Lanterns", "Indie", 43,
     "The Lanterns are a four-piece indie band who record live in a converted boathouse."},
    {"ar3", "Kaveh Sun", "Electronic", 47,
     "Kaveh Sun layers field recordings from Tehran's bazaars over slow, warm electronic grooves."},
    {"ar4", "Mira Vale", "Pop", 53,
     "Mira Vale writes bright, hook-heavy pop songs about small towns and long summers."},
    {"ar5", "Static Youth", "Rock", 59,
     "Static Youth play loud, fast garage rock and have never finished a show on time."},
    {"ar6", "Ondine Marsh", "Jazz", 61,
     "Ondine Marsh is a jazz pianist whose first record is still being written."},
}};

// Holds no tracks and no year: build() works both out from the songs that carry this album id.
struct AlbumSpec {
    const char *id;
    const char *artistId;
    const char *title;
    int artSeed;
};

// The number in an album id must equal the number in its artist's id, because buildFiller forms
// the album id of a generated song from the artist id, "ar4" giving "al4".
const std::array<AlbumSpec, 6> kAlbums{{
    {"al1", "ar1", "Neon Nights", 81},
    {"al2", "ar2", "Small Fires", 83},
    {"al3", "ar3", "Circuit Dreams", 87},
    {"al4", "ar4", "Glass Hearts", 89},
    {"al5", "ar5", "Amplified", 91},
    {"al6", "ar6", "Low Tide", 93},
}};

// Both word lists must keep twelve entries, since buildFiller indexes them modulo a literal 12.
const char *const kAdjectives[12] = {"Silent", "Neon",    "Golden", "Hidden", "Electric", "Crimson",
                                     "Distant", "Velvet", "Frozen", "Hollow", "Wild",     "Paper"};
const char *const kNouns[12] = {"Harbor",  "Signal", "Garden", "River",  "Echo",   "Horizon",
                                "Lantern", "Engine", "Tide",   "Orchard", "Mirror", "Compass"};

// The genres are cycled with a modulo by the list's size, so the list must not be empty.
struct FillerKind {
    MediaKind kind;
    QStringList genres;
};

// The ids are resolved twice in build(): first among songs and videos, where they set the start of
// the catalog order, and later in byId, which also knows albums, to fill the section shown in the
// feed.
struct SectionSpec {
    const char *id;
    const char *title;
    QStringList ids;
};

// The result of build(). The lists and lookups overlap on purpose: `all` leaves albums out,
// `albums` holds them, and `byId` joins the two.
struct Catalog {
    HomeFeed homeFeed;
    QList<MediaItem> catalogOnly;
    QList<MediaItem> filler;
    QList<MediaItem> all;
    QList<MediaItem> albums;
    QHash<QString, MediaItem> byId;
    QHash<QString, AlbumDetail> albumDetails;
    QHash<QString, ArtistProfile> profiles;
    QHash<QString, SeriesDetail> series;
};

// The genre stored here is read back in build() as the genre of the artist's album.
MediaItem artistItem(const ArtistSpec &a) {
    return MediaItem(s(a.id), s(a.name), s("Artist"), MediaKind::Artist, a.artSeed, {.genre = s(a.genre)});
}

// The genre is used twice, as a field and inside the subtitle, so a text search for "science"
// finds a podcast through its subtitle.
MediaItem podcastItem(const char *id, const char *title, const char *genre, int seed, int sampleSongNumber,
                      minutes length, const char *description) {
    return MediaItem(s(id), s(title), s(genre) + s(" · Weekly"), MediaKind::Podcast, seed,
                     {.source = sampleSong(sampleSongNumber, length), .genre = s(genre), .description = s(description)});
}

// The subtitle is the artist's name, which lets a text search find songs by artist. The album id
// is what puts the song into a track list, and the artist id is what puts it into a profile, so
// the two must belong together.
MediaItem songItem(const char *id, const char *title, const ArtistSpec &artist, const char *albumId, int seed,
                   int sampleSongNumber, seconds length, int year, double rating, bool isExplicit = false) {
    return MediaItem(s(id), s(title), s(artist.name), MediaKind::Song, seed,
                     {.source = sampleSong(sampleSongNumber, length),
                      .genre = s(artist.genre),
                      .year = year,
                      .rating = rating,
                      .artistId = s(artist.id),
                      .albumId = s(albumId),
                      .isExplicit = isExplicit});
}

// Rows are written as positional initialisers, so the order of these fields must match the rows in
// build(). `source` stays empty for series, whose playable files sit on episodes instead.
struct VideoSpec {
    const char *id;
    const char *title;
    const char *subtitle;
    MediaKind kind;
    int artSeed;
    const char *genre;
    int year;
    double rating;
    const char *description;
    QStringList advisories;
    std::optional<MediaSource> source;
    std::optional<MediaSource> trailer;
};

MediaItem videoItem(const VideoSpec &v) {
    return MediaItem(s(v.id), s(v.title), s(v.subtitle), v.kind, v.artSeed,
                     {.source = v.source,
                      .genre = s(v.genre),
                      .year = v.year,
                      .rating = v.rating,
                      .description = s(v.description),
                      .advisories = v.advisories,
                      .trailerSource = v.trailer});
}

// Generates twelve items for each of five kinds. `i` runs from 0 to 59 across the kinds and drives
// titles, years, ratings and seeds, while `j` restarts at 0 for each kind and drives ids and
// genres. Nothing is random, so each run gives the same items. `artists` must already hold the ids
// in songArtists, as it supplies the song subtitles.
QList<MediaItem> buildFiller(const QHash<QString, MediaItem> &artists) {
    const QList<FillerKind> kinds{
        {MediaKind::Song, {s("Synthwave"), s("Indie"), s("Electronic"), s("Pop"), s("Rock")}},
        {MediaKind::Movie, {s("Action"), s("Drama"), s("Horror"), s("Documentary"), s("Sci-fi")}},
        {MediaKind::Series, {s("Thriller"), s("Drama"), s("Sci-fi"), s("Mystery")}},
        {MediaKind::Podcast, {s("True crime"), s("Science"), s("Music"), s("Fiction")}},
        {MediaKind::Artist, {s("Indie"), s("Electronic"), s("Pop"), s("Rock"), s("Synthwave")}},
    };
    // With twelve songs over five artists, the first two listed, "ar4" and "ar1", get three songs
    // and the other three get two.
    const QStringList songArtists{s("ar4"), s("ar1"), s("ar2"), s("ar3"), s("ar5")};
    QList<MediaItem> out;
    int i = 0;
    for (const FillerKind &k : kinds) {
        for (int j = 0; j < 12; ++j, ++i) {
            // The kind's name is part of the id because `j` repeats for each kind; without it, ids
            // would clash and addToAll in build() would drop the later items.
            const QString id = s("x") + QString::fromLatin1(mediaKindName(k.kind)) + QString::number(j);
            // The noun index moves one step further with each block of twelve, which keeps the
            // sixty titles distinct. i = 0 gives "Silent Harbor"; i = 12 gives adjective 0 and
            // noun (12 + 1) % 12 = 1, "Silent Signal".
            const QString title = s(kAdjectives[i % 12]) + s(" ") + s(kNouns[(i + i / 12) % 12]);
            const QString genre = k.genres.at(j % k.genres.size());
            MediaItem::Extras x;
            x.genre = genre;
            // Artists get neither a year nor a rating.
            if (k.kind != MediaKind::Artist) {
                // Years fall between 2016 and 2026: i = 5 gives 35 % 11 = 2, so 2018.
                x.year = 2016 + (7 * i) % 11;
                // Ratings run from 5.5 to 9.4 in steps of 0.1: i = 5 gives 65 % 40 = 25, then 2.5
                // + 5.5 = 8.0. Dividing by 10.0 rather than 10 keeps the fraction.
                x.rating = ((13 * i) % 40) / 10.0 + 5.5;
            }
            QString subtitle;
            switch (k.kind) {
            case MediaKind::Song: {
                const QString artistId = songArtists.at(j % songArtists.size());
                subtitle = artists.value(artistId).title();
                // Song numbers 1 to 6 are passed on, and sampleSong wraps them around its four
                // files. Lengths lie between 180 and 239 seconds: i = 7 gives 180 + 77 % 60 = 197.
                x.source = sampleSong(i % 6 + 1, seconds(180 + (11 * i) % 60));
                x.artistId = artistId;
                // Cuts the leading "ar" and keeps the number, so "ar4" becomes "al4". This puts
                // generated songs on the hand-written albums.
                x.albumId = s("al") + artistId.mid(2);
                x.isExplicit = j == 3;
                break;
            }
            case MediaKind::Movie:
                subtitle = genre;
                // Odd and even `i` alternate between the two videos. i = 13 gives video A at 80 +
                // 39 = 119 minutes, and i = 14 gives video B at 80 + 42 % 40 = 82 minutes.
                x.source = i % 2 == 1 ? sampleVideoA(minutes(80 + (3 * i) % 40)) : sampleVideoB(minutes(80 + (3 * i) % 40));
                break;
            // No source is set here, as with the hand-written series.
            case MediaKind::Series: subtitle = genre; break;
            case MediaKind::Podcast:
                subtitle = genre + s(" · Weekly");
                // The podcast block covers i = 36 to 47, so the lengths run from 31 to 42 minutes.
                x.source = sampleSong(i % 6 + 1, minutes(i % 30 + 25));
                break;
            case MediaKind::Artist: subtitle = s("Artist"); break;
            // Not reached, since `kinds` has no album entry; albums are made in build() from their
            // songs.
            case MediaKind::Album: break;
            }
            // Seeds 100 to 159 stay clear of the hand-written items, whose seeds are below 100.
            // Moving `x` is fine because a new one is made in each round.
            out.push_back(MediaItem(id, title, subtitle, k.kind, i + 100, std::move(x)));
        }
    }
    return out;
}

// The stages depend on each other: filler needs the artists, `all` needs the filler, albums need
// the finished `all`, profiles need the album details, and the feed's sections need byId with the
// albums in it.
Catalog build() {
    Catalog c;

    QHash<QString, MediaItem> artistsById;
    QList<MediaItem> artists;
    for (const ArtistSpec &a : kArtists) {
        artists.push_back(artistItem(a));
        artistsById.insert(artists.back().id(), artists.back());
    }
    // Podcasts come before the artists appended below, and that order carries over to the end of
    // `all`.
    c.catalogOnly = {
        podcastItem("pc1", "Cold Case Notes", "True crime", 71, 1, 28min,
                    "Two retired detectives reopen one unsolved case each week."),
        podcastItem("pc2", "Small Questions", "Science", 73, 2, 37min,
                    "Scientists answer the questions children ask, at length."),
        podcastItem("pc3", "Liner Notes", "Music", 75, 3, 46min,
                    "The stories behind the records, told by the people who made them."),
        podcastItem("pc4", "Night Stories", "Fiction", 77, 4, 55min,
                    "New short fiction, read aloud after dark."),
    };
    c.catalogOnly += artists;

    // These five songs open the catalog order, because the first section lists them in the same
    // sequence.
    const QList<MediaItem> songs{
        songItem("sg1", "Afterglow", kArtists[0], "al1", 21, 1, 220s, 2024, 8.4),
        songItem("sg2", "Static Bloom", kArtists[1], "al2", 22, 2, 228s, 2023, 7.9),
        songItem("sg3", "Pulse Lines", kArtists[2], "al3", 23, 3, 236s, 2024, 8.1),
        songItem("sg4", "Paper Moons", kArtists[3], "al4", 24, 4, 243s, 2022, 7.6),
        songItem("sg5", "Loud Hours", kArtists[4], "al5", 25, 5, 250s, 2023, 7.2, true),
    };

    // Where a film has a trailer, it uses the other sample video than the film itself, so the two
    // can be told apart on screen. The series rows have no source.
    const QList<MediaItem> videos{
        videoItem({"mv1", "Midnight Circuit", "Sci-fi · 2022", MediaKind::Movie, 31, "Sci-fi", 2022, 7.8,
                   "A night-shift engineer finds a message hidden in the city's traffic lights and follows it "
                   "through one long night to the people who sent it.",
                   {s("Language"), s("Flashing lights")}, sampleVideoA(104min), sampleVideoB(102s)}),
        videoItem({"mv2", "The Last Lighthouse", "Drama · 2021", MediaKind::Movie, 33, "Drama", 2021, 8.2,
                   "The keeper of a lighthouse due to be automated spends his final season teaching a stranded "
                   "teenager everything the machines will never know.",
                   {}, sampleVideoB(97min), sampleVideoA(95s)}),
        videoItem({"mv3", "Saffron Road", "Drama · 2020", MediaKind::Movie, 35, "Drama", 2020, 8.0,
                   "Three sisters drive their father's old truck from Mashhad to the sea to keep a promise none "
                   "of them remembers making.",
                   {s("Violence")}, sampleVideoA(110min), std::nullopt}),
        videoItem({"mv4", "Cold Harbor", "Thriller · 2023", MediaKind::Movie, 37, "Thriller", 2023, 7.1,
                   "A customs officer on a frozen northern port notices that one container never appears on any "
                   "manifest, and that people keep asking about it.",
                   {s("Violence"), s("Language")}, sampleVideoB(88min), sampleVideoA(110s)}),
        videoItem({"mv5", "Ten Winters in Tabriz", "Drama · 2019", MediaKind::Movie, 39, "Drama", 2019, 8.6,
                   "Over ten winters, a carpet weaver and a bookseller on the same street slowly become each "
                   "other's family.",
                   {}, sampleVideoA(84min), sampleVideoB(99s)}),
        videoItem({"sr1", "Alley of Pomegranates", "Drama · 2 seasons", MediaKind::Series, 51, "Drama", 2022, 8.3,
                   "The families of one narrow alley in old Tehran share their secrets, their weddings and one "
                   "very old pomegranate tree.",
                   {}, std::nullopt, sampleVideoB(105s)}),
        videoItem({"sr2", "Caspian Blue", "Mystery · 2023", MediaKind::Series, 53, "Mystery", 2023, 7.7,
                   "A marine biologist returns to her home town on the Caspian coast, where the fishermen's nets "
                   "have started bringing up things that should not be there.",
                   {}, std::nullopt, std::nullopt}),
        videoItem({"sr3", "Harbour Lights", "Thriller · 2021", MediaKind::Series, 55, "Thriller", 2021, 8.0,
                   "A harbour pilot is drawn into a smuggling ring after she guides the wrong ship into port.",
                   {s("Violence")}, std::nullopt, sampleVideoA(100s)}),
        videoItem({"sr4", "Outer Signal", "Sci-fi · 2024", MediaKind::Series, 57, "Sci-fi", 2024, 7.5,
                   "The crew of a remote listening station receive a signal that answers questions before they "
                   "are asked.",
                   {s("Flashing lights")}, std::nullopt, std::nullopt}),
    };
    // No section lists these; they enter the catalog through laterSources, and the sliders below
    // refer to them by id.
    const QList<MediaItem> featured{
        videoItem({"f1", "Northern Sky", "Drama · New season", MediaKind::Series, 3, "Drama", 2024, 8.1,
                   "A family of reindeer herders faces the winter that will decide whether they stay.",
                   {}, std::nullopt, std::nullopt}),
        videoItem({"f2", "Glass City", "Sci-fi · Series", MediaKind::Series, 7, "Sci-fi", 2023, 7.9,
                   "In a city where every wall is transparent, a detective investigates the one room nobody can "
                   "see into.",
                   {}, std::nullopt, std::nullopt}),
    };
    const QList<MediaItem> trending{
        videoItem({"t1", "Parallel Lines", "Sci-fi · 2024", MediaKind::Movie, 11, "Sci-fi", 2024, 7.4,
                   "Two strangers on parallel trains realise they are living the same day, one hour apart.",
                   {}, sampleVideoB(98min), std::nullopt}),
    };

    c.filler = buildFiller(artistsById);

    // The order of sections, and of ids within them, decides the first fourteen places in `all`:
    // the five songs, then sr1, sr2, mv3, mv5, sr3, sr4, mv1, mv2 and mv4. Reordering a section
    // therefore also reorders explore and search results.
    const QList<SectionSpec> sections{
        {"latest_tracks", "Latest Tracks", {s("sg1"), s("sg2"), s("sg3"), s("sg4"), s("sg5")}},
        {"latest_albums", "Latest Albums", {s("al1"), s("al2"), s("al3"), s("al4"), s("al5")}},
        {"iranian_series", "Iranian TV Series", {s("sr1"), s("sr2")}},
        {"iranian_movies", "Iranian Movies", {s("mv3"), s("mv5")}},
        {"foreign_series", "Foreign TV Series", {s("sr3"), s("sr4")}},
        {"foreign_movies", "Foreign Movies", {s("mv1"), s("mv2"), s("mv4")}},
        {"weekly_most_viewed", "Most Viewed This Week", {s("mv1"), s("sr1"), s("mv5")}},
        {"imdb_top250", "IMDb Top 250", {s("mv5"), s("mv3"), s("mv2")}},
        {"trending_movies_series", "Trending Movies & TV Series", {s("sr2"), s("mv4"), s("sr3")}},
        {"trending_music", "Trending Music", {s("sg3"), s("al4"), s("sg5")}},
    };

    // Albums are left out of the catalog order, and their items are derived
    // from it, so the section items other than albums are resolved first.
    QHash<QString, MediaItem> sectionItems;
    for (const MediaItem &item : songs + videos) sectionItems.insert(item.id(), item);

    // Ids recur across sections; "mv5" stands in three of them. The first appearance fixes its
    // place and the later ones are ignored.
    QSet<QString> seen;
    const auto addToAll = [&](const MediaItem &item) {
        if (item.kind() == MediaKind::Album || seen.contains(item.id())) return;
        seen.insert(item.id());
        c.all.push_back(item);
    };
    for (const SectionSpec &section : sections)
        for (const QString &id : section.ids)
            if (const auto it = sectionItems.constFind(id); it != sectionItems.cend()) addToAll(*it);
    // Pointers avoid copying the lists. Their order is the catalog order after the sections:
    // featured, trending, filler, then podcasts and artists.
    const std::initializer_list<const QList<MediaItem> *> laterSources{&featured, &trending, &c.filler,
                                                                       &c.catalogOnly};
    for (const QList<MediaItem> *list : laterSources)
        for (const MediaItem &item : *list) addToAll(item);

    // Filled once `all` is complete, since the albums and profiles below look up artists in it.
    QHash<QString, MediaItem> allById;
    for (const MediaItem &item : c.all) allById.insert(item.id(), item);

    // Each album scans the whole catalog for its songs, so generated songs count as tracks too.
    // Album "al4" gets "sg4" followed by three generated songs; "al6" gets none and so has no
    // year.
    for (const AlbumSpec &spec : kAlbums) {
        const QString albumId = s(spec.id);
        QStringList trackIds;
        std::optional<int> latestYear;
        for (const MediaItem &item : c.all) {
            if (item.kind() != MediaKind::Song || item.albumId() != albumId) continue;
            trackIds.push_back(item.id());
            // Keeps the newest year among the tracks; value_or lets the first year be compared
            // with itself. For "al1" the years are 2024, 2023, 2025 and 2016, which gives 2025.
            if (item.year()) latestYear = std::max(latestYear.value_or(*item.year()), *item.year());
        }
        const auto artist = allById.constFind(s(spec.artistId));
        const bool known = artist != allById.cend();
        // An album whose artist is not in the catalog is still made, with a fallback name and no
        // genre.
        c.albums.push_back(MediaItem(albumId, s(spec.title), known ? artist->title() : s("Unknown artist"),
                                     MediaKind::Album, spec.artSeed,
                                     {.genre = known ? artist->genre() : std::nullopt,
                                      .year = latestYear,
                                      .artistId = s(spec.artistId)}));
        // Stored even when the track list is empty, so a lookup for "al6" finds an entry with no
        // tracks.
        c.albumDetails.insert(albumId, AlbumDetail(albumId, trackIds));
    }

    c.byId = allById;
    for (const MediaItem &album : c.albums) c.byId.insert(album.id(), album);

    for (const ArtistSpec &a : kArtists) {
        const auto artist = allById.constFind(s(a.id));
        if (artist == allById.cend() || artist->kind() != MediaKind::Artist) continue;
        QList<MediaItem> artistSongs;
        for (const MediaItem &item : c.all)
            if (item.kind() == MediaKind::Song && item.artistId() == artist->id()) artistSongs.push_back(item);
        // Highest rating first, with unrated songs counted as -1 and so placed last. The sort is
        // stable, so equal ratings keep catalog order. For "ar4" the ratings 7.6, 5.5, 8.0 and 6.5
        // become 8.0, 7.6, 6.5, 5.5.
        std::stable_sort(artistSongs.begin(), artistSongs.end(), [](const MediaItem &x, const MediaItem &y) {
            return x.rating().value_or(-1) > y.rating().value_or(-1);
        });
        QStringList topSongIds;
        // mid(0, 5) returns the whole list when it has fewer than five songs, so no length check
        // is needed.
        for (const MediaItem &song : artistSongs.mid(0, 5)) topSongIds.push_back(song.id());
        QStringList albumIds;
        for (const AlbumSpec &spec : kAlbums) {
            if (s(spec.artistId) != artist->id()) continue;
            const auto detail = c.albumDetails.constFind(s(spec.id));
            // Albums without tracks are left off the profile, which leaves "ar6" with no album
            // although "al6" exists.
            if (detail != c.albumDetails.cend() && !detail->trackIds().isEmpty()) albumIds.push_back(s(spec.id));
        }
        // The number is derived from the seed so that it stays the same on each run. The largest
        // seed, 61, gives 8357183, well inside the range of a 32-bit int.
        c.profiles.insert(artist->id(), ArtistProfile(artist->id(), s(a.bio), artist->artSeed() * 137003,
                                                      topSongIds, albumIds));
    }

    // Indexed by season - 1 and number - 1, as is episodeMinutes below; both tables must match the
    // loop bounds of two seasons with three episodes.
    const char *const episodeTitles[2][3] = {{"The Tree", "Borrowed Salt", "Wedding Lights"},
                                             {"Winter Visitors", "The Locked Door", "First Fruit"}};
    const int episodeMinutes[2][3] = {{43, 45, 47}, {44, 46, 49}};
    QList<Season> seasons;
    // Not reset between seasons, so the videos keep alternating over the season break: episode 3
    // of season 1 has running = 2 and video B, and episode 1 of season 2 has running = 3 and video
    // A.
    int running = 0;
    for (int season = 1; season <= 2; ++season) {
        QList<Episode> episodes;
        for (int number = 1; number <= 3; ++number, ++running) {
            const minutes length(episodeMinutes[season - 1][number - 1]);
            Episode::Extras x{.introStart = 0s, .introEnd = 30s};
            // The first episode alone carries subtitles and a recap; the others have just the
            // intro range.
            if (season == 1 && number == 1) {
                x.subtitleAsset = s("assets/subs/midnight-circuit.vtt");
                x.recapEnd = 20s;
            }
            episodes.push_back(Episode(s("sr1-s") + QString::number(season) + s("e") + QString::number(number),
                                       season, number, s(episodeTitles[season - 1][number - 1]), length,
                                       running % 2 == 0 ? sampleVideoB(length) : sampleVideoA(length),
                                       std::move(x)));
        }
        seasons.push_back(Season(season, episodes));
    }
    c.series.insert(s("sr1"), SeriesDetail(s("sr1"), seasons));

    QList<MediaSection> feedSections;
    for (const SectionSpec &section : sections) {
        QList<MediaItem> items;
        // Uses byId because sections also list albums. QHash::value returns a default-constructed
        // item for an unknown id, so a mistyped id in `sections` would show up as a blank entry
        // rather than an error.
        for (const QString &id : section.ids) items.push_back(c.byId.value(id));
        feedSections.push_back(MediaSection(s(section.id), s(section.title), items));
    }
    // The last argument is the id of an item in `featured` or `trending`. Title and seed are
    // repeated by hand from that item, so a change there must be made here as well.
    const QList<SliderItem> sliders{
        SliderItem(s("NEW SEASON"), s("Northern Sky"), s("The winter that decides everything"), 3, s("f1")),
        SliderItem(s("ORIGINAL SERIES"), s("Glass City"), s("Nothing stays hidden for long"), 7, s("f2")),
        SliderItem(s("TRENDING NOW"), s("Parallel Lines"), s("Same day, one hour apart"), 11, s("t1")),
    };
    // These items exist in the feed alone: byId has no entry for "h1" to "h3", so looking up their
    // details by id finds nothing.
    const QList<HistoryEntry> history{
        HistoryEntry(MediaItem(s("h1"), s("Desert Line"), s("S2 E4 · 23 min left"), MediaKind::Series, 15), 0.62),
        HistoryEntry(MediaItem(s("h2"), s("Slow Satellites"), s("3 min left"), MediaKind::Song, 17), 0.18),
        HistoryEntry(MediaItem(s("h3"), s("The Quiet Border"), s("9 min left"), MediaKind::Movie, 19), 0.91),
    };
    c.homeFeed = HomeFeed(sliders, feedSections, history, featured, trending);
    return c;
}

const Catalog &sampleCatalog() {
    // A function-local static is initialised once, on the first call, even when threads race for
    // it. That first call pays for the whole build, whichever accessor makes it.
    static const Catalog instance = build();
    return instance;
}

} // namespace

const HomeFeed &demoHomeFeed() {
    return sampleCatalog().homeFeed;
}

const QList<MediaItem> &demoCatalogOnlyItems() {
    return sampleCatalog().catalogOnly;
}

const QList<MediaItem> &exploreFillerItems() {
    return sampleCatalog().filler;
}

const QList<MediaItem> &allCatalogItems() {
    return sampleCatalog().all;
}

const QList<MediaItem> &demoAlbumItems() {
    return sampleCatalog().albums;
}

const QHash<QString, MediaItem> &demoCatalogById() {
    return sampleCatalog().byId;
}

const QHash<QString, AlbumDetail> &demoAlbumDetails() {
    return sampleCatalog().albumDetails;
}

const QHash<QString, ArtistProfile> &demoArtistProfiles() {
    return sampleCatalog().profiles;
}

const QHash<QString, SeriesDetail> &demoSeriesDetails() {
    return sampleCatalog().series;
}

namespace {
// Appends to `out` without clearing it, which lets searchableItems add albums behind the results
// it already has. Matches keep the order of `items`.
void appendMatching(QList<MediaItem> &out, const QList<MediaItem> &items, std::optional<MediaKind> kind,
                    const QString &query) {
    const QString needle = query.trimmed().toLower();
    for (const MediaItem &item : items) {
        if (kind && item.kind() != *kind) continue;
        // An empty needle skips the text test. Otherwise one hit in title or subtitle is enough:
        // "nova" finds the song "Afterglow" through its subtitle "Nova Rey".
        if (!needle.isEmpty() && !item.title().toLower().contains(needle) &&
            !item.subtitle().toLower().contains(needle))
            continue;
        out.push_back(item);
    }
}
} // namespace

QList<MediaItem> exploreItems(std::optional<MediaKind> kind, const QString &query) {
    QList<MediaItem> out;
    appendMatching(out, allCatalogItems(), kind, query);
    return out;
}

QList<MediaItem> searchableItems(std::optional<MediaKind> kind, const QString &query) {
    QList<MediaItem> out = exploreItems(kind, query);
    // No kind check is needed here: for songs the matcher rejects the albums, and for albums the
    // first step found nothing, because allCatalogItems holds none.
    appendMatching(out, demoAlbumItems(), kind, query);
    return out;
}

} // namespace vel
