# First-run pages: the completed flag and the controller in velcore, the pages
# in velui.
target_sources(velcore PRIVATE
  features/onboarding/onboarding_store.h features/onboarding/onboarding_store.cpp
  features/onboarding/onboarding_controller.h features/onboarding/onboarding_controller.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/onboarding)
