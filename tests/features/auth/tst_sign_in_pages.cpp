// The sign-in and registration pages' state over the sample sign-in source:
// validation before anything is sent, trimming, and the way back.

#include "core/l10n/app_language.h"
#include "core/navigation/history_service.h"
#include "core/navigation/router.h"
#include "features/auth/auth_controller.h"
#include "features/auth/auth_repository.h"
#include "features/auth/sign_in_pages.h"
#include "support/test_env.h"

#include <QtTest/QtTest>

using namespace vel;

class TestSignInPages : public QObject {
    Q_OBJECT

private slots:
    void init() {
        appLanguage().setCode(QStringLiteral("en"));
        if (demoAuthController().signedIn()) QCoro::waitFor(demoAuthRepository().logout(false));
        QTest::qWait(5);
        appRouter().go(QStringLiteral("/login?from=%2Flibrary"));
    }

    void emptySignInShowsBothErrorsAndSendsNothing() {
        LoginPageModel page;
        page.submit();
        QCOMPARE(page.emailError(), QStringLiteral("Enter your email."));
        QCOMPARE(page.passwordError(), QStringLiteral("Enter your password."));
        QTest::qWait(10);
        QVERIFY(!demoAuthController().signedIn());
        page.setEmail(QStringLiteral("a"));
        QVERIFY(page.emailError().isEmpty());
        QCOMPARE(page.passwordError(), QStringLiteral("Enter your password."));
    }

    void signInTrimsAndReturns() {
        LoginPageModel page;
        page.setFrom(QStringLiteral("/library"));
        page.setEmail(QStringLiteral(" a@b.io "));
        page.setPassword(QStringLiteral("abc")); // no length rule on sign-in
        page.submit();
        QVERIFY(QTest::qWaitFor([] { return demoAuthController().signedIn(); }, 5000));
        QCOMPARE(demoAuthController().email(), QStringLiteral("a@b.io"));
        QVERIFY(QTest::qWaitFor([] { return appRouter().location() == QLatin1String("/library"); }, 5000));
    }

    void registrationRules() {
        RegisterPageModel page;
        page.setName(QStringLiteral("Neda"));
        page.setEmail(QStringLiteral("n@b.io"));
        page.setPassword(QStringLiteral("abc"));
        page.setConfirmation(QStringLiteral("abc"));
        QVERIFY(!page.passwordLongEnough());
        page.submit();
        QCOMPARE(page.passwordError(), QStringLiteral("Password must be at least 8 characters."));
        page.setPassword(QStringLiteral("        "));
        QVERIFY2(page.passwordLongEnough(), "eight spaces count as eight characters");
        QVERIFY(page.passwordError().isEmpty());
        page.setPassword(QStringLiteral("Pw-7Qz!unique"));
        page.setConfirmation(QStringLiteral("Pw-7Qz!unique "));
        page.submit();
        QCOMPARE(page.mismatch(), QStringLiteral("Passwords do not match."));
        page.setConfirmation(QStringLiteral("Pw-7Qz!unique"));
        QVERIFY(page.mismatch().isEmpty());
        QTest::qWait(10);
        QVERIFY(!demoAuthController().signedIn());
        page.submit();
        QVERIFY(QTest::qWaitFor([] { return demoAuthController().signedIn(); }, 5000));
    }
};

VEL_TEST_MAIN_CORE(TestSignInPages)
#include "tst_sign_in_pages.moc"
