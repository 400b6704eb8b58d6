#pragma once
// The playback engine over libmpv. The engine owns the mpv core and talks to
// it only through the argument and typed-property API; libmpv's events reach
// it as queued calls on the UI event loop, so its values and signals are only
// touched there.

#include "core/playback/playback_engine.h"
#include "core/utils/shared_future.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <mpv/client.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vel {

// The mpv core; destroyed (mpv_terminate_destroy) with its last holder.
using MpvHandle = std::shared_ptr<mpv_handle>;

// What the video item draws from: the core its render context is made for and
// the bookkeeping of surfaces and render contexts. Created by the engine on
// first use; lives on the UI thread.
class MpvVideoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The playback engine hands out its video controller.")
    Q_PROPERTY(bool hasRenderContext READ hasRenderContext NOTIFY renderContextChanged)
    // The subtitle line on screen now, as plain text; the player draws it
    // itself (libmpv's own subtitle drawing is off).
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)

public:
    // The video item's renderer keeps a copy while its render context lives:
    // libmpv requires the context to be freed before the core is destroyed,
    // and the renderer can only free it on the render thread.
    MpvHandle handle() const { return m_handle; }

    bool hasRenderContext() const { return m_renderContexts > 0; }
    QString subtitleText() const { return m_subtitleText; }
    // Whether a video item in a window wants to show video.
    bool hasSurface() const { return m_surfaces > 0; }

    // Called by the video item on the UI thread.
    void attachSurface();
    void detachSurface();
    void renderContextCreated();
    void renderContextFreed();

signals:
    void renderContextChanged();
    void subtitleTextChanged();

private:
    friend class MpvEngine;
    MpvVideoController(MpvHandle handle, QObject *parent);

    void setSubtitleText(const QString &text) {
        if (text == m_subtitleText) return;
        m_subtitleText = text;
        emit subtitleTextChanged();
    }

    MpvHandle m_handle;
    QString m_subtitleText;
    int m_surfaces = 0;
    int m_renderContexts = 0;
};

class MpvEngine final : public PlaybackEngine {
    Q_OBJECT
public:
    struct Options {
        // libmpv's "ao"; empty keeps its default. Tests pass "null".
        QString audioOutput;
        // Certificate authorities for https (one PEM file); empty: the same
        // as the API client's, the system's plus the build's extra CA
        // (serviceMediaCaFile()). Verification is always on.
        QString caFile;
        // Also play libavfilter's generated sources, written "lavfi:<graph>"
        // or "av:lavfi:<graph>"; tests only.
        bool allowGeneratedSources = false;
    };

    // How far ahead of the position a video stream is read into memory.
    static constexpr int kVideoReadAheadSeconds = 20;

    explicit MpvEngine(QObject *parent = nullptr);
    explicit MpvEngine(Options options, QObject *parent = nullptr);
    ~MpvEngine() override;

    // False when libmpv could not be started; every operation then fails.
    bool isAvailable() const { return static_cast<bool>(m_mpv); }

    const Listenable<Micros> &positionListenable() const override { return m_position; }
    const Listenable<Micros> &durationListenable() const override { return m_duration; }
    const Listenable<bool> &bufferingListenable() const override { return m_buffering; }
    const Listenable<double> &speedListenable() const override { return m_speed; }
    const Listenable<double> &volumeListenable() const override { return m_volume; }

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    // Completes when libmpv has restarted playback at the new position.
    QCoro::Task<> seek(Micros position) override;
    void setVolume(double volume) override;
    void setSpeed(double rate) override;
    QCoro::Task<> setSubtitle(std::optional<QString> text) override;

    // Created on first use and kept; asking for it turns on hardware decoding.
    MpvVideoController *videoController();

    // A libmpv property as text (the decode statistics "estimated-vf-fps",
    // "container-fps", "frame-drop-count", "decoder-frame-drop-count",
    // "hwdec-current" …); nothing when it cannot be read now.
    std::optional<QString> propertyText(const QString &name) const;

protected:
    // Opens the video address, else the audio address: http and https with a
    // host, or a local file. Completes once the media is open and positioned,
    // or once libmpv gave up on it; that failure arrives on errorStream, as
    // every failure of the media itself does, so that recovery can retry it.
    // Fails for an address it refuses to open.
    QCoro::Task<> loadSource(MediaSource source, Micros startAt) override;
    QCoro::Task<> loadSubtitleUri(QUrl uri, std::optional<QString> language) override;

private:
    struct Reply {
        int error = 0;
        qint64 entryId = -1; // "loadfile" answers with the playlist entry it made
    };
    struct Issued {
        quint64 id;
        SharedFuture<Reply> reply;
    };
    struct PendingLoad {
        quint64 generation = 0;
        quint64 replyId = 0;
        qint64 entryId = -1;
        bool fileLoaded = false;
        SharedFuture<void> opened;
    };

    static void onWakeup(void *self);
    void postDrain();
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void onPropertyChange(quint64 id, const mpv_event_property &property);
    void onLogMessage(const mpv_event_log_message &message);
    void onEndFile(const mpv_event_end_file &end);
    void onPlaybackRestart();
    // The file stopped at its end: played through, or cut off early.
    void onEndReached();
    std::optional<QString> lostStreamReason() const;
    void onRenderContextChanged();
    void reportPendingMediaError();
    void refreshPosition();
    void reportPosition(Micros position);
    void publishPosition(Micros position);
    void finishPendingLoad();
    void releaseSeekWaiters();
    void failEverythingPending(const PlaybackError &error);

    mpv_handle *requireHandle() const;
    QByteArray mediaTarget(const QUrl &address) const;
    Issued issueCommand(const QList<QByteArray> &args);
    Issued issueSetFlag(const char *name, bool value);
    Issued issueSetString(const char *name, const QByteArray &value);
    Issued track(quint64 id, int rc, const char *what);
    QCoro::Task<> runCommand(QList<QByteArray> args);
    QCoro::Task<> waitForRenderContext();

    Options m_options;
    MpvHandle m_mpv;
    std::atomic_bool m_drainPosted{false};
    bool m_draining = false;

    Listenable<Micros> m_position{Micros(0)};
    // libmpv reports the position dozens of times a second; every report
    // reaches the seek bars and redraws the window. Reports are passed on at
    // most a few times a second, the latest one last.
    QTimer m_positionReport;
    QElapsedTimer m_lastPositionReport;
    std::optional<Micros> m_heldPosition;
    Listenable<Micros> m_duration{Micros(0)};
    Listenable<bool> m_buffering{false};
    Listenable<double> m_speed{1.0};
    Listenable<double> m_volume{1.0};

    quint64 m_nextReplyId = 1;
    std::unordered_map<quint64, SharedFuture<Reply>> m_replies;
    quint64 m_loadGeneration = 0;
    std::optional<PendingLoad> m_load;
    qint64 m_startedEntry = -1;
    qint64 m_currentEntry = -1;
    bool m_eofReached = false;
    std::vector<SharedFuture<void>> m_seekWaiters;
    std::vector<SharedFuture<void>> m_renderContextWaiters;
    std::optional<int> m_pendingMediaError;
    // A stream that broke off: its end is a failure, reported like one.
    std::optional<QString> m_pendingStreamLoss;
    QString m_currentQuery;
    QStringList m_recentLog;
    // The connection's own failures (refused, reset, cut short) since this
    // file was opened: they tell a stream that broke off from one that ended.
    QStringList m_streamFailures;

    MpvVideoController *m_video = nullptr;
    QString m_subtitleText;
};

// libmpv stands in for the media player component the controller was
// specified against.
using MediaKitEngine = MpvEngine;

// Reads one libmpv property by name as text; nothing when it cannot be read or
// the engine is gone.
using MpvPropertyReader = std::function<std::optional<QString>(const QString &name)>;
MpvPropertyReader mpvPropertyReaderFor(MpvEngine &engine);

} // namespace vel
