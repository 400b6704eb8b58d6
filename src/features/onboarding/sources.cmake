# First-run pages: the completed flag and the controller in velcore, the pages
# in velui.
target_sources(velcore PRIVATE
  features/onboarding/onboarding_store.h features/onboarding/onboarding_store.cpp
)
