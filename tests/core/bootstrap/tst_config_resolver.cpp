// The mirror walk against the service emulator over real TLS on 127.0.0.1,
// with the pauses and the request time-out on fake time.

#include "config_signing.h"
#include "core/bootstrap/config_resolver.h"
#include "core/build_config.h"
#include "core/storage/preferences_store.h"
#include "support/emulator.h"
#include "support/fake_clock.h"
#include "support/http_fixture.h"
#include "support/pending.h"
#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// Upper limit in real milliseconds for network exchanges with the emulator. Pauses and request
// time-outs run on the fake scheduler and are not covered by it.
constexpr int kWaitMs = 20000;

// A printed event line with the fake time at which it was emitted, so tests can measure pauses
// exactly.
struct Event {
    QString line;
    Micros at;
};

// Mirrors are https only; `plain` sends their requests to a plain-HTTP
// fixture on the same address instead, whose answers a test scripts byte by
// byte.
class MirrorClient : public QNetworkAccessManager {
public:
    bool plain = false;

protected:
    // QNetworkAccessManager sends its requests through this function, so the scheme can be changed
    // here without the resolver knowing. Host, port, path and headers stay as they were.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override {
        if (!plain) return QNetworkAccessManager::createRequest(op, request, data);
        QNetworkRequest rewritten(request);
        QUrl url = request.url();
        url.setScheme(QStringLiteral("http"));
        rewritten.setUrl(url);
        return QNetworkAccessManager::createRequest(op, rewritten, data);
    }
};

// One walk's world: its own client, preferences, events and fake time.
struct Walker {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    std::unique_ptr<PreferencesStore> preferences = PreferencesStore::inMemory();
    QList<Event> events;
    // The time is read inside the callback, at the moment the line is printed. The scheduler moves
    // the same clock, so an advance of 15 s shows up as 15 s between two events.
    BufferedBootstrapEventSink sink{[this](const QString &line) { events.append({line, clock.monotonic()}); }};
    MirrorClient client;
    ConfigDomainSequence domains;
    QList<int> failedDomains;

    Walker(const ConfigDomainSequence &sequence, const SignedConfigVerifier &verifier) : domains(sequence) {
        // The store works on this walker's preferences. A second resolver built on the same
        // preferences therefore sees what the first one kept.
        resolver = std::make_unique<BootstrapConfigResolver>(client, BootstrapConfigStore(*preferences, {}, domains),
                                                             verifier, sink, domains, clock, scheduler);
    }
    // Declared last, so it is destroyed before the client, sink, clock and preferences it was
    // given.
    std::unique_ptr<BootstrapConfigResolver> resolver;

    // Runs a walk to its end, moving fake time through every pause and, when
    // `stallAt` names an attempt, through its request time-out too.
    std::shared_ptr<Pending<BootstrapResolution>> run(CancellationTokenPtr token = std::make_shared<CancellationToken>(),
                                                      std::function<bool()> stopWhen = {}) {
        auto walk = launch(resolver->resolve([this](int i) { failedDomains.append(i); }, token));
        while (!walk->done) {
            // Fake time moves only when the next timer is exactly 15 s away, which is the pause
            // between attempts. While a request is under way its own 10 s timer is the next one
            // due, so real network time can pass without triggering the time-out.
            const bool progressed = QTest::qWaitFor(
                [&] {
                    return walk->done || scheduler.nextDueIn() == Millis(15000) || (stopWhen && stopWhen());
                },
                kWaitMs);
            // Ends the whole test program, because returning a walk that is stuck would leave
            // callers reading a missing value.
            if (!progressed) qFatal("the walk made no progress");
            // A walk stopped by stopWhen is returned unfinished. The caller has to cancel its
            // token.
            if (walk->done || (stopWhen && stopWhen())) break;
            scheduler.advance(15s);
        }
        return walk;
    }

    QStringList names() const {
        QStringList out;
        for (const Event &e : events) out.append(e.line.section(QLatin1Char(' '), 0, 0));
        return out;
    }
    // The space after the name is part of the match, so an event whose name merely begins with
    // this one is left out.
    QList<Event> named(const QString &name) const {
        QList<Event> out;
        for (const Event &e : events)
            if (e.line.startsWith(name + QLatin1Char(' '))) out.append(e);
        return out;
    }
};

} // namespace

class TestConfigResolver : public QObject {
    Q_OBJECT

    QTemporaryDir m_keyDir;
    // A new key for each run. The private half goes to the emulator for signing and the public
    // half to the verifier, so both sides agree without a stored key.
    signing::SigningKey m_key = signing::SigningKey::generate();
    Emulator m_emulator;
    // A client of its own for the control requests, separate from the one a walk uses.
    QNetworkAccessManager m_hooks;

    SignedConfigVerifier verifier() const {
        return SignedConfigVerifier({{QString::fromLatin1(build::kConfigKeyId), m_key.rawPublicKey()}});
    }
    // All twelve mirrors share the emulator's TLS port and differ only in the path, from m1 to
    // m12. Index 0 is therefore m1.
    ConfigDomainSequence mirrors() const {
        QStringList hosts;
        for (int i = 1; i <= 12; ++i) hosts.append(QStringLiteral("127.0.0.1:%1/m%2").arg(m_emulator.tlsPort()).arg(i));
        return ConfigDomainSequence(hosts);
    }
    QString host(int index) const { return mirrors().hostFor(index); }

    // Sends a control request and waits for the whole answer. A null body is sent as an empty one.
    // The HTTP status is not checked, so a caller that cares has to look at the answer.
    QByteArray hook(const QByteArray &verb, const QString &path, const Json &body = nullptr) {
        QNetworkRequest request(QUrl(m_emulator.apiBase() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = m_hooks.sendCustomRequest(request, verb, body.is_null() ? QByteArray() : json::dumpBytes(body));
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs)) qFatal("emulator hook timed out");
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return answer;
    }
    // `mirror` is the index in the sequence; the emulator counts from 1.
    void script(int mirror, const char *mode, int count = 0) {
        Json body = {{"mirror", mirror + 1}, {"mode", mode}};
        // Without a count the mode holds for every further request until the configuration is
        // reset. With a count of 1 the attempt after the scripted one gets a good answer.
        if (count > 0) body["count"] = count;
        hook("PUT", QStringLiteral("/_test/config/mirrors"), body);
    }
    void setSerial(qint64 serial) { hook("PUT", QStringLiteral("/_test/config"), Json{{"serial", serial}}); }
    QList<int> mirrorRequests() {
        QList<int> out;
        const Json log = json::parse(hook("GET", QStringLiteral("/_test/config/requests")));
        // The emulator's numbers are turned back into sequence indexes, the reverse of what script
        // does.
        for (const Json &m : log["data"]) out.append(m.get<int>() - 1);
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_keyDir.isValid());
        QFile pem(m_keyDir.filePath(QStringLiteral("config.pem")));
        QVERIFY(pem.open(QIODevice::WriteOnly));
        pem.write(m_key.privatePem());
        // Closed before the emulator starts, so that the complete key is on disk when it reads the
        // file.
        pem.close();
        Emulator::Options options;
        options.tls = true;
        options.extraArguments = {QStringLiteral("--config-key"), pem.fileName()};
        QString error;
        QVERIFY2(m_emulator.start(options, &error), qPrintable(error));
    }
    void init() {
        // Runs before each test and takes back the scripted mirrors and serial of the previous
        // one, as the emulator is shared by all of them.
        hook("DELETE", QStringLiteral("/_test/config"));
        // The emulator's TLS port is not the one port a configuration may name.
        hook("PUT", QStringLiteral("/_test/config"), Json{{"api_base_url", "https://127.0.0.1"}});
    }

    void walkSkipsForgedAndFailingMirrorsThenResumesWhereItWorked() {
        // Scripted without a count, so all three attempts on this mirror fail and the walk has to
        // move on.
        script(0, "tampered");
        script(1, "503");
        Walker w(mirrors(), verifier());
        auto walk = w.run();
        QVERIFY(walk->value);
        const auto *resolved = std::get_if<BootstrapResolved>(&*walk->value);
        QVERIFY(resolved);
        QCOMPARE(resolved->domainIndex, 2);
        QCOMPARE(resolved->config.configSerial, 1);

        const auto forged = w.named(QStringLiteral("bootstrap_signature_invalid"));
        // A bad signature is tried three times, with 15 s between the attempts, before the mirror
        // is given up. Each of the three attempts has its own event.
        QCOMPARE(forged.size(), 3);
        QCOMPARE(forged[1].at - forged[0].at, Micros(15s));
        QCOMPARE(forged[2].at - forged[1].at, Micros(15s));
        QCOMPARE(forged[0].line, QStringLiteral("bootstrap_signature_invalid {domain=%1, domain_index=0, attempt=1, "
                                                "error_type=invalidSignature}").arg(host(0)));
        const auto failed = w.named(QStringLiteral("bootstrap_domain_failed"));
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed[0].line, QStringLiteral("bootstrap_domain_failed {domain=%1, domain_index=0, "
                                                "error_type=invalidSignature}").arg(host(0)));
        QCOMPARE(failed[1].line, QStringLiteral("bootstrap_domain_failed {domain=%1, domain_index=1, "
                                                "error_type=http5xx}").arg(host(1)));
        const auto retries = w.named(QStringLiteral("bootstrap_retry"));
        // The 503 mirror was also tried three times, but only the first two attempts give a retry
        // event. The last one shows up as the failed domain.
        QCOMPARE(retries.size(), 2);
        for (const Event &e : retries) QVERIFY2(e.line.endsWith(QLatin1String("error_type=http5xx}")), qPrintable(e.line));
        QCOMPARE(w.failedDomains, (QList<int>{0, 1}));
        QCOMPARE(w.names().first(), QStringLiteral("bootstrap_started"));
        // The 60000 ms are the two pauses on each of the two failed mirrors: 4 times 15 s. Moving
        // to the next mirror adds no pause.
        QCOMPARE(w.events.last().line,
                 QStringLiteral("bootstrap_domain_selected {domain=%1, domain_index=2, attempt=1, duration_ms=60000}").arg(host(2)));

        // The winner is kept: the next walk starts at the primary, then resumes
        // at the mirror that worked. With every mirror refusing, it ends on the
        // kept configuration.
        hook("DELETE", QStringLiteral("/_test/config"));
        for (int i = 0; i < 12; ++i) script(i, "404");
        // A new resolver on the same preferences, so the mirror to resume at can only come from
        // what was stored.
        auto again = std::make_unique<BootstrapConfigResolver>(
            w.client, BootstrapConfigStore(*w.preferences, {}, w.domains), verifier(), w.sink, w.domains, w.clock,
            w.scheduler);
        w.resolver = std::move(again);
        w.events.clear();
        w.failedDomains.clear();
        auto second = w.run();
        // Index 0 is tried first, then the stored winner 2 and on to the end, and index 1 comes
        // last after the wrap. Each mirror is visited once.
        QCOMPARE(w.failedDomains, (QList<int>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1}));
        // Two retry events for each of the twelve mirrors.
        QCOMPARE(w.named(QStringLiteral("bootstrap_retry")).size(), 24);
        QCOMPARE(w.names().last(), QStringLiteral("bootstrap_exhausted"));
        const auto *exhausted = std::get_if<BootstrapExhausted>(&*second->value);
        QVERIFY(exhausted && exhausted->cachedConfig);
        QCOMPARE(exhausted->cachedConfig->configSerial, 1);
    }

    void attemptFailures_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("type");
        QTest::newRow("404") << QByteArray("404") << "bootstrap_retry" << "http4xx";
        QTest::newRow("503") << QByteArray("503") << "bootstrap_retry" << "http5xx";
        // A redirect is reported in the same class as a 4xx answer, because its target is not
        // requested.
        QTest::newRow("redirect, not followed") << QByteArray("302") << "bootstrap_retry" << "http4xx";
        QTest::newRow("65,537-byte body") << QByteArray("oversize") << "bootstrap_config_invalid" << "invalidConfig";
        QTest::newRow("not JSON") << QByteArray("malformed") << "bootstrap_config_invalid" << "malformedJson";
        QTest::newRow("older serial") << QByteArray("old_serial") << "bootstrap_config_invalid" << "invalidConfig";
        QTest::newRow("tampered") << QByteArray("tampered") << "bootstrap_signature_invalid" << "invalidSignature";
    }
    void attemptFailures() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, event);
        QFETCH(QString, type);
        // The emulator serves serial 5 and the preferences below record 5 as the highest seen. An
        // equal serial is accepted, so the second attempt succeeds, while the older one is
        // refused.
        setSerial(5);
        // Only the first request fails, so the retry on the same mirror wins.
        script(0, mode.constData(), 1);
        Walker w(mirrors(), verifier());
        w.preferences->setInt(QLatin1String(BootstrapConfigStore::kHighestConfigSerialKey), 5);
        auto walk = w.run();
        const auto *resolved = std::get_if<BootstrapResolved>(&*walk->value);
        QVERIFY(resolved);
        QCOMPARE(resolved->domainIndex, 0);
        QCOMPARE(w.names(), (QStringList{"bootstrap_started", "bootstrap_domain_attempt", event,
                                         "bootstrap_domain_attempt", "bootstrap_domain_selected"}));
        // Index 2 is the failure, after the start and the first attempt.
        QVERIFY2(w.events[2].line.endsWith(QStringLiteral("attempt=1, error_type=%1}").arg(type)), qPrintable(w.events[2].line));
        // The retry is on the same host after the same pause, whatever failed.
        QCOMPARE(w.events[3].at - w.events[2].at, Micros(15s));
    }

    void transportFailures_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("trustEmulator");
        QTest::addColumn<QString>("type");
        QTest::newRow("untrusted certificate") << QString() << false << "tls";
        QTest::newRow("nothing listening") << QStringLiteral("127.0.0.1:1/m1") << true << "connectionRefused";
        // The top-level domain invalid is reserved and does not resolve.
        QTest::newRow("no such host") << QStringLiteral("mirror.invalid") << true << "dns";
    }
    void transportFailures() {
        QFETCH(QString, entry);
        QFETCH(bool, trustEmulator);
        QFETCH(QString, type);
        QStringList hosts = mirrors().hosts();
        // Only the first mirror is replaced. The walk is stopped at its first retry, so the others
        // are not reached.
        if (!entry.isEmpty()) hosts[0] = entry;
        Walker w(ConfigDomainSequence(hosts), verifier());
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        w.resolver = std::make_unique<BootstrapConfigResolver>(
            w.client, BootstrapConfigStore(*w.preferences, {}, w.domains), verifier(), w.sink, w.domains, w.clock,
            w.scheduler, trustEmulator ? BootstrapConfigResolver::defaultSslConfiguration() : ssl);
        auto token = std::make_shared<CancellationToken>();
        (void)w.run(token, [&] { return !w.named(QStringLiteral("bootstrap_retry")).isEmpty(); });
        token->cancel();
        const auto retries = w.named(QStringLiteral("bootstrap_retry"));
        QVERIFY(!retries.isEmpty());
        QVERIFY2(retries[0].line.endsWith(QStringLiteral("error_type=%1}").arg(type)), qPrintable(retries[0].line));
    }

    // What a mirror's answer shows decides the attempt, without waiting for
    // the time-out: a 2xx answer that ends before its promised length is a
    // broken transfer, never read as a configuration; a refusal is a refusal
    // as soon as its head arrives, whatever its body does.
    void scriptedMirrorFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("type");
        // Whole sends the body, but it is cut to half its length below and the connection is then
        // closed, so the promised length is not reached.
        QTest::newRow("200 cut short") << 200 << int(ScriptedReply::Mode::Whole) << "noNetwork";
        QTest::newRow("503 whose body never comes") << 503 << int(ScriptedReply::Mode::Stall) << "http5xx";
    }
    void scriptedMirrorFailures() {
        QFETCH(int, status);
        QFETCH(int, mode);
        QFETCH(QString, type);
        HttpFixture mirror;
        QVERIFY(mirror.start());
        // Properly signed, so a failure in this test comes from the transfer and not from a wrong
        // key.
        const QByteArray envelope = signing::makeEnvelope(m_key, QString::fromLatin1(build::kConfigKeyId),
                                                          QByteArrayLiteral("{\"config_serial\":9}"));
        mirror.setHandler([&](const RecordedRequest &request, int) {
            if (request.target != "/m1/config.json") return ScriptedReply::text(404, "none here");
            ScriptedReply reply = ScriptedReply::json(status, envelope);
            reply.mode = ScriptedReply::Mode(mode);
            // Half of the envelope, less than the full length the reply stands for.
            reply.sendBytes = envelope.size() / 2;
            reply.closeAfter = true;
            return reply;
        });
        QStringList hosts;
        for (int i = 1; i <= 12; ++i) hosts.append(mirror.baseUrl().authority() + QStringLiteral("/m%1").arg(i));
        Walker w(ConfigDomainSequence(hosts), verifier());
        w.client.plain = true;
        auto token = std::make_shared<CancellationToken>();
        auto walk = w.run(token, [&] { return !w.named(QStringLiteral("bootstrap_domain_failed")).isEmpty(); });
        token->cancel();
        // The walk uses the fixture and the walker, which are local to this test, so it has to end
        // before they are destroyed.
        QVERIFY2(QTest::qWaitFor([&] { return walk->done; }, kWaitMs), "the cancelled walk did not end");

        // Retried on the same host; the last attempt adds no event of its own.
        QCOMPARE(w.names().mid(0, 7), (QStringList{"bootstrap_started", "bootstrap_domain_attempt", "bootstrap_retry",
                                                   "bootstrap_domain_attempt", "bootstrap_retry",
                                                   "bootstrap_domain_attempt", "bootstrap_domain_failed"}));
        const QString host = hosts.first();
        for (int attempt : {1, 2}) {
            // The events alternate between attempt and retry after the start, so the retry of
            // attempt 1 is at index 2 and that of attempt 2 at index 4.
            const Event &retry = w.events[2 * attempt];
            QCOMPARE(retry.line, QStringLiteral("bootstrap_retry {domain=%1, domain_index=0, attempt=%2, error_type=%3}")
                                     .arg(host)
                                     .arg(attempt)
                                     .arg(type));
            // The first failure is at 0 and the second at 15 s, right after the pause. Had a
            // time-out been waited for, 10 s would be added.
            QCOMPARE(retry.at, Micros(15s) * (attempt - 1)); // no time-out waited for
        }
        QCOMPARE(w.events[6].line,
                 QStringLiteral("bootstrap_domain_failed {domain=%1, domain_index=0, error_type=%2}").arg(host, type));
        int onFirst = 0;
        for (const RecordedRequest &request : mirror.requests()) onFirst += request.target == "/m1/config.json";
        // Three requests on the first mirror confirm that no attempt was repeated inside the
        // client.
        QCOMPARE(onFirst, 3);
    }

    void classify_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("type");
        // The position of each name matches the position of its exception in the failures array,
        // so both lists have to be changed together.
        const QStringList types{"invalidSchema", "http4xx", "http4xx", "http5xx", "timeout", "malformedJson", "tls",
                                "dns", "connectionRefused", "noNetwork", "noNetwork", "unknown"};
        for (int i = 0; i < types.size(); ++i) QTest::addRow("%d %s", i, qPrintable(types[i])) << i << types[i];
    }
    void classify() {
        QFETCH(int, row);
        QFETCH(QString, type);
        // The status rows sit at the edges of the classes: 302 and 499 count as http4xx, 500 as
        // http5xx. Network errors without a class of their own become noNetwork, and an exception
        // of a foreign type becomes unknown.
        const std::exception_ptr failures[] = {
            std::make_exception_ptr(ConfigValidationException(BootstrapFailureType::invalidSchema, QStringLiteral("app"))),
            std::make_exception_ptr(HttpStatusFailure(302)),
            std::make_exception_ptr(HttpStatusFailure(499)),
            std::make_exception_ptr(HttpStatusFailure(500)),
            std::make_exception_ptr(BootstrapRequestTimeout()),
            std::make_exception_ptr(ConfigFormatError()),
            std::make_exception_ptr(BootstrapNetworkFailure(QNetworkReply::SslHandshakeFailedError)),
            std::make_exception_ptr(BootstrapNetworkFailure(QNetworkReply::HostNotFoundError)),
            std::make_exception_ptr(BootstrapNetworkFailure(QNetworkReply::ConnectionRefusedError)),
            std::make_exception_ptr(BootstrapNetworkFailure(QNetworkReply::RemoteHostClosedError)),
            std::make_exception_ptr(BootstrapNetworkFailure(QNetworkReply::NetworkSessionFailedError)),
            std::make_exception_ptr(std::runtime_error("something else")),
        };
        QCOMPARE(bootstrapFailureTypeName(BootstrapConfigResolver::classify(failures[row])), type);
    }

    void slowMirrorTimesOutAfterTenSecondsAndACancelInThePauseEndsTheWalk() {
        script(0, "slow");
        Walker w(mirrors(), verifier());
        auto token = std::make_shared<CancellationToken>();
        auto walk = launch(w.resolver->resolve({}, token));
        // The head arrives, the body never does; only our own timer ends it.
        QVERIFY(QTest::qWaitFor([&] { return mirrorRequests().size() == 1; }, kWaitMs));
        QCOMPARE(w.names().last(), QStringLiteral("bootstrap_domain_attempt"));
        // One millisecond short of the limit nothing may happen. The next step reaches 10 s
        // exactly.
        w.scheduler.advance(9999ms);
        QCOMPARE(w.names().last(), QStringLiteral("bootstrap_domain_attempt"));
        w.scheduler.advance(1ms);
        QVERIFY(QTest::qWaitFor([&] { return w.names().last() == QLatin1String("bootstrap_retry"); }, kWaitMs));
        QVERIFY(w.events.last().line.endsWith(QLatin1String("error_type=timeout}")));
        QCOMPARE(w.events.last().at, Micros(10s));

        const int before = int(w.events.size());
        // Leaves the walk 5 s into its 15 s pause, so the cancel meets a running timer and not a
        // request.
        w.scheduler.advance(5s);
        token->cancel();
        QVERIFY(QTest::qWaitFor([&] { return walk->done; }, kWaitMs));
        QVERIFY(std::holds_alternative<BootstrapResolutionCancelled>(*walk->value));
        // Long enough for the rest of the pause and further attempts, had the cancel left a timer
        // behind. Neither an event nor a request may be added.
        w.scheduler.advance(60s);
        QTest::qWait(20);
        QCOMPARE(int(w.events.size()), before);
        QCOMPARE(mirrorRequests().size(), 1);
    }

    void ownClientPerWalkIsDeletedAtItsEnd() {
        // A QPointer becomes null when its object is destroyed, which lets the test see the
        // deletion without owning the client.
        QPointer<QNetworkAccessManager> used;
        ClientOwningResolver::setClientFactoryOverride([&used] {
            auto client = std::make_unique<QNetworkAccessManager>();
            used = client.get();
            return client;
        });
        FakeClock clock;
        FakeScheduler scheduler(clock);
        auto preferences = PreferencesStore::inMemory();
        BufferedBootstrapEventSink sink([](const QString &) {});
        const ConfigDomainSequence domains = mirrors();
        ClientOwningResolver owning([&](QNetworkAccessManager &client) {
            return std::make_unique<BootstrapConfigResolver>(client, BootstrapConfigStore(*preferences, {}, domains),
                                                             verifier(), sink, domains, clock, scheduler);
        });
        // The first mirror answers correctly, so the walk ends without any pause and fake time
        // need not move.
        auto walk = launch(owning.resolve({}, std::make_shared<CancellationToken>()));
        QVERIFY(QTest::qWaitFor([&] { return walk->done; }, kWaitMs));
        // The override is set on the class and not on one resolver, so it is removed again before
        // the captured pointer goes out of scope.
        ClientOwningResolver::setClientFactoryOverride({});
        QVERIFY(std::holds_alternative<BootstrapResolved>(*walk->value));
        QVERIFY(used.isNull());
    }

    void eventsWaitForTheForwarderInOrder() {
        QStringList printed;
        BufferedBootstrapEventSink sink([&](const QString &line) { printed.append(line); });
        // Nothing is attached yet, so the events are printed at once and also queued for later.
        for (int i = 0; i < 250; ++i) sink.emitEvent(QStringLiteral("e%1").arg(i), {{QStringLiteral("n"), qint64(i)}});
        sink.emitEvent(QStringLiteral("bare"));
        QCOMPARE(printed.size(), 251);
        QCOMPARE(printed.last(), QStringLiteral("bare {}"));
        QStringList forwarded;
        sink.attach([&](const QString &name, const BootstrapEventFields &) {
            forwarded.append(name);
            if (name == QLatin1String("e60")) throw std::runtime_error("analytics down");
        });
        // The queue keeps the newest 200 of the 251 events. The first 51, e0 to e50, are dropped,
        // and forwarding starts at e51.
        QCOMPARE(forwarded.size(), 200);
        QCOMPARE(forwarded.first(), QStringLiteral("e51"));
        // The forwarder threw at e60, and the events after it still arrived.
        QCOMPARE(forwarded.last(), QStringLiteral("bare"));
        sink.emitEvent(QStringLiteral("after"));
        QCOMPARE(forwarded.last(), QStringLiteral("after"));
        // Once a forwarder is attached, a new event goes straight to it and nothing stays queued.
        QCOMPARE(sink.queuedCount(), 0);
    }

    void cancellableDelay() {
        FakeClock clock;
        FakeScheduler scheduler(clock);
        auto token = std::make_shared<CancellationToken>();
        // Qualified because the test slot has the same name as the function.
        auto done = launch(vel::cancellableDelay(15s, token, scheduler));
        scheduler.advance(14999ms);
        QTest::qWait(1);
        QVERIFY(!done->done);
        scheduler.advance(1ms);
        QVERIFY(QTest::qWaitFor([&] { return done->done; }, kWaitMs));
        QVERIFY(!done->error);

        auto cancelled = launch(vel::cancellableDelay(15s, token, scheduler));
        // Waits on the token directly, to show that the token wakes other waiters besides the
        // delay.
        auto listener = launch(token->whenCancelled().get());
        QVERIFY(!listener->done);
        token->cancel();
        QVERIFY(QTest::qWaitFor([&] { return listener->done; }, kWaitMs));
        // A second cancel must do no harm.
        token->cancel();
        QVERIFY(QTest::qWaitFor([&] { return cancelled->done; }, kWaitMs));
        QVERIFY(cancelled->errorAs<BootstrapCancelled>());
        // The cancelled delay has to remove its timer, or it would fire later for a coroutine that
        // has already ended.
        QCOMPARE(scheduler.nextDueIn(), std::nullopt);
        // With a token that is already cancelled the delay fails without any fake time passing.
        auto already = launch(vel::cancellableDelay(15s, token, scheduler));
        QVERIFY(QTest::qWaitFor([&] { return already->done; }, kWaitMs));
        QVERIFY(already->errorAs<BootstrapCancelled>());
    }
};

VEL_TEST_MAIN_CORE(TestConfigResolver)
#include "tst_config_resolver.moc"
