// The exit-PIN check against a bare PBKDF2 of the same count, side by side:
// milliseconds per check, their ratio, and the longest stall of the event
// loop while checks run (a 1 ms timer's largest gap).

#include "core/storage/preferences_store.h"
#include "core/utils/clock.h"
#include "features/profiles/profile_pin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>

using namespace vel;

namespace {
constexpr int kRounds = 12;

double bareMs() {
    const QByteArray pin = "1234";
    const QByteArray salt = "AAAAAAAAAAAAAAAAAAAAAA==";
    unsigned char out[32];
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRounds; ++i)
        PKCS5_PBKDF2_HMAC(pin.constData(), int(pin.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), ProfilePinRepository::kIterations, EVP_sha256(), sizeof out, out);
    return double(t.nsecsElapsed()) / 1e6 / kRounds;
}

QCoro::Task<double> attemptMs(PreferencesStore *prefs) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRounds; ++i) {
        // A wrong PIN each time; the throttle is cleared so no lockout skips the check.
        prefs->remove(QString::fromLatin1(ProfilePinRepository::kAttemptsKey));
        auto attempting = attemptProfileSwitchPin(QStringLiteral("0000"));
        (void)co_await std::move(attempting);
    }
    co_return double(t.nsecsElapsed()) / 1e6 / kRounds;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    auto prefs = PreferencesStore::inMemory();
    useProfilePinEnvironment(prefs.get(), &systemClock());
    QCoro::waitFor(setProfileSwitchPin(QStringLiteral("1234")));

    QElapsedTimer gap;
    qint64 longestStallNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStallNs = std::max(longestStallNs, gap.nsecsElapsed());
        gap.restart();
    });

    const double bare = bareMs();
    gap.start();
    ticker.start();
    const double attempt = QCoro::waitFor(attemptMs(prefs.get()));
    ticker.stop();
    const double bareAgain = bareMs();
    const double baseline = (bare + bareAgain) / 2;

    std::printf("iterations            %d\n", ProfilePinRepository::kIterations);
    std::printf("bare PBKDF2           %.1f ms per check\n", baseline);
    std::printf("attemptProfileSwitchPin %.1f ms per check\n", attempt);
    std::printf("ratio                 %.2fx\n", attempt / baseline);
    std::printf("longest UI stall      %.1f ms\n", double(longestStallNs) / 1e6);
    return 0;
}
