#pragma once
// Playback and the platform's audio session: the session is active while
// something plays, and an interruption or the output becoming noisy
// (headphones unplugged) pauses playback.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vel {

class PlaybackController;

// What the program asks of the platform: a music player that lets others duck
// it for a moment (transient focus, gain type 3) and is not paused when ducked.
struct AudioSessionConfiguration {
    enum class Category { playback };
    enum class Mode { defaultMode };
    enum class Usage { media };
    enum class Content { music };
    Category category = Category::playback;
    Mode mode = Mode::defaultMode;
    Usage usage = Usage::media;
    Content content = Content::music;
    int flags = 0;
    int focusGainType = 3;
    bool pausesWhenDucked = false;
};

// The platform's audio session.
class AudioSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Throws when the platform refuses.
    virtual QCoro::Task<> configure(AudioSessionConfiguration configuration) = 0;
    virtual void setActive(bool active) = 0;

signals:
    // The beginning or the end of an interruption.
    void interruption();
    void becomingNoisy();
};

// Linux desktops mix every program's audio and have no focus to ask for: the
// session accepts everything and never interrupts.
class LinuxAudioSession final : public AudioSession {
    Q_OBJECT
public:
    using AudioSession::AudioSession;
    QCoro::Task<> configure(AudioSessionConfiguration configuration) override;
    void setActive(bool) override {}
};

class AudioInterruptionHandler {
public:
    AudioInterruptionHandler(std::function<bool()> isPlaying, std::function<void()> pause)
        : m_isPlaying(std::move(isPlaying)), m_pause(std::move(pause)) {}

    void onInterruption();
    void onBecomingNoisy();
    // The user played again, so a later unplugging pauses once more.
    void clearInterruption() { m_interrupted = false; }
    bool interrupted() const { return m_interrupted; }

private:
    std::function<bool()> m_isPlaying;
    std::function<void()> m_pause;
    bool m_interrupted = false;
};

class AudioFocusCoordinator : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> isPlaying;
        // The controller's toggle, not as a user action.
        std::function<void()> toggle;
    };

    // Configures `session` asynchronously; without success everything here
    // stays silent and playback is unaffected.
    AudioFocusCoordinator(Hooks hooks, AudioSession *session, QObject *parent = nullptr);
    // Follows the controller: focus when it starts playing, release when it
    // stops, and a cleared interruption when it plays again.
    AudioFocusCoordinator(PlaybackController &playback, AudioSession *session, QObject *parent = nullptr);

    void requestFocus();
    void releaseFocus();
    // If playing: pause, not as a user action (the intent stays playing).
    void pause();

    bool isConfigured() const { return static_cast<bool>(m_activate); }
    // Null until the session is configured.
    AudioInterruptionHandler *interruptionHandler() const { return m_handler.get(); }

    static QString failureMessage(const QString &error);

private:
    QCoro::Task<> wire(AudioSession *session);

    Hooks m_hooks;
    std::function<void(bool)> m_activate;
    std::unique_ptr<AudioInterruptionHandler> m_handler;
};

} // namespace vel
