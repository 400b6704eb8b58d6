// What reading the service's detail answers costs, next to a bare parse of the
// same text: a series of 10 seasons × 30 episodes and an album of 500 songs.
#include "core/data/detail_bundles.h"
#include "core/utils/json.h"
#include "features/details/data/media_mapper.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds two large JSON answers as text and times reading each one in two ways: parsed only, and
// parsed then mapped into a SeriesBundle or an AlbumBundle. The text is made before the loop and
// parsed inside it, so the mapped figure less the bare one is roughly the cost of the mappers and
// the bundle. The benchmarks share no state; each builds its own text. The registrations stand
// below the functions, each bare parse next to its mapped partner.
std::string seriesAnswer() {
    vel::Json seasons = vel::Json::array();
    for (int s = 1; s <= 10; ++s) {
        vel::Json episodes = vel::Json::array();
        // The stream number is s * 100 + e, unique because e stays below 100: season 3, episode 7
        // gives 307.
        for (int e = 1; e <= 30; ++e)
            episodes.push_back({{"id", "sr-s" + std::to_string(s) + "e" + std::to_string(e)},
                                {"number", e},
                                {"title", "Episode " + std::to_string(e) + " &amp; more"},
                                {"duration_ms", 2700000 + e},
                                {"stream_url", "https://cdn.velnoria.example/v/" + std::to_string(s * 100 + e) + ".m3u8"},
                                {"artwork_url", "https://img.velnoria.example/e/" + std::to_string(e) + ".jpg"},
                                {"synopsis", "A synopsis of the episode that runs to a sentence or two."}});
        // Moved, not copied, since the array is built afresh for the next season.
        seasons.push_back({{"number", s}, {"episodes", std::move(episodes)}});
    }
    vel::Json answer = {{"id", "sr"},          {"title", "A Series"}, {"genre", "Drama"},  {"year", 2022},
                        {"rating", 8.3},       {"description", "Long description."},    {"content_advisory", {"violence"}},
                        {"artwork_url", "https://img.velnoria.example/s.jpg"},          {"seasons", std::move(seasons)}};
    return answer.dump();
}

// Gives the 500 songs the artist and album ids of the enclosing album, ar1 and al1, so the text is
// one consistent album in which only song ids, titles, streams and durations change.
std::string albumAnswer() {
    vel::Json songs = vel::Json::array();
    for (int i = 1; i <= 500; ++i)
        songs.push_back({{"id", "sg" + std::to_string(i)},
                         {"title", "Song " + std::to_string(i)},
                         {"subtitle", "An Artist"},
                         {"stream_url", "https://cdn.velnoria.example/a/" + std::to_string(i) + ".m4a"},
                         {"duration_ms", 200000 + i},
                         {"artist_id", "ar1"},
                         {"album_id", "al1"},
                         {"artwork_url", "https://img.velnoria.example/al1.jpg"}});
    vel::Json answer = {{"id", "al1"},       {"title", "An Album"},  {"artist_name", "An Artist"},
                        {"artist_id", "ar1"}, {"genre_slug", "pop"}, {"year", 2024},
                        {"songs", std::move(songs)}};
    return answer.dump();
}

void BM_SeriesBareParse(benchmark::State &state) {
    const std::string text = seriesAnswer();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}

void BM_SeriesMapped(benchmark::State &state) {
    const std::string text = seriesAnswer();
    for (auto _ : state) {
        const vel::Json answer = vel::json::parse(text);
        QList<vel::Season> seasons;
        // The entries come out of answer, which is read once more below for the series item, so it
        // must stay alive until the bundle is built.
        for (const vel::Json &entry : vel::strictObjectList(answer, "seasons")) seasons.push_back(vel::seasonFromJson(entry));
        benchmark::DoNotOptimize(vel::SeriesBundle(vel::seriesItemFromJson(answer), std::move(seasons)));
    }
}

void BM_AlbumBareParse(benchmark::State &state) {
    const std::string text = albumAnswer();
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}

void BM_AlbumMapped(benchmark::State &state) {
    const std::string text = albumAnswer();
    for (auto _ : state) {
        const vel::Json answer = vel::json::parse(text);
        QList<vel::MediaItem> tracks;
        for (const vel::Json &entry : vel::strictObjectList(answer, "songs")) tracks.push_back(vel::songItemFromJson(entry));
        // Item and artist stub both come from the album's own answer, so no second document is
        // parsed; the tracks are moved in to avoid copying the list.
        benchmark::DoNotOptimize(vel::AlbumBundle(vel::albumItemFromJson(answer), std::move(tracks), vel::artistStubFromJson(answer)));
    }
}

} // namespace

BENCHMARK(BM_SeriesBareParse);
BENCHMARK(BM_SeriesMapped);
BENCHMARK(BM_AlbumBareParse);
BENCHMARK(BM_AlbumMapped);
BENCHMARK_MAIN();
