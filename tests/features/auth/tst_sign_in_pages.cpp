// The sign-in and registration pages' state over the sample sign-in source:
// validation before anything is sent, trimming, and the way back.

#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "features/auth/auth_controller.h"
#include "features/auth/auth_repository.h"
#include "features/auth/autofill_port.h"
#include "features/auth/sign_in_pages.h"
#include "support/test_env.h"
#include "support/wait.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace vel;

// Drives the page models for sign-in, registration, password reset and forgotten password without
// any view: a test sets fields, submits, and then reads errors, view names or the signed-in state.
// The models work against the shared demo controller, router and history, so what one test leaves
// there would reach the next, and init puts the sign-in state and location back first. Answers
// arrive through the event loop, which is why successes are polled for and refusals are given a
// short wait before the state is checked.
class TestSignInPages : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The tests compare error texts word for word, so the language has to be fixed.
        appLanguage().setCode(QStringLiteral("en"));
        if (demoAuthController().signedIn()) QCoro::waitFor(demoAuthRepository().logout(false));
        // Turns the event loop for 5 ms, so work queued by the logout can run before the location
        // is set.
        QTest::qWait(5);
        appRouter().go(QStringLiteral("/login?from=%2Flibrary"));
    }

    void emptySignInShowsBothErrorsAndSendsNothing() {
        LoginPageModel page;
        page.submit();
        QCOMPARE(page.emailError(), QStringLiteral("Enter your email."));
        QCOMPARE(page.passwordError(), QStringLiteral("Enter your password."));
        // A request sent by mistake would need the event loop to finish; without this wait the
        // check below would pass too early.
        QTest::qWait(10);
        QVERIFY(!demoAuthController().signedIn());
        // Editing a field takes down that field's error only, so the password message stays.
        page.setEmail(QStringLiteral("a"));
        QVERIFY(page.emailError().isEmpty());
        QCOMPARE(page.passwordError(), QStringLiteral("Enter your password."));
    }

    void signInTrimsAndReturns() {
        FakeAutofillPort autofill;
        installAutofillPort(&autofill);
        LoginPageModel page;
        page.setFrom(QStringLiteral("/library"));
        page.setEmail(QStringLiteral(" a@b.io "));
        page.setPassword(QStringLiteral("abc")); // no length rule on sign-in
        page.submit();
        QVERIFY(QTest::qWaitFor([] { return demoAuthController().signedIn(); }, test::kRealWaitMs));
        QCOMPARE(demoAuthController().email(), QStringLiteral("a@b.io"));
        QVERIFY(QTest::qWaitFor([] { return appRouter().location() == QLatin1String("/library"); }, test::kRealWaitMs));
        QCOMPARE(autofill.commits, 1);
        // The installed port is a local object, so it has to be taken out before it is destroyed;
        // afterwards autofillPort() answers with one that is not available.
        installAutofillPort(nullptr);
        QVERIFY(!autofillPort().isAvailable());
    }

    void registrationRules() {
        RegisterPageModel page;
        page.setName(QStringLiteral("Neda"));
        page.setEmail(QStringLiteral("n@b.io"));
        page.setPassword(QStringLiteral("abc"));
        page.setConfirmation(QStringLiteral("abc"));
        // Three characters against a minimum of eight.
        QVERIFY(!page.passwordLongEnough());
        page.submit();
        QCOMPARE(page.passwordError(), QStringLiteral("Password must be at least 8 characters."));
        // Passwords are not trimmed before they are counted, and the edit alone clears the earlier
        // length error.
        page.setPassword(QStringLiteral("        "));
        QVERIFY2(page.passwordLongEnough(), "eight spaces count as eight characters");
        QVERIFY(page.passwordError().isEmpty());
        page.setPassword(QStringLiteral("Pw-7Qz!unique"));
        // The trailing space makes the two differ: a confirmation is compared exactly as typed,
        // unlike the email, which is trimmed.
        page.setConfirmation(QStringLiteral("Pw-7Qz!unique "));
        page.submit();
        QCOMPARE(page.mismatch(), QStringLiteral("Passwords do not match."));
        page.setConfirmation(QStringLiteral("Pw-7Qz!unique"));
        QVERIFY(page.mismatch().isEmpty());
        // Neither of the two refused submits may have signed in; only the third, with matching
        // passwords, does.
        QTest::qWait(10);
        QVERIFY(!demoAuthController().signedIn());
        page.submit();
        QVERIFY(QTest::qWaitFor([] { return demoAuthController().signedIn(); }, test::kRealWaitMs));
    }

    void resetTokenNeverStaysInTheLocation() {
        // With the history attached, the check below also covers what it recorded, not just the
        // router's own location.
        appHistory().attach(&appRouter());
        appRouter().go(QStringLiteral("/reset-password?email=a%40b.io&token=t-123&from=%2Flibrary"));
        // Only the token is taken out; the other parameters keep their order and encoding.
        QCOMPARE(appRouter().location(), QStringLiteral("/reset-password?email=a%40b.io&from=%2Flibrary"));
        QVERIFY(!appHistory().currentLocation().value_or(QString()).contains(QStringLiteral("t-123")));
        ResetPasswordPageModel page;
        QCOMPARE(page.initialEmail(), QStringLiteral("a@b.io"));
        QCOMPARE(page.view(), QStringLiteral("form"));
        // The page built again for the same entry (a return by back) finds
        // the token it left with; a new visit without one has none.
        ResetPasswordPageModel again;
        QCOMPARE(again.view(), QStringLiteral("form"));
        appRouter().go(QStringLiteral("/settings"));
        // This is the location left after the token was stripped, but reached as a new visit, so
        // the earlier token must not be found again.
        appRouter().go(QStringLiteral("/reset-password?email=a%40b.io&from=%2Flibrary"));
        ResetPasswordPageModel fresh;
        QCOMPARE(fresh.view(), QStringLiteral("missingToken"));
        // The token decodes to two spaces, and a blank token counts as none.
        appRouter().go(QStringLiteral("/reset-password?email=a%40b.io&token=%20%20"));
        ResetPasswordPageModel blank;
        QCOMPARE(blank.view(), QStringLiteral("missingToken"));
    }

    void resetNeedsMatchingPasswords() {
        appRouter().go(QStringLiteral("/reset-password?token=t-9"));
        ResetPasswordPageModel page;
        page.setPassword(QStringLiteral("12345678"));
        // Seven characters against eight, and no email in the location: one submit reports both
        // problems, while the password itself is long enough and gets no error.
        page.setConfirmation(QStringLiteral("1234567"));
        page.submit();
        QCOMPARE(page.emailError(), QStringLiteral("Enter your email."));
        QVERIFY(page.passwordError().isEmpty());
        QCOMPARE(page.mismatch(), QStringLiteral("Passwords do not match."));
        QVERIFY(page.passwordLongEnough());
        page.setEmail(QStringLiteral("a@b.io"));
        page.setConfirmation(QStringLiteral("12345678"));
        page.submit();
        QVERIFY(QTest::qWaitFor([&] { return page.view() == QLatin1String("done"); }, test::kRealWaitMs));
        QVERIFY2(!demoAuthController().consumePasswordResetCompleted(), "the done view took the sign-in page's toast");
    }

    void resendConfirmsWithAToast() {
        ForgotPasswordPageModel page;
        page.setEmail(QStringLiteral("  a@b.io "));
        page.submit();
        QVERIFY(QTest::qWaitFor([&] { return !page.sentTo().isEmpty(); }, test::kRealWaitMs));
        QCOMPARE(page.sentTo(), QStringLiteral("a@b.io"));
        // The spy starts after the first send has finished, so it counts only toasts from the
        // resend.
        QSignalSpy toasts(&page, &ForgotPasswordPageModel::toastRequested);
        page.resend();
        QVERIFY(QTest::qWaitFor([&] { return !page.resending(); }, test::kRealWaitMs));
        // Leaves time for a second toast to show up, so that the count proves exactly one.
        QTest::qWait(20);
        QCOMPARE(toasts.count(), 1);
    }
};

VEL_TEST_MAIN_CORE(TestSignInPages)
#include "tst_sign_in_pages.moc"
