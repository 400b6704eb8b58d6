# Start-up: the signed remote configuration, its mirror walk, the bootstrap
# state machine and the update policy; and the built-in configuration, signed
# at build time with the key named by VEL_CONFIG_SIGNING_KEY.
target_sources(velcore PRIVATE
  core/bootstrap/signed_config.h core/bootstrap/signed_config.cpp
  core/bootstrap/config_store.h core/bootstrap/config_store.cpp
  core/bootstrap/domain_sequence.h core/bootstrap/domain_sequence.cpp
  core/bootstrap/cancellation.h core/bootstrap/cancellation.cpp
  core/bootstrap/event_sink.h core/bootstrap/event_sink.cpp
  core/bootstrap/config_resolver.h core/bootstrap/config_resolver.cpp
  core/bootstrap/bootstrap_controller.h core/bootstrap/bootstrap_controller.cpp
  core/bootstrap/app_preferences.h core/bootstrap/app_preferences.cpp
)

# The API origin of the built-in configuration: the default API host over
# https; the local emulator's API sits on its one allowed port.
string(REGEX MATCH "^[a-z]+://([^/:]+)" _ "${VEL_DEFAULT_API_BASE_URL}")
set(VEL_BUILTIN_API_ORIGIN "https://${CMAKE_MATCH_1}")
if(NOT VEL_LOCAL_API_PORT STREQUAL "0")
  string(APPEND VEL_BUILTIN_API_ORIGIN ":${VEL_LOCAL_API_PORT}")
endif()
set(_payload "${CMAKE_CURRENT_BINARY_DIR}/generated/bootstrap/default_payload.json")
set(_envelope "${CMAKE_CURRENT_BINARY_DIR}/generated/assets/bootstrap/default_config.json")
file(CONFIGURE OUTPUT "${_payload}" @ONLY CONTENT [[{"schema_version":1,"config_serial":1,"app":{"name":"Velnoria","minimum_supported_version":"@PROJECT_VERSION@"},"api":{"base_url":"@VEL_BUILTIN_API_ORIGIN@","version":"v1"},"update":{"enabled":false,"mandatory":false,"latest_version":"@PROJECT_VERSION@","download_url":"@VEL_BUILTIN_API_ORIGIN@/download","sha256":null,"release_notes":[]}}]])
add_custom_command(OUTPUT "${_envelope}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated/assets/bootstrap"
  COMMAND velnoria-config-signer sign "${VEL_CONFIG_SIGNING_KEY}" "${VEL_CONFIG_KEY_ID}" "${_payload}" "${_envelope}"
  DEPENDS velnoria-config-signer "${_payload}" "${VEL_CONFIG_SIGNING_KEY}"
  COMMENT "Signing the built-in configuration"
  VERBATIM)
set_source_files_properties("${_envelope}" PROPERTIES GENERATED TRUE)
qt_add_resources(velcore "vel_bootstrap_config"
  PREFIX "/"
  BASE "${CMAKE_CURRENT_BINARY_DIR}/generated"
  FILES "${_envelope}")
