// What bringing the cache mirror back costs at start-up: a full mirror of 48
// entries of realistic size (detail bundles with their lists, a home feed of
// eleven sections, explore pages), hydrated before the first window shows.
// "budget_%" is the share of a 100 ms start-up budget one hydrate takes.
#include "core/cache/app_cache.h"
#include "core/cache/persistent_cache_store.h"
#include "core/data/detail_bundles.h"
#include "core/data/explore_page.h"
#include "core/models/home_feed.h"
#include "core/storage/preferences_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

using namespace std::chrono_literals;
using vel::MediaItem;
using vel::MediaKind;
using vel::MediaSource;

// Items with the fields a service fills: signed sources, artwork, ratings,
// descriptions, release dates.
MediaItem richItem(MediaKind kind, int i) {
    const QString n = QString::number(i);
    // Remainders keep each part in range: months 1 to 12, hours 0 to 23, and days 1 to 28 so that
    // February is valid too. Item 900 gets 2015-01-05 12:00 UTC.
    const QDateTime released(QDate(2015 + i % 9, 1 + i % 12, 1 + i % 28), QTime(i % 24, 0), QTimeZone::utc());
    const QString art = QStringLiteral("https://img.velnoria.example/") + n + QStringLiteral(".jpg");
    switch (kind) {
    // Both kinds share the v- prefix, so a movie and a series with the same number have the same
    // id and differ by kind. Only the second address of the source is filled; podcasts and songs
    // fill the first.
    case MediaKind::Movie:
    case MediaKind::Series:
        return MediaItem(
            QStringLiteral("v-") + n, QStringLiteral("A Film Title ") + n, QStringLiteral("Drama · 2019"), kind,
            1000003LL * i,
            {.source = MediaSource(std::nullopt,
                                   QUrl(QStringLiteral("https://cdn.velnoria.example/v/") + n +
                                        QStringLiteral("/master.m3u8?X-Amz-Date=20240501T123000Z&X-Amz-Expires=3600"
                                                       "&X-Amz-Signature=9f86d081884c7d659a2feaa0c55ad015")),
                                   5400s),
             .genre = QStringLiteral("Drama"),
             .year = 2019,
             .rating = 7.4,
             .description = QStringLiteral("A long synopsis of the title that runs to a couple of sentences, as the "
                                           "detail pages show it under the title and the rating."),
             .advisories = {QStringLiteral("violence"), QStringLiteral("language")},
             .trailerSource = MediaSource(std::nullopt, QUrl(QStringLiteral("https://cdn.velnoria.example/t/") + n), 120s),
             .artworkUrl = art,
             .backdropUrl = art,
             .contentRating = vel::ContentRating({.ageRating = 15,
                                                  .ratingLabel = QStringLiteral("15+"),
                                                  .contentAdvisory = QStringList{QStringLiteral("violence")}}),
             .views = 120000 + i,
             .releasedAt = released});
    case MediaKind::Podcast:
        return MediaItem(QStringLiteral("p-") + n, QStringLiteral("Episode ") + n, QStringLiteral("A Show"), kind, i,
                         {.source = MediaSource(QUrl(QStringLiteral("https://cdn.velnoria.example/p/") + n +
                                                     QStringLiteral(".mp3")),
                                                std::nullopt, 3600s),
                          .description = QStringLiteral("Show notes of a few lines."),
                          .artworkUrl = art,
                          .releasedAt = released,
                          .isPodcastEpisode = true});
    case MediaKind::Artist:
    case MediaKind::Album:
        return MediaItem(QStringLiteral("a-") + n, QStringLiteral("Name ") + n, QStringLiteral("Pop"), kind, i,
                         {.year = 2020, .artistId = QStringLiteral("ar-") + n, .artworkUrl = art, .views = 990000 + i});
    // Any kind not named above comes back as a Song, whatever was asked for; in this file only
    // Song gets here.
    default:
        // Songs share 50 artists and 200 albums through the remainders, with id and name taken
        // from the same number: song 107 gets artist-7 and album-107.
        return MediaItem(
            QStringLiteral("s-") + n, QStringLiteral("Song Title ") + n, QStringLiteral("Artist ") + n, MediaKind::Song,
            7919LL * i,
            {.source = MediaSource(QUrl(QStringLiteral("https://cdn.velnoria.example/a/") + n +
                                        QStringLiteral(".m4a?expires=1714570200&signature=e3b0c44298fc1c149afb")),
                                   std::nullopt, 180s),
             .genre = QStringLiteral("Pop"),
             .year = 2020 + i % 4,
             .artistId = QStringLiteral("artist-") + QString::number(i % 50),
             .albumId = QStringLiteral("album-") + QString::number(i % 200),
             .artworkUrl = art,
             .artistName = QStringLiteral("Artist ") + QString::number(i % 50),
             .albumName = QStringLiteral("Album ") + QString::number(i % 200),
             .views = 5000 + i,
             .releasedAt = released});
    }
}

// Each seed opens a block of 100 numbers, so lists of one kind with different seeds don't overlap
// while count is at most 100: seed 7 and count 20 give 700 to 719. The same kind and seed repeat
// the same items, which is how several cached entries come to hold the same titles.
QList<MediaItem> items(MediaKind kind, int count, int seed) {
    QList<MediaItem> out;
    for (int i = 0; i < count; ++i) out << richItem(kind, seed * 100 + i);
    return out;
}

// Makes 158 items in all: 5 in sliders, 132 in sections, 6 in history, then 5 series and 10
// movies.
vel::HomeFeed homeFeed() {
    QList<vel::SliderItem> sliders;
    for (int i = 0; i < 5; ++i)
        sliders << vel::SliderItem(QStringLiteral("NEW"), QStringLiteral("Slide %1").arg(i), QStringLiteral("sub"), i,
                                   QStringLiteral("v-%1").arg(i), richItem(MediaKind::Movie, i));
    QList<vel::MediaSection> sections;
    // Even sections hold movies and odd ones songs, so the 11 split into 6 and 5, each of 12 items
    // in its own number block.
    for (int s = 0; s < 11; ++s)
        sections << vel::MediaSection(QStringLiteral("section_%1").arg(s), QStringLiteral("Section %1").arg(s),
                                      items(s % 2 ? MediaKind::Song : MediaKind::Movie, 12, s));
    QList<vel::HistoryEntry> history;
    for (int i = 0; i < 6; ++i) history << vel::HistoryEntry(richItem(MediaKind::Movie, 900 + i), 0.1 * i);
    return vel::HomeFeed(sliders, sections, history, items(MediaKind::Series, 5, 20), items(MediaKind::Movie, 10, 21));
}

// Builds 4 seasons of 10 episodes, 40 in all. Seed, season and episode go into each id, as in
// ep-2-3-7, so ids stay distinct across the six cached series.
vel::SeriesBundle seriesBundle(int seed) {
    QList<vel::Season> seasons;
    for (int s = 1; s <= 4; ++s) {
        QList<vel::Episode> episodes;
        for (int e = 1; e <= 10; ++e)
            episodes << vel::Episode(
                QStringLiteral("ep-%1-%2-%3").arg(seed).arg(s).arg(e), s, e, QStringLiteral("Episode %1").arg(e), 2700s,
                MediaSource(std::nullopt, QUrl(QStringLiteral("https://cdn.velnoria.example/e/%1/%2/%3.m3u8").arg(seed).arg(s).arg(e)),
                            2700s),
                {.introStart = 30s, .introEnd = 90s, .synopsis = QStringLiteral("What happens in this episode.")});
        seasons << vel::Season(s, episodes);
    }
    return vel::SeriesBundle(richItem(MediaKind::Series, seed), seasons);
}

// The 48 entries of a full mirror, spread over the three buckets the way a
// session of browsing leaves them.
void fillMirror(vel::PersistentCacheStore &store) {
    // std::any keeps the exact type it is given, so the type of the argument decides what kind of
    // value reaches the store.
    auto save = [&](const char *bucket, const QString &key, std::any value) {
        store.save(QString::fromLatin1(bucket), key, vel::CacheEntry<std::any>{std::move(value), {}, 0});
    };
    // The saves below come to 1 home, 38 details and 9 explore entries, 48 in all, each under its
    // own key. BM_HydrateMirror refuses to run unless that equals kMaxEntries, so a changed loop
    // count must be made up elsewhere.
    save("home", QStringLiteral("home"), homeFeed());
    for (int i = 0; i < 8; ++i)
        save("details", QStringLiteral("track:%1").arg(i),
             vel::TrackBundle(richItem(MediaKind::Song, i), items(MediaKind::Song, 12, i), items(MediaKind::Song, 10, i + 1),
                              items(MediaKind::Album, 8, i), richItem(MediaKind::Artist, i)));
    for (int i = 0; i < 6; ++i)
        save("details", QStringLiteral("album:%1").arg(i),
             vel::AlbumBundle(richItem(MediaKind::Album, i), items(MediaKind::Song, 14, i), richItem(MediaKind::Artist, i)));
    for (int i = 0; i < 6; ++i) save("details", QStringLiteral("series:%1").arg(i), seriesBundle(i));
    for (int i = 0; i < 4; ++i)
        save("details", QStringLiteral("podcast:%1").arg(i),
             vel::PodcastBundle(richItem(MediaKind::Podcast, i), items(MediaKind::Podcast, 8, i),
                                items(MediaKind::Podcast, 25, i + 1)));
    // richItem gives artist i the id a-i, and the profile gets the same id so that the two halves
    // of the bundle agree.
    for (int i = 0; i < 4; ++i)
        save("details", QStringLiteral("artist:%1").arg(i),
             vel::ArtistBundle(richItem(MediaKind::Artist, i),
                               vel::ArtistProfile(QStringLiteral("a-%1").arg(i), QStringLiteral("A biography of a few lines."),
                                                  120000, {QStringLiteral("s-1"), QStringLiteral("s-2")}, {QStringLiteral("al-1")}),
                               items(MediaKind::Song, 10, i), items(MediaKind::Album, 10, i)));
    for (int i = 0; i < 4; ++i) save("details", QStringLiteral("movie:%1").arg(i), richItem(MediaKind::Movie, i));
    // These are the same twelve songs as the first list of track:i, since kind, count and seed
    // match.
    for (int i = 0; i < 6; ++i)
        save("details", QStringLiteral("audioRelated:%1").arg(i), items(MediaKind::Song, 12, i));
    for (int i = 0; i < 4; ++i)
        save("explore", QStringLiteral("page:films:%1").arg(i), vel::ExplorePage(items(MediaKind::Movie, 24, i), true));
    for (int i = 0; i < 2; ++i) save("explore", QStringLiteral("search:q%1").arg(i), items(MediaKind::Song, 20, i));
    save("explore", QStringLiteral("trending#all"), items(MediaKind::Movie, 20, 7));
    // A braced list has no type of its own for std::any to hold, so the list types here and on the
    // next save are spelled out.
    save("explore", QStringLiteral("categories"), QStringList{QStringLiteral("Drama"), QStringLiteral("Comedy")});
    save("explore", QStringLiteral("years"), QList<int>{2024, 2023, 2022, 2021});
}

// Adds up the values under the cache. prefix as UTF-8 bytes; QString's own size counts UTF-16
// units and would undercount characters such as the middle dot. Keys are not counted, and a key
// without a value adds nothing.
qint64 mirrorBytes(const vel::PreferencesStore &prefs) {
    qint64 bytes = 0;
    for (const auto &key : prefs.keysWithPrefix(QStringLiteral("cache.")))
        bytes += prefs.getString(key).value_or(QString()).toUtf8().size();
    return bytes;
}

// Adds the counters after the timed loop. With 500 ms over 100 passes budget_% is 5; with no
// passes it is 0, which avoids a division by zero. A null last means that no cache was made, and
// the restored counter is then left out.
void reportBudget(benchmark::State &state, double totalMs, const vel::PreferencesStore &prefs,
                  const vel::AppCache *last) {
    // Milliseconds per hydrate are also its percentage of a 100 ms budget.
    state.counters["budget_%"] = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0.0;
    state.counters["mirror_KiB"] = static_cast<double>(mirrorBytes(prefs)) / 1024.0;
    if (last) state.counters["restored"] = last->home().size() + last->details().size() + last->explore().size();
}

// Hydrate alone: preferences are read from their in-memory copy.
void BM_HydrateMirror(benchmark::State &state) {
    auto prefs = vel::PreferencesStore::inMemory();
    vel::PersistentCacheStore store(*prefs);
    fillMirror(store);
    // After SkipWithError the loop body doesn't run, so cache stays null and reportBudget sees
    // zero iterations.
    if (store.manifest().size() != vel::PersistentCacheStore::kMaxEntries) state.SkipWithError("mirror not full");
    std::unique_ptr<vel::AppCache> cache;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // A new cache for each pass, so hydrate starts from empty. The assignment also destroys
        // the previous cache, and that cost falls inside the timing.
        cache = std::make_unique<vel::AppCache>();
        store.hydrate(*cache);
        benchmark::DoNotOptimize(cache->details().size());
    }
    reportBudget(state, timer.nsecsElapsed() / 1e6, *prefs, cache.get());
}
BENCHMARK(BM_HydrateMirror)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the preferences file (which loads every row into memory) and then
// hydrating: the whole start-up cost of the mirror.
void BM_OpenPreferencesAndHydrate(benchmark::State &state) {
    // Declared first, so the directory is removed only after the preferences and the cache below
    // are gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.sqlite"));
    {
        // Fills the file through an object of its own, flushed and destroyed before the clock
        // starts, so each timed pass opens a finished file.
        auto prefs = vel::PreferencesStore::open(path);
        vel::PersistentCacheStore store(*prefs);
        fillMirror(store);
        prefs->flush();
    }
    std::unique_ptr<vel::AppCache> cache;
    std::unique_ptr<vel::PreferencesStore> prefs;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        // The new store is opened before the assignment destroys the old one, so from the second
        // pass on two exist for a moment and the old one's destruction is timed too.
        prefs = vel::PreferencesStore::open(path);
        cache = std::make_unique<vel::AppCache>();
        vel::PersistentCacheStore store(*prefs);
        store.hydrate(*cache);
        benchmark::DoNotOptimize(cache->details().size());
    }
    reportBudget(state, timer.nsecsElapsed() / 1e6, *prefs, cache.get());
}
BENCHMARK(BM_OpenPreferencesAndHydrate)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under the hydrate: parsing the same 48 texts and nothing else.
void BM_ParseMirrorOnly(benchmark::State &state) {
    auto prefs = vel::PreferencesStore::inMemory();
    vel::PersistentCacheStore store(*prefs);
    fillMirror(store);
    QList<std::string> texts;
    // Texts are read and converted to std::string before the loop, leaving only the parse to be
    // timed.
    for (const auto &key : prefs->keysWithPrefix(QStringLiteral("cache.")))
        texts << vel::json::toStd(prefs->getString(key).value_or(QString()));
    for (auto _ : state)
        for (const auto &text : texts) benchmark::DoNotOptimize(vel::json::parse(text));
}
BENCHMARK(BM_ParseMirrorOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// One save on a full mirror (a track bundle, then the 48-pair manifest): what
// each put() costs the event loop a turn later.
void BM_SaveOneBundle(benchmark::State &state) {
    auto prefs = vel::PreferencesStore::inMemory();
    vel::PersistentCacheStore store(*prefs);
    fillMirror(store);
    // Built once, outside the loop, so building the bundle isn't timed. Unlike the track bundles
    // in fillMirror, it is given no artist.
    const vel::CacheEntry<std::any> entry{
        vel::TrackBundle(richItem(MediaKind::Song, 1), items(MediaKind::Song, 12, 1), items(MediaKind::Song, 10, 2),
                         items(MediaKind::Album, 8, 1)),
        {},
        0};
    int i = 0;
    // Keys run from track:0 to track:7 and round again, all already saved by fillMirror, so each
    // save replaces an entry and the mirror stays at 48.
    for (auto _ : state) store.save(QStringLiteral("details"), QStringLiteral("track:%1").arg(i++ % 8), entry);
}
BENCHMARK(BM_SaveOneBundle)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
