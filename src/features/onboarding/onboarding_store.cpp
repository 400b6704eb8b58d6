/*
 * Keeps the completed flag in process memory, so asking for it needs no preference read;
 * loadOnboardingState replaces it with the stored value, and completeOnboarding sets memory and
 * storage together.
 */
#include "features/onboarding/onboarding_store.h"

#include "core/storage/preferences_store.h"

namespace vel {

namespace {
bool &completedFlag() {
    static bool completed = true;
    return completed;
}
} // namespace

bool onboardingCompleted() { return completedFlag(); }

void loadOnboardingState(PreferencesStore &preferences) {
    completedFlag() = preferences.getBool(QString::fromLatin1(kOnboardingCompletedKey)).value_or(false);
}

void completeOnboarding(PreferencesStore &preferences) {
    completedFlag() = true;
    preferences.setBool(QString::fromLatin1(kOnboardingCompletedKey), true);
}

} // namespace vel
