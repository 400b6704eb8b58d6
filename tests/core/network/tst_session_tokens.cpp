/*
 * Tests how a session's tokens are renewed in memory, how they are kept in a secure store, and how
 * a device id is made and kept. The provider judges expiry by a fake clock and calls a refresher,
 * which passes the new token back through provider.update() and returns only an outcome. The token
 * store works over an in-memory secure store whose failures can be switched on and off, which
 * shows what is deleted, kept or held in memory only. The tests build their own objects, but the
 * print sink is process-wide, so it is set before each test and cleared after it.
 */
#include "core/network/access_token_provider.h"
#include "core/network/device_identity.h"
#include "core/network/token_store.h"
#include "core/storage/preferences_store.h"
#include "core/utils/logging.h"
#include "support/fake_clock.h"
#include "support/pending.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

class TestSessionTokens : public QObject {
    Q_OBJECT
private slots:
    void init() { setPrintSink([](const QString &) {}); }
    void cleanup() { setPrintSink(nullptr); }

    void expiryMargin_data();
    void expiryMargin();
    void concurrentExpiringRequestsShareOneRefresh();
    void failedRefreshLeavesOldTokenAndAllowsRetry();
    void emptyTokenIsNoSession();
    void clearedDuringRefreshYieldsNothing();

    void storedSessionRoundTrip();
    void damagedEntryIsDeleted_data();
    void damagedEntryIsDeleted();
    void lockedStoreKeepsEntry();
    void noBackendKeepsSessionInMemoryOnly();

    void deviceIdIsStableUuidV4();
    void deviceNameAndPlatform();
};

void TestSessionTokens::expiryMargin_data() {
    QTest::addColumn<qint64>("expiresInMs"); // relative to now; min for none
    QTest::addColumn<bool>("refreshes");
    // The limit lies between these two rows: a token with 61 s left is used as it is, while one
    // with exactly 60 s left is already renewed.
    QTest::newRow("61 s ahead") << Q_INT64_C(61000) << false;
    QTest::newRow("60 s ahead") << Q_INT64_C(60000) << true;
    QTest::newRow("10 s ahead") << Q_INT64_C(10000) << true;
    QTest::newRow("past") << Q_INT64_C(-5000) << true;
    // The smallest qint64 stands for a missing expiry, as the column cannot hold an empty value.
    // Such a token is handed out without a refresh.
    QTest::newRow("no expiry") << std::numeric_limits<qint64>::min() << false;
}

void TestSessionTokens::expiryMargin() {
    QFETCH(qint64, expiresInMs);
    QFETCH(bool, refreshes);
    FakeClock clock;
    SessionAccessTokenProvider provider(clock);
    std::optional<QDateTime> expiry;
    if (expiresInMs != std::numeric_limits<qint64>::min()) expiry = clock.now().addMSecs(expiresInMs);
    provider.update(QStringLiteral("old"), expiry, QStringLiteral("r"));
    int calls = 0;
    provider.setRefresher([&]() -> QCoro::Task<RefreshOutcome> {
        ++calls;
        // The new token must be stored before the outcome is returned, because accessToken() gets
        // nothing else from the refresher.
        provider.update(QStringLiteral("new"), clock.now().addSecs(3600), QStringLiteral("r2"));
        co_return RefreshOutcome::Refreshed;
    });
    const auto token = waitForOrThrow(provider.accessToken());
    QCOMPARE(calls, refreshes ? 1 : 0);
    QCOMPARE(*token, refreshes ? QStringLiteral("new") : QStringLiteral("old"));
}

void TestSessionTokens::concurrentExpiringRequestsShareOneRefresh() {
    FakeClock clock;
    FakeScheduler scheduler(clock);
    SessionAccessTokenProvider provider(clock);
    // With 30 s left the token is inside the 60 s margin, so each of the five requests below finds
    // it due for renewal.
    provider.update(QStringLiteral("old"), clock.now().addSecs(30), QStringLiteral("r"));
    int calls = 0;
    provider.setRefresher([&]() -> QCoro::Task<RefreshOutcome> {
        ++calls;
        // The refresh waits on the fake scheduler and cannot finish before advance() is called.
        // That keeps it open while the requests pile up; a refresher that finished at once would
        // not test sharing.
        co_await delay(scheduler, 100ms);
        provider.update(QStringLiteral("new"), clock.now().addSecs(3600), QStringLiteral("r2"));
        co_return RefreshOutcome::Refreshed;
    });
    std::vector<std::shared_ptr<Pending<std::optional<QString>>>> requests;
    // launch() does not wait for the result, so the five requests have all been started before the
    // fake time moves.
    for (int i = 0; i < 5; ++i) requests.push_back(launch(provider.accessToken()));
    scheduler.advance(100ms);
    for (auto &r : requests) {
        QVERIFY(QTest::qWaitFor([&] { return r->done; }, test::kRealWaitMs));
        // The first star opens the pending result and the second the optional token inside it.
        QCOMPARE(**r->value, QStringLiteral("new"));
    }
    QCOMPARE(calls, 1);
}

void TestSessionTokens::failedRefreshLeavesOldTokenAndAllowsRetry() {
    FakeClock clock;
    SessionAccessTokenProvider provider(clock);
    provider.update(QStringLiteral("old"), clock.now(), QStringLiteral("r"));
    int calls = 0;
    provider.setRefresher([&]() -> QCoro::Task<RefreshOutcome> {
        ++calls;
        throw std::runtime_error("offline");
        // Never reached, but a co_return makes the lambda a coroutine. Without it the exception
        // would leave the call itself instead of travelling through the task.
        co_return RefreshOutcome::Refreshed;
    });
    // The refresher's exception does not reach the caller, who gets the old token even though it
    // expires at this very moment.
    QCOMPARE(*waitForOrThrow(provider.accessToken()), QStringLiteral("old"));
    // A second attempt must reach the refresher again, hence two calls in total. It reports
    // Unavailable, and the gate must be open afterwards or later refreshes would be held up.
    QCOMPARE(waitForOrThrow(provider.refreshOnce()), RefreshOutcome::Unavailable);
    QVERIFY(!provider.refreshGate()->isRefreshing());
    QCOMPARE(calls, 2);
}

void TestSessionTokens::emptyTokenIsNoSession() {
    FakeClock clock;
    SessionAccessTokenProvider provider(clock);
    int calls = 0;
    provider.setRefresher([&]() -> QCoro::Task<RefreshOutcome> {
        ++calls;
        co_return RefreshOutcome::Refreshed;
    });
    // The expiry is due and a refresh token is present, yet without an access token there is no
    // session, so the refresher must not be called.
    provider.update(QString(), clock.now(), QStringLiteral("refresh-known"));
    QVERIFY(!provider.hasSession());
    QVERIFY(!waitForOrThrow(provider.accessToken()));
    QCOMPARE(calls, 0);
}

void TestSessionTokens::clearedDuringRefreshYieldsNothing() {
    FakeClock clock;
    SessionAccessTokenProvider provider(clock);
    provider.update(QStringLiteral("old"), clock.now(), QStringLiteral("r"));
    // The session ends while its own refresh is running. accessToken() has to look at the state
    // again afterwards; returning the token it started with would hand out "old" after the session
    // was cleared.
    provider.setRefresher([&]() -> QCoro::Task<RefreshOutcome> {
        provider.clear();
        co_return RefreshOutcome::Rejected;
    });
    QVERIFY(!waitForOrThrow(provider.accessToken()));
}

// A session written through the store lands under kKey, and the refresh token is read from that
// same stored JSON. After clear() both readers return nothing.
void TestSessionTokens::storedSessionRoundTrip() {
    auto secure = std::make_shared<MemorySecureStore>();
    TokenStore store(secure);
    Json session = json::parse(std::string_view(R"({"access_token":"a","refresh_token":"r-1","user_id":"u"})"));
    waitForOrThrow(store.writeSessionJson(session));
    QVERIFY(secure->contains(QString::fromLatin1(TokenStore::kKey)));
    QCOMPARE(*waitForOrThrow(store.readSessionJson()), session);
    QCOMPARE(*waitForOrThrow(store.refreshToken()), QStringLiteral("r-1"));
    waitForOrThrow(store.clear());
    QVERIFY(!waitForOrThrow(store.readSessionJson()));
    QVERIFY(!waitForOrThrow(store.refreshToken()));
    waitForOrThrow(store.clear()); // clearing twice is fine
}

void TestSessionTokens::damagedEntryIsDeleted_data() {
    QTest::addColumn<QString>("stored");
    // The list and the text are valid JSON but not objects, while the middle row does not parse at
    // all. The three are treated alike.
    QTest::newRow("list") << R"(["a"])";
    QTest::newRow("not json") << "{broken";
    QTest::newRow("text") << R"("token")";
}

void TestSessionTokens::damagedEntryIsDeleted() {
    QFETCH(QString, stored);
    auto secure = std::make_shared<MemorySecureStore>();
    secure->put(QString::fromLatin1(TokenStore::kKey), stored);
    TokenStore store(secure);
    // A damaged entry reads as no session instead of throwing, and the read itself removes the
    // entry.
    QVERIFY(!waitForOrThrow(store.readSessionJson()));
    QVERIFY(!secure->contains(QString::fromLatin1(TokenStore::kKey)));
}

void TestSessionTokens::lockedStoreKeepsEntry() {
    // A keyring that cannot be read now must not cost the user their session.
    auto secure = std::make_shared<MemorySecureStore>();
    secure->put(QString::fromLatin1(TokenStore::kKey), QStringLiteral(R"({"refresh_token":"r"})"));
    secure->failWith(SecureStoreError::Kind::AccessDenied);
    TokenStore store(secure);
    // The caller sees no session, just as with a damaged entry, but here the entry must stay in
    // place.
    QVERIFY(!waitForOrThrow(store.readSessionJson()));
    secure->failWith(std::nullopt);
    QVERIFY(secure->contains(QString::fromLatin1(TokenStore::kKey)));
    // The same TokenStore finds the session once the failure is lifted, so a failed read is not
    // remembered as an absent session.
    QCOMPARE(*waitForOrThrow(store.refreshToken()), QStringLiteral("r"));
    // Other write failures reach the caller.
    secure->failWith(SecureStoreError::Kind::Other);
    QVERIFY_THROWS_EXCEPTION(SecureStoreError, waitForOrThrow(store.writeSessionJson(Json::object())));
}

void TestSessionTokens::noBackendKeepsSessionInMemoryOnly() {
    auto secure = std::make_shared<MemorySecureStore>();
    secure->failWith(SecureStoreError::Kind::NoBackend);
    TokenStore store(secure);
    QVERIFY(!waitForOrThrow(store.readSessionJson()));
    Json session = json::parse(std::string_view(R"({"refresh_token":"r"})"));
    // NoBackend is the failure that a write absorbs: it completes, and the session is then served
    // from memory.
    waitForOrThrow(store.writeSessionJson(session));
    QVERIFY(store.isMemoryOnly());
    QCOMPARE(*waitForOrThrow(store.readSessionJson()), session);
    // The backend works again from here on, yet the entry is absent, so the earlier write left
    // nothing behind in it.
    secure->failWith(std::nullopt);
    QVERIFY(!secure->contains(QString::fromLatin1(TokenStore::kKey)));
    // Clearing must also drop the copy in memory, or the next read would still return the session.
    waitForOrThrow(store.clear());
    QVERIFY(!waitForOrThrow(store.readSessionJson()));
}

void TestSessionTokens::deviceIdIsStableUuidV4() {
    auto prefs = PreferencesStore::inMemory();
    DeviceIdentity identity(*prefs);
    const QString id = identity.id();
    QCOMPARE(identity.id(), id);
    // A second object over the same preferences returns the same id, so the id comes from the
    // stored value and not from the object.
    QCOMPARE(DeviceIdentity(*prefs).id(), id);
    QCOMPARE(*prefs->getString(QStringLiteral("vel.device.id")), id);
    // The third group must start with the version digit 4. The fourth starts with 8, 9, a or b,
    // because the variant fixes its top two bits to 10, giving 1000 to 1011.
    static const QRegularExpression layout(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // One draw proves little: with those two digits left random, it would still fit by chance in
    // 1/16 × 4/16, or 1 of 64 cases. Fifty draws make that negligible.
    for (int i = 0; i < 50; ++i) QVERIFY(layout.match(randomUuidV4()).hasMatch());
    QVERIFY(layout.match(id).hasMatch());
    QVERIFY(randomUuidV4() != randomUuidV4());
    // Clearing preferences makes a new id.
    auto fresh = PreferencesStore::inMemory();
    QVERIFY(DeviceIdentity(*fresh).id() != id);
}

void TestSessionTokens::deviceNameAndPlatform() {
    // Platform and name are static and need no preferences, unlike the id.
    QCOMPARE(DeviceIdentity::platform(), QStringLiteral("linux"));
    QCOMPARE(DeviceIdentity::name(), QStringLiteral("VELNORIA linux"));
}

VEL_TEST_MAIN_CORE(TestSessionTokens)
#include "tst_session_tokens.moc"
