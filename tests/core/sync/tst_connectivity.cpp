/*
 * Exercises the path from single reachability checks to the online state an app shows, and the
 * sorting of connection types into wifi or cellular. A probe coroutine feeds
 * ProbeConnectivityPort, which counts failures in a row and tells its listeners of changes;
 * ConnectivityStatus subscribes to the port and turns them into a Qt signal. NetworkTypeSignal is
 * tested apart, over a fake service made by a factory. Due times run on a FakeScheduler, so 30 s
 * pass within one advance call, while HTTP traffic runs on real sockets and has to be awaited
 * through the event loop.
 */
#include "core/sync/connectivity.h"
#include "core/utils/logging.h"
#include "core/utils/shared_future.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/http_fixture.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/QtTest>

#include <stdexcept>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// A probe that answers from a script, true once the script runs out.
struct ScriptedProbe {
    // Indexed by call number; an empty list makes every check succeed.
    QList<bool> answers;
    int calls = 0;
    // The closure keeps a pointer to this object, so the script has to stay in place and outlive
    // the port that holds the probe. The coroutine never suspends, which lets tests read calls
    // straight after subscribe or advance, with no event loop in between.
    ConnectivityProbe probe() {
        return [this]() -> QCoro::Task<bool> {
            // The index is read before it is raised: with {false, true} the calls answer false,
            // true, and then true for good, since value() falls back to its default past the end.
            const bool answer = answers.value(calls, true);
            ++calls;
            co_return answer;
        };
    }
};

// Stands in for the platform. Tests keep a raw pointer to it after the signal has taken ownership,
// to set its answer and to push updates.
class FakeNetworkTypes final : public NetworkTypeService {
public:
    // No value means the platform has not answered yet. That differs from an empty set, which is
    // an answer and yields false for both wifi and cellular.
    std::optional<ConnectionTypes> now;
    // Holds one callback only, so a second subscribe would silently replace the first; the
    // subscriptions counter makes that visible. It stays empty, and must not be called, until
    // attach has subscribed.
    std::function<void(const ConnectionTypes &)> listener;
    int subscriptions = 0;

    std::optional<ConnectionTypes> current() override { return now; }
    void subscribe(std::function<void(const ConnectionTypes &)> l) override {
        ++subscriptions;
        listener = std::move(l);
    }
};

// Runs one HTTP probe to its end.
std::optional<bool> probeOnce(const QString &base, Scheduler &scheduler = systemScheduler()) {
    auto p = launch(httpProbe(base, scheduler));
    // A probe that hangs or throws gives nullopt and not false, so a comparison with false passes
    // only if the probe really ended with that answer. It also guards the dereference below.
    if (!QTest::qWaitFor([&] { return p->done; }, test::kRealWaitMs) || p->error) return std::nullopt;
    return *p->value;
}

// Spins the event loop until the running check has ended. With no check under way it returns true
// at once, so call it after the step that starts one.
bool settled(const ProbeConnectivityPort &port) {
    return QTest::qWaitFor([&] { return !port.isProbing(); }, test::kRealWaitMs);
}

} // namespace

// QTest columns carry their values through the meta-type system, so the type has to be declared
// here, at global scope, before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(vel::ConnectionTypes)

class TestConnectivity : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: the one ending in _data fills a table, and its partner runs
    // once for each row. Renaming one without the other breaks the pair.
    void offlineOnlyAfterTwoFailuresInARow_data();
    void offlineOnlyAfterTwoFailuresInARow();
    void markedUnreachableIsOfflineAtOnce();
    void lastUnsubscribeStopsTheTimer();
    void checksNeverOverlap();
    void failingProbeClearsProbing();
    void attachTwiceSubscribesOnceNotifiesTwice();
    void statusFollowsTheServiceOverHttp();
    void anyHttpAnswerIsOnline_data();
    void anyHttpAnswerIsOnline();
    void probeCarriesNoCredentials();
    void unreachableAddressesAreOffline_data();
    void unreachableAddressesAreOffline();
    void silentHostFailsAfterHeadTimeout();
    void networkTypeAnswers_data();
    void networkTypeAnswers();
    void networkTypeLifecycle();
    void platformNetworkTypeIsConsistent();
};

// The port starts online and reports changes only, so a row hears nothing until two failures stand
// next to each other.
void TestConnectivity::offlineOnlyAfterTwoFailuresInARow_data() {
    QTest::addColumn<QList<bool>>("answers"); // the first at subscription, then one every 30 s
    QTest::addColumn<QList<bool>>("heard");
    QTest::newRow("online before any failure") << QList<bool>{} << QList<bool>{};
    QTest::newRow("one failure") << QList<bool>{false} << QList<bool>{};
    QTest::newRow("one failure after a success") << QList<bool>{true, false} << QList<bool>{};
    QTest::newRow("two in a row") << QList<bool>{false, false} << QList<bool>{false};
    QTest::newRow("further failures are silent") << QList<bool>{false, false, false, false} << QList<bool>{false};
    // The second answer brings false, the third adds nothing, and the fourth brings true: one
    // success is enough to return, while leaving takes two failures.
    QTest::newRow("one success is online") << QList<bool>{false, false, false, true} << QList<bool>{false, true};
    // Each success sets the count back to 0, so it goes 1, 0, 1, 0, 1 and never reaches 2,
    // although three of the five checks failed.
    QTest::newRow("failures split by a success") << QList<bool>{false, true, false, true, false} << QList<bool>{};
}

void TestConnectivity::offlineOnlyAfterTwoFailuresInARow() {
    QFETCH(QList<bool>, answers);
    QFETCH(QList<bool>, heard);
    FakeClock clock;
    FakeScheduler scheduler(clock);
    ScriptedProbe script{answers};
    ProbeConnectivityPort port(script.probe(), scheduler);
    QList<bool> got;
    const auto unsubscribe = port.subscribe([&](bool online) { got << online; });
    QCOMPARE(script.calls, 1); // at once
    // Starts at 1 because subscribing has already used the first answer. For the empty row the
    // loop does not run, and that first check took the script's default of true.
    for (int i = 1; i < answers.size(); ++i) {
        // Checked on every turn, to show that a failure neither shortens nor stretches the
        // interval.
        QCOMPARE(scheduler.nextDueIn(), std::optional<Millis>(30s));
        scheduler.advance(30s);
        QCOMPARE(script.calls, i + 1);
    }
    QCOMPARE(got, heard);
    QCOMPARE(port.isOnline(), heard.isEmpty() ? true : heard.back());
    unsubscribe();
}

// The start-up gave up on the service and the user went on offline: offline
// at once, before any check, so a status attached afterwards starts offline.
// The checks keep their times: a failed one changes nothing, the first
// success is online again; marked while followed, the listeners hear it.
void TestConnectivity::markedUnreachableIsOfflineAtOnce() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    ScriptedProbe script{{false, false, true}};
    ProbeConnectivityPort port(script.probe(), scheduler);
    port.markUnreachable();
    QVERIFY(!port.isOnline());
    QCOMPARE(script.calls, 0);

    ConnectivityStatus status(port);
    QSignalSpy changes(&status, &ConnectivityStatus::changed);
    status.attach(); // checks at once: fails
    QCOMPARE(script.calls, 1);
    QVERIFY(!status.isOnline());
    // This one signal comes from attach itself. The failed check found the port offline already,
    // so it had nothing to report.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(scheduler.nextDueIn(), std::optional<Millis>(30s));
    scheduler.advance(30s); // fails
    QVERIFY(!status.isOnline());
    QCOMPARE(changes.count(), 1);
    scheduler.advance(30s); // answers
    QVERIFY(status.isOnline());
    QCOMPARE(changes.count(), 2);

    // Takes the port offline without waiting for two failures, and the listeners are told inside
    // the call: the next lines read the result without running the event loop.
    port.markUnreachable();
    QVERIFY(!status.isOnline());
    QCOMPARE(changes.count(), 3);
}

void TestConnectivity::lastUnsubscribeStopsTheTimer() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    ScriptedProbe script;
    ProbeConnectivityPort port(script.probe(), scheduler);
    auto a = port.subscribe([](bool) {});
    auto b = port.subscribe([](bool) {});
    // Every subscriber gets a check of its own at once, but all share a single timer, hence two
    // calls and one pending entry.
    QCOMPARE(script.calls, 2);
    QVERIFY(port.isTimerRunning());
    QCOMPARE(scheduler.pendingCount(), 1);
    a();
    QVERIFY(port.isTimerRunning());
    b();
    QVERIFY(!port.isTimerRunning());
    // Ten intervals of 30 s would fit in here; a timer left running would show up as extra calls.
    scheduler.advance(5min);
    QCOMPARE(script.calls, 2);
    // A first subscriber after a pause begins afresh, with a check at once and the next one a full
    // 30 s later.
    auto c = port.subscribe([](bool) {});
    QCOMPARE(script.calls, 3);
    QVERIFY(port.isTimerRunning());
    scheduler.advance(30s);
    QCOMPARE(script.calls, 4);
    c();
}

void TestConnectivity::checksNeverOverlap() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    int calls = 0;
    SharedFuture<bool> answer;
    ProbeConnectivityPort port(
        [&]() -> QCoro::Task<bool> {
            ++calls;
            // The copy lives in the coroutine frame, so a check goes on waiting for the future it
            // started with, even after the test assigns a new one to answer.
            const auto pending = answer;
            co_return co_await pending;
        },
        scheduler);
    auto unsubscribe = port.subscribe([](bool) {});
    QVERIFY(port.isProbing());
    // Passes the due times at 30, 60 and 90 s while the first check still hangs. Those ticks are
    // skipped, not queued.
    scheduler.advance(90s);
    QCOMPARE(calls, 1);
    answer.setValue(false);
    QVERIFY(settled(port));
    // One failure for the one check that ended; the skipped ticks do not count.
    QCOMPARE(port.consecutiveFailures(), 1);
    // The old future already holds false, so another answer needs a new one. It is filled before
    // the next tick, which therefore finds its answer waiting.
    answer = SharedFuture<bool>();
    answer.setValue(true);
    scheduler.advance(30s);
    QCOMPARE(calls, 2);
    QVERIFY(settled(port));
    QCOMPARE(port.consecutiveFailures(), 0);
    unsubscribe();
}

void TestConnectivity::failingProbeClearsProbing() {
    QStringList printed;
    setPrintSink([&](const QString &line) { printed << line; });
    FakeClock clock;
    FakeScheduler scheduler(clock);
    int calls = 0;
    ProbeConnectivityPort port(
        [&]() -> QCoro::Task<bool> {
            ++calls;
            // With no co_await or co_return in its body this lambda is a plain function, so the
            // exception leaves the call itself, before there is a task to await. The port's
            // handling has to cover that call too.
            throw std::runtime_error("probe broke");
        },
        scheduler);
    auto unsubscribe = port.subscribe([](bool) {});
    QVERIFY(!port.isProbing());
    QVERIFY(port.isOnline());
    scheduler.advance(30s);
    // The second call is the proof that probing was cleared: had the flag stayed set, this tick
    // would have been skipped as in checksNeverOverlap.
    QCOMPARE(calls, 2);
    setPrintSink(nullptr);
    QCOMPARE(printed.size(), 2);
    QVERIFY(printed.front().startsWith(QLatin1String("[connectivity] check failed: probe broke")));
    unsubscribe();
}

void TestConnectivity::attachTwiceSubscribesOnceNotifiesTwice() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    ScriptedProbe script{{false, false}};
    ProbeConnectivityPort port(script.probe(), scheduler);
    ConnectivityStatus status(port);
    QSignalSpy changed(&status, &ConnectivityStatus::changed);
    QVERIFY(status.isOnline());
    status.attach();
    status.attach();
    // Each attach signals, even though the state is unchanged, but only the first one subscribes
    // and thereby starts a check.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(port.listenerCount(), 1);
    QCOMPARE(script.calls, 1);
    QVERIFY(status.isOnline());
    scheduler.advance(30s);
    QVERIFY(!status.isOnline());
    // The failure at attach and this one make two in a row, which adds the third signal.
    QCOMPARE(changed.count(), 3);
}

void TestConnectivity::statusFollowsTheServiceOverHttp() {
    auto first = std::make_unique<Emulator>();
    QString error;
    QVERIFY2(first->start(&error), qPrintable(error));
    QString base = first->apiBase();

    FakeClock clock;
    FakeScheduler scheduler(clock);
    ProbeConnectivityPort port(makeHttpProbe([&] { return base; }), scheduler);
    ConnectivityStatus status(port);
    QSignalSpy changed(&status, &ConnectivityStatus::changed);
    status.attach();
    // Fake time starts a check but only real socket traffic ends it. Without this wait after each
    // step, the next tick could meet a check still running and be skipped, and the failure count
    // would be off.
    QVERIFY(settled(port));
    QVERIFY(status.isOnline());
    QCOMPARE(port.consecutiveFailures(), 0);
    QCOMPARE(changed.count(), 1);

    first->stop();
    scheduler.advance(30s);
    QVERIFY(settled(port));
    QCOMPARE(port.consecutiveFailures(), 1);
    QVERIFY(status.isOnline());
    scheduler.advance(30s);
    QVERIFY(settled(port));
    QVERIFY(!status.isOnline());
    QCOMPARE(changed.count(), 2);
    scheduler.advance(30s);
    QVERIFY(settled(port));
    QCOMPARE(changed.count(), 2);

    // The service comes back (at a new address, read anew for each check).
    Emulator second;
    QVERIFY2(second.start(&error), qPrintable(error));
    base = second.apiBase();
    scheduler.advance(30s);
    QVERIFY(settled(port));
    QVERIFY(status.isOnline());
    QCOMPARE(changed.count(), 3);
}

void TestConnectivity::anyHttpAnswerIsOnline_data() {
    QTest::addColumn<int>("status");
    // Error statuses and redirects are listed on purpose: whatever the status, some server
    // answered.
    for (int s : {200, 204, 302, 401, 404, 503}) QTest::newRow(qPrintable(QString::number(s))) << s;
}

void TestConnectivity::anyHttpAnswerIsOnline() {
    QFETCH(int, status);
    HttpFixture server;
    QVERIFY(server.start());
    server.setHandler([status](const RecordedRequest &, int) {
        ScriptedReply reply = ScriptedReply::text(status, QByteArray());
        // With a Location the redirect could be followed. Doing so would reach this same server
        // and raise its request count to 2.
        if (status == 302) reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
        return reply;
    });
    const QString base = server.baseUrl().toString() + QStringLiteral("/api/v1");
    QCOMPARE(probeOnce(base), std::optional<bool>(true));
    QCOMPARE(server.count(), 1); // a redirect is an answer, not followed
    QCOMPARE(server.requests().front().method, QByteArray("HEAD"));
    QCOMPARE(server.requests().front().target, QByteArray("/api/v1"));
}

void TestConnectivity::probeCarriesNoCredentials() {
    HttpFixture server;
    QVERIFY(server.start());
    server.setHandler([](const RecordedRequest &, int) {
        ScriptedReply reply = ScriptedReply::text(200, QByteArray());
        reply.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
        reply.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"x\"")));
        return reply;
    });
    const QString base = server.baseUrl().toString() + QStringLiteral("/api/v1");
    QCOMPARE(probeOnce(base), std::optional<bool>(true));
    // The second probe is the telling one: only after the first reply is there a cookie or a login
    // challenge that could be carried over.
    QCOMPARE(probeOnce(base), std::optional<bool>(true));
    QCOMPARE(server.count(), 2);
    for (const auto &request : server.requests()) {
        QVERIFY(!request.hasHeader("Authorization"));
        QVERIFY(!request.hasHeader("Cookie"));
    }
}

void TestConnectivity::unreachableAddressesAreOffline_data() {
    QTest::addColumn<QString>("base");
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Listening briefly lets the system pick a free port. Its number has to be read before
    // close(), after which nobody listens there and a connection is refused.
    const quint16 port = closed.serverPort();
    closed.close();
    QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port);
    QTest::newRow("no host") << QStringLiteral("http:///api/v1");
    QTest::newRow("empty") << QString();
    QTest::newRow("not http") << QStringLiteral("ftp://127.0.0.1/api/v1");
}

void TestConnectivity::unreachableAddressesAreOffline() {
    QFETCH(QString, base);
    // Expects false and not nullopt: an address that cannot even be requested must still end as an
    // ordinary answer, not as an exception.
    QCOMPARE(probeOnce(base), std::optional<bool>(false));
}

void TestConnectivity::silentHostFailsAfterHeadTimeout() {
    // Accepts the connection and reads the request, never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> sockets;
    QByteArray received;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection()) {
            sockets << socket;
            connect(socket, &QTcpSocket::readyRead, this, [&, socket] { received += socket->readAll(); });
        }
    });
    FakeClock clock;
    FakeScheduler scheduler(clock);
    auto p = launch(httpProbe(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(silent.serverPort()), scheduler));
    // The blank line ends the request headers, so from here on the whole request has arrived.
    QVERIFY(QTest::qWaitFor([&] { return received.contains("\r\n\r\n"); }, test::kRealWaitMs));
    QVERIFY(received.startsWith("HEAD /api/v1 "));
    // Sent: only the wait for the response head is left.
    QVERIFY(QTest::qWaitFor([&] { return scheduler.nextDueIn() == std::optional<Millis>(8s); }, test::kRealWaitMs));
    // 7999 ms and then 1 ms pin the limit from both sides. Processing events in between gives a
    // timeout that fired too early the chance to show.
    scheduler.advance(7999ms);
    QCoreApplication::processEvents();
    QVERIFY(!p->done);
    scheduler.advance(1ms);
    QVERIFY(QTest::qWaitFor([&] { return p->done; }, test::kRealWaitMs));
    QCOMPARE(p->value, std::optional<bool>(false));
}

// Ethernet counts as wifi, and either of them hides mobile: {Mobile, Wifi} gives wifi true and
// cellular false. Vpn has no say of its own, so {Vpn, Mobile} is cellular.
void TestConnectivity::networkTypeAnswers_data() {
    QTest::addColumn<ConnectionTypes>("types");
    QTest::addColumn<bool>("wifi");
    QTest::addColumn<bool>("cellular");
    using T = ConnectionType;
    QTest::newRow("wifi") << ConnectionTypes{T::Wifi} << true << false;
    QTest::newRow("ethernet") << ConnectionTypes{T::Ethernet} << true << false;
    QTest::newRow("ethernet and mobile") << ConnectionTypes{T::Ethernet, T::Mobile} << true << false;
    QTest::newRow("wifi and mobile") << ConnectionTypes{T::Mobile, T::Wifi} << true << false;
    QTest::newRow("mobile") << ConnectionTypes{T::Mobile} << false << true;
    QTest::newRow("mobile over vpn") << ConnectionTypes{T::Vpn, T::Mobile} << false << true;
    QTest::newRow("bluetooth") << ConnectionTypes{T::Bluetooth} << false << false;
    QTest::newRow("none") << ConnectionTypes{T::None} << false << false;
    QTest::newRow("empty") << ConnectionTypes{} << false << false;
}

void TestConnectivity::networkTypeAnswers() {
    QFETCH(ConnectionTypes, types);
    QFETCH(bool, wifi);
    QFETCH(bool, cellular);
    auto *service = new FakeNetworkTypes;
    service->now = types;
    // The unique_ptr made here takes over the raw pointer, so this factory may run only once; a
    // second call would give the same object two owners.
    NetworkTypeSignal signal([service] { return std::unique_ptr<NetworkTypeService>(service); });
    QCOMPARE(signal.onWifi(), std::nullopt);
    QCOMPARE(signal.onCellular(), std::nullopt);
    // The fake never calls its listener in this test, so the answers below can only come from
    // current(), read during attach.
    signal.attach();
    QCOMPARE(signal.onWifi(), std::optional<bool>(wifi));
    QCOMPARE(signal.onCellular(), std::optional<bool>(cellular));
}

void TestConnectivity::networkTypeLifecycle() {
    int created = 0;
    FakeNetworkTypes *service = nullptr;
    bool available = false;
    NetworkTypeSignal signal([&]() -> std::unique_ptr<NetworkTypeService> {
        // A null result is how the factory reports that there is no platform service. It must
        // leave the signal unattached, or the later attach would do nothing.
        if (!available) return nullptr;
        ++created;
        service = new FakeNetworkTypes;
        return std::unique_ptr<NetworkTypeService>(service);
    });
    QSignalSpy changed(&signal, &NetworkTypeSignal::changed);
    // No platform service: no answers, and the next attach tries again.
    signal.attach();
    QVERIFY(!signal.isAttached());
    QCOMPARE(signal.onWifi(), std::nullopt);
    available = true;
    signal.attach();
    signal.attach();
    QCOMPARE(created, 1);
    QCOMPARE(service->subscriptions, 1);
    // Subscribed, but the platform has not answered yet.
    QCOMPARE(signal.onWifi(), std::nullopt);
    // Pushes an update through the callback stored by subscribe, as the platform would.
    service->listener({ConnectionType::Mobile});
    QCOMPARE(signal.onCellular(), std::optional<bool>(true));
    service->listener({ConnectionType::Wifi});
    QCOMPARE(signal.onWifi(), std::optional<bool>(true));
    QCOMPARE(signal.onCellular(), std::optional<bool>(false));
    // Two updates, two signals: unlike ConnectivityStatus, none of the three attach calls adds
    // one.
    QCOMPARE(changed.count(), 2);
}

void TestConnectivity::platformNetworkTypeIsConsistent() {
    // Whatever this machine offers: with no backend, or one that cannot tell
    // the medium, the answers stay absent; otherwise they follow the types.
    NetworkTypeSignal signal;
    signal.attach();
    QCOMPARE(signal.onWifi().has_value(), signal.lastTypes().has_value());
    QCOMPARE(signal.onCellular().has_value(), signal.lastTypes().has_value());
}

VEL_TEST_MAIN_CORE(TestConnectivity)
#include "tst_connectivity.moc"
