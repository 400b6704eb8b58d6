#pragma once
// The settings of this build (cmake/VelBuildSettings.cmake). Only declared
// here: their values are defined in the one generated build_config.cpp, so a
// clone that makes its own keys, or a build folder with other ports, compiles
// that one file anew instead of every file that reads a setting.

namespace vel::build {
extern const char kProfile[];
extern const char kServiceDomain[];
extern const char kDefaultApiBaseUrl[];
extern const char kWebOrigin[];
// Twenty characters (checked where it is defined).
extern const char kAnalyticsIdSalt[];
extern const char *const kConfigMirrors[12];
// The raw 32-byte Ed25519 key as base64 (44 characters), and its two-character id.
extern const char kConfigPublicKey[];
extern const char kConfigKeyId[];
// The one explicit port a configuration's API address may carry (local profile); 0: none.
extern const int kLocalApiPort;
extern const char kOAuthClientId[];
// Never a default in the source tree: the release build supplies it, the local
// profile reads the one scripts/setup made under the state folder.
extern const char kOAuthClientSecret[];
extern const char kOAuthAuthorizeUrl[];
extern const char kOAuthTokenUrl[];
extern const char kExtraCaFile[];
extern const char kAppVersion[];
// The installed .desktop file is named after it; MPRIS and the window name it too.
extern const char kDesktopId[];
#if defined(_WIN32)
inline constexpr const char *kPlatformName = "windows";
#else
inline constexpr const char *kPlatformName = "linux";
#endif
} // namespace vel::build
