// The REST authentication source end to end against the service emulator:
// sign-in and its failures, the stored session, restore, refresh and sign-out.

#include "auth_harness.h"
#include "support/test_env.h"

using namespace vel;
using namespace vel::test;
using namespace std::chrono_literals;

// Drives the authentication repository through a harness that joins it to a token provider, an
// HTTP client, a secure store and a recorded list of events, with real requests to one emulator
// shared by the whole class. A test scripts the emulator's next answer or sets its clock, runs a
// repository or client call, then checks that memory, store, events and the emulator's request log
// agree. The hooks are reset before each test, while every test builds its own harness. Scripting
// has to come after any preparing login, or that login would use up the scripted answer.
Q_DECLARE_METATYPE(vel::RefreshOutcome)

class TestAuthRepository : public QObject {
    Q_OBJECT

    Emulator m_emulator;
    // Created only once the emulator has started, so it is empty until initTestCase has passed. Qt
    // Test runs no test function after a failed initTestCase, so init does not meet an empty
    // pointer.
    std::unique_ptr<EmulatorHooks> m_hooks;

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_emulator.start(&error), qPrintable(error));
        m_hooks = std::make_unique<EmulatorHooks>(m_emulator);
    }
    // Runs before every test function and every data row, so a scripted failure, a moved clock or
    // logged requests do not carry over. refreshWithoutAnyTokenIsRejectedUnasked depends on this:
    // it expects a completely empty log.
    void init() { m_hooks->reset(); }

    void loginStoresTheAnswerWithItsMethod() {
        AuthHarness h(m_emulator);
        const Session s = await(h.repository->login(kListenerEmail, kListenerPassword));
        h.settle();
        QCOMPARE(s.userId, QStringLiteral("u7"));
        QCOMPARE(s.signInMethod, SignInMethod::Password);
        QCOMPARE(h.events, QList<AuthEvent>{AuthEvent::Authenticated});
        // The provider is what hands out the token for requests, so it must hold the same token as
        // the session the login returned.
        QCOMPARE(QCoro::waitFor(h.provider.accessToken()), s.accessToken);
        const Json stored = *h.stored();
        QCOMPARE(stored["sign_in_method"], Json("password"));
        QCOMPARE(stored["access_token"].get<std::string>(), s.accessToken.toStdString());
        // The last logged request is the login itself, because nothing else is sent between it and
        // this line.
        const Json sent = m_hooks->requestLog().back()["body"];
        QCOMPARE(sent["device_id"], Json("dev-1"));
        QCOMPARE(sent["platform"], Json("linux"));
        // The emulator's log keeps no secret either.
        QVERIFY(!m_hooks->send("GET", QStringLiteral("/_test/auth/requests")).contains(kListenerPassword.toUtf8()));
    }

    void failedSignInChangesNothing_data() {
        QTest::addColumn<QString>("email"); // optionally followed by a space and the password
        QTest::addColumn<QString>("script"); // a scripted answer of "/auth/login", or empty
        QTest::addColumn<QString>("code");   // ApiException code, or "json" for an unreadable answer
        // With no password after the address, the test sends "wrong-pass-1". The scripted rows
        // below send it too, but there the scripted answer decides the result.
        QTest::newRow("wrong password") << kListenerEmail << "" << "INVALID_CREDENTIALS";
        QTest::newRow("deactivated") << "locked@example.com locked-pass-1" << "" << "ACCOUNT_DEACTIVATED";
        QTest::newRow("overloaded") << kListenerEmail << R"({"status":429,"code":"RATE_LIMITED","retry_after":30})"
                                    << "RATE_LIMITED";
        QTest::newRow("server error") << kListenerEmail << R"({"status":503,"code":"UNAVAILABLE"})" << "UNAVAILABLE";
        // The status alone does not make a login succeed: a 200 whose body cannot be read as a
        // session has to fail like a refused one, only with a JsonError in place of an
        // ApiException.
        QTest::newRow("200 that is no session") << kListenerEmail << R"({"body":"not-session"})" << "json";
        QTest::newRow("200 that is no JSON") << kListenerEmail << R"({"body":"malformed"})" << "json";
    }
    void failedSignInChangesNothing() {
        QFETCH(QString, email);
        QFETCH(QString, script);
        QFETCH(QString, code);
        AuthHarness h(m_emulator);
        // Another account is signed in first, so that "changes nothing" can be checked against a
        // real session and a real stored entry, not against an empty start.
        const Session before = await(h.repository->login(QStringLiteral("taken@example.com"), QStringLiteral("taken-pass-1")));
        const std::optional<Json> storedBefore = h.stored();
        h.settle();
        // Drops the Authenticated event of the first login; the empty list at the end then speaks
        // for the failed attempt alone.
        h.events.clear();
        if (!script.isEmpty()) m_hooks->failNext(QStringLiteral("login"), json::parse(script.toStdString()));
        auto p = launch(h.repository->login(email.section(QLatin1Char(' '), 0, 0),
                                            email.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty).isEmpty()
                                                ? QStringLiteral("wrong-pass-1")
                                                : email.section(QLatin1Char(' '), 1, 1)));
        QVERIFY(finish(p));
        if (code == QLatin1String("json")) QVERIFY(p->errorAs<JsonError>());
        else QCOMPARE(p->errorAs<ApiException>().value().code(), code);
        h.settle();
        QCOMPARE(h.repository->currentSession(), std::optional<Session>(before));
        QCOMPARE(h.stored(), storedBefore);
        QVERIFY(h.events.isEmpty());
    }

    void storeRefusalKeepsThePreviousSession() {
        AuthHarness h(m_emulator);
        const Session before = await(h.repository->login(QStringLiteral("taken@example.com"), QStringLiteral("taken-pass-1")));
        h.settle();
        h.events.clear();
        // The store starts refusing only after the first session has been written. The second
        // login is accepted by the service but cannot be saved, so it must fail as a whole: the
        // caller gets the store's error, and memory and token provider stay with the first
        // account.
        h.secure->failWith(SecureStoreError::Kind::AccessDenied);
        auto p = launch(h.repository->login(kListenerEmail, kListenerPassword));
        QVERIFY(finish(p));
        QVERIFY(p->errorAs<SecureStoreError>());
        h.settle();
        QCOMPARE(h.repository->currentSession()->userId, before.userId);
        QCOMPARE(QCoro::waitFor(h.provider.accessToken()), before.accessToken);
        QVERIFY(h.events.isEmpty());
    }

    void restore_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("signedIn");
        // Whether the entry is still in the store afterwards. An entry that can be read but is no
        // session is removed, so the next start does not stumble over it again.
        QTest::addColumn<bool>("kept");
        QTest::newRow("a list") << "[]" << false << false;
        QTest::newRow("null") << "null" << false << false;
        QTest::newRow("not JSON") << "{oops" << false << false;
        // Every field is there, but a null user id is enough to refuse the entry.
        QTest::newRow("null user id")
            << R"({"access_token":"a","refresh_token":"r","user_id":null,"display_name":"A","email":"a@example.com"})"
            << false << false;
        // No expiry, sign-in method or clock note is stored here, and the session is still
        // restored: those fields are optional.
        QTest::newRow("a session")
            << R"({"access_token":"a","refresh_token":"r","user_id":"u1","display_name":"A","email":"a@example.com"})"
            << true << true;
    }
    void restore() {
        QFETCH(QString, stored);
        QFETCH(bool, signedIn);
        QFETCH(bool, kept);
        AuthHarness h(m_emulator);
        h.secure->put(QString::fromLatin1(TokenStore::kKey), stored);
        await(h.repository->restore());
        h.settle();
        QCOMPARE(h.repository->currentSession().has_value(), signedIn);
        QCOMPARE(h.secure->contains(QString::fromLatin1(TokenStore::kKey)), kept);
        // A start without a usable session is silent: no Unauthenticated event is sent, only
        // Authenticated when a session was restored.
        QCOMPARE(h.events, signedIn ? QList<AuthEvent>{AuthEvent::Authenticated} : QList<AuthEvent>{});
    }

    void lockedStoreStartsAGuestAndKeepsTheEntry() {
        AuthHarness h(m_emulator);
        // "{}" is no session either, but here the store refuses access, so its content cannot be
        // judged. Unlike the unreadable entries in restore, it must survive, because a refusal may
        // pass and the entry could be a good session.
        h.secure->put(QString::fromLatin1(TokenStore::kKey), QStringLiteral("{}"));
        h.secure->failWith(SecureStoreError::Kind::AccessDenied);
        await(h.repository->restore());
        h.secure->failWith(std::nullopt);
        QVERIFY(!h.repository->currentSession());
        QVERIFY(h.secure->contains(QString::fromLatin1(TokenStore::kKey)));
    }

    void expiredGoogleSessionRefreshesBeforeTheFirstRequest() {
        // A session issued two hours ago on the service's clock: its access token is dead there.
        const QDateTime issued = QDateTime(QDate(2026, 1, 1), QTime(10, 0), QTimeZone::utc());
        m_hooks->setClock(issued);
        // This login goes straight to the emulator, outside any harness, and yields the raw answer
        // that the test edits into a stored entry.
        Json old = m_hooks->login(kListenerEmail, kListenerPassword);
        m_hooks->setClock(issued.addSecs(7200));
        // Issued at 10:00 with an hour to live, the token ends at 11:00, while the service's clock
        // now shows 12:00.
        old["expires_at"] = "2026-01-01T11:00:00Z";
        old["sign_in_method"] = "google";
        AuthHarness h(m_emulator);
        h.secure->put(QString::fromLatin1(TokenStore::kKey), QString::fromStdString(old.dump()));
        await(h.repository->restore());
        m_hooks->send("GET", QStringLiteral("/_test/auth/requests")); // the log below starts after this
        const int before = static_cast<int>(m_hooks->requestLog().size());

        await(h.client.get(QStringLiteral("/account")));

        const QStringList lines = m_hooks->requestLines().mid(before);
        // Exactly two requests, the refresh first: the dead token is not tried, so there is no
        // refused request in between.
        QCOMPARE(lines, (QStringList{QStringLiteral("POST /api/v1/auth/refresh"), QStringLiteral("GET /api/v1/account")}));
        // The method comes from the stored entry and must survive the refresh, in memory and in
        // the store. The login above used a password, so "google" can only stem from the edited
        // entry.
        QCOMPARE(h.repository->currentSession()->signInMethod, SignInMethod::Google);
        QVERIFY(h.repository->currentSession()->accessToken.toStdString() != old["access_token"].get<std::string>());
        QCOMPARE((*h.stored())["sign_in_method"], Json("google"));
    }

    // A computer whose clock runs 40 days ahead (a dead clock battery, a
    // restored snapshot) judges a token by the lifetime the service gave it,
    // counted from its arrival: no refresh before every request.
    void aClockAheadRefreshesOnlyWhenTheTokenIsDue_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("refreshes"); // during the 20 requests
        QTest::newRow("signed in") << "signed in" << 0;
        QTest::newRow("restored") << "restored" << 0;
        // Stored by a build that did not note the clocks: one refresh teaches it.
        QTest::newRow("restored, stored without the clocks") << "older" << 1;
    }
    void aClockAheadRefreshesOnlyWhenTheTokenIsDue() {
        QFETCH(QString, how);
        QFETCH(int, refreshes);
        const QDateTime serviceNow(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
        m_hooks->setClock(serviceNow);
        // Moves the harness's wall clock from whatever it shows to 40 days past the service's
        // time: with the service at 1 March 09:00 it reads 10 April 09:00. Judged by the plain
        // expiry date, each token would look long dead.
        const auto setAhead = [&](AuthHarness &h) {
            h.clock.shiftWall(Millis(h.clock.now().msecsTo(serviceNow.addDays(40))));
        };
        AuthHarness signIn(m_emulator);
        setAhead(signIn);
        await(signIn.repository->login(kListenerEmail, kListenerPassword));
        // Filled only for the rows that restore. It lives outside the block because the requests
        // below go through it by reference until the end of the test.
        std::optional<AuthHarness> restored;
        if (how != QLatin1String("signed in")) {
            Json stored = *signIn.stored();
            QVERIFY(stored.contains(std::string(kServerClockAheadKey)));
            // Without this key the entry says nothing about how far the two clocks differ, so the
            // restored session cannot tell whether its token is still good and refreshes once. The
            // answer brings the missing knowledge, and the other 19 requests need no refresh.
            if (how == QLatin1String("older")) stored.erase(std::string(kServerClockAheadKey));
            restored.emplace(m_emulator);
            setAhead(*restored);
            restored->secure->put(QString::fromLatin1(TokenStore::kKey), QString::fromStdString(stored.dump()));
            await(restored->repository->restore());
            QVERIFY(restored->repository->currentSession());
        }
        AuthHarness &h = restored ? *restored : signIn;
        const auto refreshCount = [&] {
            return static_cast<int>(m_hooks->requestLines().count(QStringLiteral("POST /api/v1/auth/refresh")));
        };

        // Twenty requests make the difference plain: a client that trusted the expiry date would
        // refresh before each of them, giving 20 in place of 0 or 1.
        for (int i = 0; i < 20; ++i) await(h.client.get(QStringLiteral("/account")));
        QCOMPARE(refreshCount(), refreshes);

        // The token is due a minute before its hour is up, on either clock.
        m_hooks->setClock(serviceNow.addSecs(59 * 60 + 30));
        // Both clocks move on by 59 min 30 s. That is past the 59 minute mark but short of the
        // full hour, so the service would still take the old token; the refresh comes from the
        // client's own reckoning, not from a 401.
        h.clock.advanceBy(std::chrono::minutes(59) + 30s);
        await(h.client.get(QStringLiteral("/account")));
        QCOMPARE(refreshCount(), refreshes + 1);
        const QStringList lines = m_hooks->requestLines();
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{QStringLiteral("POST /api/v1/auth/refresh"), QStringLiteral("GET /api/v1/account")}));
        // The new token gets its own hour from its arrival, so the requests that follow it must
        // not refresh again.
        for (int i = 0; i < 5; ++i) await(h.client.get(QStringLiteral("/account")));
        QCOMPARE(refreshCount(), refreshes + 1);
    }

    // A clock behind trusts the token too long: the service's 401 still gets its one refresh.
    void aClockBehindRefreshesOnceOnA401() {
        const QDateTime serviceNow(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
        m_hooks->setClock(serviceNow);
        AuthHarness h(m_emulator);
        // At 40 days behind, the token's end seems far away to the client, so it sends the dead
        // token with no refresh beforehand.
        h.clock.shiftWall(Millis(h.clock.now().msecsTo(serviceNow.addDays(-40))));
        await(h.repository->login(kListenerEmail, kListenerPassword));
        m_hooks->setClock(serviceNow.addSecs(7200)); // the token died on the service; this clock stood still
        const int before = static_cast<int>(m_hooks->requestLog().size());
        const Json account = await(h.client.get(QStringLiteral("/account")));
        QVERIFY(account.is_object());
        // The order shows the recovery: the refused request, one refresh, then the same request
        // again with the new token. The caller sees only the last answer.
        QCOMPARE(m_hooks->requestLines().mid(before),
                 (QStringList{QStringLiteral("GET /api/v1/account"), QStringLiteral("POST /api/v1/auth/refresh"),
                              QStringLiteral("GET /api/v1/account")}));
        QVERIFY(h.repository->currentSession());
    }

    void refreshOutcomes_data() {
        QTest::addColumn<QString>("script");
        // This column type works because RefreshOutcome is declared as a metatype at the top; Qt
        // Test keeps row values by metatype.
        QTest::addColumn<RefreshOutcome>("outcome");
        // Rejected means the service refused the refresh token. Unavailable means the attempt told
        // nothing about the token, as with a 500 or an answer that cannot be read, so the session
        // may still be good.
        QTest::newRow("refused 422") << R"({"status":422,"code":"VALIDATION_ERROR"})" << RefreshOutcome::Rejected;
        QTest::newRow("invalid token under 400") << R"({"status":400,"code":"INVALID_REFRESH_TOKEN"})"
                                                 << RefreshOutcome::Rejected;
        QTest::newRow("forbidden") << R"({"status":403,"code":"FORBIDDEN"})" << RefreshOutcome::Rejected;
        QTest::newRow("server error") << R"({"status":500,"code":"INTERNAL"})" << RefreshOutcome::Unavailable;
        QTest::newRow("not JSON") << R"({"body":"malformed"})" << RefreshOutcome::Unavailable;
        QTest::newRow("not a session") << R"({"body":"not-session"})" << RefreshOutcome::Unavailable;
        QTest::newRow("accepted") << "" << RefreshOutcome::Refreshed;
    }
    void refreshOutcomes() {
        QFETCH(QString, script);
        QFETCH(RefreshOutcome, outcome);
        AuthHarness h(m_emulator);
        const Session before = await(h.repository->login(kListenerEmail, kListenerPassword));
        if (!script.isEmpty()) m_hooks->failNext(QStringLiteral("refresh"), json::parse(script.toStdString()));
        QCOMPARE(await(h.repository->refreshSession()), outcome);
        // A refresh never ends the session itself.
        QVERIFY(h.repository->currentSession());
        // The token must change if and only if the outcome is Refreshed; one comparison covers the
        // failing rows and the accepted one.
        QCOMPARE(h.repository->currentSession()->accessToken != before.accessToken, outcome == RefreshOutcome::Refreshed);
        QCOMPARE(h.repository->currentSession()->signInMethod, SignInMethod::Password);
    }

    void refreshWithoutAnyTokenIsRejectedUnasked() {
        AuthHarness h(m_emulator);
        // A guest has no refresh token to offer, so the answer is known without asking the
        // service.
        QCOMPARE(await(h.repository->refreshSession()), RefreshOutcome::Rejected);
        QVERIFY(m_hooks->requestLog().empty());
    }

    void signOutDuringARefreshWins() {
        AuthHarness h(m_emulator);
        await(h.repository->login(kListenerEmail, kListenerPassword));
        auto refresh = launch(h.repository->refreshSession());
        h.repository->handleAuthFailure(); // the session dies while the refresh is on the wire
        QVERIFY(finish(refresh));
        h.settle();
        // The service was not told to fail, so it may well answer with a fresh session. That
        // answer belongs to a session that has ended, and it must not bring it back in memory, in
        // the provider or in the store.
        QCOMPARE(*refresh->value, RefreshOutcome::Rejected);
        QVERIFY(!h.repository->currentSession());
        QVERIFY(!h.provider.hasSession());
        QVERIFY(!h.stored());
        QCOMPARE(h.events.last(), AuthEvent::Unauthenticated);
    }

    void deadSessionSignsOutAfterTheRefusedRefresh() {
        AuthHarness h(m_emulator);
        await(h.repository->login(kListenerEmail, kListenerPassword));
        // Only the service's clock moves. The client still takes its token for good and learns of
        // its end from the 401.
        m_hooks->setClock(QDateTime::currentDateTimeUtc().addSecs(7200)); // the access token died on the service
        m_hooks->failNext(QStringLiteral("refresh"), Json{{"status", 422}, {"code", "VALIDATION_ERROR"}});
        auto p = launch(h.client.get(QStringLiteral("/account")));
        QVERIFY(finish(p));
        // The caller gets the 401 of its own request, not the 422 of the refresh that was tried on
        // its behalf.
        QCOMPARE(p->errorAs<ApiException>().value().statusCode(), 401);
        // The sign-out may still be under way when the request has finished, so the test waits for
        // its event. The empty check comes first because last() needs a non-empty list.
        QVERIFY(QTest::qWaitFor([&] { return !h.events.isEmpty() && h.events.last() == AuthEvent::Unauthenticated; },
                                kAuthWaitMs));
        QVERIFY(!h.repository->currentSession());
        QVERIFY(!h.stored());
    }

    void signOutAlwaysEndsTheLocalSession() {
        AuthHarness h(m_emulator);
        await(h.repository->login(kListenerEmail, kListenerPassword));
        // The service fails the logout, yet the await below must not throw: the person asked to
        // leave, so the local session goes whatever the service says.
        m_hooks->failNext(QStringLiteral("logout"), Json{{"status", 503}, {"code", "DOWN"}});
        await(h.repository->logout(true));
        h.settle();
        QVERIFY(!h.repository->currentSession());
        QVERIFY(!h.stored());
        QCOMPARE(h.events.last(), AuthEvent::Unauthenticated);
        QCOMPARE(m_hooks->requestLog().back()["body"], (Json{{"all_devices", true}}));
    }

    void deleteWithTheWordSendsNoPassword() {
        AuthHarness h(m_emulator);
        await(h.repository->login(kListenerEmail, kListenerPassword));
        // Both arguments are given, and the confirmation word takes precedence: the body checked
        // below holds the word and nothing of the password.
        auto p = launch(h.repository->deleteAccount(QStringLiteral("DELETE"), QStringLiteral("listen-pass-1")));
        QVERIFY(finish(p));
        // A password account is refused the word; the session stays.
        QCOMPARE(p->errorAs<ApiException>().value().code(), QStringLiteral("INVALID_PASSWORD"));
        QCOMPARE(m_hooks->requestLog().back()["body"], (Json{{"confirmation", "DELETE"}}));
        QVERIFY(h.repository->currentSession());
        // With no word the password is sent, the service accepts it, and only then does the local
        // session end.
        await(h.repository->deleteAccount(std::nullopt, kListenerPassword));
        QVERIFY(!h.repository->currentSession());
    }

    void updateSessionKeepsTheMethodAndStores() {
        AuthHarness h(m_emulator);
        await(h.repository->login(kListenerEmail, kListenerPassword));
        h.repository->updateSession([](const Session &s) {
            // The callback tries to change the sign-in method along with the name. The repository
            // takes over the name but puts its own method back, so an edit of the profile cannot
            // lose how the person signed in.
            return s.copyWith({.displayName = QStringLiteral("Renamed"), .signInMethod = SignInMethod::Unknown});
        });
        QCOMPARE(h.repository->currentSession()->signInMethod, SignInMethod::Password);
        // updateSession returns nothing to await and the store is written later, so the stored
        // name is polled for.
        QVERIFY(QTest::qWaitFor([&] { return (*h.stored())["display_name"] == Json("Renamed"); }, kAuthWaitMs));
    }
};

VEL_TEST_MAIN_CORE(TestAuthRepository)
#include "tst_auth_repository.moc"
