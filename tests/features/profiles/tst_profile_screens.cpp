// The state behind the profile views: the PIN pad on a fake clock, the PIN
// set-up, the "Watching as" switch, the editor and the switcher, over the
// sample profile source with the prompts answered by the test.

#include "../auth/auth_harness.h"
#include "core/l10n/app_language.h"
#include "core/network/active_profile.h"
#include "core/storage/preferences_store.h"
#include "features/profiles/maturity.h"
#include "features/profiles/pin_pad.h"
#include "features/profiles/profile_pin.h"
#include "features/profiles/profile_prompts.h"
#include "features/profiles/profile_screens.h"
#include "support/test_env.h"
#include "support/wait.h"

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

namespace {
// Answers the pad with whatever the test queued.
struct ScriptedHost {
    // Results handed out in order, one for each submitted PIN. Once the list is empty the host
    // accepts, so a test that only needs success queues nothing.
    QList<PinPadResult> answers;
    // The submitted PINs in order. Comparing the whole list checks the digits and also that the
    // pad submitted no more often than expected.
    QStringList seen;
    // The lambda keeps a pointer to this host, so the host must outlive a pad that can still
    // submit. The tests declare the host above its pad, which destroys the pad first.
    PinPad::Submitter submitter() {
        return [this](QString pin) -> QCoro::Task<PinPadResult> {
            seen << pin;
            PinPadResult r = answers.isEmpty() ? PinPadResult(PinPadAccepted{}) : answers.takeFirst();
            co_return r;
        };
    }
};
// Gives coroutines and queued signals a chance to run: several passes, because one continuation
// may queue the next, then a few real milliseconds. The fake scheduler does not move here, so
// timed steps still need m_scheduler.advance().
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QTest::qWait(5);
}
} // namespace

// The code under test reaches its state through process-wide objects (active profile, lock passes,
// prompts, sample source). The fixture therefore puts them into a known state before each test and
// unhooks itself after it; a test that touches another global must restore it too.
class TestProfileScreens : public QObject {
    Q_OBJECT

    FakeClock m_clock;
    // Built from m_clock, so it has to stay declared below it: members are initialised in the
    // order of declaration.
    FakeScheduler m_scheduler{m_clock};
    // Lent out as a raw pointer in init(). The next init() frees the old store, which is why
    // cleanup() has to detach it first.
    std::unique_ptr<PreferencesStore> m_prefs;
    QStringList m_asked;
    // Decides the "verify" prompt only. The other kinds are answered true, so a test that sets
    // this to false refuses the PIN and nothing else.
    bool m_pinAnswer = true;

private slots:
    // Qt Test runs this before each test function, so no test sees the passes, prompts or profiles
    // an earlier one left.
    void init() {
        // The tests compare literal English messages and Latin digits, so the language has to be
        // fixed.
        appLanguage().setCode(QStringLiteral("en"));
        m_prefs = PreferencesStore::inMemory();
        useProfilePinEnvironment(m_prefs.get(), &m_clock);
        // Passes age by the fake clock, so a slow machine cannot make one expire in the middle of
        // a test.
        profileLockPasses().setClock(m_clock);
        profileLockPasses().clear();
        demoProfileRepository().reset();
        activeProfileId().setValue(QStringLiteral("p1"));
        m_asked.clear();
        m_pinAnswer = true;
        // The answer captures this and records each kind asked. It must be taken out again in
        // cleanup(), because the prompts object outlives the test object.
        profilePrompts().setAutoAnswer([this](const QString &kind) -> QVariant {
            m_asked << kind;
            return kind == QLatin1String("verify") ? m_pinAnswer : true;
        });
    }
    void cleanup() {
        appActiveProfileCache().reset(); // it may hold this test's preferences
        appActiveProfileCache().setGuestTest({});
        profilePrompts().setAutoAnswer({});
        useProfilePinEnvironment(nullptr, nullptr);
    }

    // The digits go 042, then 04 after the backspace, then 042 and 0427. The PIN stays text all
    // the way, so the leading zero reaches the host.
    void padSubmitsOnTheFourthDigit() {
        ScriptedHost host;
        host.answers = {PinPadRejected{QStringLiteral("nope")}};
        PinPad pad;
        pad.setScheduler(m_scheduler);
        pad.setSubmitter(host.submitter());
        for (int d : {0, 4, 2}) pad.pressDigit(d);
        // Three digits wait; only the fourth submits. The single entry in host.seen further down
        // confirms that nothing was sent earlier.
        QCOMPARE(pad.digitCount(), 3);
        pad.backspace();
        pad.pressDigit(2);
        pad.pressDigit(7);
        settle();
        QCOMPARE(host.seen, QStringList{QStringLiteral("0427")});
        // A rejection empties the pad, so the next attempt starts from its first digit.
        QCOMPARE(pad.digitCount(), 0);
        QCOMPARE(pad.statusText(), QStringLiteral("nope"));
        pad.pressDigit(1);
        QCOMPARE(pad.statusText(), QString()); // the next key clears the rejection
    }

    void padLockout() {
        ScriptedHost host;
        host.answers = {PinPadLocked{Millis(0)}};
        PinPad pad;
        pad.setScheduler(m_scheduler);
        pad.setSubmitter(host.submitter());
        for (int d : {1, 1, 1, 1}) pad.pressDigit(d);
        settle();
        QVERIFY2(pad.locked(), "a zero lockout still locks for a second");
        // Keys pressed during a lockout are dropped rather than kept for later, so the count stays
        // at 0.
        pad.pressDigit(3);
        QCOMPARE(pad.digitCount(), 0);
        m_scheduler.advance(1s);
        QVERIFY(!pad.locked());

        PinPad opened;
        opened.setScheduler(m_scheduler);
        // 61000 ms reads 1:01. After 60 s one second is left, 0:01, and the lock opens when that
        // second has run out.
        opened.setInitialLockoutMs(61000);
        QCOMPARE(opened.countdownText(), QStringLiteral("1:01"));
        QVERIFY(opened.statusText().contains(QStringLiteral("1:01")));
        m_scheduler.advance(60s);
        QCOMPARE(opened.countdownText(), QStringLiteral("0:01"));
        m_scheduler.advance(1s);
        QVERIFY(!opened.locked());
        QCOMPARE(PinPad::countdownFor(90s, false), QStringLiteral("1:30"));
        QCOMPARE(PinPad::countdownFor(300s, false), QStringLiteral("5:00"));
        // A started second counts as a whole one: 29.2 s shows 0:30, so the text does not reach
        // zero while time is still left.
        QCOMPARE(PinPad::countdownFor(29200ms, false), QStringLiteral("0:30"));
        // The flag changes the digits only: the same 90 s in Persian numerals.
        QCOMPARE(PinPad::countdownFor(90s, true), QStringLiteral("۱:۳۰"));
    }

    void padFailingHostAndSuccessMark() {
        PinPad pad;
        pad.setScheduler(m_scheduler);
        pad.setSubmitter([](QString) -> QCoro::Task<PinPadResult> {
            // The co_return below is never reached, but it makes this lambda a coroutine. Without
            // it the exception would leave the call itself instead of travelling through the
            // awaited task, and another path would be tested.
            throw std::runtime_error("host broke");
            co_return PinPadAccepted{};
        });
        for (int d : {1, 2, 3, 4}) pad.pressDigit(d);
        settle();
        // A throwing host must still release the pad, or it would take no more keys.
        QVERIFY(!pad.busy());
        QCOMPARE(pad.statusText(), QStringLiteral("Something went wrong. Try again."));

        ScriptedHost host;
        PinPad ok;
        ok.setScheduler(m_scheduler);
        ok.setShowSuccess(true);
        ok.setSubmitter(host.submitter());
        QSignalSpy accepted(&ok, &PinPad::accepted);
        for (int d : {1, 2, 3, 4}) ok.pressDigit(d);
        settle();
        QVERIFY(ok.succeeded());
        // With the success mark on, the pad reports success at once but holds accepted() back
        // until the mark has been shown. Here 450 ms of fake time is enough to release it.
        QCOMPARE(accepted.count(), 0);
        m_scheduler.advance(450ms);
        settle();
        QCOMPARE(accepted.count(), 1);
    }

    void setupChoosesAndConfirms() {
        PinSetupModel setup;
        setup.setScheduler(m_scheduler);
        QSignalSpy done(&setup, &PinSetupModel::done);
        for (int d : {5, 5, 5, 5}) setup.pad()->pressDigit(d);
        settle();
        QCOMPARE(setup.step(), 1);
        for (int d : {5, 5, 5, 6}) setup.pad()->pressDigit(d);
        settle();
        QCOMPARE(setup.pad()->statusText(), QStringLiteral("PINs didn't match. Try confirming again."));
        // A mismatch stays on the confirming step and keeps the first choice: 5556 fails, and 5555
        // typed once more is enough to finish.
        QCOMPARE(setup.step(), 1);
        // Nothing is stored until both entries agree.
        QVERIFY(!hasProfileSwitchPin());
        for (int d : {5, 5, 5, 5}) setup.pad()->pressDigit(d);
        // Storing the PIN is asynchronous and may take longer than settle() allows, so the test
        // polls in real time before it moves the fake clock.
        QVERIFY(QTest::qWaitFor([&] { return hasProfileSwitchPin(); }, test::kRealWaitMs));
        m_scheduler.advance(450ms);
        QVERIFY(QTest::qWaitFor([&] { return done.count() == 1; }, test::kRealWaitMs));
    }

    void watchingAs() {
        // Kids with a PIN: an adult profile opened without a pass is locked.
        await(setProfileSwitchPin(QStringLiteral("1234")));
        activeProfileId().setValue(QStringLiteral("p3"));
        PlaybackProfileModel page;
        page.setProfileId(QStringLiteral("p1"));
        QVERIFY(QTest::qWaitFor([&] { return page.status() != QLatin1String("loading"); }, test::kRealWaitMs));
        QCOMPARE(page.status(), QStringLiteral("locked"));
        // A locked page must leave the active profile alone; the switch happens only after
        // unlock() succeeds.
        QCOMPARE(activeProfileId().value(), QStringLiteral("p3"));
        page.unlock();
        QVERIFY(QTest::qWaitFor([&] { return page.status() == QLatin1String("found"); }, test::kRealWaitMs));
        QCOMPARE(activeProfileId().value(), QStringLiteral("p1"));
        // Adult to kids: at once. A pass is used up even when not needed.
        profileLockPasses().grantSwitch(QStringLiteral("p3"));
        page.setProfileId(QStringLiteral("p3"));
        QVERIFY(QTest::qWaitFor([&] { return page.status() == QLatin1String("found"); }, test::kRealWaitMs));
        QVERIFY(!profileLockPasses().hasSwitch(QStringLiteral("p3")));
        page.setProfileId(QStringLiteral("nobody"));
        QVERIFY(QTest::qWaitFor([&] { return page.status() == QLatin1String("notFound"); }, test::kRealWaitMs));
        // An unknown id ends in notFound and the last valid profile stays active.
        QCOMPARE(activeProfileId().value(), QStringLiteral("p3"));
    }

    void switcherAsksOnlyWhenLeavingALock() {
        await(setProfileSwitchPin(QStringLiteral("1234")));
        activeProfileId().setValue(QStringLiteral("p3"));
        m_pinAnswer = false;
        QVERIFY(!await(confirmProfileSwitch(QStringLiteral("p1"), std::nullopt)));
        // Going from the kids profile p3 to the adult p1 asks for the PIN once. Refusing it
        // returns false and leaves no pass behind.
        QCOMPARE(m_asked, QStringList{QStringLiteral("verify")});
        QVERIFY(!profileLockPasses().hasSwitch(QStringLiteral("p1")));
        m_pinAnswer = true;
        QVERIFY(await(confirmProfileSwitch(QStringLiteral("p1"), std::nullopt)));
        // A confirmed switch leaves a pass for the target id. The playback page uses that pass up
        // when it opens the profile, so the PIN is not asked twice.
        QVERIFY(profileLockPasses().hasSwitch(QStringLiteral("p1")));
        activeProfileId().setValue(QStringLiteral("p1"));
        m_asked.clear();
        QVERIFY(await(confirmProfileSwitch(QStringLiteral("p3"), std::nullopt)));
        QVERIFY(m_asked.isEmpty());
        // The pass granted for p1 above is still there. It has to go first, or the next check
        // could not tell an old pass from a new one.
        profileLockPasses().clear();
        QVERIFY(await(confirmProfileSwitch(QStringLiteral("p1"), std::nullopt)));
        QVERIFY2(!profileLockPasses().hasSwitch(QStringLiteral("p1")), "the active profile gets no pass");
        // The admin pass spares a second prompt within 120 s.
        activeProfileId().setValue(QStringLiteral("p3"));
        m_asked.clear();
        QVERIFY(await(unlockProfileAdmin(std::nullopt)));
        QVERIFY(await(unlockProfileAdmin(std::nullopt)));
        // The fake clock stands still between the two calls, so the second falls inside the 120 s
        // and is not asked.
        QCOMPARE(m_asked.size(), 1);
    }

    // One profile wears one avatar in the switcher and in Manage Profiles:
    // both draw it from its avatar index.
    void switcherAndManagementDrawTheSameAvatar() {
        // The editor brings a stored 12 down to 9. With such an index, a view that adjusts it and
        // one that does not would show different seeds.
        await(demoProfileRepository().update(QStringLiteral("p2"), 12, false, QStringLiteral("adult"), QStringLiteral("Omid")));
        ProfileManagementModel management;
        ProfileSwitcherModel switcher;
        QVERIFY(QTest::qWaitFor([&] { return management.status() == QLatin1String("ready")
                                             && switcher.status() == QLatin1String("ready"); }, test::kRealWaitMs));
        const QVariantList rows = management.profiles();
        const QVariantList tiles = switcher.profiles();
        // The sizes are compared first because the loop uses the row index on the tiles as well.
        QCOMPARE(tiles.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap row = rows.at(i).toMap(), tile = tiles.at(i).toMap();
            QCOMPARE(tile.value("id"), row.value("id"));
            QCOMPARE(tile.value("avatarSeed"), row.value("avatarSeed"));
        }
    }

    void editor() {
        await(demoProfileRepository().update(QStringLiteral("p2"), 12, false, QStringLiteral("Adult"), QStringLiteral("Omid")));
        ProfileEditorModel editor;
        editor.setProfileId(QStringLiteral("p2"));
        editor.start();
        QVERIFY(QTest::qWaitFor([&] { return editor.status() == QLatin1String("ready"); }, test::kRealWaitMs));
        // The stored 12 comes into the editor as 9 and the stored "Adult" as "adult". Saving
        // writes these adjusted values back, as the comparison after the save shows.
        QCOMPARE(editor.avatarIndex(), 9);
        QCOMPARE(editor.level(), QStringLiteral("adult"));
        // A name of blanks is empty once trimmed: save() sets the name error. Typing a new name
        // clears the error at once, before another save.
        editor.setName(QStringLiteral("   "));
        editor.save();
        QVERIFY(QTest::qWaitFor([&] { return !editor.nameError().isEmpty(); }, test::kRealWaitMs));
        editor.setName(QStringLiteral("  Omid K "));
        QVERIFY(editor.nameError().isEmpty());
        editor.setLevel(QStringLiteral("kids"));
        editor.save();
        QVERIFY(QTest::qWaitFor([&] { return !editor.busy() && appRouter().path() == QLatin1String("/profiles"); }, test::kRealWaitMs));
        const QList<Profile> profiles = await(demoProfileRepository().list());
        // The name is saved trimmed, and choosing the kids level also turns on the kids flag,
        // which was false before.
        QCOMPARE(profiles.at(1), (Profile{QStringLiteral("p2"), QStringLiteral("Omid K"), 9, QStringLiteral("kids"), true}));

        // Deleting the active profile activates the first remaining one.
        activeProfileId().setValue(QStringLiteral("p1"));
        ProfileEditorModel own;
        own.setProfileId(QStringLiteral("p1"));
        own.start();
        QVERIFY(QTest::qWaitFor([&] { return own.status() == QLatin1String("ready"); }, test::kRealWaitMs));
        own.deleteProfile();
        QVERIFY(QTest::qWaitFor([&] { return activeProfileId().value() == QLatin1String("p2"); }, test::kRealWaitMs));

        // The only profile left cannot go.
        await(demoProfileRepository().del(QStringLiteral("p3")));
        ProfileEditorModel last;
        last.setProfileId(QStringLiteral("p2"));
        last.start();
        QVERIFY(QTest::qWaitFor([&] { return last.status() == QLatin1String("ready"); }, test::kRealWaitMs));
        QSignalSpy toasts(&last, &ProfileEditorModel::toastRequested);
        last.deleteProfile();
        QVERIFY(QTest::qWaitFor([&] { return toasts.count() == 1; }, test::kRealWaitMs));
        QCOMPARE(toasts.first().first().toString(), QStringLiteral("You can't delete your only profile."));
    }

    // A level saved in the editor counts at once, for the active profile and
    // for the remembered snapshot a later switch relies on, both ways.
    void savedLevelCountsAtOnce() {
        ActiveProfileMaturityCache &cache = appActiveProfileCache();
        cache.reset();
        // Has to say "signed in": a guest's snapshot does not count, and the film would be blocked
        // whatever level was saved.
        cache.setGuestTest([] { return false; });
        cache.hydrate(*m_prefs);
        MediaItem::Extras extras;
        // Adult-only content is mature at any age rating, so whether it is blocked depends on the
        // profile alone.
        extras.contentRating = ContentRating(ContentRating::Fields{.isAdultOnly = true});
        const MediaItem film(QStringLiteral("m"), QStringLiteral("m"), QString(), MediaKind::Movie, 1, extras);
        (void)await(cache.resolve());
        QVERIFY(!cache.isBlocked(film));

        const auto saveLevel = [](const QString &id, const QString &level) {
            ProfileEditorModel editor;
            editor.setProfileId(id);
            editor.start();
            QVERIFY(QTest::qWaitFor([&] { return editor.status() == QLatin1String("ready"); }, test::kRealWaitMs));
            editor.setLevel(level);
            editor.save();
            QVERIFY(QTest::qWaitFor([&] { return !editor.busy() && appRouter().path() == QLatin1String("/profiles"); },
                                    test::kRealWaitMs));
        };
        saveLevel(QStringLiteral("p1"), QStringLiteral("kids"));
        QVERIFY2(cache.isBlocked(film), "the active profile was just made a kids profile");
        QCOMPARE(await(resolveProfileGateVerdict(film)), ProfileGateVerdict::Blocked);
        // Leaves /profiles so that the wait in the next saveLevel() cannot be met by the path the
        // first save ended on.
        appRouter().go(QStringLiteral("/"));
        saveLevel(QStringLiteral("p3"), QStringLiteral("adult"));
        // The default of true makes a missing entry read as restricted, so the check passes only
        // if false was really written. p3 is not the active profile; its entry changed through the
        // save alone.
        QCOMPARE(cache.snapshot().value(QStringLiteral("p3"), true), false);
        // A second store over the same preferences shows that the level was written there and not
        // just kept in the cache's memory.
        QCOMPARE(ProfileMaturitySnapshotStore(*m_prefs).readAll().value(QStringLiteral("p3"), true), false);
    }
};

VEL_TEST_MAIN_CORE(TestProfileScreens)
#include "tst_profile_screens.moc"
