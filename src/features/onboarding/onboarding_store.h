#pragma once
// Whether the person has been through the first-run pages. The home route
// reads it on every navigation to "/"; it reads true until loaded, so a
// navigation before start-up finished shows home rather than onboarding.

#include <QString>

namespace vel {

class PreferencesStore;

inline constexpr auto kOnboardingCompletedKey = "onboarding.completed";

bool onboardingCompleted();
// Reads the stored flag (absent: not completed).
void loadOnboardingState(PreferencesStore &preferences);
// Stores the flag and takes it at once.
void completeOnboarding(PreferencesStore &preferences);

} // namespace vel
