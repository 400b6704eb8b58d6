# Settings that differ between the release build and the local build that
# runs against the service emulator. None of these are literals in the code.
set(VEL_PROFILE "release" CACHE STRING "Build profile: release or local")
set_property(CACHE VEL_PROFILE PROPERTY STRINGS release local)

set(VEL_EMULATOR_PORT 8470 CACHE STRING "Plain HTTP port of the local service emulator")
set(VEL_EMULATOR_TLS_PORT 8471 CACHE STRING "TLS port of the local service emulator")
set(VEL_STATE_DIR "${CMAKE_SOURCE_DIR}/.local" CACHE PATH "Generated keys, fonts and media (scripts/setup)")

if(VEL_PROFILE STREQUAL "local")
  set(_domain "127.0.0.1")
  set(_api "http://127.0.0.1:${VEL_EMULATOR_PORT}/api/v1")
  set(_web "http://127.0.0.1:${VEL_EMULATOR_PORT}")
  set(_mirrors "")
  foreach(i RANGE 1 12)
    list(APPEND _mirrors "127.0.0.1:${VEL_EMULATOR_TLS_PORT}/m${i}")
  endforeach()
  set(_signing_key "${VEL_STATE_DIR}/keys/config-signing.pem")
  set(_keyid "l1")
  set(_ca "${VEL_STATE_DIR}/keys/emulator-cert.pem")
else()
  set(_domain "velnoria.example")
  set(_api "https://api.velnoria.example/api/v1")
  set(_web "https://www.velnoria.example")
  # Index 0 is the primary mirror on a static-site host; 1 is the family's base
  # domain and 2 to 11 its numbered domains.
  set(_mirrors "velnoria-config.pages.example" "velnoria-mirror.example")
  foreach(i RANGE 1 10)
    list(APPEND _mirrors "velnoria-mirror${i}.example")
  endforeach()
  set(_signing_key "")
  set(_keyid "r1")
  set(_ca "")
endif()

set(VEL_SERVICE_DOMAIN "${_domain}" CACHE STRING "The service's domain; API hosts must be it or a sub-domain")
set(VEL_DEFAULT_API_BASE_URL "${_api}" CACHE STRING "Default API base address")
set(VEL_WEB_ORIGIN "${_web}" CACHE STRING "Public web origin")
set(VEL_CONFIG_MIRRORS "${_mirrors}" CACHE STRING "The twelve configuration mirrors, each a host with an optional path prefix (a CMake list)")
set(VEL_CONFIG_SIGNING_KEY "${_signing_key}" CACHE FILEPATH
  "Ed25519 private key (PEM) that signs the built-in configuration; kept outside the source tree")
set(VEL_CONFIG_KEY_ID "${_keyid}" CACHE STRING "Key id of the signed configuration (two characters)")
set(_oauth_client "")
if(VEL_PROFILE STREQUAL "local" AND EXISTS "${VEL_STATE_DIR}/keys/oauth-client-secret")
  set(_oauth_client "velnoria-local") # the client the emulator's provider knows
endif()
set(VEL_OAUTH_CLIENT_ID "${_oauth_client}" CACHE STRING "Sign-in client id; empty hides that sign-in")
# The secret is never a default here: the local profile takes the one that
# scripts/setup generated for the emulator's provider, a release build passes its own.
set(_oauth_secret "")
if(VEL_PROFILE STREQUAL "local" AND EXISTS "${VEL_STATE_DIR}/keys/oauth-client-secret")
  file(READ "${VEL_STATE_DIR}/keys/oauth-client-secret" _oauth_secret)
  string(STRIP "${_oauth_secret}" _oauth_secret)
endif()
set(VEL_OAUTH_CLIENT_SECRET "${_oauth_secret}" CACHE STRING "Sign-in client secret (installed application)")
if(VEL_PROFILE STREQUAL "local")
  set(_oauth_authorize "http://127.0.0.1:${VEL_EMULATOR_PORT}/oauth/authorize")
  set(_oauth_token "http://127.0.0.1:${VEL_EMULATOR_PORT}/oauth/token")
else()
  set(_oauth_authorize "https://accounts.google.com/o/oauth2/v2/auth")
  set(_oauth_token "https://oauth2.googleapis.com/token")
endif()
set(VEL_OAUTH_AUTHORIZE_URL "${_oauth_authorize}" CACHE STRING "Sign-in authorization endpoint")
set(VEL_OAUTH_TOKEN_URL "${_oauth_token}" CACHE STRING "Sign-in token endpoint")
# Every build pseudonymises user ids for diagnostics with the same salt, so a
# person keeps one pseudonym across versions; it is a setting, not a literal.
set(VEL_ANALYTICS_ID_SALT "velnoria-analytics-1" CACHE STRING "Salt of the diagnostics pseudonym of a user id")
set(VEL_EXTRA_CA_FILE "${_ca}" CACHE FILEPATH "Extra CA certificate trusted by this build (local emulator)")

# The API of the local emulator cannot listen on 443, so the local profile lets
# the remote configuration name this one port; the release build refuses every
# explicit port.
if(VEL_PROFILE STREQUAL "local")
  set(VEL_LOCAL_API_PORT "${VEL_EMULATOR_TLS_PORT}" CACHE STRING "Port the local profile's configuration may name")
else()
  set(VEL_LOCAL_API_PORT "0")
endif()

# Build folders configured before the key id became two characters.
if(VEL_CONFIG_KEY_ID STREQUAL "local-1")
  set(VEL_CONFIG_KEY_ID "l1" CACHE STRING "Key id of the signed configuration (two characters)" FORCE)
endif()
string(LENGTH "${VEL_CONFIG_KEY_ID}" _idlen)
if(NOT _idlen EQUAL 2)
  message(FATAL_ERROR "VEL_CONFIG_KEY_ID must be two characters, is \"${VEL_CONFIG_KEY_ID}\"")
endif()

# Only the public half reaches the build: the raw 32-byte key, as base64,
# taken from the signing key. The private key itself never enters the tree.
if(NOT VEL_CONFIG_SIGNING_KEY OR NOT EXISTS "${VEL_CONFIG_SIGNING_KEY}")
  message(FATAL_ERROR "The configuration signing key is missing (VEL_CONFIG_SIGNING_KEY = "
    "\"${VEL_CONFIG_SIGNING_KEY}\"). The local profile makes it with scripts/setup; a release build "
    "names an Ed25519 PEM key file outside the source tree.")
endif()
find_program(VEL_OPENSSL openssl REQUIRED)
execute_process(
  COMMAND sh -c "\"$0\" pkey -in \"$1\" -pubout -outform DER | tail -c 32 | base64 -w0"
          "${VEL_OPENSSL}" "${VEL_CONFIG_SIGNING_KEY}"
  OUTPUT_VARIABLE VEL_CONFIG_PUBLIC_KEY_RAW RESULT_VARIABLE _rc ERROR_QUIET)
string(LENGTH "${VEL_CONFIG_PUBLIC_KEY_RAW}" _keylen)
if(NOT _rc EQUAL 0 OR NOT _keylen EQUAL 44)
  message(FATAL_ERROR "VEL_CONFIG_SIGNING_KEY (${VEL_CONFIG_SIGNING_KEY}) is not an Ed25519 private key")
endif()

list(LENGTH VEL_CONFIG_MIRRORS _n)
if(NOT _n EQUAL 12)
  message(FATAL_ERROR "VEL_CONFIG_MIRRORS must hold twelve hosts, has ${_n}")
endif()

# Not a setting: the desktop entry's file name, which MPRIS and the window
# report so the desktop can find the app's name and icon.
set(VEL_DESKTOP_ID "velnoria")
