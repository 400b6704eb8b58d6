/*
 * Makes an id for this installation the first time one is asked for, reads it back from
 * preferences afterwards, and builds the device name from the build's platform constant.
 */
#include "core/network/device_identity.h"

#include "core/build_config.h"
#include "core/storage/preferences_store.h"

#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace vel {

QString randomUuidV4() {
    std::array<unsigned char, 16> b{};
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1)
        throw std::runtime_error("no secure random bytes available");
    // Byte 6 gets the version 4 in its high half and byte 8 the variant bits 10 at its top: 0xB7
    // becomes 0x47, and 0xFF becomes 0xBF. The other 122 bits stay random.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(b.data()), 16).toHex();
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' +
                               hex.mid(20));
}

DeviceIdentity::DeviceIdentity(PreferencesStore &preferences) : m_preferences(&preferences) {}

QString DeviceIdentity::id() {
    const QString key = QString::fromLatin1(kPreferenceKey);
    // An empty stored value counts as none, so it is replaced by a new id.
    if (auto stored = m_preferences->getString(key); stored && !stored->isEmpty()) return *stored;
    const QString fresh = randomUuidV4();
    m_preferences->setString(key, fresh);
    return fresh;
}

QString DeviceIdentity::name() {
    return QStringLiteral("VELNORIA ") + platform();
}

QString DeviceIdentity::platform() {
    return QString::fromLatin1(build::kPlatformName);
}

} // namespace vel
