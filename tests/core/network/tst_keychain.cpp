// The real secret service through QtKeychain. Runs twice: against a private
// unlocked GNOME Keyring, and with no session bus at all.
#include "core/network/secure_store.h"
#include "core/network/token_store.h"
#include "core/network/api_config.h"
#include "core/utils/logging.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QtTest/QtTest>

using namespace vel;
using test::waitForOrThrow;

// The same tests serve both runs: initTestCase() notes whether a session bus address is set, and
// the tests choose their expectations from that.
class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_withKeyring = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
        setPrintSink([](const QString &) {});
    }
    void secureStoreRoundTrip();
    void sessionSurvivesANewTokenStore();

private:
    bool m_withKeyring = false;
};

void TestKeychain::secureStoreRoundTrip() {
    KeychainSecureStore store(QStringLiteral("VelnoriaTest"));
    const QString key = QStringLiteral("roundtrip");
    if (!m_withKeyring) {
        try {
            waitForOrThrow(store.read(key));
            // QFAIL raises no SecureStoreError, so the catch below cannot hide a read that wrongly
            // succeeded.
            QFAIL("reading without a secret service succeeded");
        } catch (const SecureStoreError &e) {
            QCOMPARE(e.kind(), SecureStoreError::Kind::NoBackend);
        }
        return;
    }
    // The key must be absent at the start; the removal further down leaves it so for a later run
    // on the same keyring.
    QVERIFY(!waitForOrThrow(store.read(key)));
    // Non-ASCII letters, quotes and braces show that the text comes back unchanged.
    waitForOrThrow(store.write(key, QStringLiteral("سلام {\"a\":1}")));
    QCOMPARE(*waitForOrThrow(store.read(key)), QStringLiteral("سلام {\"a\":1}"));
    waitForOrThrow(store.write(key, QStringLiteral("second")));
    QCOMPARE(*waitForOrThrow(store.read(key)), QStringLiteral("second"));
    waitForOrThrow(store.remove(key));
    QVERIFY(!waitForOrThrow(store.read(key)));
    // Removing a key that is already gone must complete without throwing.
    waitForOrThrow(store.remove(key));
}

// The two token stores share only the service name, so the session can reach the second one only
// through the secret service.
void TestKeychain::sessionSurvivesANewTokenStore() {
    const Json session = json::parse(std::string_view(R"({"access_token":"a","refresh_token":"r"})"));
    {
        TokenStore store(std::make_shared<KeychainSecureStore>(QStringLiteral("VelnoriaTest")));
        // With no secret service this write still succeeds: the session stays in this object's
        // memory, and isMemoryOnly() reports it.
        waitForOrThrow(store.writeSessionJson(session));
        QCOMPARE(store.isMemoryOnly(), !m_withKeyring);
        QCOMPARE(*waitForOrThrow(store.readSessionJson()), session);
    }
    TokenStore again(std::make_shared<KeychainSecureStore>(QStringLiteral("VelnoriaTest")));
    const auto restored = waitForOrThrow(again.readSessionJson());
    if (m_withKeyring) {
        QCOMPARE(*restored, session);
        waitForOrThrow(again.clear());
        QVERIFY(!waitForOrThrow(again.readSessionJson()));
    } else {
        // Without a secret service nothing was written anywhere.
        QVERIFY(!restored);
    }
}

VEL_TEST_MAIN_CORE(TestKeychain)
#include "tst_keychain.moc"
