// The exit PIN: the store and its throttle on a fake clock, the passes, the
// lock rules and the asynchronous route guards.

#include "../auth/auth_harness.h"
#include "app/shell/app_routes.h"
#include "core/navigation/router.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "features/profiles/maturity.h"
#include "features/profiles/profile_pin.h"
#include "support/test_env.h"
#include "support/wait.h"

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {
// One short string fills the first two fields, so a data row can name a profile by the same id it
// is looked up with. Kids is set apart from the level, which lets a test build a kids profile
// whose level says adult.
Profile make(const QString &id, const QString &level, bool kids = false) {
    return {id, id, 0, level, kids};
}
// Results are compared whole, so a wrong PIN must also come without a wait time, and a lock must
// state its exact length.
PinAttemptResult incorrect() { return {PinAttemptStatus::Incorrect, std::nullopt}; }
PinAttemptResult locked(Millis d) { return {PinAttemptStatus::LockedOut, d}; }
} // namespace

// The PIN functions, the passes, the active profile and the demo repository are reached through
// free functions and outlive a single test, so each test starts by putting them back to a known
// state. Time moves only through m_clock, which makes lock and pass lengths exact; the route test
// alone also waits in real time.
class TestProfilePin : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    // Lent to the PIN code as a raw pointer, so it has to outlive that use: cleanup() withdraws
    // the pointer before the next init() replaces the store.
    std::unique_ptr<PreferencesStore> m_prefs;

private slots:
    // Qt Test runs this before every test function and every data row. The clock is not set back,
    // so tests may rely only on time differences, never on an absolute start.
    void init() {
        m_prefs = PreferencesStore::inMemory();
        useProfilePinEnvironment(m_prefs.get(), &m_clock);
        profileLockPasses().setClock(m_clock);
        profileLockPasses().clear();
        activeProfileId().setValue(QStringLiteral("p1"));
        demoProfileRepository().reset();
    }
    void cleanup() { useProfilePinEnvironment(nullptr, nullptr); }

    // A PIN is exactly four ASCII digits: Persian digits and a trailing newline are refused too.
    // Setting a bad one throws through await and leaves no PIN behind.
    void validPins() {
        QVERIFY(isValidProfilePin(QStringLiteral("0123")));
        for (const QString &bad : {QStringLiteral("123"), QStringLiteral("12345"), QStringLiteral("12a4"),
                                   QStringLiteral("۱۲۳۴"), QStringLiteral("1234\n")})
            QVERIFY2(!isValidProfilePin(bad), qPrintable(bad));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, await(setProfileSwitchPin(QStringLiteral("12a4"))));
        QVERIFY(!hasProfileSwitchPin());
    }

    // Setting the same PIN twice must give a new salt, and with it a new hash, so equal PINs
    // cannot be recognised by equal stored values.
    void storedForm() {
        await(setProfileSwitchPin(QStringLiteral("0000")));
        const QString salt1 = *m_prefs->getString(QString::fromLatin1(ProfilePinRepository::kSaltKey));
        const QString hash1 = *m_prefs->getString(QString::fromLatin1(ProfilePinRepository::kHashKey));
        await(setProfileSwitchPin(QStringLiteral("0000")));
        const QString salt2 = *m_prefs->getString(QString::fromLatin1(ProfilePinRepository::kSaltKey));
        const QString hash2 = *m_prefs->getString(QString::fromLatin1(ProfilePinRepository::kHashKey));
        QCOMPARE(salt1.size(), 24);
        QVERIFY(salt1 != salt2 && hash1 != hash2);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash2).hasMatch());
        QCOMPARE(hash2, ProfilePinRepository::derive(QStringLiteral("0000"), salt2, ProfilePinRepository::kIterations));
        // No stored value holds the PIN itself.
        for (const QString &key : m_prefs->keys())
            QVERIFY(m_prefs->getString(key).value_or(QString()) != QStringLiteral("0000"));
        // A hash made with an older iteration count still verifies.
        m_prefs->setInt(QString::fromLatin1(ProfilePinRepository::kKdfKey), 1000);
        // The hash changes together with the count while the salt stays. The check must derive
        // with the stored 1000 instead of kIterations, or the right PIN would stop matching.
        m_prefs->setString(QString::fromLatin1(ProfilePinRepository::kHashKey),
                           ProfilePinRepository::derive(QStringLiteral("0000"), salt2, 1000));
        QCOMPARE(await(attemptProfileSwitchPin(QStringLiteral("0000"))).status, PinAttemptStatus::Success);
        await(clearProfileSwitchPin());
        QVERIFY(!hasProfileSwitchPin());
        // Nothing else was written to this store, so an empty key list proves that clearing also
        // takes the salt and the iteration count.
        QVERIFY(m_prefs->keys().isEmpty());
    }

    // Failures are counted even when no PIN is set: four plain refusals, then a lock on the fifth,
    // just as with a wrong PIN.
    void throttleWithoutPin() {
        for (int i = 0; i < 4; ++i) QCOMPARE(await(attemptProfileSwitchPin(QStringLiteral("1111"))), incorrect());
        QCOMPARE(await(attemptProfileSwitchPin(QStringLiteral("1111"))), locked(30s));
        QCOMPARE(profileSwitchPinLockRemaining(), std::optional<Millis>(30s));
    }

    // The fifth failure locks for 30 s and each later one doubles it: 60 s for the sixth, 120 s
    // for the seventh, 240 s for the eighth. The ninth would reach 480 s, so the 300 s cap applies
    // from there.
    void lockSchedule() {
        await(setProfileSwitchPin(QStringLiteral("4321")));
        for (int i = 0; i < 4; ++i) QCOMPARE(await(attemptProfileSwitchPin(QStringLiteral("0000"))), incorrect());
        QCOMPARE(await(attemptProfileSwitchPin(QStringLiteral("0000"))), locked(30s));
        m_clock.advanceBy(10s);
        // During a lock even the right PIN only gets the time left, 30 - 10 = 20 s. The try is not
        // counted either: the next failure locks for 60 s as the sixth, where a seventh would give
        // 120 s.
        QCOMPARE(await(attemptProfileSwitchPin(QStringLiteral("4321"))), locked(20s));
        m_clock.advanceBy(20s);
        // The end of a lock does not clear the count: one more failure locks at once.
        QCOMPARE(await(attemptProfileSwitchPin(QStringLiteral("0000"))), locked(60s));
        m_clock.advanceBy(60s);
        QCOMPARE(await(attemptProfileSwitchPin(QStringLiteral("4321"))).status, PinAttemptStatus::Success);
        QVERIFY(!m_prefs->contains(QString::fromLatin1(ProfilePinRepository::kAttemptsKey)));
        QVERIFY(!m_prefs->contains(QString::fromLatin1(ProfilePinRepository::kLockUntilKey)));
        QCOMPARE(ProfilePinRepository::lockoutFor(7), std::optional<Millis>(120s));
        QCOMPARE(ProfilePinRepository::lockoutFor(8), std::optional<Millis>(240s));
        QCOMPARE(ProfilePinRepository::lockoutFor(40), std::optional<Millis>(300s));
    }

    // The lock end is stored as epoch milliseconds. An end one millisecond ago means no lock, and
    // one three days ahead is cut to 300 s, so a wrong stored time cannot shut the user out for
    // days.
    void storedLockEnd() {
        const QString key = QString::fromLatin1(ProfilePinRepository::kLockUntilKey);
        const qint64 now = m_clock.now().toMSecsSinceEpoch();
        m_prefs->setInt(key, now - 1);
        QVERIFY(!profileSwitchPinLockRemaining());
        m_prefs->setInt(key, now + 3LL * 24 * 3600 * 1000);
        QCOMPARE(profileSwitchPinLockRemaining(), std::optional<Millis>(300s));
    }

    void unreadablePinStaysLocked() {
        // A hash stored as another type cannot be read: still a PIN, never a pass.
        m_prefs->setInt(QString::fromLatin1(ProfilePinRepository::kHashKey), 5);
        QVERIFY(hasProfileSwitchPin());
        QCOMPARE(await(attemptProfileSwitchPin(QStringLiteral("0000"))), incorrect());
    }

    // All five attempts start before any is waited for. If two read the same old count, a failure
    // would be lost, the stored count would stay below 5 and the last attempt would not lock.
    void concurrentAttemptsAllCount() {
        await(setProfileSwitchPin(QStringLiteral("4321")));
        QList<std::shared_ptr<Pending<PinAttemptResult>>> all;
        for (int i = 0; i < 5; ++i) all << launch(attemptProfileSwitchPin(QStringLiteral("0000")));
        for (auto &p : all) QVERIFY(finish(p));
        QCOMPARE(*all.last()->value, locked(30s));
        QCOMPARE(m_prefs->getInt(QString::fromLatin1(ProfilePinRepository::kAttemptsKey)), std::optional<qint64>(5));
    }

    // A switch pass belongs to one profile and is used up by consumeSwitch, while hasSwitch only
    // looks.
    void passes() {
        ProfileLockPasses &passes = profileLockPasses();
        passes.grantSwitch(QStringLiteral("p1"));
        QVERIFY(!passes.hasSwitch(QStringLiteral("p2")));
        QVERIFY(passes.consumeSwitch(QStringLiteral("p1")));
        QVERIFY(!passes.consumeSwitch(QStringLiteral("p1")));
        passes.grantSwitch(QStringLiteral("p1"));
        passes.grantAdmin();
        m_clock.advanceBy(119s);
        QVERIFY(passes.hasSwitch(QStringLiteral("p1")) && passes.hasAdmin());
        // Passes last 120 s with the end excluded: still valid at 119 s, gone at exactly 120 s.
        m_clock.advanceBy(1s);
        QVERIFY(!passes.hasSwitch(QStringLiteral("p1")) && !passes.hasAdmin());
    }

    // Without a list, any real change counts as crossing. With one, an unknown source is treated
    // as restricted and an unknown target as adult, so missing data leads to asking.
    void crossing_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("crosses");
        QTest::newRow("same") << "k" << "k" << false << false;
        QTest::newRow("no list") << "k" << "a" << false << true;
        QTest::newRow("kids to adult") << "k" << "a" << true << true;
        QTest::newRow("adult to kids") << "a" << "k" << true << false;
        QTest::newRow("teen to kids") << "t" << "k" << true << false;
        QTest::newRow("missing from") << "gone" << "k" << true << false;
        QTest::newRow("missing from to adult") << "gone" << "a" << true << true;
        QTest::newRow("kids to missing") << "k" << "gone" << true << true;
    }
    void crossing() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, listed);
        QFETCH(bool, crosses);
        // Profile k has the adult level, so the row from kids to adult crosses because of the kids
        // flag alone.
        const QList<Profile> list{make(QStringLiteral("a"), QStringLiteral("adult")),
                                  make(QStringLiteral("t"), QStringLiteral("teen")),
                                  make(QStringLiteral("k"), QStringLiteral("adult"), true)};
        QCOMPARE(switchCrossesProfileLock(from, listed ? std::optional(list) : std::nullopt, to), crosses);
    }

    // Two things must hold before a PIN is asked: one is set, and the active profile is
    // restricted, as p3 is here and p1 is not. Going from p1 to p3 therefore stays free even with
    // a PIN.
    void needsPin() {
        QVERIFY(!await(profileSwitchNeedsPin(QStringLiteral("p1"))));
        activeProfileId().setValue(QStringLiteral("p3"));
        QVERIFY2(!await(profileSwitchNeedsPin(QStringLiteral("p1"))), "no PIN, nothing asked");
        QVERIFY(!await(profileAdminNeedsPin()));
        await(setProfileSwitchPin(QStringLiteral("1234")));
        QVERIFY(await(profileSwitchNeedsPin(QStringLiteral("p1"))));
        QVERIFY(await(profileAdminNeedsPin()));
        activeProfileId().setValue(QStringLiteral("p1"));
        QVERIFY(!await(profileSwitchNeedsPin(QStringLiteral("p3"))));
        QVERIFY(!await(profileAdminNeedsPin()));
        activeProfileId().setValue(QStringLiteral("gone"));
        QVERIFY2(await(profileAdminNeedsPin()), "an active profile missing from the list is restricted");
    }

    void asyncGuards() {
        Router router(QStringLiteral("/"));
        installAppRoutes(router);
        await(setProfileSwitchPin(QStringLiteral("1234")));
        activeProfileId().setValue(QStringLiteral("p3"));
        // Opened directly without a pass: the account page.
        router.go(QStringLiteral("/profile/p1"));
        QVERIFY(QTest::qWaitFor([&] { return router.location() == QStringLiteral("/auth"); }, test::kRealWaitMs));
        // With a switch pass the page opens (and the pass is left for the page).
        profileLockPasses().grantSwitch(QStringLiteral("p1"));
        router.go(QStringLiteral("/profile/p1"));
        // Checked without waiting: with a pass the guard has to settle within go() itself.
        QCOMPARE(router.location(), QStringLiteral("/profile/p1"));
        QVERIFY(profileLockPasses().hasSwitch(QStringLiteral("p1")));
        // A newer navigation wins over a pending guard.
        profileLockPasses().clear();
        router.go(QStringLiteral("/profiles/new"));
        // Sent before the event loop runs, so the guard of the first navigation is still open. The
        // 50 ms let it finish, and its redirect to /profiles, seen in the next step, must not
        // replace /library.
        router.go(QStringLiteral("/library"));
        QTest::qWait(50);
        QCOMPARE(router.location(), QStringLiteral("/library"));
        router.go(QStringLiteral("/profiles/new"));
        QVERIFY(QTest::qWaitFor([&] { return router.location() == QStringLiteral("/profiles"); }, test::kRealWaitMs));
        // The active profile may edit itself.
        router.go(QStringLiteral("/profiles/p3/edit"));
        QCOMPARE(router.location(), QStringLiteral("/profiles/p3/edit"));
        // From an adult profile nothing is asked.
        activeProfileId().setValue(QStringLiteral("p1"));
        // The PIN is still set here, but leaving an unrestricted profile crosses no lock, so the
        // page opens without a pass.
        router.go(QStringLiteral("/profile/p3"));
        QVERIFY(QTest::qWaitFor([&] { return router.location() == QStringLiteral("/profile/p3"); }, test::kRealWaitMs));
    }
};

VEL_TEST_MAIN_CORE(TestProfilePin)
#include "tst_profile_pin.moc"
