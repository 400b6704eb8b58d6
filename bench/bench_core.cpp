// Costs of the primitives everything else stands on.
#include "core/storage/preferences_store.h"
#include "core/utils/json.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times two costs: reading typed fields out of a JSON array, beside a bare nlohmann parse of the
// same text, and flushing one preference at a time to a file. The two JSON benchmarks get their
// text from sampleArray before the loop and parse it inside, so they differ by the field reads and
// whatever vel::json::parse adds.
std::string sampleArray(int n) {
    vel::Json arr = vel::Json::array();
    for (int i = 0; i < n; ++i) {
        vel::Json o;
        o["id"] = "item-" + std::to_string(i);
        o["title"] = "Title " + std::to_string(i);
        o["views"] = i * 17;
        o["rating"] = 4.5;
        o["releasedAt"] = "2024-05-01T12:30:00.000Z";
        arr.push_back(std::move(o));
    }
    return vel::json::dump(arr);
}

void BM_TypedRead(benchmark::State &state) {
    const std::string text = sampleArray(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const vel::Json doc = vel::json::parse(std::string_view(text));
        std::int64_t sum = 0;
        for (const auto &o : doc) {
            sum += vel::json::required<std::int64_t>(o, "views");
            benchmark::DoNotOptimize(vel::json::required<QString>(o, "title"));
            benchmark::DoNotOptimize(vel::json::optional<QDateTime>(o, "releasedAt"));
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts array elements, not passes: with Arg(1000) each pass adds 1000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TypedRead)->Arg(1000);

void BM_BareParse(benchmark::State &state) {
    const std::string text = sampleArray(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareParse)->Arg(1000);

void BM_PreferencesCommit(benchmark::State &state) {
    QTemporaryDir dir;
    auto store = vel::PreferencesStore::open(dir.path() + QStringLiteral("/p.sqlite"));
    const QString value(static_cast<int>(state.range(0)), QLatin1Char('x'));
    int i = 0;
    for (auto _ : state) {
        // Keys go round from 0 to 47, so after 48 passes each write replaces an earlier value
        // instead of growing the set.
        store->setString(QStringLiteral("cache.entry.%1").arg(i++ % 48), value);
        // Flushed in each pass, so the figure covers one value at a time, not a batch.
        store->flush();
    }
}
BENCHMARK(BM_PreferencesCommit)->Arg(256)->Arg(64 * 1024);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
