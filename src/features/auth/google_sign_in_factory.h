#pragma once
// The Google gateway of this build: the desktop browser flow when the build
// names an OAuth client, else none (Google sign-in is then unavailable).

#include "features/auth/google_auth_gateway.h"

#include <memory>

namespace vel {

std::shared_ptr<NativeGoogleAuthGateway> createGoogleAuthGateway();

} // namespace vel
