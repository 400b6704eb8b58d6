#include "features/auth/google_sign_in_factory.h"

namespace vel {

std::shared_ptr<NativeGoogleAuthGateway> createGoogleAuthGateway() {
    return nullptr;
}

} // namespace vel
