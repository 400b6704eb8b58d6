/*
 * Couples playback to an audio session in both directions: a start or stop of playback activates
 * or releases the session, and the session's signals pause playback through the hooks. wire() sets
 * up both halves only after configure() has succeeded; until then m_activate and m_handler stay
 * empty, and requestFocus() and releaseFocus() do nothing.
 */
#include "audio_focus.h"

#include "core/playback/control/playback_controller.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace vel {

QCoro::Task<> LinuxAudioSession::configure(AudioSessionConfiguration) { co_return; }

void AudioInterruptionHandler::onInterruption() {
    if (!m_isPlaying()) return;
    m_interrupted = true;
    m_pause();
}

// After an interruption this does nothing until clearInterruption(), which the coordinator calls
// when playback starts again.
void AudioInterruptionHandler::onBecomingNoisy() {
    if (!m_interrupted && m_isPlaying()) m_pause();
}

AudioFocusCoordinator::AudioFocusCoordinator(Hooks hooks, AudioSession *session, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)) {
    if (session) (void)wire(session);
}

AudioFocusCoordinator::AudioFocusCoordinator(PlaybackController &playback, AudioSession *session, QObject *parent)
    : AudioFocusCoordinator(Hooks{[&playback] { return playback.isPlaying(); }, [&playback] { playback.toggle(false); }},
                            session, parent) {
    // Keeps the last playing state between `changed` signals, so that only a flip from playing to
    // stopped or back touches the focus.
    auto wasPlaying = std::make_shared<bool>(playback.isPlaying());
    connect(&playback, &PlaybackController::changed, this, [this, &playback, wasPlaying] {
        const bool playing = playback.isPlaying();
        if (playing == *wasPlaying) return;
        *wasPlaying = playing;
        if (playing) {
            // An interruption pause is resumed by nothing but the user.
            if (m_handler) m_handler->clearInterruption();
            requestFocus();
        } else {
            releaseFocus();
        }
    });
}

QString AudioFocusCoordinator::failureMessage(const QString &error) {
    return QStringLiteral("Initialising the audio session failed; playback continues without it: %1").arg(error);
}

QCoro::Task<> AudioFocusCoordinator::wire(AudioSession *session) {
    // configure() may suspend, and either object may be gone when it resumes, so both pointers are
    // checked before a member is touched.
    QPointer<AudioFocusCoordinator> self(this);
    QPointer<AudioSession> guard(session);
    try {
        const AudioSessionConfiguration configuration;
        co_await session->configure(configuration);
        if (!self || !guard) co_return;
        if (!m_activate) m_activate = [guard](bool active) {
            if (guard) guard->setActive(active);
        };
        // Must exist before the connections below, whose slots use m_handler without a null check.
        m_handler = std::make_unique<AudioInterruptionHandler>(m_hooks.isPlaying, [this] { pause(); });
        connect(session, &AudioSession::interruption, this, [this] { m_handler->onInterruption(); });
        connect(session, &AudioSession::becomingNoisy, this, [this] { m_handler->onBecomingNoisy(); });
    } catch (const std::exception &e) {
        qDebug().noquote() << failureMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        qDebug().noquote() << failureMessage(QStringLiteral("unknown error"));
    }
}

void AudioFocusCoordinator::requestFocus() {
    if (m_activate) m_activate(true);
}

void AudioFocusCoordinator::releaseFocus() {
    if (m_activate) m_activate(false);
}

void AudioFocusCoordinator::pause() {
    // The hook toggles, so calling it while paused would start playback.
    if (m_hooks.isPlaying()) m_hooks.toggle();
}

} // namespace vel
