#pragma once

// The app's window as a member uses it: the session and the profile gate
// wired as the app wires them, optionally the real engine with no sound
// device, and the emulator's sample listener one call away.

#include "app/app_fonts.h"
#include "app/bootstrap/port_wiring.h"
#include "core/l10n/app_language.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/control/playback_defaults.h"
#include "core/playback/session/player_overlay_controller.h"
#include "core/widgets/chrome/chrome_ports.h"
#include "core/widgets/modals/modal_controller.h"
#include "features/auth/auth_controller.h"
#include "app_window_rig.h"
#include "support/wait.h"

namespace vel::test {

class MemberWindowFixture : public KeyedWindowFixture {
protected:
    // Opens the window; with `realEngine`, plays through libmpv into no
    // sound device.
    bool openMemberWindow(bool realEngine) {
        loadAppFonts();
        if (realEngine) {
            useRealPlaybackEngine();
            playbackDefaults().realEngineAudioOutput = QStringLiteral("null");
        }
        static AuthSessionPort session(demoAuthController());
        chrome::installSessionPort(&session);
        // Play goes through the profile gate, which opens the full player.
        installServicePorts();
        return openWindow();
    }
    void closeMemberWindow() {
        closePlayer();
        signOut();
        closeWindow();
        chrome::installSessionPort(nullptr);
        appLanguage().setCode(QStringLiteral("en"));
    }
    // What a case may leave open for the next: sheets, the full player, the
    // session.
    void closePlayer() {
        for (int i = 0; i < 5 && ModalController::instance().dismissTop(); ++i) {}
        demoPlayerOverlay().close();
        demoPlayback().closeSession();
    }
    bool signIn() {
        if (demoAuthController().signedIn()) return true;
        return waitForOrThrow(demoAuthController().login(QStringLiteral("keys@example.com"),
                                                         QStringLiteral("keys-pass-1")));
    }
    void signOut() {
        if (demoAuthController().signedIn()) waitForOrThrow(demoAuthController().logout(false));
    }
    // The QML warnings a case printed, as a failure message; empty for none.
    QString warningsReport() const {
        return m_guard->warnings().isEmpty() ? QString() : QStringLiteral("QML warnings:\n") + m_guard->report();
    }
};

} // namespace vel::test
