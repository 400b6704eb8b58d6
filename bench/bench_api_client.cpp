// What the API client adds over a bare QNetworkAccessManager GET against a
// loopback server: headers, request id, sharing map, decoding.
#include "core/network/api_client.h"
#include "support/http_fixture.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

namespace {

// Times one loopback GET of a two-item feed by a plain QNetworkAccessManager and by
// vel::ApiClient, so the gap between the two results is the client's share. Both benchmarks go to
// one server, started on first use and never deleted. main creates the QCoreApplication before
// they run, because Qt networking and the coroutine waits need an event loop.
vel::test::HttpFixture *fixture() {
    static auto *f = [] {
        auto *server = new vel::test::HttpFixture();
        server->start();
        server->setHandler([](const vel::test::RecordedRequest &, int) {
            return vel::test::ScriptedReply::json(200, R"({"items":[{"id":"1","title":"A"},{"id":"2","title":"B"}]})");
        });
        return server;
    }();
    return f;
}

void BM_BareGet(benchmark::State &state) {
    QNetworkAccessManager nam;
    const QUrl url(fixture()->baseUrl().toString() + QStringLiteral("/api/v1/feed"));
    for (auto _ : state) {
        QNetworkReply *reply = nam.get(QNetworkRequest(url));
        QCoro::waitFor(qCoro(reply).waitForFinished());
        benchmark::DoNotOptimize(reply->readAll());
        // The caller owns a finished reply; deleteLater leaves its destruction to the event loop.
        reply->deleteLater();
    }
}
// Most of a pass is spent waiting on the socket, which CPU time would miss, so wall-clock time
// decides.
BENCHMARK(BM_BareGet)->UseRealTime();

void BM_ApiClientGet(benchmark::State &state) {
    vel::ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); },
                          fixture()->baseUrl().toString() + QStringLiteral("/api/v1"), [] {},
                          [] { return std::optional<QString>(QStringLiteral("u")); }, [] { return QStringLiteral("p1"); });
    for (auto _ : state) {
        auto json = QCoro::waitFor(client.get(QStringLiteral("/feed")));
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ApiClientGet)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
