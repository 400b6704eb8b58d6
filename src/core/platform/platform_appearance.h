#pragma once
// What the desktop tells us about how it wants to look: a dark or light
// preference (read only when the user picked the "system" theme) and the
// request to keep motion to a minimum.

#include <optional>

namespace vel {

class PlatformAppearance {
public:
    virtual ~PlatformAppearance() = default;
    // The desktop's brightness preference; dark when it gives none, the
    // client's own default look.
    virtual bool prefersDark() = 0;
    // The desktop's request to disable animations; false when unknown.
    virtual bool reducedMotion() = 0;
};

// GNOME's interface settings through `gsettings` (a short, bounded wait, read
// once and kept), with VELNORIA_REDUCED_MOTION=1 as a switch for desktops that
// have no such setting.
class LinuxPlatformAppearance final : public PlatformAppearance {
public:
    bool prefersDark() override;
    bool reducedMotion() override;

private:
    std::optional<bool> m_prefersDark;
    std::optional<bool> m_reducedMotion;
};

// The process-wide instance.
PlatformAppearance &platformAppearance();

} // namespace vel
