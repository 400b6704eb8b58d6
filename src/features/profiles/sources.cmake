# Viewing profiles, the exit PIN and the maturity restriction.
find_package(Qt6 REQUIRED COMPONENTS Concurrent GLOBAL)
target_sources(velcore PRIVATE
  features/profiles/profile.h features/profiles/profile.cpp
  features/profiles/profile_pin.h features/profiles/profile_pin.cpp
  features/profiles/maturity.h features/profiles/maturity.cpp
  features/profiles/profile_prompts.h features/profiles/profile_prompts.cpp
  features/profiles/pin_pad.h features/profiles/pin_pad.cpp
  features/profiles/profile_screens.h features/profiles/profile_screens.cpp
  features/profiles/profile_play.h features/profiles/profile_play.cpp
  features/profiles/session_follow.h features/profiles/session_follow.cpp
)
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/features/profiles)
target_link_libraries(velcore PUBLIC Qt6::Concurrent)
