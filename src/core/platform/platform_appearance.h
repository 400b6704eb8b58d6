#pragma once
// What the desktop tells us about how it wants to look: a dark or light
// preference (read only when the user picked the "system" theme) and the
// request to keep motion to a minimum.

#include <future>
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
    // Begins asking for the motion request on a worker thread; the first
    // reducedMotion() waits for that answer instead of asking itself.
    void prefetchReducedMotion();

private:
    std::optional<bool> m_prefersDark;
    std::optional<bool> m_reducedMotion;
    std::future<bool> m_pendingReducedMotion;
};

// The process-wide instance.
PlatformAppearance &platformAppearance();

// The process-wide instance begins asking for the motion request now, beside
// the rest of the start: the first frame needs the answer (the splash shows
// its final composition at once when motion is reduced), and the desktop's
// settings tool takes a while to answer.
void prefetchPlatformAppearance();

} // namespace vel
