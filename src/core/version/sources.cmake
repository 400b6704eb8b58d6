# Application versions and their precedence.
target_sources(velcore PRIVATE
  core/version/semver.h core/version/semver.cpp
)
