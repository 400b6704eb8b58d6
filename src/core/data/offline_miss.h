#pragma once
// What a sample data source throws when the device is offline and it has
// nothing cached for the request: pages turn it into their offline state.

#include <exception>

namespace vel {

class OfflineMiss final : public std::exception {
public:
    static constexpr const char *kText = "OfflineMiss: content is not available offline";
    const char *what() const noexcept override { return kText; }
};

} // namespace vel
