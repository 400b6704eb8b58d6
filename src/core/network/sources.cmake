# API client, session tokens, API configuration and the active profile.
target_sources(velcore PRIVATE
  core/network/api_errors.h core/network/api_errors.cpp
  core/network/refresh_gate.h core/network/refresh_gate.cpp
  core/network/api_client.h core/network/api_client.cpp
  core/network/secure_store.h core/network/secure_store.cpp
  core/network/token_store.h core/network/token_store.cpp
  core/network/access_token_provider.h core/network/access_token_provider.cpp
  core/network/device_identity.h core/network/device_identity.cpp
  core/network/api_config.h core/network/api_config.cpp
  core/network/service_ca_bundle.h core/network/service_ca_bundle.cpp
  core/network/active_profile.h core/network/active_profile.cpp
  core/network/identity_change.h core/network/identity_change.cpp
  core/storage/app_kv_store.h core/storage/app_kv_store.cpp
)
# The generated QML type registration includes headers by file name.
target_include_directories(velcore PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/core/network)
