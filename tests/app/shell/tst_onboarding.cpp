/*
 * Checks that finishing onboarding stores its flag and navigates once even when asked twice, and
 * that a later start then opens home.
 */
#include "app/shell/app_routes.h"
#include "core/navigation/router.h"
#include "core/storage/preferences_store.h"
#include "features/onboarding/onboarding_controller.h"
#include "features/onboarding/onboarding_store.h"
#include "support/test_env.h"

#include <QSignalSpy>

using namespace vel;

class TestOnboarding : public QObject {
    Q_OBJECT

private slots:
    void finishingTwiceStoresAndNavigatesOnce() {
        for (bool createProfile : {false, true}) {
            auto preferences = PreferencesStore::inMemory();
            // The completed flag is read through a free function and outlives the controller, so
            // it is reloaded from the new, empty store; otherwise the second pass would begin with
            // the first one's result.
            loadOnboardingState(*preferences);
            QVERIFY(!onboardingCompleted());
            Router router(QStringLiteral("/onboarding"));
            installAppRoutes(router);
            QSignalSpy moved(&router, &Router::locationChanged);
            OnboardingController onboarding(router, *preferences);
            onboarding.next();
            onboarding.next();
            onboarding.next();
            QVERIFY(onboarding.isLastPage());
            onboarding.finish(createProfile);
            // The second call asks for the other destination in the `createProfile` pass, so if it
            // took effect it would show in both the move count and the location.
            onboarding.finish(false);
            QCOMPARE(moved.count(), 1);
            QCOMPARE(router.location(), createProfile ? QStringLiteral("/auth") : QStringLiteral("/"));
            QVERIFY(onboarding.finishing());
            QCOMPARE(preferences->getBool(QStringLiteral("onboarding.completed")), std::optional(true));
            // The next start reads the flag and opens home.
            loadOnboardingState(*preferences);
            // Starting away from "/" makes the step to it a real navigation through the routes.
            Router next(QStringLiteral("/library"));
            installAppRoutes(next);
            next.go(QStringLiteral("/"));
            QCOMPARE(next.location(), QStringLiteral("/"));
        }
    }
};

VEL_TEST_MAIN_CORE(TestOnboarding)
#include "tst_onboarding.moc"
