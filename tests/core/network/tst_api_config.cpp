/*
 * Tests the checks on a base URL given at run time, when the shared API client picks up that URL,
 * when the active profile signals, and how the in-memory key-value store orders and copies its
 * records. The override, the client and the profile outlive a single test. The override is
 * therefore reset before each test and the profile is put back by hand, while the client keeps its
 * first URL. Store calls are awaited one by one, so each step sees the result of the step before.
 */
#include "core/build_config.h"
#include "core/network/active_profile.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/storage/app_kv_store.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;

class TestApiConfig : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each data row as well as each plain test, so a row that is
    // refused can expect the default URL even when the row before it was accepted.
    void init() { ApiConfig::resetOverrideForTests(); }
    void remoteBaseUrl_data();
    void remoteBaseUrl();
    void refusedCallKeepsEarlierOverride();
    void clientTakesBaseOnFirstUse();
    void activeProfileNotifiesOnlyOnChange();
    void kvStoreOrderAndCopies();
};

void TestApiConfig::remoteBaseUrl_data() {
    const QString d = QString::fromLatin1(build::kServiceDomain);
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("effective"); // empty: refused
    QTest::newRow("sub-domain") << "https://api." + d << "v1" << "https://api." + d + "/api/v1";
    QTest::newRow("domain itself") << "https://" + d << "v1" << "https://" + d + "/api/v1";
    QTest::newRow("trailing slash") << "https://api." + d + "/" << "v1" << "https://api." + d + "/api/v1";
    // Both trailing slashes go before the suffix is added, so "//" gives "/api/v1" and not
    // "///api/v1".
    QTest::newRow("double slash") << "https://api." + d + "//" << "v1" << "https://api." + d + "/api/v1";
    // The port and an existing path are kept, and the suffix goes after them: ":8443/svc" becomes
    // ":8443/svc/api/v1".
    QTest::newRow("port and path") << "https://edge." + d + ":8443/svc" << "v1" << "https://edge." + d + ":8443/svc/api/v1";
    // The host is matched without regard to case, yet the accepted URL keeps the spelling it came
    // in.
    QTest::newRow("upper-case host") << "https://API." + d.toUpper() << "v1" << "https://API." + d.toUpper() + "/api/v1";
    // The URL is the one the first row accepts, so the version alone causes the refusal.
    QTest::newRow("v2") << "https://api." + d << "v2" << "";
    QTest::newRow("http") << "http://api." + d << "v1" << "";
    QTest::newRow("user info") << "https://user:pw@api." + d << "v1" << "";
    // A bare "@" is refused even with no name before it, as is a bare "?" below; testing only for
    // non-empty parts would let both through.
    QTest::newRow("empty user info") << "https://@api." + d << "v1" << "";
    QTest::newRow("query") << "https://api." + d + "/?x=1" << "v1" << "";
    QTest::newRow("empty query") << "https://api." + d + "?" << "v1" << "";
    QTest::newRow("fragment") << "https://api." + d + "#x" << "v1" << "";
    // The host ends in the domain's text but has no dot in front of it, so a plain ends-with
    // comparison would wrongly match.
    QTest::newRow("merely ends with") << "https://evil" + d << "v1" << "";
    QTest::newRow("suffix host") << "https://api." + d + ".attacker.example" << "v1" << "";
    QTest::newRow("no host") << "https:///api" << "v1" << "";
    QTest::newRow("garbage") << "::not a url" << "v1" << "";
}

void TestApiConfig::remoteBaseUrl() {
    QFETCH(QString, baseUrl);
    QFETCH(QString, version);
    QFETCH(QString, effective);
    const bool accepted = ApiConfig::applyRemoteBaseUrl(baseUrl, version);
    // An empty third column does two jobs: it expects a refusal here and selects the default URL
    // in the next comparison.
    QCOMPARE(accepted, !effective.isEmpty());
    QCOMPARE(ApiConfig::effectiveBaseUrl(), effective.isEmpty() ? ApiConfig::defaultBaseUrl() : effective);
}

void TestApiConfig::refusedCallKeepsEarlierOverride() {
    const QString d = QString::fromLatin1(build::kServiceDomain);
    QVERIFY(ApiConfig::applyRemoteBaseUrl("https://a." + d, QStringLiteral("v1")));
    // The two refusals have different causes, first the version and then a foreign host. Neither
    // may replace the override or drop back to the default.
    QVERIFY(!ApiConfig::applyRemoteBaseUrl("https://b." + d, QStringLiteral("v2")));
    QVERIFY(!ApiConfig::applyRemoteBaseUrl(QStringLiteral("https://elsewhere.example"), QStringLiteral("v1")));
    QCOMPARE(ApiConfig::effectiveBaseUrl(), "https://a." + d + "/api/v1");
}

void TestApiConfig::clientTakesBaseOnFirstUse() {
    const QString d = QString::fromLatin1(build::kServiceDomain);
    QVERIFY(ApiConfig::applyRemoteBaseUrl("https://first." + d, QStringLiteral("v1")));
    // The override must be applied before the first appApiClient() call in the process, because
    // the client fixes its base URL then. A test that touched the client earlier would break the
    // next comparison.
    ApiClient &client = appApiClient();
    QCOMPARE(client.baseUrl(), "https://first." + d + "/api/v1");
    QVERIFY(ApiConfig::applyRemoteBaseUrl("https://second." + d, QStringLiteral("v1")));
    QCOMPARE(appApiClient().baseUrl(), "https://first." + d + "/api/v1");
    QCOMPARE(&appApiClient(), &client);
}

void TestApiConfig::activeProfileNotifiesOnlyOnChange() {
    ActiveProfileId &profile = activeProfileId();
    QCOMPARE(profile.value(), QStringLiteral("p1"));
    // The spy is attached before the first setValue(), so a signal for the unchanged "p1" would be
    // counted.
    QSignalSpy spy(&profile, &ActiveProfileId::valueChanged);
    profile.setValue(QStringLiteral("p1"));
    QCOMPARE(spy.count(), 0);
    profile.setValue(QStringLiteral("p2"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), QStringLiteral("p2"));
    // Puts the shared profile back to the value this test expects at its start.
    profile.setValue(QStringLiteral("p1"));
}

void TestApiConfig::kvStoreOrderAndCopies() {
    using test::waitForOrThrow;
    AppKvStoreMemory kv;
    const QString s = QStringLiteral("download_outbox");
    QVERIFY(waitForOrThrow(kv.all(s)).empty());
    Json rec = Json::object();
    rec["op"] = "add";
    rec["seq"] = 1;
    waitForOrThrow(kv.put(s, QStringLiteral("op-1"), rec));
    rec["seq"] = 2;
    waitForOrThrow(kv.put(s, QStringLiteral("op-2"), rec));
    rec["seq"] = 99; // changing the caller's copy changes nothing stored
    Json replaced = Json::object();
    replaced["seq"] = 10;
    waitForOrThrow(kv.put(s, QStringLiteral("op-1"), replaced)); // keeps its place
    auto all = waitForOrThrow(kv.all(s));
    QCOMPARE(all.size(), size_t(2));
    QCOMPARE(all[0]["seq"].get<int>(), 10);
    QCOMPARE(all[1]["seq"].get<int>(), 2);
    all[1]["seq"] = 5; // nor does changing what came out
    // After this only op-2 is left, so putting op-1 again gives the order op-2 (2), op-1 (10).
    waitForOrThrow(kv.del(s, QStringLiteral("op-1")));
    waitForOrThrow(kv.del(s, QStringLiteral("missing")));
    waitForOrThrow(kv.put(s, QStringLiteral("op-1"), replaced)); // moves to the end
    all = waitForOrThrow(kv.all(s));
    // Still 2 and not 5: the edit above touched only the returned list.
    QCOMPARE(all[0]["seq"].get<int>(), 2);
    QCOMPARE(all[1]["seq"].get<int>(), 10);
    QVERIFY(waitForOrThrow(kv.all(QStringLiteral("other"))).empty());
}

VEL_TEST_MAIN_CORE(TestApiConfig)
#include "tst_api_config.moc"
