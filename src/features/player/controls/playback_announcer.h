#pragma once
// Speaks playback changes to screen readers while the full player is open: a
// new item, play, pause, end, lasting buffering and errors, plus texts the
// player's parts hand in (the countdown, committed seeks). Polite texts are
// limited to one a second, the latest held one spoken when the second ends;
// errors go out at once and assertively.

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class PlaybackController;

// The platform's announcement service.
class AnnouncementPort {
public:
    virtual ~AnnouncementPort() = default;
    virtual bool supported() const = 0;
    virtual void announce(const QString &text, Qt::LayoutDirection direction, bool assertive) = 0;
};

// Qt 6.4 has no announcement call: the live region of the view speaks instead.
class UnsupportedAnnouncementPort final : public AnnouncementPort {
public:
    bool supported() const override { return false; }
    void announce(const QString &, Qt::LayoutDirection, bool) override {}
};

class PlaybackAnnouncerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // The live region's text; empty before the first fallback announcement.
    Q_PROPERTY(QString liveText READ liveText NOTIFY liveTextChanged)
    Q_PROPERTY(bool liveAssertive READ liveAssertive NOTIFY liveTextChanged)

public:
    static constexpr Millis kGap{1000};
    static constexpr Millis kBufferingDelay{1000};

    // The process-wide controller and scheduler, no platform service.
    explicit PlaybackAnnouncerState(QObject *parent = nullptr);
    PlaybackAnnouncerState(PlaybackController &playback, Scheduler &scheduler, AnnouncementPort *port,
                           std::function<QString()> localeName, QObject *parent = nullptr);
    ~PlaybackAnnouncerState() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    QString liveText() const { return m_liveText.value_or(QString()); }
    bool liveAssertive() const { return m_liveAssertive; }

    Q_INVOKABLE void announce(const QString &text);
    Q_INVOKABLE void announceSeek(double fraction);
    // Paced: polite texts at most one a second, assertive ones at once.
    void say(const QString &text, bool assertive = false);
    Q_INVOKABLE void unmount();

signals:
    void enabledChanged();
    void liveTextChanged();

private:
    struct Snapshot {
        bool buffering = false;
        bool ended = false;
        int errorOccurrence = 0;
        bool loading = false;
        bool playing = false;
        std::optional<QString> itemId;
    };
    Snapshot read(const std::optional<Snapshot> &previous) const;
    void onPlayback();
    void send(const QString &text, bool assertive);
    void onGapEnd();
    void dropQueued();
    QString locale() const;

    PlaybackController &m_playback;
    Scheduler &m_scheduler;
    AnnouncementPort *m_port;
    std::unique_ptr<AnnouncementPort> m_ownPort;
    std::function<QString()> m_localeName;
    bool m_enabled = true;
    bool m_mounted = true;
    Snapshot m_last;
    TimerHandle m_bufferingTimer;
    TimerHandle m_gapTimer;
    std::optional<QString> m_queued;
    std::optional<QString> m_liveText;
    bool m_liveAssertive = false;
    bool m_parity = false;
    LifeToken m_life;
};

} // namespace vel
