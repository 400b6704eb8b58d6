/*
 * Here a test sets state and looks at what happened. The appearance fake and the launcher answer
 * from public fields that may be changed between calls. The fullscreen and inset fakes keep one
 * value and signal only when it changes, so a PlatformPorts they are installed in relays real
 * changes alone.
 */
#pragma once
// Stand-ins for the platform ports, for tests: they record what was asked and
// answer what the test sets.

#include "core/platform/fullscreen_port.h"
#include "core/platform/platform_appearance.h"
#include "core/platform/safe_area.h"

#include <QStringList>
#include <QUrl>

namespace vel {

class FakePlatformAppearance final : public PlatformAppearance {
public:
    bool prefersDark() override {
        ++prefersDarkCalls;
        return dark;
    }
    bool reducedMotion() override { return reduced; }

    bool dark = true;
    bool reduced = false;
    int prefersDarkCalls = 0;
};

// A launch function for LauncherExternalLinkPort that records every URL.
struct FakeLauncher {
    QList<QUrl> launched;
    bool answer = true;
    // The callable holds a pointer to this object, so the FakeLauncher must outlive it and stay
    // where it is. `answer` is read at each launch.
    auto function() {
        return [this](const QUrl &url) {
            launched.append(url);
            return answer;
        };
    }
};

class FakeFullscreenPort final : public FullscreenPort {
    Q_OBJECT
public:
    using FullscreenPort::FullscreenPort;
    bool isSupported() const override { return true; }
    bool isFullscreen() const override { return m_fullscreen; }
    void setFullscreen(bool fullscreen) override {
        // Counted before the comparison: asking for true twice gives two requests but one signal.
        ++requests;
        if (fullscreen == m_fullscreen) return;
        m_fullscreen = fullscreen;
        emit fullscreenChanged();
    }
    int requests = 0;

private:
    bool m_fullscreen = false;
};

class FakeSafeAreaInsetSource final : public SafeAreaInsetSource {
    Q_OBJECT
public:
    using SafeAreaInsetSource::SafeAreaInsetSource;
    QMarginsF insets() const override { return m_insets; }
    void setInsets(QMarginsF insets) {
        if (insets == m_insets) return;
        m_insets = insets;
        emit insetsChanged();
    }

private:
    QMarginsF m_insets;
};

} // namespace vel
