/*
 * Checks the built-in sample data of the app: which items exist, in what order, how songs, albums,
 * artists and series refer to each other, and which media and text files they name. Most checks
 * reduce items to id lists and compare them in order, then look single items up by id to follow a
 * reference from one item to another. Generated items are checked by recomputing their fields from
 * their index. The last tests feed stored likes into the follows repository and expect matching
 * catalog items back. Two tests change process-wide state, the media folder variable and the
 * active profile id, so each sets what it needs and puts a value back at the end.
 */
#include "core/data/demo_catalog.h"
#include "features/follows/demo_follows_repository.h"
#include "core/data/demo_media.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "support/test_env.h"
#include "support/test_paths.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace std::chrono_literals;

namespace {

// Decodes as UTF-8 because some expected texts hold non-ASCII characters, such as the middle dot
// in " · Weekly".
QString s(const char *text) {
    return QString::fromUtf8(text);
}

// Keeps order and duplicates, so comparing two id lists also checks the sequence of the items.
QStringList idsOf(const QList<MediaItem> &items) {
    QStringList ids;
    for (const MediaItem &item : items) ids.push_back(item.id());
    return ids;
}

// Cuts at every space, so it suits only values without one. Genres such as "True crime" have to be
// listed one by one instead. Empty parts are dropped, which makes an empty text give an empty
// list.
QStringList split(const char *ids) {
    return s(ids).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Ends the whole test run through qFatal when the id is unknown, since a reference return has no
// way to say "not found". The result refers into the lookup container and is not a copy. Albums
// can be found here too, but the history entries h1 to h3 cannot.
const MediaItem &byId(const char *id) {
    const auto it = demoCatalogById().constFind(s(id));
    if (it == demoCatalogById().cend()) qFatal("no sample item %s", id);
    return *it;
}

// Reduces a source to its bare file name, so sources can be compared without regard to folder or
// duration. That is why callers build the expected source with a dummy length of 1s. Audio wins
// over video, and a missing source gives an empty string.
QString fileOf(const std::optional<MediaSource> &source) {
    if (!source) return {};
    const QUrl url = source->audioUrl() ? *source->audioUrl() : source->videoUrl().value_or(QUrl());
    return QFileInfo(url.toLocalFile()).fileName();
}

// Every source of the sample catalog, for the check that each names a file.
QList<MediaSource> allSources() {
    QList<MediaSource> out;
    // A trailer is a source of its own, so one item can add two entries, or none when it has
    // neither.
    auto add = [&out](const MediaItem &item) {
        if (item.source()) out.push_back(*item.source());
        if (item.trailerSource()) out.push_back(*item.trailerSource());
    };
    for (const MediaItem &item : allCatalogItems()) add(item);
    for (const MediaItem &item : demoAlbumItems()) add(item);
    // Sections mostly repeat items already added above, so the result holds duplicates. The caller
    // gathers file names in a set, where repeats do no harm.
    for (const MediaSection &section : demoHomeFeed().sections())
        for (const MediaItem &item : section.items()) add(item);
    for (const HistoryEntry &entry : demoHomeFeed().history()) add(entry.item());
    // Episodes carry their own sources, separate from the series item, which has none, so they
    // have to be reached through the seasons.
    for (const SeriesDetail &series : demoSeriesDetails())
        for (const Season &season : series.seasons())
            for (const Episode &episode : season.episodes()) out.push_back(episode.source());
    return out;
}

} // namespace

// Qt Test runs the private slots as test cases. A slot whose name ends in _data is not a test
// itself: it fills the table of rows, and the slot of the same name without the suffix runs once
// per row. Renaming one of a pair therefore means renaming both.
class TestDemoCatalog : public QObject {
    Q_OBJECT
private slots:
    void catalogOrder();
    void homeFeedSections_data();
    void homeFeedSections();
    void homeFeedRest();
    void latestTracks();
    void filmsAndSeries();
    void catalogOnlyItems();
    void fillerRules();
    void albums_data();
    void albums();
    void artistProfiles();
    void seriesDetails();
    void exploreItems_data();
    void exploreItems();
    void mediaFilesExist();
    void mediaFolderOverride();
    void textAssets_data();
    void textAssets();
    void followsFeed_data();
    void followsFeed();
    void followsFeedWithoutPreferences();
};

void TestDemoCatalog::catalogOrder() {
    const QStringList ids = idsOf(allCatalogItems());
    QCOMPARE(ids.size(), 87);
    // The set has as many entries as the list only if no id occurs twice. This matters because an
    // item such as mv1 appears in several home sections but must be listed once here.
    QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 87);
    // The 87 ids are 17 fixed ones in this line, 60 generated ones and 10 more fixed ones at the
    // end.
    QStringList expected = split("sg1 sg2 sg3 sg4 sg5 sr1 sr2 mv3 mv5 sr3 sr4 mv1 mv2 mv4 f1 f2 t1");
    expected += idsOf(exploreFillerItems());
    expected += split("pc1 pc2 pc3 pc4 ar1 ar2 ar3 ar4 ar5 ar6");
    QCOMPARE(ids, expected);
    for (const MediaItem &item : allCatalogItems()) QVERIFY(item.kind() != MediaKind::Album);
    // The lookup holds the six albums on top of the listed items, which is how byId can resolve
    // al1 to al6 although the catalog list has no album.
    QCOMPARE(demoCatalogById().size(), 87 + 6);
    QVERIFY(!demoCatalogById().contains(s("h1")));
}

void TestDemoCatalog::homeFeedSections_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("ids");
    // Numbers the rows from 0 as they are added, so the order of the rows is the expected order of
    // the sections. A new section goes in at its place here, and the section count in the test has
    // to grow with it.
    int n = 0;
    QTest::newRow("latest_tracks") << n++ << "Latest Tracks" << split("sg1 sg2 sg3 sg4 sg5");
    QTest::newRow("latest_albums") << n++ << "Latest Albums" << split("al1 al2 al3 al4 al5");
    QTest::newRow("iranian_series") << n++ << "Iranian TV Series" << split("sr1 sr2");
    QTest::newRow("iranian_movies") << n++ << "Iranian Movies" << split("mv3 mv5");
    QTest::newRow("foreign_series") << n++ << "Foreign TV Series" << split("sr3 sr4");
    QTest::newRow("foreign_movies") << n++ << "Foreign Movies" << split("mv1 mv2 mv4");
    QTest::newRow("weekly_most_viewed") << n++ << "Most Viewed This Week" << split("mv1 sr1 mv5");
    QTest::newRow("imdb_top250") << n++ << "IMDb Top 250" << split("mv5 mv3 mv2");
    QTest::newRow("trending_movies_series") << n++ << "Trending Movies & TV Series" << split("sr2 mv4 sr3");
    QTest::newRow("trending_music") << n++ << "Trending Music" << split("sg3 al4 sg5");
}

void TestDemoCatalog::homeFeedSections() {
    QFETCH(int, position);
    QFETCH(QString, title);
    QFETCH(QStringList, ids);
    const QList<MediaSection> &sections = demoHomeFeed().sections();
    QCOMPARE(sections.size(), 10);
    const MediaSection &section = sections[position];
    // The row name doubles as the expected section id, so renaming a row changes what is checked.
    QCOMPARE(section.id(), s(QTest::currentDataTag()));
    QCOMPARE(section.title(), title);
    QCOMPARE(idsOf(section.items()), ids);
    // The same items the catalog lists, albums included.
    for (const MediaItem &item : section.items()) QCOMPARE(item, byId(qPrintable(item.id())));
}

void TestDemoCatalog::homeFeedRest() {
    const HomeFeed &feed = demoHomeFeed();
    QCOMPARE(feed.sliders().size(), 3);
    const QList<std::pair<const char *, int>> slides{{"f1", 3}, {"f2", 7}, {"t1", 11}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(feed.sliders()[i].itemId(), s(slides[i].first));
        QCOMPARE(feed.sliders()[i].artSeed(), slides[i].second);
        // A slide names its item by id only and carries no item object.
        QCOMPARE(feed.sliders()[i].item(), std::nullopt);
        QVERIFY(!feed.sliders()[i].eyebrow().isEmpty() && !feed.sliders()[i].subtitle().isEmpty());
    }

    // Expected id, kind and progress of each history entry. The progress is a fraction, so 0.62
    // means 62 percent.
    const QList<std::tuple<const char *, MediaKind, double>> history{
        {"h1", MediaKind::Series, 0.62}, {"h2", MediaKind::Song, 0.18}, {"h3", MediaKind::Movie, 0.91}};
    QCOMPARE(feed.history().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const HistoryEntry &entry = feed.history()[i];
        QCOMPARE(entry.item().id(), s(std::get<0>(history[i])));
        QCOMPARE(entry.item().kind(), std::get<1>(history[i]));
        QCOMPARE(entry.progress(), std::get<2>(history[i]));
        QCOMPARE(entry.item().source(), std::nullopt);
        QVERIFY(entry.item().subtitle().contains(s("left")));
    }
    QCOMPARE(feed.history()[0].item().subtitle(), s("S2 E4 · 23 min left"));

    QCOMPARE(idsOf(feed.featured()), split("f1 f2"));
    for (const MediaItem &item : feed.featured()) {
        QCOMPARE(item.kind(), MediaKind::Series);
        QCOMPARE(item.source(), std::nullopt);
    }
    QCOMPARE(idsOf(feed.trending()), split("t1"));
    const MediaItem &t1 = feed.trending().first();
    QCOMPARE(t1.kind(), MediaKind::Movie);
    QCOMPARE(t1.source()->duration(), std::chrono::microseconds(98min));
    QCOMPARE(fileOf(t1.source()), fileOf(sampleVideoB(1s)));
}

void TestDemoCatalog::latestTracks() {
    const QList<MediaItem> songs = demoHomeFeed().sections().first().items();
    int explicitCount = 0;
    for (int n = 1; n <= 5; ++n) {
        const MediaItem &song = songs[n - 1];
        QCOMPARE(song.kind(), MediaKind::Song);
        QCOMPARE(fileOf(song.source()), fileOf(sampleSong(n, 1s)));
        QVERIFY(song.source()->duration() >= 220s && song.source()->duration() <= 250s);
        QVERIFY(song.genre() && song.year() && song.rating());
        // Each fixed song belongs to the album and artist of its own number.
        QCOMPARE(song.artistId(), s("ar") + QString::number(n));
        QCOMPARE(song.albumId(), s("al") + QString::number(n));
        // The subtitle of a song must be the title of the artist item its artistId points to, so
        // renaming an artist means changing the songs as well.
        QCOMPARE(song.subtitle(), byId(qPrintable(*song.artistId())).title());
        explicitCount += song.isExplicit() ? 1 : 0;
    }
    // Exactly one of the five is explicit. The check does not fix which one.
    QCOMPARE(explicitCount, 1);
    QCOMPARE(songs[0].title(), s("Afterglow"));
    QCOMPARE(songs[1].title(), s("Static Bloom"));
}

void TestDemoCatalog::filmsAndSeries() {
    for (const char *id : {"mv1", "mv2", "mv3", "mv4", "mv5"}) {
        const MediaItem &film = byId(id);
        QCOMPARE(film.kind(), MediaKind::Movie);
        QVERIFY(film.source() && film.source()->videoUrl() && !film.source()->audioUrl());
        QVERIFY2(film.source()->duration() >= 84min && film.source()->duration() <= 110min, id);
    }
    for (const char *id : {"sr1", "sr2", "sr3", "sr4", "f1", "f2"}) {
        QCOMPARE(byId(id).kind(), MediaKind::Series);
        QCOMPARE(byId(id).source(), std::nullopt);
    }
    // Trailers and advisories are optional for a single item. The counters only demand that at
    // least one item has each, which also proves that the trailer checks inside the loop ran.
    int withTrailer = 0, withAdvisories = 0;
    for (const char *id : {"mv1", "mv2", "mv3", "mv4", "mv5", "sr1", "sr2", "sr3", "sr4", "t1"}) {
        const MediaItem &item = byId(id);
        QVERIFY2(item.genre() && item.year() && item.rating() && item.description(), id);
        if (item.trailerSource()) {
            ++withTrailer;
            QVERIFY(item.trailerSource()->videoUrl());
            QVERIFY2(item.trailerSource()->duration() >= 95s && item.trailerSource()->duration() <= 110s, id);
        }
        withAdvisories += item.advisories().isEmpty() ? 0 : 1;
    }
    QVERIFY(withTrailer > 0 && withAdvisories > 0);
    QCOMPARE(byId("mv1").title(), s("Midnight Circuit"));
}

void TestDemoCatalog::catalogOnlyItems() {
    const QList<MediaItem> &items = demoCatalogOnlyItems();
    QCOMPARE(idsOf(items), split("pc1 pc2 pc3 pc4 ar1 ar2 ar3 ar4 ar5 ar6"));
    for (int n = 1; n <= 4; ++n) {
        const MediaItem &podcast = items[n - 1];
        QCOMPARE(podcast.kind(), MediaKind::Podcast);
        QCOMPARE(fileOf(podcast.source()), fileOf(sampleSong(n, 1s)));
        QVERIFY(podcast.source()->duration() >= 28min && podcast.source()->duration() <= 55min);
        QVERIFY(podcast.subtitle().endsWith(s(" · Weekly")));
    }
    // The four podcasts fill indexes 0 to 3, so n from 5 to 10 reaches indexes 4 to 9, which are
    // ar1 to ar6.
    for (int n = 5; n <= 10; ++n) {
        const MediaItem &artist = items[n - 1];
        QCOMPARE(artist.kind(), MediaKind::Artist);
        QCOMPARE(artist.subtitle(), s("Artist"));
        QVERIFY(artist.genre());
        QCOMPARE(artist.year(), std::nullopt);
        QCOMPARE(artist.rating(), std::nullopt);
    }
}

void TestDemoCatalog::fillerRules() {
    const QList<MediaItem> &filler = exploreFillerItems();
    QCOMPARE(filler.size(), 60);
    // One entry per block of twelve items, in list order: indexes 0 to 11 are songs, 12 to 23
    // movies, and so on up to the artists at 48 to 59. The genres are cycled through within a
    // block.
    const QList<std::pair<MediaKind, QStringList>> kinds{
        {MediaKind::Song, split("Synthwave Indie Electronic Pop Rock")},
        {MediaKind::Movie, {s("Action"), s("Drama"), s("Horror"), s("Documentary"), s("Sci-fi")}},
        {MediaKind::Series, split("Thriller Drama Sci-fi Mystery")},
        {MediaKind::Podcast, {s("True crime"), s("Science"), s("Music"), s("Fiction")}},
        {MediaKind::Artist, split("Indie Electronic Pop Rock Synthwave")},
    };
    // Song j belongs to entry j mod 5, so xsong0, xsong5 and xsong10 go to ar4. As ar6 is not in
    // this list, it gets no songs, and the album and artist tests expect it to be empty.
    const QStringList songArtists = split("ar4 ar1 ar2 ar3 ar5");
    QSet<QString> titles;
    for (int i = 0; i < 60; ++i) {
        // The formulas below use two counters: i runs through all 60 items, while j restarts at 0
        // in each block. For i = 17, j is 5 and the block is 1, so the item is the sixth movie,
        // and its genre is entry 5 mod 5 = 0, "Action".
        const int j = i % 12;
        const auto &[kind, genres] = kinds[i / 12];
        const MediaItem &item = filler[i];
        const QByteArray where = item.id().toUtf8();
        QCOMPARE(item.id(), s("x") + QString::fromLatin1(mediaKindName(kind)) + QString::number(j));
        QCOMPARE(item.kind(), kind);
        QCOMPARE(item.genre(), genres[j % genres.size()]);
        QCOMPARE(item.artSeed(), i + 100);
        // Titles pair adjective i mod 12 with noun (i + i div 12) mod 12: the
        // same adjective never meets the same noun twice.
        QCOMPARE(item.title().split(QLatin1Char(' ')).size(), 2);
        titles.insert(item.title());
        // The item twelve places earlier has the same adjective, so the first words must match.
        // For example, items 0 and 12 share adjective 0, but take nouns 0 and (12 + 1) mod 12 = 1.
        if (i >= 12) {
            QCOMPARE(item.title().section(QLatin1Char(' '), 0, 0),
                     filler[i - 12].title().section(QLatin1Char(' '), 0, 0));
        }
        if (kind == MediaKind::Artist) {
            QCOMPARE(item.year(), std::nullopt);
            QCOMPARE(item.rating(), std::nullopt);
        } else {
            // Years fall in 2016 to 2026 and ratings in 5.5 to 9.4. For i = 6 the year is 2016 +
            // 42 mod 11 = 2025 and the rating is 78 mod 40 = 38, divided by 10, plus 5.5, which is
            // 9.3.
            QCOMPARE(item.year(), 2016 + (7 * i) % 11);
            QCOMPARE(*item.rating(), ((13 * i) % 40) / 10.0 + 5.5);
        }
        // Used by songs and podcasts only. The song number runs from 1 to 6 and follows i, not j.
        const QString sampleFile = fileOf(sampleSong(i % 6 + 1, 1s));
        switch (kind) {
        case MediaKind::Song:
            QCOMPARE(item.artistId(), songArtists[j % 5]);
            QCOMPARE(item.subtitle(), byId(qPrintable(*item.artistId())).title());
            // Takes the number behind the "ar" prefix, so a song of ar4 must sit on al4.
            QCOMPARE(item.albumId(), s("al") + item.artistId()->mid(2));
            QCOMPARE(fileOf(item.source()), sampleFile);
            // Lengths run from 180 to 239 seconds: for i = 6, 66 mod 60 = 6 gives 186 seconds.
            QCOMPARE(item.source()->duration(), std::chrono::microseconds(std::chrono::seconds(180 + (11 * i) % 60)));
            QCOMPARE(item.isExplicit(), j == 3);
            break;
        case MediaKind::Podcast:
            QCOMPARE(item.subtitle(), *item.genre() + s(" · Weekly"));
            QCOMPARE(fileOf(item.source()), sampleFile);
            QCOMPARE(item.source()->duration(), std::chrono::microseconds(std::chrono::minutes(i % 30 + 25)));
            break;
        case MediaKind::Movie:
            QCOMPARE(item.subtitle(), *item.genre());
            QCOMPARE(fileOf(item.source()), fileOf(i % 2 == 1 ? sampleVideoA(1s) : sampleVideoB(1s)));
            // For i = 14, 42 mod 40 = 2 gives 82 minutes.
            QCOMPARE(item.source()->duration(), std::chrono::microseconds(std::chrono::minutes(80 + (3 * i) % 40)));
            break;
        case MediaKind::Series: QCOMPARE(item.subtitle(), *item.genre()); break;
        case MediaKind::Artist: QCOMPARE(item.subtitle(), s("Artist")); break;
        // The kinds table has no album entry, so this case is reached only if one is added there.
        case MediaKind::Album: QFAIL("no filler albums"); break;
        }
        // Fields that belong to songs must stay unset on the other kinds, and series and artists
        // must have nothing to play.
        if (kind != MediaKind::Song) {
            QVERIFY2(!item.artistId() && !item.albumId() && !item.isExplicit(), where);
            if (kind == MediaKind::Series || kind == MediaKind::Artist) QCOMPARE(item.source(), std::nullopt);
        }
    }
    QCOMPARE(titles.size(), 60);
}

void TestDemoCatalog::albums_data() {
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<int>("artSeed");
    // Each track list starts with the fixed song of that number, followed by the generated songs
    // of the same artist in ascending order. The lists follow from the songArtists cycle in
    // fillerRules, so a change to that cycle changes these rows too.
    QTest::newRow("al1") << split("sg1 xsong1 xsong6 xsong11") << 81;
    QTest::newRow("al2") << split("sg2 xsong2 xsong7") << 83;
    QTest::newRow("al3") << split("sg3 xsong3 xsong8") << 87;
    QTest::newRow("al4") << split("sg4 xsong0 xsong5 xsong10") << 89;
    QTest::newRow("al5") << split("sg5 xsong4 xsong9") << 91;
    QTest::newRow("al6") << QStringList() << 93;
}

void TestDemoCatalog::albums() {
    QFETCH(QStringList, tracks);
    QFETCH(int, artSeed);
    const QString albumId = s(QTest::currentDataTag());
    const QString artistId = s("ar") + albumId.mid(2);
    QCOMPARE(demoAlbumDetails().constFind(albumId)->trackIds(), tracks);
    const MediaItem &album = byId(QTest::currentDataTag());
    QCOMPARE(album.kind(), MediaKind::Album);
    QCOMPARE(album.artSeed(), artSeed);
    QCOMPARE(album.artistId(), artistId);
    QCOMPARE(album.subtitle(), byId(qPrintable(artistId)).title());
    QCOMPARE(album.genre(), byId(qPrintable(artistId)).genre());
    // An album takes the year of its newest track. It starts out empty rather than 0, so that al6,
    // which has no tracks, is expected to have no year at all.
    std::optional<int> latest;
    for (const QString &id : tracks) latest = std::max(latest.value_or(0), *byId(qPrintable(id)).year());
    QCOMPARE(album.year(), latest);
    QCOMPARE(idsOf(demoAlbumItems()), split("al1 al2 al3 al4 al5 al6"));
}

void TestDemoCatalog::artistProfiles() {
    QCOMPARE(demoArtistProfiles().size(), 6);
    for (const QString &artistId : split("ar1 ar2 ar3 ar4 ar5 ar6")) {
        const ArtistProfile &profile = *demoArtistProfiles().constFind(artistId);
        const MediaItem &artist = byId(qPrintable(artistId));
        QCOMPARE(profile.artistItemId(), artistId);
        QVERIFY(!profile.bio().isEmpty());
        QCOMPARE(profile.listeners(), artist.artSeed() * 137003);
        QVERIFY(profile.topSongIds().size() <= 5);
        // Starts above the highest rating, so the first song passes. After that each rating may
        // equal the one before but not exceed it, which checks that the songs run from best to
        // worst.
        double previous = 100;
        for (const QString &songId : profile.topSongIds()) {
            const MediaItem &song = byId(qPrintable(songId));
            QCOMPARE(song.artistId(), artistId);
            QVERIFY(*song.rating() <= previous);
            previous = *song.rating();
        }
    }
    const ArtistProfile &ar1 = *demoArtistProfiles().constFind(s("ar1"));
    // Compared as sets, because the order was already checked through the ratings in the loop
    // above.
    QCOMPARE(QSet<QString>(ar1.topSongIds().cbegin(), ar1.topSongIds().cend()),
             QSet<QString>({s("sg1"), s("xsong1"), s("xsong6"), s("xsong11")}));
    QCOMPARE(ar1.albumIds(), split("al1"));
    QCOMPARE(demoArtistProfiles().constFind(s("ar6"))->albumIds(), QStringList());
    QCOMPARE(demoArtistProfiles().constFind(s("ar6"))->topSongIds(), QStringList());
}

void TestDemoCatalog::seriesDetails() {
    QCOMPARE(demoSeriesDetails().size(), 1);
    const SeriesDetail &series = *demoSeriesDetails().constFind(s("sr1"));
    QCOMPARE(series.seriesId(), s("sr1"));
    QCOMPARE(series.seasons().size(), 2);
    // Counts episodes across both seasons and is not reset, so the two sample videos keep
    // alternating over the season break: season 1 ends with count 2 on video B, and season 2
    // starts with count 3 on video A.
    int running = 0;
    for (int season = 1; season <= 2; ++season) {
        const Season &s_ = series.seasons()[season - 1];
        QCOMPARE(s_.number(), season);
        QCOMPARE(s_.episodes().size(), 3);
        for (int number = 1; number <= 3; ++number, ++running) {
            const Episode &episode = s_.episodes()[number - 1];
            QCOMPARE(episode.id(), QStringLiteral("sr1-s%1e%2").arg(season).arg(number));
            QCOMPARE(episode.seasonNumber(), season);
            QCOMPARE(episode.episodeNumber(), number);
            QVERIFY(!episode.title().isEmpty());
            QVERIFY(episode.duration() >= 43min && episode.duration() <= 49min);
            QCOMPARE(episode.source().duration(), episode.duration());
            QCOMPARE(fileOf(episode.source()), fileOf(running % 2 == 0 ? sampleVideoB(1s) : sampleVideoA(1s)));
            QCOMPARE(episode.introStart(), std::chrono::microseconds(0));
            QCOMPARE(episode.introEnd(), std::chrono::microseconds(30s));
            // Only the first episode has a recap and a subtitle file. The others must leave both
            // unset instead of holding a zero or an empty path.
            const bool first = season == 1 && number == 1;
            QCOMPARE(episode.recapEnd(), first ? std::optional<std::chrono::microseconds>(20s) : std::nullopt);
            QCOMPARE(episode.subtitleAsset(),
                     first ? std::optional<QString>(s("assets/subs/midnight-circuit.vtt")) : std::nullopt);
        }
    }
}

void TestDemoCatalog::exploreItems_data() {
    QTest::addColumn<std::optional<MediaKind>>("kind");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("ids");
    // With no kind and no query the result must be the full catalog in its own order.
    QTest::newRow("everything") << std::optional<MediaKind>() << QString() << idsOf(allCatalogItems());
    QTest::newRow("blank query") << std::optional<MediaKind>() << s("  \t ") << idsOf(allCatalogItems());
    // Results keep catalog order, where the generated items come before pc1 to pc4.
    QTest::newRow("podcasts: generated, then fixed")
        << std::optional<MediaKind>(MediaKind::Podcast) << QString()
        << split("xpodcast0 xpodcast1 xpodcast2 xpodcast3 xpodcast4 xpodcast5 xpodcast6 xpodcast7 xpodcast8 "
                 "xpodcast9 xpodcast10 xpodcast11 pc1 pc2 pc3 pc4");
    // The text is the artist's name, which these songs carry as their subtitle. The song filter
    // matters: without it the artist item ar1, whose title is the same text, would match as well.
    QTest::newRow("query on subtitle, trimmed, any case")
        << std::optional<MediaKind>(MediaKind::Song) << s("  NOVA rey ") << split("sg1 xsong1 xsong6 xsong11");
    QTest::newRow("query on title") << std::optional<MediaKind>() << s("midnight circ") << split("mv1");
    // Empty although six albums exist, because the search covers the catalog list, which leaves
    // albums out.
    QTest::newRow("no albums") << std::optional<MediaKind>(MediaKind::Album) << QString() << QStringList();
    QTest::newRow("nothing matches") << std::optional<MediaKind>() << s("zzz") << QStringList();
}

void TestDemoCatalog::exploreItems() {
    QFETCH(std::optional<MediaKind>, kind);
    QFETCH(QString, query);
    QFETCH(QStringList, ids);
    // The qualifier is needed: inside this class the plain name finds the test slot itself, which
    // hides the function under test.
    QCOMPARE(idsOf(vel::exploreItems(kind, query)), ids);
}

void TestDemoCatalog::mediaFilesExist() {
    const QDir folder(sampleMediaDir());
    // The media files are generated separately, so a checkout without them skips this test instead
    // of failing.
    if (!folder.exists()) QSKIP("the sample media have not been generated (scripts/setup)");
    const QList<MediaSource> sources = allSources();
    QVERIFY(sources.size() > 80);
    QSet<QString> files;
    for (const MediaSource &source : sources) {
        // A source may have only one of the two addresses, so the unset one is passed over.
        for (const auto &url : {source.audioUrl(), source.videoUrl()}) {
            if (!url) continue;
            QVERIFY2(url->isLocalFile(), qPrintable(url->toString()));
            QVERIFY2(QFileInfo::exists(url->toLocalFile()), qPrintable(url->toString()));
            // Compares the start of the resolved folder path, so that links and ".." parts cannot
            // hide a file lying outside the sample folder. Files in subfolders would pass.
            QCOMPARE(QFileInfo(url->toLocalFile()).dir().canonicalPath().left(folder.canonicalPath().size()),
                     folder.canonicalPath());
            files.insert(QFileInfo(url->toLocalFile()).fileName());
        }
    }
    // Works in both directions: a source naming any other file fails, and so does a sample file
    // that no source uses.
    QCOMPARE(files, QSet<QString>({s("song1.m4a"), s("song2.m4a"), s("song3.m4a"), s("song4.mp3"),
                                   s("film.mp4"), s("episode.mp4")}));
}

void TestDemoCatalog::mediaFolderOverride() {
    // Remembers the value set outside the test. An unset variable reads as empty here, and writing
    // that back has the same effect, since empty counts as unset.
    const QByteArray outside = qgetenv("VELNORIA_MEDIA_DIR");
    const QString other = QDir(vel::test::tempRoot()).absoluteFilePath(s("media"));
    qputenv("VELNORIA_MEDIA_DIR", other.toUtf8());
    const QUrl url = sampleMediaUrl(s("track1.m4a"));
    qputenv("VELNORIA_MEDIA_DIR", QByteArray());
    const QString built = sampleMediaDir();
    // Restored before the first comparison, because a failing QCOMPARE leaves the function at once
    // and would otherwise leave the changed variable to later tests.
    qputenv("VELNORIA_MEDIA_DIR", outside);
    QCOMPARE(url, QUrl::fromLocalFile(other + s("/track1.m4a")));
    // An empty variable counts as unset.
    QCOMPARE(QDir(built).canonicalPath(), QDir(test::mediaPath()).canonicalPath());
    // Six sample songs over four files: the numbers wrap.
    QCOMPARE(fileOf(sampleSong(5, 1s)), s("song1.m4a"));
    // With four files, song 6 wraps to 6 - 4 = 2.
    QCOMPARE(fileOf(sampleSong(6, 1s)), s("song2.m4a"));
}

void TestDemoCatalog::textAssets_data() {
    QTest::addColumn<QString>("asset");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("lyrics of sg1") << s("assets/lyrics/afterglow.lrc") << s("[ti:Afterglow]");
    QTest::newRow("lyrics of sg2") << s("assets/lyrics/static-bloom.lrc") << s("[ti:Static Bloom]");
    QTest::newRow("subtitles") << s("assets/subs/midnight-circuit.vtt") << s("WEBVTT");
}

void TestDemoCatalog::textAssets() {
    QFETCH(QString, asset);
    QFETCH(QString, firstLine);
    // The prefix ":/" reads the file from the Qt resources built into the program, so this needs
    // no file on disk.
    QFile file(s(":/") + asset);
    // Text mode turns Windows line ends into a plain newline, so the first line has no stray
    // carriage return when it is compared.
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(asset));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), firstLine);
    QVERIFY(lines.size() > 6);
}

void TestDemoCatalog::followsFeed_data() {
    QTest::addColumn<QStringList>("liked");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("nothing liked") << QStringList() << QStringList();
    // Likes share one list with follows. Only entries starting with "artist:" count as follows, so
    // plain item ids give nothing.
    QTest::newRow("likes but no follows") << split("sg1 mv3") << QStringList();
    QTest::newRow("one artist, in catalog order")
        << split("sg1 artist:ar1 mv3") << split("sg1 xsong1 xsong6 xsong11");
    // The follows name ar4 first, yet the feed begins with sg2: the order comes from the catalog,
    // not from the list of follows.
    QTest::newRow("two artists") << split("artist:ar4 artist:ar2")
                                 << split("sg2 sg4 xsong0 xsong2 xsong5 xsong7 xsong10");
    QTest::newRow("an artist without items") << split("artist:ar6") << QStringList();
    QTest::newRow("an unknown artist") << split("artist:nobody") << QStringList();
}

void TestDemoCatalog::followsFeed() {
    QFETCH(QStringList, liked);
    QFETCH(QStringList, items);
    auto preferences = PreferencesStore::inMemory();
    preferences->setStringList(s("favorites.p1"), liked);
    // Another profile's follows are not this profile's.
    preferences->setStringList(s("favorites.p2"), split("artist:ar3"));
    // The likes are stored under "favorites." plus the profile id, so the active id decides which
    // list is read.
    activeProfileId().setValue(s("p1"));
    // The repository gets a bare pointer, so the store stays owned by the test and is declared
    // first in order to outlive it.
    const DemoFollowsRepository repository(preferences.get());
    const FollowsFeed feed = repository.feed();
    QCOMPARE(idsOf(feed.items), items);
    for (const MediaItem &item : feed.items) QVERIFY(item.kind() != MediaKind::Artist);

    // The same repository object must now give the items of the other profile, so it has to look
    // up the active id on each call and not keep the one from its construction.
    activeProfileId().setValue(s("p2"));
    QCOMPARE(idsOf(repository.feed().items), split("sg3 xsong3 xsong8"));
    activeProfileId().setValue(s("p1"));
}

// Without a store there are no follows to read, and the result must equal a default-built feed
// rather than crash.
void TestDemoCatalog::followsFeedWithoutPreferences() {
    QCOMPARE(DemoFollowsRepository(nullptr).feed(), FollowsFeed{});
}

// The class is declared in a source file, so the generated moc code has to be included after it,
// or the meta-object of the class would not be defined.
VEL_TEST_MAIN_CORE(TestDemoCatalog)
#include "tst_demo_catalog.moc"
