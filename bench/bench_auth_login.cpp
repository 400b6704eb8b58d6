// What signing in through the controller costs over a bare POST of the same
// body to the emulator's "/auth/login": the API client, the session reading,
// the secure-store write (in memory here), the event and the state changes.
#include "core/network/access_token_provider.h"
#include "core/network/api_client.h"
#include "core/network/secure_store.h"
#include "core/network/token_store.h"
#include "features/auth/auth_controller.h"
#include "features/auth/remote_auth_repository.h"
#include "support/emulator.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

namespace {

// Signs in to one emulator in two ways: a plain POST of a fixed JSON body, and
// AuthController::login over the repository, API client and token store. Both use the same
// process-wide emulator, started by whichever benchmark asks first and kept until exit. If it
// can't start, qFatal ends the program, so no figures are given for a missing server.
vel::test::Emulator *emulator() {
    static auto *e = [] {
        auto *started = new vel::test::Emulator();
        QString error;
        if (!started->start(&error)) qFatal("emulator: %s", qPrintable(error));
        return started;
    }();
    return e;
}

// Credentials and device fields repeat those that BM_ControllerLogin passes, so change both
// together or the two benchmarks stop sending like requests.
const QByteArray kBody =
    R"({"email":"listener@example.com","password":"listen-pass-1","device_id":"bench","device_name":"VELNORIA linux","platform":"linux"})";

void BM_BareLoginPost(benchmark::State &state) {
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(emulator()->apiBase() + QStringLiteral("/auth/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (auto _ : state) {
        QNetworkReply *reply = nam.post(request, kBody);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }
}
BENCHMARK(BM_BareLoginPost)->UseRealTime();

void BM_ControllerLogin(benchmark::State &state) {
    // Declared first so that it outlives the client, whose token lambda captures it by reference.
    vel::SessionAccessTokenProvider provider;
    vel::ApiClient client([&provider] { return provider.accessToken(); }, emulator()->apiBase(), [] {},
                          [] { return std::optional<QString>(); }, [] { return QStringLiteral("p1"); });
    auto tokens = std::make_shared<vel::TokenStore>(std::make_shared<vel::MemorySecureStore>());
    vel::RemoteAuthRepository repository(client, tokens, {QStringLiteral("bench"), QStringLiteral("VELNORIA linux"), QStringLiteral("linux")},
                                         nullptr, provider);
    vel::PendingIntent intent;
    vel::AuthController controller(repository, intent, {});
    for (auto _ : state) {
        // Controller and token store are reused, so the first login starts from a fresh store and
        // later ones meet the state that earlier logins left behind.
        benchmark::DoNotOptimize(QCoro::waitFor(controller.login(QStringLiteral("listener@example.com"),
                                                                 QStringLiteral("listen-pass-1"))));
    }
}
BENCHMARK(BM_ControllerLogin)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
