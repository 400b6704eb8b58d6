// Account editing: the validators, the JSON both ways, and the edit form
// saving against the service emulator.

#include "auth_harness.h"
#include "features/auth/account.h"
#include "support/test_env.h"

using namespace vel;
using namespace vel::test;

// Lets the optional be stored in a test data column. The macro specialises a template, so it has
// to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<vel::AccountFieldError>)

namespace {

// A signed-in user with the edit form already loaded. The order of the members matters: the
// account repository uses the client inside auth, and the editor uses both repositories.
struct EditorHarness {
    AuthHarness auth;
    RemoteAccountRepository accounts{auth.client};
    AccountEditController editor{*auth.repository, accounts};
    explicit EditorHarness(const Emulator &emulator) : auth(emulator) {
        // The login comes first because the account is loaded for the current session. If either
        // step throws, await passes the exception on and the test stops here.
        await(auth.repository->login(kListenerEmail, kListenerPassword));
        await(editor.load());
    }
};

// Gives the "no error" rows a value of the column's exact type; a bare nullopt has a type of its
// own and would not match the column.
std::optional<AccountFieldError> none() {
    return std::nullopt;
}

} // namespace

// Runs the validators and JSON readers on their own, then whole saves against one emulator that
// all tests share. The save tests build a fresh EditorHarness each, so session and form state
// never carry over from one to the next.
class TestAccount : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    // A pointer, because the hooks are made only once the emulator has started.
    std::unique_ptr<EmulatorHooks> m_hooks;

    // Body of the last PATCH in the log, found by walking it from the end, since login and load
    // leave entries too. Without a PATCH it returns JSON null, which equals none of the expected
    // bodies.
    Json lastPatch() {
        const Json log = m_hooks->requestLog();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if ((*it)["method"] == "PATCH") return (*it)["body"];
        return nullptr;
    }

private slots:
    // Runs once before all tests. If the emulator does not start, Qt Test skips the test
    // functions, so the unset m_hooks is not used.
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<EmulatorHooks>(m_emulator);
    }
    // Runs before every test and every data row, so one row's emulator state does not leak into
    // the next.
    void init() { m_hooks->reset(); }

    // What a and b mean depends on kind. A name uses only a; for a user, a is the username and a
    // non-empty b says the account had one before; for a mobile, a is the country and b the
    // number.
    void validators_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<std::optional<AccountFieldError>>("error");
        // 60 is the longest name allowed; the next row goes one over.
        QTest::newRow("name of 60") << "name" << QString(60, QLatin1Char('n')) << "" << none();
        QTest::newRow("name of 61") << "name" << QString(61, QLatin1Char('n')) << "" << std::optional(AccountFieldError::NameTooLong);
        QTest::newRow("name of spaces") << "name" << "   " << "" << std::optional(AccountFieldError::NameRequired);
        QTest::newRow("two letters") << "user" << "ab" << "" << std::optional(AccountFieldError::UsernameTooShort);
        QTest::newRow("ends with _") << "user" << "abc_" << "" << std::optional(AccountFieldError::UsernameInvalid);
        QTest::newRow("ends with .") << "user" << "abc." << "" << std::optional(AccountFieldError::UsernameInvalid);
        // Accepted because outer spaces and capitals are cleaned up rather than refused; saving
        // sends such a name trimmed and in lower case.
        QTest::newRow("capitals and spaces") << "user" << "  Ann.Lee " << "" << none();
        QTest::newRow("31 characters") << "user" << QString(31, QLatin1Char('a')) << "" << std::optional(AccountFieldError::UsernameTooLong);
        // A username may stay unset but cannot be removed: the same empty text is an error here
        // and fine in the next row, where there was none before.
        QTest::newRow("cleared, had one") << "user" << "" << "had" << std::optional(AccountFieldError::UsernameRequired);
        QTest::newRow("empty, never had") << "user" << "" << "" << none();
        QTest::newRow("5 digits") << "mobile" << "98" << "12345" << std::optional(AccountFieldError::MobileNumberInvalid);
        QTest::newRow("letters") << "mobile" << "98" << "12345a7" << std::optional(AccountFieldError::MobileNumberInvalid);
        QTest::newRow("country 0") << "mobile" << "0" << "9121234567" << std::optional(AccountFieldError::MobileCountryInvalid);
        QTest::newRow("country 1000") << "mobile" << "+1000" << "9121234567" << std::optional(AccountFieldError::MobileCountryInvalid);
        // Mixes two digit sets, Persian in the country and Arabic-Indic in the number, along with
        // a plus sign and spaces. All of it must be accepted.
        QTest::newRow("Persian country") << "mobile" << "+۹۸" << "٠٩١٢ ١٢٣ ٤٥٦٧" << none();
        // A blank number means no mobile at all, so the country "x" is not even checked.
        QTest::newRow("empty number, any country") << "mobile" << "x" << "  " << none();
    }
    void validators() {
        QFETCH(QString, kind);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(std::optional<AccountFieldError>, error);
        if (kind == QLatin1String("name")) QCOMPARE(validateAccountName(a), error);
        else if (kind == QLatin1String("user")) QCOMPARE(validateUsername(a, !b.isEmpty()), error);
        else QCOMPARE(validateMobile(a, b), error);
    }

    // The expected column holds the dumped JSON text, so the quotes tell a string from a number.
    void avatarIdTravelsAsNumberOnlyWhenExact_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("json");
        QTest::newRow("zero") << "0" << "0";
        QTest::newRow("digits") << "42" << "42";
        // This is 2^53 - 1. The next row, 2^53 + 1, has no exact double, and a reader that uses
        // doubles would end up with a different id, so it travels as a string.
        QTest::newRow("largest exact") << "9007199254740991" << "9007199254740991";
        QTest::newRow("beyond exact") << "9007199254740993" << R"("9007199254740993")";
        // As a number this would turn into 7 and name another avatar.
        QTest::newRow("leading zero") << "007" << R"("007")";
        QTest::newRow("hyphen") << "neon-1" << R"("neon-1")";
    }
    void avatarIdTravelsAsNumberOnlyWhenExact() {
        QFETCH(QString, id);
        QFETCH(QString, json);
        AccountUpdate update;
        update.avatarId = id;
        QCOMPARE(QString::fromStdString(accountUpdateBody(update)["avatar_id"].dump()), json);
    }

    // Odd input is repaired where it can be and dropped where it cannot: the number 7 becomes the
    // text "7", blank text counts as missing, and a mobile with an unreadable country is left out
    // as a whole. The account is read both with and without a "data" wrapper.
    void readsAccountsAndPacksLeniently() {
        const Account a = accountFromJson(json::parse(std::string_view(
            R"({"data":{"display_name":7,"username":"  ","mobile":{"country":"98","number":" 912 "},"avatar":{"id":5,"url":""}}})")));
        QCOMPARE(a.displayName, QStringLiteral("7"));
        QVERIFY(!a.username);
        QCOMPARE(a.mobile, std::optional(AccountMobile{98, QStringLiteral("912")}));
        QCOMPARE(a.avatar, std::optional(AccountAvatar{QStringLiteral("5"), std::nullopt}));
        QVERIFY(!accountFromJson(json::parse(std::string_view(R"({"mobile":{"country":"x","number":"1"}})"))).mobile);
        const QList<AvatarPack> packs = avatarPacksFromJson(json::parse(std::string_view(
            R"({"data":[1,{"id":"p","name":{"fa":"پ","en":" "},"avatars":[{"id":" "},{"id":3},"x"]},{"slug":"s"}]})")));
        // The bare 1 in the list is skipped. The pack without a slug takes its id, "p", and the
        // one without names shows its slug, "s".
        QCOMPARE(packs.size(), 2);
        QCOMPARE(packs[0].slug, QStringLiteral("p"));
        // There is no German name and the English one is blank, so the Persian one is used.
        QCOMPARE(packs[0].nameFor(QStringLiteral("de")), QStringLiteral("پ"));
        // The blank id and the bare "x" are dropped, which leaves only 3. The extra parentheses
        // keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(packs[0].avatars, (QList<AvatarOption>{{QStringLiteral("3"), std::nullopt}}));
        QCOMPARE(packs[1].nameFor(QStringLiteral("en")), QStringLiteral("s"));
    }

    void savesANormalisedMobileAndUsername() {
        EditorHarness h(m_emulator);
        QCOMPARE(h.editor.status(), AccountEditStatus::Ready);
        QCOMPARE(h.editor.mobileCountry(), QStringLiteral("98"));
        QVERIFY(!h.editor.dirty());
        // The same country as the loaded 98, only typed with a plus and Persian digits.
        h.editor.setMobileCountry(QStringLiteral("+۹۸"));
        h.editor.setMobileNumber(QStringLiteral("٠٩١٢ ١٢٣ ٤٥٦٧"));
        h.editor.setUsername(QStringLiteral("  Listener.New "));
        QVERIFY(await(h.editor.save()));
        // Only what changed is sent, so the display name is absent, but country and number go as a
        // pair although the country is still 98. The number also loses its leading zero: 0912 123
        // 4567 becomes 9121234567.
        QCOMPARE(lastPatch(), json::parse(std::string_view(
                                  R"({"username":"listener.new","mobile_country":98,"mobile_number":"9121234567"})")));
        // A successful save moves the baseline to the new values, which is why the form is no
        // longer dirty, and updates the username in the session.
        QCOMPARE(h.editor.baseline()->mobile, std::optional(AccountMobile{98, QStringLiteral("9121234567")}));
        QCOMPARE(h.auth.repository->currentSession()->username, std::optional(QStringLiteral("listener.new")));
        QVERIFY(!h.editor.dirty());
    }

    void pickingTheOwnAvatarIsNoChange() {
        EditorHarness h(m_emulator);
        h.editor.pickAvatar({QStringLiteral("7"), QStringLiteral("https://img.example/avatars/7.png")});
        QVERIFY(h.editor.dirty());
        QVERIFY(await(h.editor.save()));
        QCOMPARE(lastPatch(), (Json{{"avatar_id", 7}}));
        QCOMPARE(h.auth.repository->currentSession()->avatarUrl, std::optional(QStringLiteral("https://img.example/avatars/7.png")));
        // The same id without an image address is still no change: avatars are compared by id
        // alone.
        h.editor.pickAvatar({QStringLiteral("7"), std::nullopt});
        QVERIFY(!h.editor.dirty());
    }

    void refusalsAreMapped_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("usernameError"); // -1 none
        QTest::addColumn<int>("saveError");     // -1 none
        QTest::addColumn<QString>("saveMessage");
        // No script here: the emulator itself refuses this username. The error belongs to the
        // field, so there is no general save error.
        QTest::newRow("taken") << "taken" << "" << int(AccountFieldError::UsernameTaken) << -1 << "";
        // Neither "nick" nor "x" is a field of the form, so the first of their messages is shown
        // as the general one, ahead of the top-level "m".
        QTest::newRow("unknown fields only")
            << "fresh.name" << R"({"status":422,"code":"VALIDATION_ERROR","message":"m","details":{"nick":["Nick bad"],"x":["X bad"]}})"
            << -1 << int(AccountSaveError::Generic) << "Nick bad";
        QTest::newRow("no field messages") << "fresh.name" << R"({"status":422,"code":"VALIDATION_FAILED","message":"Nope"})"
                                           << -1 << int(AccountSaveError::Generic) << "Nope";
        QTest::newRow("other code") << "fresh.name" << R"({"status":500,"code":"BOOM","message":"Down"})" << -1
                                    << int(AccountSaveError::Generic) << "Down";
    }
    void refusalsAreMapped() {
        QFETCH(QString, username);
        QFETCH(QString, script);
        QFETCH(int, usernameError);
        QFETCH(int, saveError);
        QFETCH(QString, saveMessage);
        EditorHarness h(m_emulator);
        // Scripted only after the harness is built, so the load in its constructor cannot run into
        // the failure meant for the save.
        if (!script.isEmpty()) m_hooks->failNext(QStringLiteral("account"), json::parse(script.toStdString()));
        h.editor.setUsername(username);
        QVERIFY(!await(h.editor.save()));
        // Maps the optional enum to the int column, with -1 for no error.
        QCOMPARE(h.editor.fieldError(AccountField::Username) ? int(*h.editor.fieldError(AccountField::Username)) : -1,
                 usernameError);
        QCOMPARE(h.editor.saveErrorValue(), saveError);
        QCOMPARE(h.editor.saveMessageText(), saveMessage);
        QVERIFY(!h.editor.serverMessage(AccountField::Username));
        QCOMPARE(h.editor.username(), username); // the typed value stays
        // Editing the field must clear its error at once, before another save.
        h.editor.setUsername(username + QLatin1Char('x'));
        QVERIFY(!h.editor.fieldError(AccountField::Username));
    }

    void fieldMessagesLandUnderTheirFields() {
        EditorHarness h(m_emulator);
        m_hooks->failNext(QStringLiteral("account"),
                          json::parse(std::string_view(R"({"status":422,"code":"VALIDATION_ERROR","message":"m",
                              "details":{"mobile_number":["Bad number"],"mobile_country":["Bad country"]}})")));
        h.editor.setMobileNumber(QStringLiteral("9121234567"));
        QVERIFY(!await(h.editor.save()));
        // Both keys belong to the one Mobile field, and the message about the number is the one
        // shown.
        QCOMPARE(h.editor.serverMessage(AccountField::Mobile), std::optional(QStringLiteral("Bad number")));
        // Each message found a field, so nothing is left for a general error.
        QVERIFY(!h.editor.saveError());
    }

    // Without a login the load must end in the Error status rather than throw, since await would
    // pass an exception on. Saving stays off because no account was loaded.
    void demoSourceNeedsASession() {
        DemoAuthRepository auth;
        DemoAccountRepository accounts(auth);
        AccountEditController editor(auth, accounts);
        await(editor.load());
        QCOMPARE(editor.status(), AccountEditStatus::Error);
        QVERIFY(!editor.canSave());
    }
};

VEL_TEST_MAIN_CORE(TestAccount)
#include "tst_account.moc"
