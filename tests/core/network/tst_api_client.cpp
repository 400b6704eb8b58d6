/*
 * Drives an ApiClient against a scripted local HTTP server and checks both what goes out on the
 * wire and how each kind of answer ends the call. In the usual course a test sets a handler on a
 * Harness, launches a call to get a Pending, runs the event loop with finish until it is done, and
 * then reads its value or error. Network traffic runs in real time, while time-outs and back-offs
 * sit on a fake scheduler that moves when a test advances it. A call that wrongly enters a
 * back-off therefore stays pending and finish returns false. Handlers and refreshers have to be in
 * place before the call that needs them.
 */
#include "core/network/access_token_provider.h"
#include "core/network/api_client.h"
#include "core/utils/async.h"
#include "support/fake_clock.h"
#include "support/http_fixture.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {

// A client against a fixture, with a session that tests can change.
struct Harness {
    HttpFixture server;
    FakeClock clock;
    // Built from `clock`, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    FakeScheduler scheduler{clock};
    // Read anew through the client's callback, so a test signs in, out or over to another account
    // by assigning here. Empty means signed out.
    std::optional<QString> token;
    std::optional<QString> userId;
    QString profile = QStringLiteral("p1");
    // Counts the client's sign-out callback. Tests compare it with 0 or 1 to tell a lost session
    // from a mere failure.
    int unauthorized = 0;
    // Declared last and so destroyed first: its callbacks capture `this` and read the members
    // above. It is a pointer so that a test can destroy the client in the middle of a request.
    std::unique_ptr<ApiClient> client;

    Harness() {
        // A constructor has no result that QVERIFY could fail on, so a server that does not start
        // aborts the run instead.
        if (!server.start()) qFatal("fixture did not start");
        client = std::make_unique<ApiClient>(
            // GCC 12 moves from a member named in `co_return`; return a copy.
            [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(token); },
            server.baseUrl().toString() + QStringLiteral("/api/v1//"), [this] { ++unauthorized; },
            [this] { return userId; }, [this] { return profile; });
        // From here on the client's waits pass only when a test advances the scheduler, however
        // long the real exchange takes.
        client->setTimeSource(clock, scheduler);
    }

    // Waits until the client sits in a back-off wait (not the 10 s request
    // timer) with `requests` requests made, then lets that wait pass.
    bool passBackoff(int requests, Millis *waited = nullptr) {
        // Fake time stands still during this wait, so a running request timer is due in the full
        // 10 s and fails the strict comparison. The back-offs met in these tests are 5 s at most.
        // The request count keeps an earlier attempt's state from being taken for this one.
        if (!QTest::qWaitFor([&] { return server.count() == requests && scheduler.nextDueIn() && *scheduler.nextDueIn() < 10s; }, test::kRealWaitMs))
            return false;
        // Has to be read before the advance below, which uses the wait up.
        if (waited) *waited = *scheduler.nextDueIn();
        return scheduler.advanceToNext();
    }
};

// Runs the event loop until the call ends, in real time and with an upper bound. False means the
// call still hangs, so the result belongs in a QVERIFY before `value` or `error` is read.
template<typename T>
bool finish(const std::shared_ptr<Pending<T>> &p) {
    return QTest::qWaitFor([&] { return p->done; }, test::kRealWaitMs);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with `_data` supplies the rows for
// its namesake. Tests build their own servers and clients, so they do not depend on order; the
// last failed request id is read through a static function and is compared only right after a
// failure.
class TestApiClient : public QObject {
    Q_OBJECT
private slots:
    void headersFollowTheCallsAuthFlag_data();
    void headersFollowTheCallsAuthFlag();
    void requestIdsAreSortableCrockford();
    void identicalGetsShareOneRequest();
    void overloadedGetIsRetriedThenFails();
    void retryAfterRules_data();
    void retryAfterRules();
    void onlyGetIsRetried();
    void concurrent401sShareOneRefresh();
    void refreshRejectedSignsOutOnce();
    void providerAndClientShareOneRefresh();
    void ownersGoneMidRefreshEndQuietly();
    void aClientGoneMidRequestReleasesItsCallers();
    void refreshUnavailableIsNetworkFailure();
    void signedOut401DoesNotSignOut();
    void aLate401OfOneWhoLeftTouchesNoSession();
    void answersAreDecoded_data();
    void answersAreDecoded();
    void errorBodies();
    void deeplyNestedBodiesAreRefused();
    void compressedAnswers_data();
    void compressedAnswers();
    void timeoutCoversWholeExchange();
    void connectionRefusedIsNetworkException();
    void tokenNeverFollowsCrossOriginRedirect();
    void headerBlocksPastQtsLimitsFailAtOnce_data();
    void headerBlocksPastQtsLimitsFailAtOnce();
    void redirectLoopsEndTheCall_data();
    void redirectLoopsEndTheCall();
    void pathSegmentsAreEncoded_data();
    void pathSegmentsAreEncoded();
    void dotSegmentsNeverLeave_data();
    void dotSegmentsNeverLeave();
};

void TestApiClient::headersFollowTheCallsAuthFlag_data() {
    QTest::addColumn<QString>("verb");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("expected"); // our headers, in order
    // A token is present, yet neither Authorization nor the profile header is expected: a post
    // without its third argument goes out without auth, unlike get and put.
    QTest::newRow("post without auth, signed in") << "post" << true
                                                  << QStringList{"Accept", "X-Request-Id", "Content-Type"};
    // The profile header depends on the call's auth flag and not on there being a token, so it is
    // sent even when signed out.
    QTest::newRow("get signed out") << "get" << false << QStringList{"Accept", "X-Request-Id", "X-Viewing-Profile-Id"};
    QTest::newRow("get signed in") << "get" << true
                                   << QStringList{"Accept", "X-Request-Id", "Authorization", "X-Viewing-Profile-Id"};
    QTest::newRow("put signed in") << "put" << true
                                   << QStringList{"Accept", "X-Request-Id", "Content-Type", "Authorization",
                                                  "X-Viewing-Profile-Id"};
    // The reverse case: a token exists, but the call passes false, so neither the token nor the
    // profile may leak into the request.
    QTest::newRow("anonymous get") << "anon-get" << true << QStringList{"Accept", "X-Request-Id"};
}

void TestApiClient::headersFollowTheCallsAuthFlag() {
    QFETCH(QString, verb);
    QFETCH(bool, signedIn);
    QFETCH(QStringList, expected);
    Harness h;
    if (signedIn) h.token = QStringLiteral("tok-123");
    Json body = Json::object();
    body["name"] = "سلام";
    std::shared_ptr<Pending<Json>> p;
    if (verb == QLatin1String("post")) p = launch(h.client->post(QStringLiteral("/auth/login"), body));
    else if (verb == QLatin1String("put")) p = launch(h.client->put(QStringLiteral("/x"), body));
    else if (verb == QLatin1String("anon-get")) p = launch(h.client->get(QStringLiteral("/x"), false));
    else p = launch(h.client->get(QStringLiteral("/x")));
    QVERIFY(finish(p));
    QVERIFY(!p->error);
    QCOMPARE(h.server.count(), 1);
    const RecordedRequest &r = h.server.requests().first();
    QVERIFY(r.target.startsWith("/api/v1/")); // trailing slashes of the base are dropped
    QStringList ours;
    const QStringList known{"Accept", "X-Request-Id", "Content-Type", "Authorization", "X-Viewing-Profile-Id"};
    // Qt adds headers of its own, such as Host, so only the known names are kept. They are picked
    // without regard to case but stored as received, so the comparison below checks order and
    // spelling too.
    for (const auto &[k, v] : r.headers)
        if (known.contains(QString::fromLatin1(k), Qt::CaseInsensitive)) ours << QString::fromLatin1(k);
    QCOMPARE(ours, expected);
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    // Guarded because the rows differ in their headers; whether the header should be there at all
    // was settled by the list comparison above.
    if (r.hasHeader("Content-Type")) {
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(QString::fromUtf8(r.body), QStringLiteral(R"({"name":"سلام"})"));
    }
    if (r.hasHeader("Authorization")) QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-123"));
    if (r.hasHeader("X-Viewing-Profile-Id")) QCOMPARE(r.header("X-Viewing-Profile-Id"), QByteArray("p1"));
}

// An id has 26 characters, of which the first ten hold the time in milliseconds, most significant
// first. That is why plain string order follows time.
void TestApiClient::requestIdsAreSortableCrockford() {
    Harness h;
    QString previous;
    for (int i = 0; i < 5; ++i) {
        const QString id = h.client->makeRequestId();
        QCOMPARE(id.size(), 26);
        // The class leaves out I, L, O and U, the letters that Crockford's base 32 does not use.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-HJKMNP-TV-Z]{26}$")).match(id).hasMatch());
        // Only the time part is compared, and strictly. This holds because the clock moves by 1 ms
        // at the end of each round; nothing is claimed about the order of two ids from the same
        // millisecond.
        if (!previous.isEmpty()) QVERIFY(previous.left(10) < id.left(10));
        previous = id;
        h.clock.advanceBy(1ms);
    }
    // 2026-01-01T12:00:00Z in milliseconds, base 32.
    const qint64 ms = h.clock.now().toMSecsSinceEpoch();
    qint64 decoded = 0;
    const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
    // Each character adds five bits, so "10" would give 1 * 32 + 0 = 32, and ten characters make
    // 50 bits, which fit in a qint64. The clock has not moved since `ms` was read, so the match
    // can be exact.
    for (QChar c : h.client->makeRequestId().left(10)) decoded = decoded * 32 + alphabet.indexOf(c);
    QCOMPARE(decoded, ms);
}

void TestApiClient::identicalGetsShareOneRequest() {
    Harness h;
    h.token = QStringLiteral("t");
    h.server.setHandler([](const RecordedRequest &, int) { return ScriptedReply::json(200, R"({"items":[1]})"); });
    auto a = launch(h.client->get(QStringLiteral("/feed/home")));
    auto b = launch(h.client->get(QStringLiteral("/feed/home")));
    auto anon = launch(h.client->get(QStringLiteral("/feed/home"), false));
    QVERIFY(finish(a) && finish(b) && finish(anon));
    // Three calls make two requests: `a` and `b` share one, while `anon` has the same path but
    // another auth flag and must not be given an answer fetched with the token.
    QCOMPARE(h.server.count(), 2);
    // Compared before the change below, which is meant to make the two differ.
    QCOMPARE(*a->value, *b->value);
    // Each caller holds its own copy.
    (*a->value)["items"].push_back(2);
    QCOMPARE((*b->value)["items"].size(), size_t(1));
    // Once done, the next call asks again: nothing is cached.
    auto c = launch(h.client->get(QStringLiteral("/feed/home")));
    QVERIFY(finish(c));
    QCOMPARE(h.server.count(), 3);
}

void TestApiClient::overloadedGetIsRetriedThenFails() {
    Harness h;
    h.server.setHandler([](const RecordedRequest &, int) { return ScriptedReply::text(503, "busy"); });
    // An expected message that never arrives fails the test, so these two lines also prove that
    // both retries are logged. The pattern lets 200 to 500 ms through; the exact lower bound of
    // 250 is checked on the wait itself further down.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                        "^retry 1/2 GET /feed after ([2-4][0-9]{2}|500) ms \\(HTTP 503\\) request_id=[0-9A-Z]{26}$")));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                        "^retry 2/2 GET /feed after ([5-9][0-9]{2}|1000) ms \\(HTTP 503\\) request_id=[0-9A-Z]{26}$")));
    auto p = launch(h.client->get(QStringLiteral("/feed")));
    Millis first{}, second{};
    // The count passed in is the number of requests already made: 1 before the first retry, 2
    // before the second. The order matters, as each call lets one back-off pass.
    QVERIFY(h.passBackoff(1, &first));
    QVERIFY(h.passBackoff(2, &second));
    QVERIFY(finish(p));
    QVERIFY(first >= 250ms && first <= 500ms);
    // The range doubles from one retry to the next: 250 to 500 ms becomes 500 to 1000 ms.
    QVERIFY(second >= 500ms && second <= 1000ms);
    // One first attempt and two retries, after which the 503 is final.
    QCOMPARE(h.server.count(), 3);
    const auto e = p->errorAs<ApiException>();
    QVERIFY(e);
    // The body is plain text without a `code`, so the code is made from the status.
    QCOMPARE(e->code(), QStringLiteral("HTTP_503"));
    // One id for every attempt of the call, remembered as the last failure.
    const QByteArray id = h.server.requests().first().header("X-Request-Id");
    for (const auto &r : h.server.requests()) QCOMPARE(r.header("X-Request-Id"), id);
    QCOMPARE(ApiClient::lastFailedRequestId(), QString::fromLatin1(id));
}

void TestApiClient::retryAfterRules_data() {
    QTest::addColumn<QByteArray>("retryAfter");
    // For a retry, the bounds in milliseconds that the wait has to fall within; equal bounds
    // demand an exact wait.
    QTest::addColumn<int>("minWait"); // -1: no retry
    QTest::addColumn<int>("maxWait");
    // The spaces around the number are ignored, and 5 s is the longest wait asked for here that is
    // still honoured.
    QTest::newRow("5 s") << QByteArray(" 5 ") << 5000 << 5000;
    // Zero is a valid answer and not a missing one: the retry is scheduled with a wait of exactly
    // 0 ms.
    QTest::newRow("0 s") << QByteArray("0") << 0 << 0;
    // One second more than the row above, and the call fails at once with the 429 instead of
    // waiting.
    QTest::newRow("6 s is final") << QByteArray("6") << -1 << -1;
    // Values that are not a plain count of seconds, like this date and the negative number below,
    // count as absent, so the usual first back-off of 250 to 500 ms applies.
    QTest::newRow("http date") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << 250 << 500;
    QTest::newRow("negative") << QByteArray("-1") << 250 << 500;
    QTest::newRow("absent") << QByteArray() << 250 << 500;
}

void TestApiClient::retryAfterRules() {
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, minWait);
    QFETCH(int, maxWait);
    Harness h;
    h.server.setHandler([&](const RecordedRequest &, int i) {
        // `i` is the index of the request, from 0: the first one gets the 429 and a retry
        // succeeds.
        if (i > 0) return ScriptedReply::json(200, "{}");
        ScriptedReply r = ScriptedReply::json(429, R"({"code":"RATE_LIMITED"})");
        // Only the "absent" row holds a null array, so only there is the header left out
        // altogether.
        if (!retryAfter.isNull()) r.headers.append({"Retry-After", retryAfter});
        return r;
    });
    // Registered only where a retry is due, since an expected message that does not come would
    // fail the row for the final answer.
    if (minWait >= 0)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^retry 1/2 GET /s .*\\(HTTP 429\\)")));
    auto p = launch(h.client->get(QStringLiteral("/s")));
    if (minWait < 0) {
        // No fake time passes here, so a retry that was scheduled after all would leave the call
        // pending.
        QVERIFY(finish(p));
        QCOMPARE(p->errorAs<ApiException>()->statusCode(), 429);
        QCOMPARE(h.server.count(), 1);
        return;
    }
    Millis waited{};
    QVERIFY(h.passBackoff(1, &waited));
    QVERIFY2(waited.count() >= minWait && waited.count() <= maxWait, qPrintable(QString::number(waited.count())));
    QVERIFY(finish(p));
    QVERIFY(!p->error);
    QCOMPARE(h.server.count(), 2);
}

// A 503 would be retried for a GET, but a PUT may have taken effect already, so one request is all
// that is made.
void TestApiClient::onlyGetIsRetried() {
    Harness h;
    h.token = QStringLiteral("t");
    h.server.setHandler([](const RecordedRequest &, int) { return ScriptedReply::text(503, "busy"); });
    auto p = launch(h.client->put(QStringLiteral("/x"), Json::object()));
    QVERIFY(finish(p));
    QCOMPARE(p->errorAs<ApiException>()->statusCode(), 503);
    QCOMPARE(h.server.count(), 1);
}

void TestApiClient::concurrent401sShareOneRefresh() {
    Harness h;
    h.token = QStringLiteral("old");
    int refreshes = 0;
    h.client->setRefresher([&]() -> QCoro::Task<RefreshOutcome> {
        ++refreshes;
        // Holds the refresh open on the fake scheduler, so that the second 401 arrives while the
        // first call's refresh is still running.
        co_await delay(h.scheduler, 50ms);
        // The new token has to be in place before the outcome is returned, because the waiting
        // calls then go out again and ask for it.
        h.token = QStringLiteral("new");
        co_return RefreshOutcome::Refreshed;
    });
    h.server.setHandler([](const RecordedRequest &r, int) {
        // The answer depends on the token and not on the request's number, so it does not matter
        // which call arrives first.
        return r.header("Authorization") == "Bearer new" ? ScriptedReply::json(200, R"({"ok":true})")
                                                         : ScriptedReply::json(401, R"({"code":"TOKEN_EXPIRED"})");
    });
    auto a = launch(h.client->get(QStringLiteral("/a")));
    // The POST asks for auth through its last argument; without it no token would be sent and no
    // refresh would help.
    auto b = launch(h.client->post(QStringLiteral("/b"), Json::object(), true));
    // Both 401s have come back once both request timers are gone: the
    // refresh's wait is then the only one left, and both calls are in it.
    QVERIFY2(waitUntil([&] { return h.server.count() == 2 && h.scheduler.pendingCount() == 1; }),
             "the calls' answers never arrived");
    // Confirms that the one wait left is the refresh's 50 ms and not a request timer of 10 s.
    QCOMPARE(h.scheduler.nextDueIn(), std::optional<Millis>(50ms));
    h.scheduler.advance(50ms);
    QVERIFY(finish(a) && finish(b));
    QVERIFY2(!a->error, qPrintable(describeException(a->error)));
    QVERIFY2(!b->error, qPrintable(describeException(b->error)));
    QCOMPARE(refreshes, 1);
    QCOMPARE(h.unauthorized, 0);
    // Two 401s and two repeats. The POST is repeated as well, as a 401 means it was refused and
    // not carried out.
    QCOMPARE(h.server.count(), 4);
    // The retry after the refresh keeps the call's request id.
    QSet<QByteArray> firstIds{h.server.requests()[0].header("X-Request-Id"), h.server.requests()[1].header("X-Request-Id")};
    // Compared as sets, because either call may reach the server first in each round.
    QSet<QByteArray> retryIds{h.server.requests()[2].header("X-Request-Id"), h.server.requests()[3].header("X-Request-Id")};
    QCOMPARE(firstIds, retryIds);
}

void TestApiClient::refreshRejectedSignsOutOnce() {
    Harness h;
    h.token = QStringLiteral("old");
    // Claims success but leaves the token as it was, so the repeated request runs into a second
    // 401.
    h.client->setRefresher([&]() -> QCoro::Task<RefreshOutcome> { co_return RefreshOutcome::Refreshed; });
    h.server.setHandler([](const RecordedRequest &, int) { return ScriptedReply::json(401, "{}"); });
    auto p = launch(h.client->get(QStringLiteral("/me")));
    QVERIFY(finish(p));
    // 401, refresh, 401 again: no second refresh, one sign-out, the 401 raised.
    QVERIFY2(p->errorAs<ApiException>(), qPrintable(describeException(p->error)));
    QCOMPARE(h.server.count(), 2);
    QCOMPARE(h.unauthorized, 1);
    QCOMPARE(p->errorAs<ApiException>()->statusCode(), 401);

    // Here the refresh itself is rejected: no new token can be had, so the request is not repeated
    // and the sign-out follows the first 401 directly.
    Harness r;
    r.token = QStringLiteral("old");
    r.client->setRefresher([]() -> QCoro::Task<RefreshOutcome> { co_return RefreshOutcome::Rejected; });
    r.server.setHandler([](const RecordedRequest &, int) { return ScriptedReply::json(401, "{}"); });
    auto q = launch(r.client->get(QStringLiteral("/me")));
    QVERIFY(finish(q));
    QCOMPARE(r.server.count(), 1);
    QCOMPARE(r.unauthorized, 1);
}

void TestApiClient::providerAndClientShareOneRefresh() {
    // The refresh ahead of expiry and the refresh after a 401 must not both
    // present the same refresh token.
    Harness h;
    SessionAccessTokenProvider provider(h.clock);
    provider.update(QStringLiteral("old"), h.clock.now().addSecs(3600), QStringLiteral("r"));
    // The client gets the provider's gate and no refresher of its own, so both go through the one
    // refresher set below. Without the shared gate the 401 could not join a refresh that the
    // provider began.
    h.client->useRefreshGate(provider.refreshGate());
    int refreshes = 0;
    provider.setRefresher([&]() -> QCoro::Task<RefreshOutcome> {
        ++refreshes;
        co_await delay(h.scheduler, 100ms);
        h.token = QStringLiteral("new");
        co_return RefreshOutcome::Refreshed;
    });
    h.token = QStringLiteral("old");
    h.server.setHandler([](const RecordedRequest &r, int) {
        return r.header("Authorization") == "Bearer new" ? ScriptedReply::json(200, "{}") : ScriptedReply::json(401, "{}");
    });
    // Launched first, so the refresh is already under way when the call's 401 comes back. The old
    // token is good for another hour, so it is this direct call that starts the refresh.
    auto ahead = launch(provider.refreshOnce());
    auto call = launch(h.client->get(QStringLiteral("/me")));
    // The call's 401 reaches it while the refresh ahead still runs, and it
    // joins that refresh at once: its request timer is gone, the refresh's
    // wait is the only one left.
    QCOMPARE(h.scheduler.pendingCount(), 2);
    // Two timers were pending, the refresh's wait and the request's time-out; once one is left the
    // answer has been taken in and the call is waiting for the refresh.
    QVERIFY2(waitUntil([&] { return h.server.count() == 1 && h.scheduler.pendingCount() == 1; }),
             "the call's answer never arrived");
    h.scheduler.advance(100ms);
    QVERIFY(finish(ahead) && finish(call));
    QVERIFY(!call->error);
    // The handler refuses the old token, so the call can only have succeeded with the token from
    // the refresh that was already running.
    QCOMPARE(refreshes, 1);
}

void TestApiClient::ownersGoneMidRefreshEndQuietly() {
    // The client and the provider, the gate's only holders, go while the
    // refresh still waits: the refresh finishes into nothing and both
    // callers end without touching what is gone.
    Harness h;
    // Held by pointer so that the test can destroy it while its refresh is waiting.
    auto provider = std::make_unique<SessionAccessTokenProvider>(h.clock);
    provider->update(QStringLiteral("old"), h.clock.now().addSecs(3600), QStringLiteral("r"));
    h.client->useRefreshGate(provider->refreshGate());
    int resumed = 0;
    // Captures only the harness and the counter, both of which outlive the provider and the
    // client, as this coroutine resumes after those are gone.
    provider->setRefresher([&h, &resumed]() -> QCoro::Task<RefreshOutcome> {
        co_await delay(h.scheduler, 100ms);
        ++resumed;
        co_return RefreshOutcome::Refreshed;
    });
    h.token = QStringLiteral("old");
    h.server.setHandler([](const RecordedRequest &, int) { return ScriptedReply::json(401, "{}"); });
    auto ahead = launch(provider->refreshOnce());
    auto call = launch(h.client->get(QStringLiteral("/me")));
    QVERIFY2(waitUntil([&] { return h.server.count() == 1 && h.scheduler.pendingCount() == 1; }),
             "the call never joined the refresh");
    // Both owners go before any time passes, while the refresh and the call that joined it are
    // still suspended.
    h.client.reset();
    provider.reset();
    h.scheduler.advance(100ms);
    QVERIFY(finish(ahead) && finish(call));
    // The refresher itself still ran to its end; what is dropped is its outcome.
    QCOMPARE(resumed, 1);
    // The refresher returned Refreshed, but with the provider gone there is no session to apply it
    // to, so the caller is told Unavailable.
    QCOMPARE(*ahead->value, RefreshOutcome::Unavailable);
    QVERIFY2(call->errorAs<NetworkException>(), qPrintable(describeException(call->error)));
    QCOMPARE(call->errorAs<NetworkException>()->cause(), QStringLiteral("the API client was closed"));
    // The call is not repeated after the refresh, since the client that would send it no longer
    // exists.
    QCOMPARE(h.server.count(), 1);
    QCOMPARE(h.unauthorized, 0);
}

void TestApiClient::aClientGoneMidRequestReleasesItsCallers() {
    // The service holds every answer: a shared GET (two callers), a POST and
    // a DELETE are on the wire when the client goes. Each caller ends with
    // the closed client's error, on a later turn, not inside the destructor.
    Harness h;
    h.token = QStringLiteral("tok");
    h.server.setHandler([](const RecordedRequest &, int) {
        ScriptedReply r = ScriptedReply::json(200, "{}");
        // Keeps each request open, so the calls can end only through the client's destruction.
        r.mode = ScriptedReply::Mode::Stall;
        return r;
    });
    const std::vector<std::shared_ptr<Pending<Json>>> calls{
        launch(h.client->get(QStringLiteral("/held"))), launch(h.client->get(QStringLiteral("/held"))),
        launch(h.client->post(QStringLiteral("/held"), Json::object(), true)),
        launch(h.client->del(QStringLiteral("/held")))};
    // Four callers but three requests, because the two identical GETs share one. Waiting for all
    // three makes sure they are in flight before the client goes.
    QVERIFY2(waitUntil([&] { return h.server.count() == 3; }), "the requests never reached the service");
    h.client.reset();
    // Checked without running the event loop in between: a caller resumed inside the destructor
    // could call into a half-destroyed client.
    for (const auto &call : calls) QVERIFY2(!call->done, "a caller resumed inside the client's destructor");
    for (const auto &call : calls) {
        QVERIFY2(finish(call), "a caller still waits on a request of the closed client");
        const auto e = call->errorAs<NetworkException>();
        QVERIFY2(e, qPrintable(describeException(call->error)));
        QCOMPARE(e->cause(), QStringLiteral("the API client was closed"));
    }
    QCOMPARE(h.unauthorized, 0);
}

void TestApiClient::refreshUnavailableIsNetworkFailure() {
    Harness h;
    h.token = QStringLiteral("old");
    h.client->setRefresher([]() -> QCoro::Task<RefreshOutcome> {
        // An exception from the refresher counts as a refresh that could not be had, not as a
        // rejected session: the user stays signed in. Its text "down" is replaced by the client's
        // own cause.
        throw NetworkException(QStringLiteral("down"));
        // Not reached, but it makes the lambda a coroutine. Without it the exception would be
        // thrown by the call itself and not through the awaited task.
        co_return RefreshOutcome::Refreshed;
    });
    h.server.setHandler([](const RecordedRequest &, int) { return ScriptedReply::json(401, "{}"); });
    auto p = launch(h.client->post(QStringLiteral("/x"), std::nullopt, true));
    QVERIFY(finish(p));
    QCOMPARE(p->errorAs<NetworkException>()->cause(), QStringLiteral("session refresh unavailable"));
    QCOMPARE(h.unauthorized, 0);
}

void TestApiClient::signedOut401DoesNotSignOut() {
    Harness h;
    h.server.setHandler([](const RecordedRequest &, int) { return ScriptedReply::json(401, "{}"); });
    auto p = launch(h.client->get(QStringLiteral("/me")));
    QVERIFY(finish(p));
    QCOMPARE(p->errorAs<ApiException>()->statusCode(), 401);
    // There was no token, so there is no session to end; the 401 goes to the caller like any other
    // error.
    QCOMPARE(h.unauthorized, 0);
    QVERIFY(h.server.requests().first().hasHeader("X-Viewing-Profile-Id"));
    QVERIFY(!h.server.requests().first().hasHeader("Authorization"));
}

// The leaving account's request, answered 401 once its token is dead and
// another account has signed in: neither a refresh (of the newcomer's token)
// nor a sign-out (of the newcomer) follows. A profile switch is no such change.
void TestApiClient::aLate401OfOneWhoLeftTouchesNoSession() {
    Harness h;
    h.token = QStringLiteral("leaving");
    // The first counter moves with each change of identity, a profile switch included; the second
    // moves only with a change of account. The two halves of this test differ in which of them
    // they raise.
    quint64 generation = 1;
    quint64 accountGeneration = 1;
    h.client->setIdentityGeneration([&generation] { return generation; });
    h.client->setAccountGeneration([&accountGeneration] { return accountGeneration; });
    int refreshes = 0;
    h.client->setRefresher([&]() -> QCoro::Task<RefreshOutcome> {
        ++refreshes;
        co_return RefreshOutcome::Rejected;
    });
    h.server.setHandler([&](const RecordedRequest &, int) {
        // The change of account happens while the request is on its way.
        ++generation;
        // This is the counter that decides: the request began at 1 and its 401 comes back at 2, so
        // it belongs to an account that has left.
        ++accountGeneration;
        h.token = QStringLiteral("newcomer");
        return ScriptedReply::json(401, "{}");
    });
    auto p = launch(h.client->post(QStringLiteral("/media/sg1/view"), std::nullopt, true));
    QVERIFY(finish(p));
    QCOMPARE(p->errorAs<ApiException>()->statusCode(), 401);
    // The refresher would answer Rejected, so a refresh here would have signed the newcomer out.
    QCOMPARE(refreshes, 0);
    QCOMPARE(h.unauthorized, 0);
    QCOMPARE(h.server.count(), 1);

    // A 401 across a profile switch of the same account is still the
    // account's own: it refreshes and then signs out.
    h.server.setHandler([&](const RecordedRequest &, int) {
        // Only the identity moves this time, so the 401 still counts against the current account.
        ++generation;
        return ScriptedReply::json(401, "{}");
    });
    auto q = launch(h.client->post(QStringLiteral("/media/sg1/view"), std::nullopt, true));
    QVERIFY(finish(q));
    // The one refresh is rejected, which leads to the one sign-out. Both counters were still 0
    // after the first half.
    QCOMPARE(refreshes, 1);
    QCOMPARE(h.unauthorized, 1);
}

void TestApiClient::answersAreDecoded_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // dump of the result, or "error"
    // A success without a body becomes an empty object, so callers can look up keys without a
    // special case.
    QTest::newRow("empty") << QByteArray("application/json") << QByteArray() << "{}";
    // Anything but an object is wrapped under "data", so the result is an object whatever the
    // server sent; the null below is wrapped in the same way.
    QTest::newRow("list") << QByteArray("application/json") << QByteArray("[1,2]") << R"({"data":[1,2]})";
    QTest::newRow("null") << QByteArray("application/json") << QByteArray("null") << R"({"data":null})";
    // Shows that keys stay in the order they were sent and that 2.0 does not turn into 2.
    QTest::newRow("object") << QByteArray("application/json") << QByteArray(R"({"b":1,"a":2.0})") << R"({"b":1,"a":2.0})";
    QTest::newRow("utf-8 default") << QByteArray("application/json") << QByteArray("{\"t\":\"\xd8\xb3\"}") << "{\"t\":\"س\"}";
    // The single byte E9 is "é" in Latin-1 and invalid on its own in UTF-8. A text type without a
    // charset is read as Latin-1, while JSON defaults to UTF-8.
    QTest::newRow("latin-1 default") << QByteArray("text/plain") << QByteArray("{\"t\":\"\xe9\"}") << "{\"t\":\"é\"}";
    // The byte FF cannot occur in UTF-8; the answer is refused and not patched with a replacement
    // character.
    QTest::newRow("bad utf-8") << QByteArray("application/json") << QByteArray("{\"t\":\"\xff\"}") << "error";
    QTest::newRow("not json") << QByteArray("application/json") << QByteArray("<html>") << "error";
}

void TestApiClient::answersAreDecoded() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    Harness h;
    h.server.setHandler([&](const RecordedRequest &, int) {
        ScriptedReply r;
        r.headers = {{"Content-Type", contentType}};
        r.body = body;
        return r;
    });
    auto p = launch(h.client->get(QStringLiteral("/x"), false));
    QVERIFY(finish(p));
    if (expected == QLatin1String("error")) {
        QVERIFY(p->errorAs<JsonError>());
        return;
    }
    QVERIFY(!p->error);
    // Compared as text, so key order and the way numbers are written count as well.
    QCOMPARE(QString::fromStdString(json::dump(*p->value)), expected);
}

void TestApiClient::compressedAnswers_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("expected"); // dump of the result, or what the error says
    // Qt asks for zstd, br, gzip and deflate and decodes them itself.
    QTest::newRow("deflate, asked for") << QByteArray("deflate") << R"({"a":1})";
    // "plain" stands for success with the same text; it is not looked for in any message.
    QTest::newRow("identity") << QByteArray("identity") << "plain";
    QTest::newRow("compress, not asked for") << QByteArray("compress") << "content encoding \"compress\"";
    QTest::newRow("x-gzip, not asked for") << QByteArray("x-gzip") << "content encoding \"x-gzip\"";
    // The coding on its own is accepted in the first row, but a list of two is refused, and the
    // message quotes the whole header value.
    QTest::newRow("two codings") << QByteArray("deflate, deflate") << "content encoding \"deflate, deflate\"";
    // Qt accepts this coding, but the body is really a zlib stream, so it is the decoding that
    // fails and not the name.
    QTest::newRow("not what it says") << QByteArray("br") << "did not decode as its content encoding \"br\"";
}

void TestApiClient::compressedAnswers() {
    QFETCH(QByteArray, encoding);
    QFETCH(QString, expected);
    Harness h;
    const QByteArray text = R"({"a":1})";
    // A zlib stream: what "deflate" means over HTTP.
    const QByteArray deflated = qCompress(text).mid(4);
    h.server.setHandler([&](const RecordedRequest &, int) {
        ScriptedReply r;
        r.headers = {{"Content-Type", "application/json"}, {"Content-Encoding", encoding}};
        // Every row but "identity" sends the same zlib stream, whatever coding it names. qCompress
        // puts four bytes of length before the stream, which is why they were cut off above.
        r.body = encoding == "identity" ? text : deflated;
        return r;
    });
    auto p = launch(h.client->get(QStringLiteral("/x"), false));
    QVERIFY(finish(p));
    // These two forms mean that the answer has to decode; any other value is a piece of the
    // error's text.
    if (expected.startsWith(u'{') || expected == QLatin1String("plain")) {
        QVERIFY(!p->error);
        QCOMPARE(QString::fromStdString(json::dump(*p->value)), QString::fromUtf8(text));
        return;
    }
    const auto failure = p->errorAs<JsonError>();
    QVERIFY2(failure, "a body the client cannot read was taken as an answer");
    QVERIFY2(QString::fromUtf8(failure->what()).contains(expected), failure->what());
}

void TestApiClient::errorBodies() {
    Harness h;
    // Picks the answer by the end of the path, so the four calls can run at once and arrive in any
    // order.
    h.server.setHandler([](const RecordedRequest &r, int) {
        if (r.target.endsWith("/age"))
            return ScriptedReply::json(403, R"({"code":"AGE_RESTRICTED","message":"Not for this profile"})");
        if (r.target.endsWith("/form"))
            return ScriptedReply::json(422, R"({"code":"VALIDATION","details":{"name":"x","email":["Bad email",3],"none":[]}})");
        if (r.target.endsWith("/odd")) return ScriptedReply::json(400, R"({"code":17,"message":null})");
        return ScriptedReply::text(500, "oops");
    });
    auto age = launch(h.client->get(QStringLiteral("/age"), false));
    auto form = launch(h.client->post(QStringLiteral("/form"), Json::object()));
    auto text = launch(h.client->post(QStringLiteral("/plain")));
    auto odd = launch(h.client->post(QStringLiteral("/odd")));
    QVERIFY(finish(age) && finish(form) && finish(text) && finish(odd));

    const auto a = age->errorAs<ApiException>();
    QCOMPARE(a->code(), QStringLiteral("AGE_RESTRICTED"));
    QCOMPARE(*a->message(), QStringLiteral("Not for this profile"));
    // The exception's text holds the status and the code but not the server's message, which has
    // to be read from `message()`.
    QCOMPARE(QString::fromUtf8(a->what()), QStringLiteral("ApiException(403 AGE_RESTRICTED)"));

    const auto f = form->errorAs<ApiException>();
    // Two of the three fields are left. "email" leads although the body has "name" before it: a
    // bare string is not a list of messages. From the list for "email" the number 3 is dropped and
    // the string is kept.
    QCOMPARE(f->details()->size(), size_t(2));
    QCOMPARE(f->details()->at(0).first, QStringLiteral("email"));
    QCOMPARE(f->details()->at(0).second, QStringList{QStringLiteral("Bad email")});
    QCOMPARE(*f->firstDetailMessage(), QStringLiteral("Bad email"));
    QVERIFY(f->body()->is_object());

    const auto t = text->errorAs<ApiException>();
    QCOMPARE(t->code(), QStringLiteral("HTTP_500"));
    // With no message in the body, the standard phrase for the status takes its place.
    QCOMPARE(*t->message(), QStringLiteral("Internal Server Error"));
    QVERIFY(!t->body());

    const auto o = odd->errorAs<ApiException>();
    // Fields of the wrong type count as missing: the number 17 is no code and null is no message,
    // so both fall back to the status.
    QCOMPARE(o->code(), QStringLiteral("HTTP_400"));
    QCOMPARE(*o->message(), QStringLiteral("Bad Request"));
}

void TestApiClient::deeplyNestedBodiesAreRefused() {
    Harness h;
    // Only 200,000 bytes, so no size limit applies; it is the depth of 100,000 levels that could
    // exhaust the stack of a recursive parser.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    h.server.setHandler([&](const RecordedRequest &r, int) {
        return ScriptedReply::json(r.target.endsWith("/fail") ? 500 : 200, deep);
    });
    auto ok = launch(h.client->get(QStringLiteral("/ok"), false));
    auto fail = launch(h.client->get(QStringLiteral("/fail"), false));
    // No back-off is let pass here, so the GET answered with 500 has to end on its first attempt,
    // unlike one answered with 503.
    QVERIFY(finish(ok) && finish(fail));
    QVERIFY(ok->errorAs<JsonError>());
    // An error answer whose body cannot be read is still the status it was.
    const auto e = fail->errorAs<ApiException>();
    QCOMPARE(e->code(), QStringLiteral("HTTP_500"));
    QVERIFY(!e->body());
}

void TestApiClient::timeoutCoversWholeExchange() {
    Harness h;
    h.server.setHandler([](const RecordedRequest &, int) {
        ScriptedReply r = ScriptedReply::json(200, R"({"slow":"answer that drips"})");
        // Sends the body bit by bit in real time, so the connection stays busy while the answer is
        // not complete.
        r.mode = ScriptedReply::Mode::Drip;
        r.dripIntervalMs = 20;
        return r;
    });
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^retry 1/2 GET /slow after .*NetworkException\\(timed out: GET /slow\\)")));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^retry 2/2 GET /slow")));
    auto p = launch(h.client->get(QStringLiteral("/slow")));
    // Three attempts, each ended by its own time-out. `passBackoff` gets the number of requests
    // made so far, and the third attempt has no back-off after it.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Bytes keep arriving, yet the attempt ends when its 10 s are up.
        QVERIFY(QTest::qWaitFor([&] { return h.server.count() == attempt; }, test::kRealWaitMs));
        // Real time, enough for about three drips of 20 ms, so that bytes arrive within the
        // attempt before its time runs out.
        QTest::qWait(60);
        QCOMPARE(h.scheduler.nextDueIn(), std::optional<Millis>(10s));
        h.scheduler.advance(10s);
        if (attempt < 3) QVERIFY(h.passBackoff(attempt));
    }
    QVERIFY(finish(p));
    const auto e = p->errorAs<NetworkException>();
    QVERIFY(e);
    QCOMPARE(e->cause(), QStringLiteral("timed out: GET /slow"));
    // The first request's id serves for the whole call, as its retries carry the same one.
    QCOMPARE(ApiClient::lastFailedRequestId(), QString::fromLatin1(h.server.requests().first().header("X-Request-Id")));
}

void TestApiClient::connectionRefusedIsNetworkException() {
    // Port 0 lets the system choose a free port. Closing the socket leaves a port that was free a
    // moment ago, so connecting to it is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    FakeClock clock;
    FakeScheduler scheduler(clock);
    // Built by hand because a Harness starts a server, and here nothing may listen.
    ApiClient client([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                     QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port), [] {}, [] { return std::nullopt; },
                     [] { return QString(); });
    client.setTimeSource(clock, scheduler);
    // A POST, because a GET would go into a back-off on a network failure and wait for the fake
    // scheduler.
    auto p = launch(client.post(QStringLiteral("/x")));
    QVERIFY(finish(p));
    QVERIFY(p->errorAs<NetworkException>());
}

void TestApiClient::tokenNeverFollowsCrossOriginRedirect() {
    // A second server on a port of its own, which makes it another origin although the host is the
    // same.
    Harness other;
    Harness h;
    h.token = QStringLiteral("secret");
    const QByteArray target = other.server.baseUrl().toString().toLatin1() + "/steal";
    h.server.setHandler([&](const RecordedRequest &, int) {
        ScriptedReply r;
        r.status = 302;
        r.headers = {{"Location", target}};
        return r;
    });
    auto p = launch(h.client->post(QStringLiteral("/x"), std::nullopt, true));
    QVERIFY(finish(p));
    QVERIFY(p->error);
    // Not one request may arrive there, with or without the token: the redirect is refused, not
    // followed with the header removed.
    QCOMPARE(other.server.count(), 0);
    // Nor after a GET, which asking again would not change: no retry.
    auto g = launch(h.client->get(QStringLiteral("/x")));
    QVERIFY(finish(g));
    QVERIFY(g->errorAs<BrokenAnswerException>());
    // One POST and one GET. The GET ended without any fake time passing, so no back-off was
    // involved.
    QCOMPARE(h.server.count(), 2);
    QCOMPARE(other.server.count(), 0);
}

void TestApiClient::headerBlocksPastQtsLimitsFailAtOnce_data() {
    QTest::addColumn<int>("fields"); // in all, with Content-Type and Content-Length
    QTest::addColumn<bool>("read");
    // The boundary from both sides: 100 fields are read and 101 are not.
    QTest::newRow("100 fields") << 100 << true;
    QTest::newRow("101 fields") << 101 << false;
    QTest::newRow("400 fields") << 400 << false;
}

// Qt drops a header block past its limits and then waits for the connection
// to close: without a check the call sat out its time-out, three times.
void TestApiClient::headerBlocksPastQtsLimitsFailAtOnce() {
    QFETCH(int, fields);
    QFETCH(bool, read);
    Harness h;
    h.server.setHandler([fields](const RecordedRequest &, int) {
        ScriptedReply r = ScriptedReply::json(200, R"({"ok":true})");
        // Stops one short, leaving room for the Content-Length that is added on sending: for 100
        // fields the list is filled up to 99.
        for (int i = 0; r.headers.size() + 1 < fields; ++i)
            r.headers.append({"X-Field-" + QByteArray::number(i), "v"});
        return r;
    });
    auto p = launch(h.client->get(QStringLiteral("/many")));
    // The fake scheduler never moves: the call ends before its time-out could.
    QVERIFY(finish(p));
    // Asking again would bring the same header, so the failure is final although this is a GET.
    QCOMPARE(h.server.count(), 1);
    if (read) {
        QVERIFY2(!p->error, qPrintable(describeException(p->error)));
        QCOMPARE((*p->value)["ok"], Json(true));
        return;
    }
    const auto e = p->errorAs<BrokenAnswerException>();
    QVERIFY(e);
    QCOMPARE(e->cause(), QStringLiteral("the answer's header could not be read (more than 100 fields, or too long) (GET /many)"));
}

void TestApiClient::redirectLoopsEndTheCall_data() {
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("mostRequests");
    QTest::addColumn<QString>("cause");
    // The second number is the most requests allowed, an upper bound and not an exact count: the
    // first request and at most one that follows the redirect back to it.
    QTest::newRow("to itself") << QByteArray("self") << 2 << "the answer redirects in a loop (GET /r/0)";
    // Goes from 0 to 1 and back to 0, so at most three requests pass before the loop is seen. The
    // cause names the address the call began with, not the one where it was stopped.
    QTest::newRow("between two") << QByteArray("pair") << 3 << "the answer redirects in a loop (GET /r/0)";
    // Never the same address twice: Qt's own cap of 50 redirects.
    QTest::newRow("ever onwards") << QByteArray("onwards") << 51 << "too many redirects (GET /r/0)";
}

void TestApiClient::redirectLoopsEndTheCall() {
    QFETCH(QByteArray, kind);
    QFETCH(int, mostRequests);
    QFETCH(QString, cause);
    Harness h;
    h.token = QStringLiteral("t");
    h.server.setHandler([kind](const RecordedRequest &request, int) {
        const int n = request.target.mid(request.target.lastIndexOf('/') + 1).toInt();
        // "self" stays at n, "pair" swaps 0 and 1 through 1 - n, and "onwards" counts up, so its
        // addresses do not repeat.
        const int next = kind == "self" ? n : kind == "pair" ? 1 - n : n + 1;
        ScriptedReply r;
        r.status = 302;
        // A path without a host stays on the same origin, so it is the loop that ends the call and
        // not the rule against leaving the origin.
        r.headers = {{"Location", "/api/v1/r/" + QByteArray::number(next)}};
        return r;
    });
    auto p = launch(h.client->get(QStringLiteral("/r/0")));
    QVERIFY(finish(p));
    const auto e = p->errorAs<BrokenAnswerException>();
    QVERIFY2(e, qPrintable(describeException(p->error)));
    QCOMPARE(e->cause(), cause);
    // One attempt's worth, not retried: no back-off is waiting either.
    QVERIFY2(h.server.count() <= mostRequests, qPrintable(QString::number(h.server.count())));
    QVERIFY(!h.scheduler.nextDueIn());
}

void TestApiClient::pathSegmentsAreEncoded_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("encoded");
    // Letters, digits and - . _ ~ are unreserved in a URL and pass through unchanged.
    QTest::newRow("plain") << "abc-1_2.3~" << "abc-1_2.3~";
    // An unescaped slash would split the id into two segments and address something else.
    QTest::newRow("slash") << "a/b" << "a%2Fb";
    QTest::newRow("query") << "a?x=1#f" << "a%3Fx%3D1%23f";
    // A segment made only of dots is escaped although dots are otherwise left alone, as the plain
    // row shows: as raw text it would mean "this level" or "one level up".
    QTest::newRow("dot") << "." << "%2E";
    QTest::newRow("dots") << ".." << "%2E%2E";
    // The letter is encoded as its UTF-8 bytes, D8 and B3, each with its own escape.
    QTest::newRow("persian") << "س" << "%D8%B3";
    QTest::newRow("space") << "a b" << "a%20b";
}

void TestApiClient::pathSegmentsAreEncoded() {
    QFETCH(QString, id);
    QFETCH(QString, encoded);
    QCOMPARE(encodePathSegment(id), encoded);
}

void TestApiClient::dotSegmentsNeverLeave_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sent");
    // Encoding is not enough here: "%2E%2E" is equivalent to ".." in a URL, so the client refuses
    // the path even in this form.
    QTest::newRow("encoded dots") << "/tracks/" + encodePathSegment(QStringLiteral("..")) << false;
    QTest::newRow("encoded dot") << "/tracks/" + encodePathSegment(QStringLiteral(".")) << false;
    QTest::newRow("raw dots") << "/tracks/../account" << false;
    // The escapes are recognised in either case, and the segment is judged without the query
    // behind it.
    QTest::newRow("mixed case escape") << "/tracks/%2e%2E?x=1" << false;
    // Only a segment that consists of exactly one or two dots is refused; dots inside an id, or
    // three of them, are ordinary text.
    QTest::newRow("dots in an id") << "/tracks/" + encodePathSegment(QStringLiteral("a..b")) << true;
    QTest::newRow("three dots") << "/tracks/" + encodePathSegment(QStringLiteral("...")) << true;
    // Behind the question mark dots have no meaning for the path, so the request is sent.
    QTest::newRow("dots in the query") << "/search?q=.." << true;
}

// Whatever the caller encoded, a segment that reads as "." or ".." would make
// the request climb out of the API's path with the token, so it never leaves.
void TestApiClient::dotSegmentsNeverLeave() {
    QFETCH(QString, path);
    QFETCH(bool, sent);
    Harness h;
    h.token = QStringLiteral("secret");
    auto p = launch(h.client->get(path, true));
    QVERIFY(finish(p));
    // For a refused path the count of 0 shows that it was stopped before sending, not merely
    // answered with an error.
    QCOMPARE(h.server.count(), sent ? 1 : 0);
    // The refusal comes as a NetworkException but is not retried: finish succeeded without any
    // back-off being let pass.
    if (!sent) QVERIFY(p->errorAs<NetworkException>());
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it; without that the meta-object would be missing when linking.
VEL_TEST_MAIN_CORE(TestApiClient)
#include "tst_api_client.moc"
