// The side features' data sources end to end against the service emulator:
// devices, releases, Telegram and problem reports, with their failures.

#include "core/l10n/app_language.h"
#include "core/network/api_errors.h"
#include "features/devices/devices_controller.h"
#include "features/devices/user_device.h"
#include "core/platform/clipboard_port.h"
#include "core/platform/external_link_port.h"
#include "core/platform/fake_ports.h"
#include "features/releases/app_release.h"
#include "features/releases/releases_controller.h"
#include "features/reports/media_report.h"
#include "features/settings/side_emulator.h"
#include "features/telegram/telegram_link.h"
#include "features/telegram/telegram_share_repository.h"
#include "support/plain_text.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;
using namespace vel::test;

namespace {

// Sends the side features' repositories and controllers against one emulated service and checks
// what they make of good, odd and failing answers. A test scripts the next answers for a path
// through m_hooks, then hands a repository or controller task to run, which drives it to its end
// and returns its value or error. Once the scripted answers are used up, the emulator replies from
// its own data again. The hooks are reset before each test, so neither answers nor the request log
// carry over. Telegram errors are reduced to their failure kind by failureOf.
template<typename T>
std::shared_ptr<Pending<T>> run(HomeApi &api, QCoro::Task<T> task) {
    // An exception from the task is kept in the pending object's error, so callers look at that
    // before they read the value.
    auto p = launch(std::move(task));
    // QVERIFY leaves with a bare return, which a function returning a value cannot use, so a
    // request that hangs aborts the program instead.
    if (!api.finish(p)) qFatal("request did not finish");
    return p;
}

// Rethrowing is how the type behind an exception_ptr is found. The pointer must not be null, since
// rethrowing a null one is undefined behaviour.
std::optional<TelegramShareFailure> failureOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const TelegramShareException &e) {
        return e.failure();
    } catch (...) {
        // An empty result means an error of another type, which tells a raw error from one the
        // repository has classified.
        return std::nullopt;
    }
}

// Cut-off answers; kept out of the test class, whose braces the code
// generator counts.
const QByteArray kCutList = QByteArrayLiteral("\x7b\"data\":[");
// An object that ends right after a key, so the parser meets the end of the text where a value
// belongs.
const QByteArray kCutCode = QByteArrayLiteral("\x7b\"code\":");
const QByteArray kCutObject = QByteArrayLiteral("\x7b");

} // namespace

class TestSideSources : public QObject {
    Q_OBJECT
    Emulator m_emulator;
    // Held by pointer because the hooks are made after the emulator has started, later than this
    // class is constructed.
    std::unique_ptr<SideHooks> m_hooks;

private slots:
    void initTestCase() {
        appLanguage().setCode(QStringLiteral("en"));
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<SideHooks>(m_emulator);
    }
    // QtTest calls this before each data row as well, so an answer one row left unused cannot
    // reach the next.
    void init() { m_hooks->reset(); }

    // ---- devices

    void devicesAreReadAndTheCurrentOneIsMarked() {
        HomeApi api(m_emulator);
        RemoteDeviceRepository repo(api.client);
        const auto p = run(api, repo.list());
        QVERIFY(!p->error);
        QCOMPARE(p->value->size(), 3);
        // The flag comes from the service's answer; the repository is given no device id to
        // compare with.
        QVERIFY(p->value->at(0).isCurrent);
        // No "is_current" and nulls: not current, empty device id, no name.
        const UserDevice &web = p->value->at(2);
        QVERIFY(!web.isCurrent);
        // Missing values are not treated alike: the device id becomes an empty string, while the
        // name and last activity become empty optionals. The title therefore needs a fallback,
        // which is checked below.
        QCOMPARE(web.deviceId, QString());
        QVERIFY(!web.deviceName && !web.lastActiveAt);
        QVERIFY(!DevicesController::titleOf(web).isEmpty());
        // The log was emptied before this test, so entry 0 is the list request itself.
        QCOMPARE(m_hooks->requests()[0]["authorized"].get<bool>(), true);
    }

    // The last activity in the interface language's date and short time:
    // Jalali with Persian digits in Persian, as every date of the app (the
    // line's reading order is the devices page's window test's).
    void deviceSubtitleInBothLanguages_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << QStringLiteral("linux • 10.0.0.2 • Mar 5, 2024 2:05 PM");
        QTest::newRow("fa") << "fa" << QStringLiteral("linux • 10.0.0.2 • ۱۵ اسفند ۱۴۰۲ ۱۴:۰۵");
    }
    void deviceSubtitleInBothLanguages() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        appLanguage().setCode(language);
        UserDevice device;
        device.platform = QStringLiteral("linux");
        device.ipAddress = QStringLiteral("10.0.0.2");
        // Built without a time zone, so it is local time and the expected hour holds on a machine
        // in another zone. The same moment reads 2:05 PM in English and 14:05, in Persian digits,
        // in Persian.
        device.lastActiveAt = QDateTime(QDate(2024, 3, 5), QTime(14, 5));
        const QString subtitle = DevicesController::subtitleOf(device);
        // Put back before the comparison, because a failed QCOMPARE returns at once and would
        // leave later tests in Persian.
        appLanguage().setCode(QStringLiteral("en"));
        QCOMPARE(test::plainText(subtitle), expected);
    }

    void deviceAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count"); // -1: the load fails
        QTest::newRow("items without data") << QByteArray("{\"items\":[{\"id\":4}]}") << 1;
        // An object with neither list is an empty list of devices, not an error.
        QTest::newRow("neither") << QByteArray("{}") << 0;
        // The 7 is not an object and is passed over, which leaves ids 4 and 5. A device object
        // with a field of the wrong type is treated more strictly and fails the whole load.
        QTest::newRow("bare list") << QByteArray("[{\"id\":4},7,{\"id\":5}]") << 2;
        QTest::newRow("wrong platform type") << QByteArray("{\"data\":[{\"id\":4},{\"id\":5,\"platform\":5}]}") << -1;
        // The id has to be written as an integer: 4.0 is a JSON real and is refused, although its
        // value is whole.
        QTest::newRow("real id") << QByteArray("{\"data\":[{\"id\":4.0}]}") << -1;
        QTest::newRow("list not a list") << QByteArray("{\"data\":{\"id\":4}}") << -1;
        QTest::newRow("malformed") << kCutList << -1;
        // A date that cannot be read costs the device its last activity, not its place in the
        // list.
        QTest::newRow("bad date is none") << QByteArray("{\"data\":[{\"id\":4,\"last_active_at\":\"yesterday\"}]}") << 1;
    }
    void deviceAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        m_hooks->answer(QStringLiteral("/devices"), 200, body);
        HomeApi api(m_emulator);
        RemoteDeviceRepository repo(api.client);
        const auto p = run(api, repo.list());
        // A failed load has no value to look at, so the row ends here.
        if (count < 0) {
            QVERIFY(p->error);
            return;
        }
        QVERIFY(!p->error);
        QCOMPARE(p->value->size(), count);
    }

    void revokingRemovesEveryRecordOfTheId() {
        // Two of the three records share id 7. This one answer is used up by the load that the
        // controller starts when it is built.
        m_hooks->answer(QStringLiteral("/devices"), 200, QByteArray("{\"data\":[{\"id\":7},{\"id\":8},{\"id\":7,\"device_name\":\"again\"}]}"));
        HomeApi api(m_emulator);
        RemoteDeviceRepository repo(api.client);
        DevicesController controller(&repo, nullptr);
        // The first load is started inside the constructor, so there is no task to pass to run;
        // the test turns the event loop until loading ends.
        QVERIFY(QTest::qWaitFor([&] { return !controller.loading(); }, kLoopbackWaitMs));
        QCOMPARE(controller.devices().size(), 3);
        const auto p = run(api, controller.revoke(controller.devices().first()));
        QCOMPARE(*p->value, false); // the emulator's list has no id 7: 404
        QCOMPARE(controller.devices().size(), 3);
        // The id leaves the set of running revocations after a failure too, so the same device can
        // be tried again.
        QVERIFY(controller.revoking().isEmpty());

        m_hooks->answer(QStringLiteral("/devices/7"), 204, QByteArray());
        const auto ok = run(api, controller.revoke(controller.devices().first()));
        QCOMPARE(*ok->value, true);
        // One accepted request takes out both records with id 7: three minus two leaves id 8.
        QCOMPARE(controller.devices().size(), 1);
        QCOMPARE(controller.devices().first().id, 8);
        // The DELETE is still the newest request, so the list was shortened locally and not
        // fetched again.
        QCOMPARE(m_hooks->requests().back()["method"].get<std::string>(), "DELETE");
    }

    void theLatestStartedLoadWins() {
        // Identical GETs share one request in the client, so the race is
        // staged with a source whose answers take their own (fake) time.
        HomeApi api(m_emulator);
        struct Staged : RemoteDeviceRepository {
            using RemoteDeviceRepository::RemoteDeviceRepository;
            FakeScheduler *scheduler = nullptr;
            QList<std::pair<int, QList<UserDevice>>> answers; // delay in ms, list
            QCoro::Task<QList<UserDevice>> list() override {
                // Taken before the first suspension, so answers go out in the order the calls were
                // made, whatever their delays.
                auto [wait, devices] = answers.takeFirst();
                co_await delay(*scheduler, Millis(wait));
                co_return devices;
            }
        } repo(api.client);
        // Must be set, along with the answers, before the controller exists: its constructor
        // already calls list, which uses both.
        repo.scheduler = &api.scheduler;
        repo.answers = {{500, {UserDevice{1}}}, {100, {UserDevice{2}, UserDevice{3}}}};
        // Starts the first load, which takes the 500 ms answer with one device. The explicit load
        // that follows takes the 100 ms answer with two.
        DevicesController controller(&repo, nullptr);
        const auto second = launch(controller.load());
        api.scheduler.advance(Millis(100));
        QVERIFY(second->done);
        QCOMPARE(controller.devices().size(), 2);
        // Brings the fake time to 500 ms, when the older load finishes. Its single device must be
        // dropped, or the size below would be 1.
        api.scheduler.advance(Millis(400));
        QCOMPARE(controller.devices().size(), 2);
        QVERIFY(!controller.loading());
    }

    void aFailedReloadKeepsTheList() {
        HomeApi api(m_emulator);
        RemoteDeviceRepository repo(api.client);
        DevicesController controller(&repo, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return !controller.loading(); }, kLoopbackWaitMs));
        // Set after the first load has ended; set earlier, that load would have taken the failure
        // and there would be no list to keep.
        m_hooks->answer(QStringLiteral("/devices"), 404, std::nullopt, "NOT_FOUND");
        (void)run(api, controller.load());
        QVERIFY(controller.failed());
        // The three devices of the first load are still shown beside the failure. The next load
        // finds no scripted answer, succeeds and clears the flag.
        QCOMPARE(controller.devices().size(), 3);
        (void)run(api, controller.load());
        QVERIFY(!controller.failed());
    }

    // A guest is answered 401 for the list: a sign-in request, not the error
    // panel; a failure of another kind stays a failed load.
    void aGuestIsAskedToSignInForTheDevices() {
        // A token source that yields nothing makes this client a guest, while the one inside
        // HomeApi is signed in.
        ApiClient guest([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(),
                        {}, {}, [] { return QStringLiteral("p1"); });
        RemoteDeviceRepository guestRepo(guest);
        DevicesController asGuest(&guestRepo, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return !asGuest.loading(); }, kLoopbackWaitMs));
        QVERIFY(asGuest.needsSignIn());
        QVERIFY(!asGuest.failed());

        HomeApi api(m_emulator);
        RemoteDeviceRepository repo(api.client);
        DevicesController signedIn(&repo, nullptr);
        // The first load has to be over before the failures are scripted, otherwise it would use
        // some of them up.
        QVERIFY(QTest::qWaitFor([&] { return !signedIn.loading(); }, kLoopbackWaitMs));
        // Scripted eight times because the client may retry a 503; with a single one, a retry
        // would get the real list and the load would succeed.
        m_hooks->answer(QStringLiteral("/devices"), 503, std::nullopt, "UNAVAILABLE", 0, 8);
        (void)run(api, signedIn.load());
        QVERIFY(signedIn.failed());
        QVERIFY(!signedIn.needsSignIn());
    }

    // ---- releases

    void releasesAreAnonymousAndLeaveOutUnusableFiles() {
        HomeApi api(m_emulator);
        RemoteReleasesRepository repo(api.client);
        const auto p = run(api, repo.fetchCatalog());
        QVERIFY(!p->error);
        QCOMPARE(p->value->latest.size(), 3); // the ftp:// file is not listed
        QCOMPARE(p->value->olderVersions().size(), 2);
        // The same kind of client sends its authorization with the device list, so leaving it out
        // is a choice made for this request.
        QCOMPARE(m_hooks->requests()[0]["authorized"].get<bool>(), false);
    }

    void releaseFiles_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("platform");
        QTest::newRow("https") << QByteArray("{\"id\":1,\"download_url\":\"https://h/x\",\"platform\":\"linux\"}") << true << int(ReleasePlatforms::fromName(QStringLiteral("linux")));
        // Plain http is accepted as well as https, and a file without a platform is kept as
        // unknown.
        QTest::newRow("http") << QByteArray("{\"id\":1,\"download_url\":\"http://h/x\"}") << true << int(ReleasePlatform::unknown);
        // A platform name the app does not know keeps the file and reads as unknown, the same as
        // null.
        QTest::newRow("ios") << QByteArray("{\"id\":1,\"download_url\":\"https://h/x\",\"platform\":\"ios\"}") << true << int(ReleasePlatform::unknown);
        QTest::newRow("null platform") << QByteArray("{\"id\":1,\"download_url\":\"https://h/x\",\"platform\":null}") << true << int(ReleasePlatform::unknown);
        // For the files left out, the platform column is a filler that is not compared.
        QTest::newRow("ftp") << QByteArray("{\"id\":1,\"download_url\":\"ftp://h/x\"}") << false << 0;
        QTest::newRow("file") << QByteArray("{\"id\":1,\"download_url\":\"file:///etc/passwd\"}") << false << 0;
        // The scheme alone is not enough: with three slashes the address has no host, and the file
        // is dropped.
        QTest::newRow("no host") << QByteArray("{\"id\":1,\"download_url\":\"https:///x\"}") << false << 0;
        QTest::newRow("empty") << QByteArray("{\"id\":1,\"download_url\":\"\"}") << false << 0;
        QTest::newRow("string id") << QByteArray("{\"id\":\"1\",\"download_url\":\"https://h/x\"}") << false << 0;
    }
    void releaseFiles() {
        QFETCH(QByteArray, file);
        QFETCH(bool, kept);
        QFETCH(int, platform);
        const auto f = appReleaseFileFromJson(json::parse(file));
        QCOMPARE(f.has_value(), kept);
        if (f) QCOMPARE(int(f->platform), platform);
    }

    void aPlatformOfAnotherTypeFailsTheCatalog() {
        // A number is the wrong type for a platform, unlike null or an unfamiliar name, and it
        // fails the catalog rather than just this file.
        m_hooks->answer(QStringLiteral("/releases"), 200, QByteArray("{\"latest\":[{\"id\":1,\"download_url\":\"https://h/x\",\"platform\":5}]}"));
        HomeApi api(m_emulator);
        RemoteReleasesRepository repo(api.client);
        QVERIFY(run(api, repo.fetchCatalog())->error);
    }

    void thisPlatformComesFirstAndSharingCopies() {
        HomeApi api(m_emulator);
        RemoteReleasesRepository repo(api.client);
        InMemoryClipboardPort clipboard;
        FakeLauncher launcher;
        // Makes the launcher refuse, so the download below has to take its fallback path.
        launcher.answer = false;
        LauncherExternalLinkPort links(launcher.function());
        QStringList toasts;
        ReleaseActions actions{&links, {}, &clipboard, false, {}, [&](QString t) { toasts << t; }};
        ReleasesController controller(repo, ReleasePlatforms::fromName(QStringLiteral("linux")), actions, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return !controller.loading(); }, kLoopbackWaitMs));
        QStringList order;
        for (const AppReleaseFile &f : controller.latestFiles()) order << QString::number(f.id);
        // File 13, the Linux one, moves to the front; 11 and 12 keep their order behind it.
        QCOMPARE(order, (QStringList{QStringLiteral("13"), QStringLiteral("11"), QStringLiteral("12")}));
        QVERIFY(controller.latestRows().first().toMap().value(QStringLiteral("thisDevice")).toBool());

        controller.share(13);
        QCOMPARE(clipboard.text(), QStringLiteral("VELNORIA 2.1.0 for Linux: https://downloads.velnoria.example/2.1.0/Velnoria.AppImage"));
        QCOMPARE(toasts.last(), QStringLiteral("Link copied"));
        // The desktop refuses to open it: the address is copied instead.
        controller.download(12);
        QCOMPARE(launcher.launched.size(), 1);
        // The fallback copies the bare address, not the sentence with name and version that
        // sharing puts together.
        QCOMPARE(clipboard.text(), QStringLiteral("https://downloads.velnoria.example/2.1.0/Velnoria.exe"));
        QCOMPARE(toasts.last(), QStringLiteral("Couldn't open the link, so it was copied instead"));
        // The language is an argument here, so the Persian text comes out while the interface
        // stays English.
        QCOMPARE(ReleaseActions::shareText(controller.latestFiles().first(), QStringLiteral("fa")),
                 QStringLiteral("ولنوریه 2.1.0 برای لینوکس: https://downloads.velnoria.example/2.1.0/Velnoria.AppImage"));
    }

    void releaseValues() {
        AppReleaseFile f;
        f.variant = QStringLiteral("appimage-x86_64-gz");
        // The variant is split at its hyphens and the first part is put in capitals. The
        // underscore in x86_64 is no separator, so three parts result.
        QCOMPARE(f.variantLabel(), QStringLiteral("APPIMAGE · x86_64 · gz"));
        f.variant.clear();
        QCOMPARE(f.variantLabel(), QString());
        AppReleaseVersion v;
        v.notesEn = QStringLiteral("en notes");
        v.notesFa = QStringLiteral("  ");
        // Notes made up of spaces count as missing, so Persian falls back to English. With both
        // blank, the result is empty rather than a blank text.
        QCOMPARE(v.notesFor(QStringLiteral("fa")), std::optional<QString>(QStringLiteral("en notes")));
        v.notesEn = QStringLiteral(" ");
        QVERIFY(!v.notesFor(QStringLiteral("en")));
    }

    // ---- Telegram

    void linkCodesWrappedOrNot_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::newRow("wrapped") << QByteArray("{\"data\":{\"code\":\"C1\",\"deep_link\":\"tg://resolve?domain=b&start=C1\",\"expires_at\":\"2030-01-01T00:00:00Z\",\"bot_username\":\"b\"}}") << true;
        QTest::newRow("bare") << QByteArray("{\"code\":\"C1\",\"deep_link\":\"tg://resolve?domain=b&start=C1\",\"expires_at\":\"2030-01-01T00:00:00Z\",\"bot_username\":\"b\"}") << true;
        // A code and a readable expiry are both needed; without either one the answer is refused
        // even though its status is 200.
        QTest::newRow("empty code") << QByteArray("{\"code\":\"\",\"deep_link\":\"x\",\"expires_at\":\"2030-01-01T00:00:00Z\"}") << false;
        QTest::newRow("bad expiry") << QByteArray("{\"code\":\"C\",\"deep_link\":\"x\",\"expires_at\":\"soon\"}") << false;
        QTest::newRow("malformed") << kCutCode << false;
    }
    void linkCodesWrappedOrNot() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        m_hooks->answer(QStringLiteral("/telegram/link"), 200, body);
        HomeApi api(m_emulator);
        RemoteTelegramShareRepository repo(api.client);
        const auto p = run(api, repo.createLinkCode());
        QCOMPARE(!p->error, ok);
        if (ok) {
            QCOMPARE(p->value->code, QStringLiteral("C1"));
            QCOMPARE(p->value->botUsername, QStringLiteral("b"));
        } else {
            // Unusable and malformed answers both surface as the general failure, so a caller
            // handles one exception type and not parser errors.
            QCOMPARE(failureOf(p->error), std::optional(TelegramShareFailure::failed));
        }
    }

    // For 401, 404 and 503 the status decides, whatever the code says. A 403, 409 or 429 is split
    // by its code, and without a known one it falls back to the general failure, or to rateLimited
    // for 429.
    void failuresAreClassified_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("failure");
        using F = TelegramShareFailure;
        QTest::newRow("401") << 401 << "X" << int(F::signInRequired);
        QTest::newRow("403 age") << 403 << "AGE_RESTRICTED" << int(F::ageRestricted);
        QTest::newRow("403 other") << 403 << "FORBIDDEN" << int(F::failed);
        QTest::newRow("404") << 404 << "WHATEVER" << int(F::notFound);
        QTest::newRow("409 link") << 409 << "TELEGRAM_NOT_LINKED" << int(F::notLinked);
        QTest::newRow("409 other") << 409 << "CONFLICT" << int(F::failed);
        QTest::newRow("422 audio") << 422 << "TELEGRAM_AUDIO_ONLY" << int(F::audioOnly);
        QTest::newRow("429 cap") << 429 << "TELEGRAM_DAILY_CAP" << int(F::dailyCap);
        QTest::newRow("429 plain") << 429 << "HTTP_429" << int(F::rateLimited);
        QTest::newRow("500") << 500 << "INTERNAL_ERROR" << int(F::failed);
        QTest::newRow("503") << 503 << "DOWN" << int(F::unavailable);
    }
    void failuresAreClassified() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, failure);
        // The mapping is a static function of the exception, so these rows need no emulator
        // answers.
        QCOMPARE(int(RemoteTelegramShareRepository::failureFor(ApiException(status, code, std::nullopt))), failure);
    }

    void sendsOverTheService() {
        HomeApi api(m_emulator);
        RemoteTelegramShareRepository repo(api.client);
        // Nothing is linked after the reset, so the emulator refuses the send until the hook below
        // sets up a link.
        QCOMPARE(failureOf(run(api, repo.sendDirect(QStringLiteral("sg1")))->error), std::optional(TelegramShareFailure::notLinked));
        m_hooks->telegram({{"link", true}, {"username", "sara"}});
        const auto sent = run(api, repo.sendDirect(QStringLiteral("sg1")));
        QVERIFY(!sent->error);
        QVERIFY(std::holds_alternative<TelegramQueued>(*sent->value));
        QCOMPARE(failureOf(run(api, repo.sendDirect(QStringLiteral("t1")))->error), std::optional(TelegramShareFailure::audioOnly));
        // A slash stays inside the one segment.
        (void)run(api, repo.sendDirect(QStringLiteral("a/b c")));
        const Json log = m_hooks->requests();
        // The slash becomes %2F and the space %20; a raw slash would split the id into two path
        // segments.
        QCOMPARE(log.back()["path"].get<std::string>(), "/media/a%2Fb%20c/telegram-share");
        QCOMPARE(log.back()["body"].get<std::string>(), "{\"direct\":true}");

        m_hooks->answer(QStringLiteral("/media/sg1/telegram-share"), 429, std::nullopt, "TELEGRAM_DAILY_CAP");
        QCOMPARE(failureOf(run(api, repo.sendDirect(QStringLiteral("sg1")))->error), std::optional(TelegramShareFailure::dailyCap));
        // With an empty code and body the status is all there is to go by, so this 429 is an
        // ordinary rate limit and not the daily cap.
        m_hooks->answer(QStringLiteral("/media/sg1/telegram-share"), 429, QByteArray("{}"), "", 0, 1, "30");
        QCOMPARE(failureOf(run(api, repo.sendDirect(QStringLiteral("sg1")))->error), std::optional(TelegramShareFailure::rateLimited));
        // A 200 is not taken as success by itself: this body carries no deep link, so the send is
        // reported as failed although it says queued.
        m_hooks->answer(QStringLiteral("/media/sg1/telegram-share"), 200, QByteArray("{\"status\":\"queued\"}"));
        QCOMPARE(failureOf(run(api, repo.sendDirect(QStringLiteral("sg1")))->error), std::optional(TelegramShareFailure::failed));
        m_hooks->answer(QStringLiteral("/media/sg1/telegram-share"), 200, QByteArray("{\"data\":{\"deep_link\":\"tg://resolve?domain=b&start=c\"}}"));
        const auto legacy = run(api, repo.sendDirect(QStringLiteral("sg1")));
        // A 200 with a deep link, here inside "data", gives the other alternative of the result,
        // which carries the link to open.
        QCOMPARE(std::get<TelegramLegacyLink>(*legacy->value).share.deepLink, QStringLiteral("tg://resolve?domain=b&start=c"));
        m_hooks->answer(QStringLiteral("/media/sg1/telegram-share"), 200, QByteArray("{\"deep_link\":5}"));
        const auto wrong = run(api, repo.sendDirect(QStringLiteral("sg1")));
        // A deep link of the wrong type does raise an error, but not a TelegramShareException. The
        // null check comes first because failureOf must not be given a null pointer.
        QVERIFY(wrong->error && !failureOf(wrong->error));
    }

    void linkingOverTheService() {
        HomeApi api(m_emulator);
        RemoteTelegramShareRepository repo(api.client);
        m_hooks->telegram({{"expires_in_ms", 60000}});
        // The controller's own poll timer runs on a scheduler nobody moves, so
        // the polls below are the only ones: the client's scheduler is moved
        // past its retry pauses while a request runs, which would start a
        // timed poll that the test's own poll then finds under way.
        FakeScheduler pollTimers(api.clock);
        TelegramLinkController controller(repo, api.clock, pollTimers, nullptr);
        QVERIFY(!run(api, controller.start())->error);
        QCOMPARE(controller.phase(), TelegramLinkPhase::Waiting);
        QVERIFY(controller.codeText().startsWith(QStringLiteral("VEL")));
        (void)run(api, controller.pollOnce());
        QCOMPARE(controller.phase(), TelegramLinkPhase::Waiting);
        // Changes the link on the service's side; the controller learns of it through its next
        // poll.
        m_hooks->telegram({{"link", true}, {"username", "sara"}});
        (void)run(api, controller.pollOnce());
        QCOMPARE(controller.phase(), TelegramLinkPhase::Linked);
        // Reaching Linked has to stop the timers, or polling would go on after the answer is
        // known.
        QVERIFY(!controller.timersActive());
        // A session that ran out while waiting ends the attempt.
        m_hooks->telegram({{"link", false}});
        QVERIFY(!run(api, controller.start())->error);
        QCOMPARE(controller.phase(), TelegramLinkPhase::Waiting);
        // Scripted after start has finished: requesting a code and polling its status use the same
        // path, and answers are matched by path, so start would have taken the 401.
        m_hooks->answer(QStringLiteral("/telegram/link"), 401, std::nullopt, "UNAUTHORIZED");
        (void)run(api, controller.pollOnce());
        QCOMPARE(controller.phase(), TelegramLinkPhase::Failed);
    }

    void linkStatusReadsOnlyTrue() {
        HomeApi api(m_emulator);
        RemoteTelegramShareRepository repo(api.client);
        m_hooks->answer(QStringLiteral("/telegram/link"), 200, QByteArray("{\"linked\":\"true\",\"username\":\"\"}"));
        const auto p = run(api, repo.linkStatus());
        // The string "true" does not count as linked, and an empty username reads as none.
        QVERIFY(!p->value->linked && !p->value->username);
        m_hooks->telegram({{"link", true}, {"first_name", "Sara"}, {"linked_at", "2026-01-02T10:00:00Z"}});
        const auto linked = run(api, repo.linkStatus());
        QVERIFY(linked->value->linked);
        QCOMPARE(linked->value->firstName, std::optional<QString>(QStringLiteral("Sara")));
        QVERIFY(linked->value->linkedAt);
        QVERIFY(!run(api, repo.unlink())->error);
        QVERIFY(!run(api, repo.linkStatus())->value->linked);
        // A dead service is a plain failure, never a raw network error.
        m_hooks->answer(QStringLiteral("/telegram/link"), 200, kCutObject, "", 0, 3);
        QCOMPARE(failureOf(run(api, repo.linkStatus())->error), std::optional(TelegramShareFailure::failed));
    }

    // ---- problem reports

    void reportFormsAreReadLeniently_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("categories"); // -1: the form fails
        QTest::addColumn<int>("questions");
        // An empty body scripts nothing, so this row reads the emulator's own form.
        QTest::newRow("sample") << QByteArray() << 4 << 3;
        QTest::newRow("no categories") << QByteArray("{\"questions\":[]}") << 0 << 0;
        // Five entries leave one question: the first has a string id, the second an unknown type,
        // the third no options to choose from, and the last is not an object. Id 4 is kept.
        QTest::newRow("skipped questions") << QByteArray("{\"questions\":[\n"
            "            {\"id\":\"1\",\"type\":\"text\",\"prompt\":\"a\"},{\"id\":2,\"type\":\"rating\",\"prompt\":\"b\"},\n"
            "            {\"id\":3,\"type\":\"single_choice\",\"prompt\":\"c\",\"options\":[]},{\"id\":4,\"type\":\"yes_no\",\"prompt\":\"d\"},5]}") << 0 << 1;
        // Wrong types inside an otherwise usable question or category fail the form; they are not
        // skipped.
        QTest::newRow("options a string") << QByteArray("{\"questions\":[{\"id\":1,\"type\":\"text\",\"prompt\":\"a\",\"options\":\"x\"}]}") << -1 << 0;
        QTest::newRow("label a number") << QByteArray("{\"categories\":[{\"key\":\"k\",\"label\":3}]}") << -1 << 0;
        QTest::newRow("categories an object") << QByteArray("{\"categories\":{}}") << -1 << 0;
    }
    void reportFormsAreReadLeniently() {
        QFETCH(QByteArray, body);
        QFETCH(int, categories);
        QFETCH(int, questions);
        if (!body.isEmpty()) m_hooks->answer(QStringLiteral("/media/sg1/report-form"), 200, body);
        HomeApi api(m_emulator);
        RemoteMediaReportRepository repo(api.client);
        const auto p = run(api, repo.form(QStringLiteral("sg1")));
        if (categories < 0) {
            QVERIFY(p->error);
            return;
        }
        QVERIFY(!p->error);
        QCOMPARE(p->value->categories.size(), categories);
        QCOMPARE(p->value->questions.size(), questions);
    }

    // A guest is answered 401 for the form: that asks for a sign-in, while a
    // service that cannot be reached stays a failed load.
    void aGuestIsAskedToSignInForTheForm() {
        ApiClient guest([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, m_emulator.apiBase(),
                        {}, {}, [] { return QStringLiteral("p1"); });
        RemoteMediaReportRepository guestRepo(guest);
        MediaReportController asGuest(QStringLiteral("sg1"), guestRepo, nullptr);
        // For the guest's load this object just drives the waiting; the request itself goes
        // through the guest client above.
        HomeApi api(m_emulator);
        (void)run(api, asGuest.load());
        QCOMPARE(asGuest.phase(), MediaReportPhase::SignInRequired);

        // Repeated so that the client's retries run into the same failure and the load really
        // fails.
        m_hooks->answer(QStringLiteral("/media/sg1/report-form"), 503, std::nullopt, "UNAVAILABLE", 0, 8);
        RemoteMediaReportRepository repo(api.client);
        MediaReportController signedIn(QStringLiteral("sg1"), repo, nullptr);
        (void)run(api, signedIn.load());
        QCOMPARE(signedIn.phase(), MediaReportPhase::LoadFailed);
    }

    void cutsNeverSplitASurrogatePair() {
        const QString clef = QString::fromUcs4(U"\U0001D11E"); // two UTF-16 units
        // 499 letters and the clef make 501 units. A cut at 500 would fall between the clef's two
        // halves, so the whole character goes and 499 remain.
        QCOMPARE(cutUtf16(QString(499, QLatin1Char('a')) + clef, 500), QString(499, QLatin1Char('a')));
        // Here the clef fills units 499 and 500 exactly, so it stays and just the "b" is cut.
        QCOMPARE(cutUtf16(QString(498, QLatin1Char('a')) + clef + QStringLiteral("b"), 500), QString(498, QLatin1Char('a')) + clef);
        MediaReportController controller(QStringLiteral("sg1"), appMediaReportRepository(), nullptr);
        controller.setAnswer(9, ReportAnswer{QStringLiteral("   ")});
        // An answer of nothing but spaces is not stored, so it cannot count as given.
        QVERIFY(controller.answers().empty());
        controller.setAnswer(9, ReportAnswer{QString(1999, QLatin1Char('x')) + clef});
        // A text answer is cut to 500 units. The clef lies far beyond that point, so no pair is at
        // stake here.
        QCOMPARE(std::get<QString>(controller.answers().front().second).size(), 500);
        controller.setDescription(QString(1999, QLatin1Char('x')) + clef);
        // The description's limit is 2000: 1999 letters and the clef make 2001 units, and the pair
        // is dropped whole.
        QCOMPARE(controller.description().size(), 1999);
        controller.chooseYesNo(7, true);
        controller.chooseYesNo(7, true);
        // Choosing the same answer again takes it back. Question 9 is already stored, so the first
        // call makes two answers and the second removes question 7.
        QCOMPARE(controller.answers().size(), std::size_t(1));
    }

    void reportsCarryAnswersInTheirOrder() {
        HomeApi api(m_emulator);
        RemoteMediaReportRepository repo(api.client);
        // The version source returns forty characters; the shorter run in the expected body shows
        // that it is cut before sending.
        MediaReportController controller(QStringLiteral("sg1"), repo, nullptr,
                                         []() -> QCoro::Task<std::optional<QString>> { co_return QString(40, QLatin1Char('9')); },
                                         [] { return QStringLiteral("linux"); });
        (void)run(api, controller.load());
        QCOMPARE(controller.phase(), MediaReportPhase::Editing);
        controller.selectCategory(QStringLiteral("buffering"));
        QVERIFY(!controller.canSubmit()); // question 3 is required
        // Question 7 is answered before question 3 on purpose, so the order of answering differs
        // from the order of the ids.
        controller.chooseYesNo(7, true);
        controller.chooseOption(3, QStringLiteral("middle"));
        // A blank description does not stop the report; it is left out of the body, as the final
        // comparison shows.
        controller.setDescription(QStringLiteral("   "));
        QVERIFY(controller.canSubmit());
        m_hooks->answer(QStringLiteral("/media/sg1/reports"), 429, std::nullopt, "RATE_LIMITED", 0, 1, "60");
        QCOMPARE(*run(api, controller.submit())->value, false);
        QCOMPARE(controller.submitError(), MediaReportSubmitError::RateLimited);
        // A refused report goes back to editing with both answers kept, so the user can send it
        // again without filling it in anew.
        QCOMPARE(controller.phase(), MediaReportPhase::Editing);
        QCOMPARE(controller.answers().size(), std::size_t(2));
        // The scripted 429 is used up, so this second attempt reaches the emulator's normal
        // handling.
        QCOMPARE(*run(api, controller.submit())->value, true);
        QCOMPARE(controller.phase(), MediaReportPhase::Submitted);
        const Json sent = json::parse(m_hooks->requests().back()["body"].get<std::string>());
        // Compared as text because the order matters: "7" comes before "3", as they were answered.
        // The yes/no answer travels as a JSON boolean, the choice as the option's value.
        QCOMPARE(json::dump(sent), std::string("{\"category\":\"buffering\",\"answers\":{\"7\":true,\"3\":\"middle\"},\"platform\":\"linux\",\"app_version\":\"99999999999999999999999999999999\"}"));
    }
};

VEL_TEST_MAIN_CORE(TestSideSources)
#include "tst_side_sources.moc"
