// The settings page's rows and blocks: value texts, reasons, the setters a
// choice reaches, account deletion and the push switch.

#include "core/l10n/app_language.h"
#include "core/notifications/notification_prefs.h"
#include "core/notifications/push_client.h"
#include "core/settings/settings_service.h"
#include "core/storage/preferences_store.h"
#include "features/auth/auth_controller.h"
#include "features/auth/auth_harness.h"
#include "features/settings/settings_blocks.h"
#include "features/settings/settings_page_model.h"
#include "support/test_env.h"

#include <QCoro/QCoroTimer>
#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

namespace {

// Drives the settings models directly, with no window: the row tests write a value through
// SettingsService and read back the text, picker or reason the page model derives from it. The
// push and account-deletion tests use small controllers instead, with an emulated service behind
// two of them; it is started once in initTestCase and shared. The interface language is global to
// the process, so the test that switches it puts English back. Coroutine work is started with
// launch, then driven to its end with finish or await.
struct Page {
    // Declared before model, which is built from it: members are built in this order and destroyed
    // in reverse. The fixed English locale keeps the machine's own language out of the results.
    SettingsService settings{[] { return QLocale::English; }};
    SettingsPageModel model{settings, nullptr};
    int notified = 0;
    // The lambda holds this, so a Page has to stay where it was built. The sender is a member, so
    // the connection ends with the Page.
    Page() { QObject::connect(&settings, &SettingsService::changed, [this] { ++notified; }); }
    // A row without a "value" entry gives an empty string here, so a mistyped id shows up as a
    // failed comparison.
    QString value(const char *id) const { return model.row(QString::fromLatin1(id)).value(QStringLiteral("value")).toString(); }
};

// Stands for the push service: each answer as the test sets it.
class ScriptedGateway final : public FirebaseMessagingGateway {
public:
    QCoro::Task<bool> ensureInitialized() override { co_return true; }
    QCoro::Task<bool> isSupported() override { co_return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<std::optional<QString>> getToken() override { co_return QStringLiteral("push-token"); }
    QCoro::Task<std::optional<PushMessage>> getInitialMessage() override { co_return std::nullopt; }
};

} // namespace

class TestSettingsPageModel : public QObject {
    Q_OBJECT
    Emulator m_emulator;

private slots:
    void initTestCase() {
        appLanguage().setCode(QStringLiteral("en"));
        QString error;
        // A failure here makes QtTest give up the whole class, so the tests below can rely on a
        // running emulator.
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
    }

    // The row column packs a row id and an optional suffix after a colon that tells the test which
    // value to store: "downloads-storage-cap:10" is the row "downloads-storage-cap" with a cap of
    // 10 GB.
    void valueTexts_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("km player") << "playback-play-method" << "en" << "KM Player";
        QTest::newRow("unlimited") << "downloads-storage-cap" << "en" << "Unlimited";
        QTest::newRow("ten gigabytes") << "downloads-storage-cap:10" << "en" << "10 GB";
        QTest::newRow("ten gigabytes, Persian digits") << "downloads-storage-cap:10" << "fa" << QString::fromUtf8("۱۰ GB");
        QTest::newRow("unknown language code") << "appearance-language:de" << "en" << "de";
        QTest::newRow("adm") << "downloads-download-method" << "fa" << QString::fromUtf8("ADM (مدیر دانلود پیشرفته)");
        QTest::newRow("auto delete off") << "downloads-auto-delete-watched" << "en" << "Off";
        QTest::newRow("one day") << "downloads-auto-delete-watched:1" << "en" << "1 day";
    }
    void valueTexts() {
        QFETCH(QString, row);
        QFETCH(QString, language);
        QFETCH(QString, text);
        appLanguage().setCode(language);
        Page page;
        page.settings.setPlayMethod(SettingsEnums::PlayMethod::kmPlayer);
        page.settings.setDownloadMethod(SettingsEnums::DownloadMethod::adm);
        // The shift gives 10,737,418,240 bytes, which needs the LL suffix because it does not fit
        // a 32-bit int. Zero stands for no cap and reads "Unlimited".
        page.settings.setStorageCapBytes(row.endsWith(QLatin1String(":10")) ? 10LL << 30 : 0);
        // Minus one is the stored form of "Off"; a positive number is a count of days.
        page.settings.setDownloadAutoDeleteWatchedDays(row.endsWith(QLatin1String(":1")) ? 1 : -1);
        if (row.endsWith(QLatin1String(":de"))) (void)page.settings.setLanguage(QStringLiteral("de"));
        // Cuts the suffix off before the lookup, so "appearance-language:de" asks for
        // "appearance-language". The comparison is retried for a while, since a value may settle
        // after its setter has returned.
        QTRY_COMPARE(page.value(row.section(QLatin1Char(':'), 0, 0).toLatin1().constData()), text);
        appLanguage().setCode(QStringLiteral("en"));
    }

    void aStoredValueTheSheetDoesNotOfferMarksNothing() {
        Page page;
        page.settings.setPlayMethod(SettingsEnums::PlayMethod::kmPlayer);
        const QVariantMap sheet = page.model.picker(QStringLiteral("playback-play-method"));
        // KM Player can be stored and has a text for its row, but it is not among the three labels
        // offered, so no entry is marked.
        QCOMPARE(sheet.value(QStringLiteral("currentIndex")).toInt(), -1);
        QCOMPARE(sheet.value(QStringLiteral("labels")).toStringList(),
                 (QStringList{QStringLiteral("Built-in Player"), QStringLiteral("VLC"), QStringLiteral("Ask Every Time")}));
        QCOMPARE(sheet.value(QStringLiteral("title")).toString(), QStringLiteral("Play Method"));
    }

    void choosingTheCurrentValueStillCallsTheSetter() {
        Page page;
        page.settings.setThemeMode(SettingsEnums::AppThemeMode::dark);
        // Read after the set-up call, whose own change signal must not be counted.
        const int before = page.notified;
        QCOMPARE(page.model.picker(QStringLiteral("appearance-theme")).value(QStringLiteral("currentIndex")).toInt(), 1);
        page.model.choose(QStringLiteral("appearance-theme"), 1);
        // Index 1 is dark, the mode already set. The count still rises by one, so neither choose
        // nor the setter may drop an unchanged value.
        QCOMPARE(page.notified, before + 1);
        page.model.choose(QStringLiteral("appearance-theme"), 0);
        QCOMPARE(page.settings.themeMode(), SettingsEnums::AppThemeMode::light);
        page.model.choose(QStringLiteral("downloads-storage-cap"), 3);
        QCOMPARE(page.settings.storageCapBytes(), 10LL << 30);
        page.model.setToggle(QStringLiteral("privacy-content-warnings"), false);
        QVERIFY(!page.settings.showContentWarnings());
    }

    void onThisPlatformDownloadsAreOpenAndAnalyticsCoversErrors() {
        Page page;
        for (const QVariant &row : page.model.downloadRows())
            QCOMPARE(row.toMap().value(QStringLiteral("reason")).toString(), QString());
        const QVariantMap analytics = page.model.row(QStringLiteral("privacy-share-analytics"));
        QCOMPARE(analytics.value(QStringLiteral("reason")).toString(), QString());
        QVERIFY(analytics.value(QStringLiteral("description")).toString().startsWith(QStringLiteral("Controls the error")));
        QCOMPARE(page.model.appearanceRows().size(), 2);
        QCOMPARE(page.model.playbackRows().size(), 4);
        QCOMPARE(page.model.downloadRows().size(), 6);
    }

    void thePushSwitchShowsItsReasonAndIgnoresInput() {
        NotificationPrefs prefs([]() -> PreferencesStore & {
            // The static belongs to this lambda alone, so the store is shared by repeated calls
            // here but not with the similar lambda in the next test, and it lives until the
            // process ends.
            static auto store = PreferencesStore::inMemory();
            return *store;
        });
        // With no push client and no known support the section has nothing to switch, which it
        // explains through its reason.
        NotificationsSectionState section({&prefs, nullptr, std::nullopt, {}}, nullptr);
        QVERIFY(section.reason().startsWith(QStringLiteral("Not available on this platform")));
        (void)launch(section.setEnabledTask(false));
        QVERIFY(prefs.enabled());
    }

    void turningPushOffThatTheServiceRefusesTurnsItBackOn() {
        AuthHarness auth(m_emulator);
        NotificationPrefs prefs([]() -> PreferencesStore & {
            static auto store = PreferencesStore::inMemory();
            return *store;
        });
        ScriptedGateway gateway;
        PushNotificationClient push({&gateway, &auth.client, &prefs, true, {}, {}});
        QStringList toasts;
        NotificationsSectionState section({&prefs, &push, true, [&](QString t) { toasts << t; }}, nullptr);
        QVERIFY(section.reason().isEmpty());
        // Without a session the withdrawal is refused (401).
        const auto off = launch(section.setEnabledTask(false));
        QVERIFY(finish(off));
        // The switch ends where it began: the refused withdrawal restores the preference, and the
        // single toast tells the user why.
        QVERIFY(prefs.enabled());
        QCOMPARE(toasts, QStringList{QStringLiteral("Couldn't disable notifications on the server. Try again.")});
    }

    void deletionByWord() {
        DemoAuthRepository demo;
        PendingIntent intent;
        AuthController auth(demo, intent, {});
        QVERIFY(await(auth.signInWithSocial()));
        DeleteAccountController sheet(auth, nullptr);
        QVERIFY(sheet.wordMode());
        QVERIFY(sheet.canSwitchMode());
        QCOMPARE(sheet.switchModeLabel(), QStringLiteral("Use my password instead"));
        QVERIFY(!await(sheet.submit(QStringLiteral("remove"), QString())));
        QCOMPARE(sheet.errorText(), QStringLiteral("The word doesn't match. Type DELETE."));
        sheet.switchMode();
        // Changing the mode clears the error of the mode just left, so the word's message does not
        // appear beside the password field.
        QCOMPARE(sheet.errorKey(), QString());
        QVERIFY(!await(sheet.submit(QString(), QString())));
        QCOMPARE(sheet.errorText(), QStringLiteral("Enter your password."));
        sheet.switchMode();
        // Created after the two rejected attempts, so the count below covers the accepted one.
        QSignalSpy deleted(&sheet, &DeleteAccountController::deleted);
        // Surrounding spaces and letter case are ignored, so " delete " passes as DELETE.
        QVERIFY(await(sheet.submit(QStringLiteral(" delete "), QString())));
        QCOMPARE(deleted.count(), 1);
        QVERIFY(!auth.signedIn());
    }

    void deletionAgainstTheService() {
        AuthHarness h(m_emulator);
        auto preferences = PreferencesStore::inMemory();
        PendingIntent intent;
        AuthController auth(*h.repository, intent, {preferences.get(), &h.clock, false});
        QVERIFY(await(auth.login(kListenerEmail, kListenerPassword)));
        DeleteAccountController sheet(auth, nullptr);
        QVERIFY(!sheet.wordMode());
        QVERIFY(!sheet.canSwitchMode()); // a password account
        EmulatorHooks hooks(m_emulator);
        const int before = int(json::parse(hooks.send("GET", QStringLiteral("/_test/auth/requests")))["data"].size());
        QVERIFY(!await(sheet.submit(QString(), QString())));
        // An unchanged request count shows that an empty password is turned down locally, before
        // the service is asked. The wrong password that follows does need the service's verdict.
        QCOMPARE(int(json::parse(hooks.send("GET", QStringLiteral("/_test/auth/requests")))["data"].size()), before);
        QVERIFY(!await(sheet.submit(QString(), QStringLiteral("wrong"))));
        QCOMPARE(sheet.errorText(), QStringLiteral("Incorrect password."));
        QVERIFY(!sheet.busy());
        QVERIFY(await(sheet.submit(QString(), kListenerPassword)));
    }

    void aboutRowTexts() {
        AboutRowState ok([]() -> QCoro::Task<std::pair<QString, QString>> { co_return std::pair{QStringLiteral("2.1.0"), QStringLiteral("57")}; },
                         nullptr);
        AboutRowState failed([]() -> QCoro::Task<std::pair<QString, QString>> {
            // The co_return below is not reached, but it makes this lambda a coroutine: the
            // exception is then kept in the task for the row to handle. Without it the throw would
            // leave the call itself.
            throw std::runtime_error("no package");
            co_return std::pair<QString, QString>{};
        }, nullptr);
        QTRY_COMPARE(ok.subtitle(), QStringLiteral("2.1.0 (57)"));
        QTRY_COMPARE(failed.subtitle(), QStringLiteral("— (—)"));
    }

    void aPinRowTappedBeforeItsStateIsKnownStillAsks() {
        int verifications = 0;
        bool answered = false;
        ProfilePinHooks hooks{
            [&]() -> QCoro::Task<bool> {
                // The pause keeps the PIN state unknown at the moment of the tap, which is the
                // case under test.
                co_await QCoro::sleepFor(std::chrono::milliseconds(answered ? 0 : 50));
                co_return true;
            },
            [&](QString title, QString) -> QCoro::Task<bool> {
                ++verifications;
                // QVERIFY cannot be used here: it leaves with a plain return, which a coroutine
                // does not allow.
                if (title != QStringLiteral("Confirm Current PIN")) qFatal("wrong title");
                co_return false;
            },
            []() -> QCoro::Task<bool> { co_return true; }};
        ParentalControlsPinRowState row(hooks, nullptr);
        QCOMPARE(row.subtitle(), QString());
        const auto tap = launch(row.tap());
        QVERIFY(finish(tap));
        // The tap waited for the state and then asked for the current PIN once; it was neither
        // lost nor repeated.
        QCOMPARE(verifications, 1);
        QTRY_COMPARE(row.subtitle(), QStringLiteral("Change PIN"));
    }
};

// The Q_OBJECT class lives in a .cpp file, so its generated meta-object code has to be included
// after it, or linking fails.
VEL_TEST_MAIN_CORE(TestSettingsPageModel)
#include "tst_settings_page_model.moc"
