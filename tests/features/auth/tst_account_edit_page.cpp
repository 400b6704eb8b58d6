// The account edit page and its picture sheet over the service emulator:
// the texts under the fields, refused saves that keep the form, a 401 that
// ends the session, and the packs the sheet lists.

#include "auth_harness.h"
#include "core/l10n/app_language.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "features/auth/account_edit_page.h"
#include "support/plain_text.h"
#include "support/test_env.h"

using namespace vel;
using namespace vel::test;

namespace {

// Signs the listener in over the shared emulator, builds the page model on that session and loads
// it, so a test starts with a filled form. The page is made last, in the constructor body, because
// it needs both the repository and accounts. Destruction runs the other way, so the model goes
// before the objects it was built on.
struct PageHarness {
    AuthHarness auth;
    RemoteAccountRepository accounts{auth.client};
    std::unique_ptr<AccountEditPageModel> page;
    explicit PageHarness(const Emulator &emulator) : auth(emulator) {
        await(auth.repository->login(kListenerEmail, kListenerPassword));
        page = std::make_unique<AccountEditPageModel>(*auth.repository, accounts);
        await(page->controller().load());
    }
};

// Flattens the sheet's sections into one list, in section order and then picture order. A section
// without an avatars entry adds nothing.
QStringList labelsOf(const QVariantList &sections) {
    QStringList out;
    for (const QVariant &section : sections)
        for (const QVariant &avatar : section.toMap().value(QStringLiteral("avatars")).toList())
            out << vel::test::plainText(avatar.toMap().value(QStringLiteral("label")).toString());
    return out;
}

} // namespace

// One emulator serves the whole class, while each test makes its own PageHarness, so no form state
// is carried from one test to the next.
class TestAccountEditPage : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    std::unique_ptr<EmulatorHooks> m_hooks;

    // Counts PATCH entries in the emulator's request log, whatever their path. Zero after a
    // refused save shows that the form stopped it before anything was sent.
    int patchCount() {
        int n = 0;
        for (const Json &e : m_hooks->requestLog())
            if (e["method"] == "PATCH") ++n;
        return n;
    }

private slots:
    // Runs once before the tests. QVERIFY2 returns on failure and leaves m_hooks null, and Qt Test
    // then skips the test functions that would use it.
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<EmulatorHooks>(m_emulator);
    }
    // Runs before every test function and every data row. The language is app-wide, so without
    // this a Persian row would leave its texts to the next test.
    void init() {
        m_hooks->reset();
        appLanguage().setCode(QStringLiteral("en"));
    }

    void untouchedFormShowsHintsAndDoesNotSave() {
        PageHarness h(m_emulator);
        QCOMPARE(h.page->status(), QStringLiteral("ready"));
        QCOMPARE(h.page->nameMessage(), QString());
        QCOMPARE(h.page->usernameMessage(),
                 QStringLiteral("3 to 30 characters: lowercase letters, numbers, dots and underscores."));
        // Hint and error share usernameMessage(), so the flag is what tells them apart.
        QVERIFY(!h.page->usernameMessageIsError());
        QCOMPARE(h.page->mobileMessage(), QStringLiteral("Optional. Leave it empty to remove your number."));
        QCOMPARE(h.page->email(), kListenerEmail);
        QVERIFY(!h.page->canSave());
        QVERIFY(!await(h.page->runSave()));
        QCOMPARE(patchCount(), 0);
    }

    void validationTextsInBothLanguages_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("15 digits") << "en" << "number" << "912345678901234" << "Enter 6 to 14 digits.";
        // Ten characters are typed, but dropping the five leading zeros leaves 12345, which is one
        // digit short of the minimum.
        QTest::newRow("leading zeros dropped") << "en" << "number" << "0000012345" << "Enter 6 to 14 digits.";
        QTest::newRow("short username") << "en" << "username" << "ab" << "Use at least 3 characters.";
        QTest::newRow("name cleared, Persian") << "fa" << "name" << "  " << "نام خود را وارد کنید.";
        // _ab has the required three characters, so it is the leading underscore that is refused.
        QTest::newRow("bad username, Persian") << "fa" << "username" << "_ab" << QStringLiteral(
            "فقط حروف کوچک انگلیسی، عدد، نقطه و زیرخط مجاز است و باید با حرف یا عدد شروع و تمام شود.");
    }
    void validationTextsInBothLanguages() {
        QFETCH(QString, language);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        appLanguage().setCode(language);
        PageHarness h(m_emulator);
        if (field == QLatin1String("number")) h.page->setMobileNumber(value);
        else if (field == QLatin1String("username")) h.page->setUsername(value);
        else h.page->setName(value);
        // canSave() reflects that the form was changed, not that it is valid; the check happens in
        // runSave(), which refuses and sets the message.
        QVERIFY(h.page->canSave());
        QVERIFY(!await(h.page->runSave()));
        const QString shown = field == QLatin1String("number")     ? h.page->mobileMessage()
                              : field == QLatin1String("username") ? h.page->usernameMessage()
                                                                   : h.page->nameMessage();
        QCOMPARE(shown, message);
        QCOMPARE(patchCount(), 0);
        // Typing again clears the error and the hint comes back.
        h.page->setName(QStringLiteral("Listener Two"));
        // The name is edited whichever field failed, so one edit has to clear the errors of the
        // other fields as well.
        QVERIFY(!h.page->mobileMessageIsError() && !h.page->usernameMessageIsError() && !h.page->nameMessageIsError());
    }

    // An empty script leaves the refusal to the emulator itself; otherwise the script is the reply
    // to the save. In each row the reason lands in one place, under the username or in the save
    // error, never both.
    void refusedSaveKeepsTheForm_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("usernameMessage");
        QTest::addColumn<QString>("saveError");
        QTest::newRow("taken") << "taken" << "" << "That username is taken." << "";
        QTest::newRow("service message verbatim")
            << "fresh.name" << R"({"status":500,"code":"BOOM","message":"Down for <b>repairs</b>"})"
            << "3 to 30 characters: lowercase letters, numbers, dots and underscores." << "Down for <b>repairs</b>";
        QTest::newRow("no message") << "fresh.name" << R"({"status":500,"code":"BOOM","message":""})"
                                    << "3 to 30 characters: lowercase letters, numbers, dots and underscores."
                                    << "Couldn't save your changes. Try again.";
        // A message under details.username goes to that field, and the general message m is not
        // shown.
        QTest::newRow("server field message")
            << "fresh.name" << R"({"status":422,"code":"VALIDATION_ERROR","message":"m","details":{"username":["Not allowed here"]}})"
            << "Not allowed here" << "";
    }
    void refusedSaveKeepsTheForm() {
        QFETCH(QString, username);
        QFETCH(QString, script);
        QFETCH(QString, usernameMessage);
        QFETCH(QString, saveError);
        PageHarness h(m_emulator);
        h.page->setName(QStringLiteral("Typed Name"));
        h.page->setUsername(username);
        h.page->setMobileNumber(QStringLiteral("۹۱۲۱۲۳۴۵۶۷"));
        // Queued after the harness is built, because loading the page also asks for account and
        // would use up the scripted reply.
        if (!script.isEmpty()) m_hooks->failNext(QStringLiteral("account"), json::parse(script.toStdString()));
        // The toasts are shared by the whole process; clearing them makes the empty lastText()
        // below speak for this save alone.
        chrome::ChromeToasts::instance().clear();
        QVERIFY(!await(h.page->runSave()));
        QCOMPARE(h.page->usernameMessage(), usernameMessage);
        QCOMPARE(h.page->saveErrorText(), saveError);
        QCOMPARE(h.page->name(), QStringLiteral("Typed Name"));
        QCOMPARE(h.page->username(), username);
        // The number is given back in the Persian digits it was typed in, not in a normalised
        // form.
        QCOMPARE(h.page->mobileNumber(), QStringLiteral("۹۱۲۱۲۳۴۵۶۷"));
        QVERIFY(h.page->canSave());
        QCOMPARE(chrome::ChromeToasts::instance().lastText(), QString());
    }

    void savesAndAnnounces() {
        PageHarness h(m_emulator);
        h.page->setName(QStringLiteral("  New Name "));
        h.page->pickAvatar(QStringLiteral("neon-2"), QString());
        QCOMPARE(h.page->previewSource(), QStringLiteral("picked"));
        QCOMPARE(h.page->previewSeed(), avatarArtSeed(QStringLiteral("neon-2")));
        QVERIFY(await(h.page->runSave()));
        QCOMPARE(chrome::ChromeToasts::instance().lastText(), QStringLiteral("Profile updated"));
        // The save also updates the repository's session, and the spaces typed around the name are
        // gone.
        QCOMPARE(h.auth.repository->currentSession()->displayName, QStringLiteral("New Name"));
        // The saved picture is now the account's own.
        QCOMPARE(h.page->previewSource(), QStringLiteral("account"));
        QCOMPARE(h.page->currentAvatarId(), QStringLiteral("neon-2"));
        // The saved values are the new baseline, so there is no change left to save.
        QVERIFY(!h.page->canSave());
    }

    void unauthorisedSaveEndsTheSessionAndKeepsTheForm() {
        PageHarness h(m_emulator);
        h.page->setName(QStringLiteral("Kept"));
        // The retry after the refresh is refused too.
        m_hooks->failNext(QStringLiteral("account"),
                          json::parse(std::string_view(R"({"status":401,"code":"UNAUTHENTICATED","message":"","count":2})")));
        QVERIFY(!await(h.page->runSave()));
        h.auth.settle();
        QVERIFY(!h.auth.repository->currentSession());
        QVERIFY(h.auth.events.contains(AuthEvent::Unauthenticated));
        QCOMPARE(h.page->name(), QStringLiteral("Kept"));
        QVERIFY(!h.page->saveErrorText().isEmpty());
        // The address goes with the session, while the typed name belongs to the form and stays.
        QCOMPARE(h.page->email(), QString());
    }

    void failedLoadShowsTheErrorState() {
        PageHarness h(m_emulator);
        // A 200 whose body cannot be read still counts as a failed load. The script covers one
        // request, so the second load succeeds and the page recovers.
        m_hooks->failNext(QStringLiteral("account"), json::parse(std::string_view(R"({"status":200,"body":"malformed"})")));
        await(h.page->controller().load());
        QCOMPARE(h.page->status(), QStringLiteral("error"));
        await(h.page->controller().load());
        QCOMPARE(h.page->status(), QStringLiteral("ready"));
    }

    void pickerListsPacksWithPictures() {
        PageHarness h(m_emulator);
        AvatarPickerModel picker(h.accounts);
        picker.setCurrentId(QStringLiteral("7"));
        QCOMPARE(picker.state(), QStringLiteral("loading"));
        await(picker.runLoad());
        QCOMPARE(picker.state(), QStringLiteral("ready"));
        const QVariantList sections = picker.sections();
        QCOMPARE(sections.size(), 2); // the pack without pictures is left out
        QCOMPARE(labelsOf(sections), (QStringList{"Picture 1 of Classics", "Picture 2 of Classics", "Picture 3 of Classics",
                                                  "Picture 4 of Classics", "Picture 1 of Neon", "Picture 2 of Neon"}));
        const QVariantList classics = sections[0].toMap()[QStringLiteral("avatars")].toList();
        // Id 7 is the second picture of Classics, hence index 1.
        QVERIFY(classics[1].toMap()[QStringLiteral("selected")].toBool());
        QVERIFY(!classics[0].toMap()[QStringLiteral("selected")].toBool());
        // Pictures without an address get placeholders that differ by id and
        // stay the same between openings.
        const QVariantList neon = sections[1].toMap()[QStringLiteral("avatars")].toList();
        QCOMPARE(neon[0].toMap()[QStringLiteral("url")].toString(), QString());
        QVERIFY(neon[0].toMap()[QStringLiteral("seed")] != neon[1].toMap()[QStringLiteral("seed")]);
        // The exact number is pinned: a changed seed function would give people a different
        // picture for the same id.
        QCOMPARE(avatarArtSeed(QStringLiteral("neon-2")), qint64(519326014));
        appLanguage().setCode(QStringLiteral("fa"));
        // Labels are made when sections() is called, so the language switch shows without another
        // load.
        QCOMPARE(labelsOf(picker.sections()).last(), QStringLiteral("عکس 2 از نئون"));
    }

    // One picker goes through three loads: an unreadable body gives failed, readable packs without
    // a picture give empty, and the unscripted reply gives ready. A load that ended badly does not
    // block the next.
    void pickerFailureAndEmptyList() {
        PageHarness h(m_emulator);
        AvatarPickerModel picker(h.accounts);
        m_hooks->failNext(QStringLiteral("avatar-packs"), json::parse(std::string_view(R"({"status":200,"body":"malformed"})")));
        await(picker.runLoad());
        QCOMPARE(picker.state(), QStringLiteral("failed"));
        QVERIFY(picker.sections().isEmpty());
        m_hooks->failNext(QStringLiteral("avatar-packs"), json::parse(std::string_view(R"({"status":200,"body":"no-pictures"})")));
        await(picker.runLoad());
        QCOMPARE(picker.state(), QStringLiteral("empty"));
        await(picker.runLoad());
        QCOMPARE(picker.state(), QStringLiteral("ready"));
    }
};

VEL_TEST_MAIN_CORE(TestAccountEditPage)
#include "tst_account_edit_page.moc"
