#pragma once
// The desktop media session's gateway on Linux: the freedesktop MPRIS
// interfaces (org.mpris.MediaPlayer2 and its .Player) on the session bus.
// Desktop shells, lock screens and media-key daemons all read these.

#include "desktop_media_session.h"

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace vel {

class MprisDesktopMediaSessionGateway final : public DesktopMediaSessionGateway {
    Q_OBJECT
public:
    static constexpr auto kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr auto kPlayerInterface = "org.mpris.MediaPlayer2.Player";

    struct Options {
        // After "org.mpris.MediaPlayer2."; a second instance adds ".instance<pid>".
        QString busNameSuffix = QStringLiteral("velnoria");
        QString identity = QStringLiteral("Velnoria");
    };

    explicit MprisDesktopMediaSessionGateway(Options options, QObject *parent = nullptr);
    ~MprisDesktopMediaSessionGateway() override;

    bool isUnavailable() const override { return m_unavailable; }
    void updateMetadata(const DesktopMediaMetadata &metadata) override;
    void clearMetadata() override;
    void updatePlaybackState(const DesktopMediaPlaybackState &state) override;

    // The position MPRIS readers ask for at any moment; without it, the
    // position of the last update.
    void setLivePosition(std::function<Millis()> position) { m_livePosition = std::move(position); }
    // The bus name taken; empty before the first update or when unavailable.
    QString busName() const { return m_busName; }

    // For the adaptors.
    QVariantMap metadataMap() const;
    QString playbackStatus() const;
    qlonglong positionMicros() const;
    bool hasItem() const { return m_metadata.has_value(); }
    const Options &options() const { return m_options; }
    void press(DesktopMediaControlAction action) { emit controlAction(action); }

    // A track id object path for the current track (only [A-Za-z0-9_] may appear in a path).
    static QDBusObjectPath trackIdFor(const QString &title, const QString &artist);

private:
    bool ensureRegistered();
    void emitPlayerChanged(const QVariantMap &changed);

    Options m_options;
    bool m_unavailable = false;
    bool m_attempted = false;
    QString m_busName;
    QObject *m_exported = nullptr;
    std::optional<DesktopMediaMetadata> m_metadata;
    DesktopMediaPlaybackState m_state;
    std::function<Millis()> m_livePosition;
};

} // namespace vel
