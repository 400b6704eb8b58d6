/*
 * Steps through a fixed number of first-run pages and ends them once, with m_finishing blocking
 * both next() and a second finish().
 */
#include "features/onboarding/onboarding_controller.h"

#include "core/bootstrap/app_preferences.h"
#include "core/navigation/router.h"
#include "features/onboarding/onboarding_store.h"

namespace vel {

OnboardingController::OnboardingController(QObject *parent)
    : OnboardingController(appRouter(), appPreferences(), parent) {}

OnboardingController::OnboardingController(Router &router, PreferencesStore &preferences, QObject *parent)
    : QObject(parent), m_router(router), m_preferences(preferences) {}

void OnboardingController::setPageIndex(int index) {
    // On the last page next() asks for index 3, which is clamped back to 2 and changes nothing.
    index = std::clamp(index, 0, kPageCount - 1);
    if (index == m_pageIndex) return;
    m_pageIndex = index;
    emit changed();
}

void OnboardingController::next() {
    if (!m_finishing) setPageIndex(m_pageIndex + 1);
}

void OnboardingController::finish(bool createProfile) {
    if (m_finishing) return;
    m_finishing = true;
    emit changed();
    // Must come before the navigation, because the home route reads the flag when "/" is opened.
    completeOnboarding(m_preferences);
    m_router.go(createProfile ? QStringLiteral("/auth") : QStringLiteral("/"));
}

} // namespace vel
