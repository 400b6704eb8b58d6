// What the search source adds over a bare QNetworkAccessManager GET of the
// same "/search" address from the service emulator, read to the end: the API
// client, the content-item reader and the page's bookkeeping. A 20-item page
// from the sample catalog and a scripted 200-item page.
#include "core/network/api_client.h"
#include "features/explore/search_results_repository.h"
#include "support/emulator.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

namespace {

// Started by the first caller and shared by all benchmarks. A failed start ends the process
// through qFatal, so the reference is always usable.
vel::test::Emulator &emulator() {
    static auto *e = [] {
        auto *started = new vel::test::Emulator();
        QString error;
        if (!started->start(&error)) qFatal("emulator: %s", qPrintable(error));
        return started;
    }();
    return *e;
}

// Any size other than 20 gets the "big" tab, so a new page size would also need a scripted answer
// of its own. The returned references point to statics and stay valid.
const vel::ExploreResultsFilter &filterFor(int pageSize) {
    // The 200-item page comes from a scripted answer on its own tab.
    static const auto sample = vel::ExploreResultsFilter::forTab(QStringLiteral("everything"));
    static const auto big = vel::ExploreResultsFilter::forTab(QStringLiteral("big"));
    return pageSize == 20 ? sample : big;
}

// Installs the 200-item answer in the emulator and returns once the request has finished. It must
// run before the first timed request for that size, which is why the benchmarks call it ahead of
// their loops.
void scriptBigPage() {
    vel::Json items = vel::Json::array();
    for (int i = 0; i < 200; ++i)
        items.push_back({{"id", "b" + std::to_string(i)}, {"content_type", i % 2 ? "movie" : "song"},
                         {"title", "Title " + std::to_string(i)}, {"subtitle", "Subtitle"},
                         {"stream_url", "https://media.example/s/" + std::to_string(i) + ".m3u8"},
                         {"duration_ms", 183000}, {"parent_id", "al1"}, {"artwork_url", "https://img.example/a.jpg"},
                         {"artist_name", "Artist"}, {"views", 12345}, {"released_at", "2024-03-01T10:00:00Z"}});
    const vel::Json body = {{"items", items}, {"total", 200}, {"page", 1}, {"page_size", 200},
                            {"meta", {{"available_sorts", {"relevance", "newest"}}}}};
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(emulator().apiBase() + QStringLiteral("/_test/home/answers")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The body is sent as a string holding JSON, not as a nested object. The huge count keeps the
    // answer from running out, however many iterations the library chooses.
    const vel::Json script = {{"endpoint", "/search"}, {"status", 200}, {"count", 1000000000},
                              {"body", vel::json::dump(body)}};
    QNetworkReply *reply = nam.put(request, vel::json::dumpBytes(script));
    // waitFor() runs an event loop until the reply finishes; without one the request would make no
    // progress.
    QCoro::waitFor(qCoro(reply).waitForFinished());
    reply->deleteLater();
}

void BM_BareGet(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    if (size == 200) scriptBigPage();
    QNetworkAccessManager nam;
    // Built with the repository's own pathFor(), so the bare request asks for the same address as
    // the code it is compared with.
    const QUrl url(emulator().apiBase() + vel::RemoteSearchResultsRepository::pathFor(filterFor(size), 1, size));
    for (auto _ : state) {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        QNetworkReply *reply = nam.get(request);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        // Reads the whole body, so the transfer is included but no parsing is.
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }
}

// The client and repository are built once, outside the loop, so the timing covers requests,
// reading and bookkeeping but not construction. The client is declared first and so outlives the
// repository that was given it.
void BM_SearchRepository(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    if (size == 200) scriptBigPage();
    vel::ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); },
                          emulator().apiBase(), [] {}, [] { return std::optional<QString>(QStringLiteral("u")); },
                          [] { return QStringLiteral("p1"); });
    vel::RemoteSearchResultsRepository repository(client);
    for (auto _ : state) {
        auto page = QCoro::waitFor(repository.search(filterFor(size), 1, size));
        // A page with the wrong number of items would make the timing meaningless, for example if
        // the scripted answer were not served, so the run is reported as an error.
        if (page.items.size() != size) state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
}

// The client alone, without the reader: how the overhead splits.
void BM_ApiClientGet(benchmark::State &state) {
    // Registered for the 20-item page only, so unlike its neighbours it has no step that installs
    // the scripted answer. Adding Arg(200) would need that call here too.
    const int size = static_cast<int>(state.range(0));
    vel::ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); },
                          emulator().apiBase(), [] {}, [] { return std::optional<QString>(QStringLiteral("u")); },
                          [] { return QStringLiteral("p1"); });
    const QString path = vel::RemoteSearchResultsRepository::pathFor(filterFor(size), 1, size);
    for (auto _ : state) benchmark::DoNotOptimize(QCoro::waitFor(client.get(path)));
}

// Side by side in one run, each page size the bare GET first.
BENCHMARK(BM_BareGet)->Arg(20)->UseRealTime();
// Real time, because most of a request is spent waiting for the emulator, and the calling thread's
// processor time would leave that out.
BENCHMARK(BM_ApiClientGet)->Arg(20)->UseRealTime();
BENCHMARK(BM_SearchRepository)->Arg(20)->UseRealTime();
BENCHMARK(BM_BareGet)->Arg(200)->UseRealTime();
BENCHMARK(BM_SearchRepository)->Arg(200)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    // The application object has to exist before any benchmark creates a network manager or waits
    // in an event loop. The emulator is started later, by the first benchmark that asks for it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
