# API client, session tokens, API configuration and the active profile.
target_sources(velcore PRIVATE
  core/network/api_errors.h core/network/api_errors.cpp
  core/network/refresh_gate.h core/network/refresh_gate.cpp
  core/network/api_client.h core/network/api_client.cpp
)
