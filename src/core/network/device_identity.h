#pragma once
// A stable random id for this installation and the device name sent with
// sign-in and refresh requests.

#include <QString>

namespace vel {

class PreferencesStore;

class DeviceIdentity {
public:
    static constexpr const char *kPreferenceKey = "vel.device.id";

    explicit DeviceIdentity(PreferencesStore &preferences);

    // Made on first use (a random version 4 UUID) and kept in preferences.
    QString id();
    // "VELNORIA " followed by the platform name.
    static QString name();
    // "linux" on Linux builds, "windows" on Windows builds.
    static QString platform();

private:
    PreferencesStore *m_preferences;
};

// A random version 4 UUID from the cryptographically secure source, lower-case.
QString randomUuidV4();

} // namespace vel
