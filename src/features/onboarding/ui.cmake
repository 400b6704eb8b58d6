qt_target_qml_sources(velui QML_FILES
  features/onboarding/OnboardingScreen.qml
  features/onboarding/OnboardingPage.qml
)
