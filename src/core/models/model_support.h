#pragma once
// Hashing and QML helpers shared by the catalog value types.

#include <QHash>
#include <QVariant>

#include <chrono>
#include <optional>
#include <type_traits>

namespace vel::model {

// Every field goes into the hash, so values that compare equal hash alike and
// values that differ in any field rarely collide.
inline size_t mix(size_t seed, size_t h) noexcept {
    return seed ^ (h + size_t(0x9e3779b97f4a7c15ULL) + (seed << 6) + (seed >> 2));
}

template<typename T>
size_t hashOf(const T &value) {
    if constexpr (std::is_enum_v<T>) {
        return ::qHash(static_cast<std::underlying_type_t<T>>(value), size_t(0));
    } else {
        using ::qHash;
        return qHash(value, size_t(0));
    }
}

template<typename Rep, typename Period>
size_t hashOf(const std::chrono::duration<Rep, Period> &value) {
    return ::qHash(value.count(), size_t(0));
}

// An absent value and a present one hash apart.
template<typename T>
size_t hashOf(const std::optional<T> &value) {
    return value ? mix(1, hashOf(*value)) : 0;
}

template<typename... Ts>
size_t hashAll(size_t seed, const Ts &...values) {
    ((seed = mix(seed, hashOf(values))), ...);
    return seed;
}

// QML sees an absent field as undefined.
template<typename T>
QVariant variantOf(const std::optional<T> &value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace vel::model
