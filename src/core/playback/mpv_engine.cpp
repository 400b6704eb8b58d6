#include "core/playback/mpv_engine.h"
#include "core/platform/heap_release.h"

#include "core/network/service_ca_bundle.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QDir>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cmath>

namespace vel {

namespace {

using Micros = std::chrono::microseconds;

// Observed property ids (libmpv echoes them as the event's reply_userdata).
enum ObservedProperty : quint64 {
    kTimePos = 1,
    kDuration,
    kPausedForCache,
    kVolume,
    kEofReached,
    kSubText,
};

constexpr int kMaxEventsPerTurn = 500;
constexpr int kRecentLogLines = 4;
// A video item that is not shown never makes a render context; a load does not
// wait for one longer than this (the video output switches on when it arrives).
constexpr int kRenderContextWaitMs = 3000;
// A seek whose restart never comes (the media ended meanwhile) stops waiting.
constexpr int kSeekRestartWaitMs = 10000;
// How often a playing position is passed on: four times a second moves a
// seek bar smoothly enough and turns the seconds of its times on time.
constexpr int kPositionReportMs = 250;
// An end further than this before the file's length, after the connection
// failed, is where the stream broke off rather than where the media ends.
constexpr Micros kLostStreamMargin = std::chrono::seconds(1);
constexpr int kStreamFailureLines = 2;

Micros secondsToMicros(double seconds) { return Micros(std::llround(seconds * 1e6)); }

// A film's stream reads ahead a bounded time rather than the whole byte
// budget: at 1080p rates the budget alone is most of a minute held in memory,
// where a third of a minute is ample for a stream to ride out a slow patch.
QList<QByteArray> videoFileOptions() {
    return {QByteArrayLiteral("cache-secs=") + QByteArray::number(MpvEngine::kVideoReadAheadSeconds)};
}

// A song or an episode of a podcast is only heard: a picture inside the file
// (a cover) is neither decoded nor kept, the player shows the catalogue's.
QList<QByteArray> audioFileOptions() { return {QByteArrayLiteral("vid=no")}; }

QByteArray secondsText(Micros position) {
    return QByteArray::number(static_cast<double>(position.count()) / 1e6, 'f', 6);
}

PlaybackFailure failure(const QString &text) { return PlaybackFailure(PlaybackError(text, classifyNativePlaybackError(text))); }

PlaybackFailure mpvFailure(const char *what, int rc) {
    return failure(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(mpv_error_string(rc))));
}

void ensureAlive(const QPointer<MpvEngine> &self) {
    if (!self) throw failure(QStringLiteral("the playback engine was destroyed"));
}

void throwIfFailed(int error, const char *what) {
    if (error < 0) throw mpvFailure(what, error);
}

bool isRemoteScheme(const QString &scheme) { return scheme == QLatin1String("http") || scheme == QLatin1String("https"); }

// An address libmpv may open as it is: http(s) with a host, or an absolute
// local path (given as a file URL or as a bare path). Everything else would let
// a catalog entry reach libmpv's other protocols and is refused.
std::optional<QByteArray> safeTarget(const QUrl &address) {
    if (!address.isValid()) return std::nullopt;
    const QString scheme = address.scheme().toLower();
    if (isRemoteScheme(scheme)) {
        if (address.host().isEmpty()) return std::nullopt;
        return address.toEncoded(QUrl::FullyEncoded);
    }
    QString path;
    if (address.isLocalFile()) path = address.toLocalFile();
    else if (scheme.isEmpty() && address.host().isEmpty()) path = address.path();
    if (!path.isEmpty() && QDir::isAbsolutePath(path)) return QDir::cleanPath(path).toUtf8();
    return std::nullopt;
}

// A line of the connection itself: libmpv's stream layer, or one of
// libavformat's network protocols ("tcp: Connection … refused", "http: Stream
// ends prematurely …"). The demuxer's and the decoders' complaints about what
// a cut left behind say nothing about the connection.
bool isConnectionFailure(const QString &prefix, const QString &text) {
    if (prefix == QLatin1String("stream")) return true;
    if (prefix != QLatin1String("ffmpeg")) return false;
    for (const char *protocol : {"tcp:", "http:", "https:", "tls:"})
        if (text.startsWith(QLatin1String(protocol))) return true;
    return false;
}

PlaybackFailure refused(const QUrl &address) {
    const QString scheme = address.scheme().isEmpty() ? QStringLiteral("(none)") : address.scheme();
    return failure(QStringLiteral("unsupported address scheme: %1").arg(scheme));
}

} // namespace

// --- MpvVideoController ---------------------------------------------------

MpvVideoController::MpvVideoController(MpvHandle handle, QObject *parent)
    : QObject(parent), m_handle(std::move(handle)) {}

void MpvVideoController::attachSurface() { ++m_surfaces; }

void MpvVideoController::detachSurface() { m_surfaces = std::max(0, m_surfaces - 1); }

void MpvVideoController::renderContextCreated() {
    ++m_renderContexts;
    if (m_renderContexts == 1) emit renderContextChanged();
}

void MpvVideoController::renderContextFreed() {
    if (m_renderContexts == 0) return;
    --m_renderContexts;
    if (m_renderContexts == 0) emit renderContextChanged();
}

// --- MpvEngine ------------------------------------------------------------

MpvEngine::MpvEngine(QObject *parent) : MpvEngine(Options{}, parent) {}

MpvEngine::MpvEngine(Options options, QObject *parent) : PlaybackEngine(parent), m_options(std::move(options)) {
    m_positionReport.setSingleShot(true);
    connect(&m_positionReport, &QTimer::timeout, this, [this] {
        if (m_heldPosition && !m_load) publishPosition(*m_heldPosition);
        m_heldPosition.reset();
    });
    // libmpv parses numbers with the C library; Qt sets the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle *raw = mpv_create();
    if (!raw) {
        qCWarning(lcPlayback) << "libmpv could not be created";
        return;
    }
    MpvHandle handle(raw, [](mpv_handle *h) { mpv_terminate_destroy(h); });

    // The same trust as the API client: the system's CAs plus the build's extra CA.
    const QString caFile = m_options.caFile.isEmpty() ? serviceMediaCaFile() : m_options.caFile;
    const QList<std::pair<const char *, QByteArray>> settings = {
        {"config", "no"},
        {"terminal", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"tls-verify", "yes"},
        {"tls-ca-file", caFile.toUtf8()},
        // Without it the end of a file unloads it and the end cannot be observed.
        {"keep-open", "yes"},
        {"idle", "yes"},
        {"pause", "yes"},
        // Nothing from the user's own mpv: no remembered positions, no
        // subtitle files picked up beside a downloaded file.
        {"resume-playback", "no"},
        {"sub-auto", "no"},
        // The player draws subtitles from "sub-text" in its own style and size.
        {"sub-visibility", "no"},
        // No window of libmpv's own: audio plays without one, and the video item
        // switches to "libmpv" once its render context exists.
        {"vo", "null"},
        {"force-window", "no"},
        {"audio-client-name", "Velnoria"},
        {"ao", m_options.audioOutput.toUtf8()},
        // Streams come over HTTP, where libmpv's own cache would hold up to
        // 150 MiB ahead and 50 MiB behind: a whole film in memory. 32 MiB is
        // still most of a minute of 1080p ahead, and 16 MiB behind keeps a
        // step back by the seek keys in memory; anything further is one range
        // request away. Nothing is fetched for the next item of the queue.
        {"demuxer-max-bytes", "32MiB"},
        {"demuxer-max-back-bytes", "16MiB"},
        {"prefetch-playlist", "no"},
        // libmpv's own scripts (statistics, console, conditional profiles)
        // answer key bindings that are off here; each would keep a Lua
        // interpreter and its thread for nothing.
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
    };
    for (const auto &[name, value] : settings) {
        if (value.isEmpty()) continue;
        if (const int rc = mpv_set_option_string(raw, name, value.constData()); rc < 0) {
            qCWarning(lcPlayback) << "libmpv option" << name << "refused:" << mpv_error_string(rc);
        }
    }
    if (const int rc = mpv_initialize(raw); rc < 0) {
        qCWarning(lcPlayback) << "libmpv could not be initialised:" << mpv_error_string(rc);
        return;
    }
    // Warnings carry the details ("HTTP error 404 …") that libmpv's own end-of-
    // file error codes leave out.
    mpv_request_log_messages(raw, "warn");
    mpv_observe_property(raw, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(raw, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(raw, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(raw, kVolume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(raw, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(raw, kSubText, "sub-text", MPV_FORMAT_STRING);
    m_mpv = std::move(handle);
    mpv_set_wakeup_callback(raw, &MpvEngine::onWakeup, this);
}

MpvEngine::~MpvEngine() {
    if (m_mpv) {
        // Returns only when no callback runs any more, so none can reach a
        // half-destroyed engine.
        mpv_set_wakeup_callback(m_mpv.get(), nullptr, nullptr);
        // A video item may keep the core alive until its render thread frees the
        // render context; it must not keep playing meanwhile.
        const char *stop[] = {"stop", nullptr};
        mpv_command(m_mpv.get(), stop);
    }
    failEverythingPending(PlaybackError(QStringLiteral("the playback engine was destroyed"), PlaybackErrorCode::unknown));
}

// --- events ---------------------------------------------------------------

// Runs on a libmpv thread: it only posts the drain to the UI thread.
void MpvEngine::onWakeup(void *self) { static_cast<MpvEngine *>(self)->postDrain(); }

void MpvEngine::postDrain() {
    if (m_drainPosted.exchange(true)) return;
    QMetaObject::invokeMethod(this, &MpvEngine::drainEvents, Qt::QueuedConnection);
}

void MpvEngine::drainEvents() {
    m_drainPosted.store(false);
    // A listener that spins a nested event loop must not drain underneath the
    // outer loop: libmpv's event pointer is only valid until the next wait.
    if (!m_mpv || m_draining) return;
    m_draining = true;
    const QPointer<MpvEngine> self(this);
    for (int n = 0; n < kMaxEventsPerTurn; ++n) {
        const mpv_event *event = mpv_wait_event(m_mpv.get(), 0);
        if (event->event_id == MPV_EVENT_NONE) {
            m_draining = false;
            reportPendingMediaError();
            return;
        }
        try {
            handleEvent(*event);
        } catch (...) {
            printWithPrefix(QStringLiteral("mpv event handling failed: "), describeException(std::current_exception()));
        }
        if (!self) return; // a listener destroyed the engine
    }
    m_draining = false;
    postDrain(); // leave room for the rest of the event loop, then go on
}

void MpvEngine::handleEvent(const mpv_event &event) {
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE:
        onLogMessage(*static_cast<const mpv_event_log_message *>(event.data));
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        onPropertyChange(event.reply_userdata, *static_cast<const mpv_event_property *>(event.data));
        break;
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        const auto it = m_replies.find(event.reply_userdata);
        if (it == m_replies.end()) break;
        Reply reply{event.error, -1};
        if (event.event_id == MPV_EVENT_COMMAND_REPLY) {
            const mpv_node &result = static_cast<const mpv_event_command *>(event.data)->result;
            if (result.format == MPV_FORMAT_NODE_MAP) {
                for (int i = 0; i < result.u.list->num; ++i) {
                    const mpv_node &value = result.u.list->values[i];
                    if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0 && value.format == MPV_FORMAT_INT64)
                        reply.entryId = value.u.int64;
                }
            }
        }
        // The entry must be known before this drain goes on to the file's own
        // events; the awaiting coroutine only resumes on a later turn.
        if (m_load && m_load->replyId == event.reply_userdata) m_load->entryId = reply.entryId;
        SharedFuture<Reply> future = it->second;
        m_replies.erase(it);
        future.setValue(reply);
        break;
    }
    case MPV_EVENT_START_FILE:
        m_startedEntry = static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id;
        break;
    case MPV_EVENT_FILE_LOADED:
        if (m_load && m_load->entryId >= 0 && m_load->entryId == m_startedEntry) {
            m_load->fileLoaded = true;
            m_currentEntry = m_startedEntry;
        }
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        onPlaybackRestart();
        break;
    case MPV_EVENT_END_FILE:
        onEndFile(*static_cast<const mpv_event_end_file *>(event.data));
        break;
    case MPV_EVENT_SHUTDOWN:
        failEverythingPending(PlaybackError(QStringLiteral("libmpv shut down"), PlaybackErrorCode::unknown));
        break;
    default:
        break;
    }
}

void MpvEngine::onPropertyChange(quint64 id, const mpv_event_property &property) {
    const bool isDouble = property.format == MPV_FORMAT_DOUBLE;
    const bool isFlag = property.format == MPV_FORMAT_FLAG;
    switch (id) {
    case kTimePos:
        // While a load runs the requested start stays on show.
        if (isDouble && !m_load) reportPosition(secondsToMicros(*static_cast<const double *>(property.data)));
        break;
    case kDuration:
        if (isDouble && *static_cast<const double *>(property.data) > 0)
            m_duration.set(secondsToMicros(*static_cast<const double *>(property.data)));
        break;
    case kPausedForCache:
        m_buffering.set(isFlag && *static_cast<const int *>(property.data) != 0);
        break;
    case kVolume:
        if (isDouble) {
            // Rounded so that a volume set here and echoed back compares equal.
            const double volume = *static_cast<const double *>(property.data) / 100.0;
            m_volume.set(std::round(volume * 1e6) / 1e6);
        }
        break;
    case kSubText:
        m_subtitleText = property.format == MPV_FORMAT_STRING && property.data
                             ? QString::fromUtf8(*static_cast<const char *const *>(property.data))
                             : QString();
        if (m_video) m_video->setSubtitleText(m_subtitleText);
        break;
    case kEofReached: {
        const bool reached = isFlag && *static_cast<const int *>(property.data) != 0;
        if (reached && !m_eofReached && !m_load) {
            refreshPosition(); // the last position report may be a frame short of the end
            onEndReached();
        } else if (!reached) {
            m_eofReached = false;
        }
        break;
    }
    default:
        break;
    }
}

void MpvEngine::onLogMessage(const mpv_event_log_message &message) {
    const QString level = QString::fromUtf8(message.level);
    const QString prefix = QString::fromUtf8(message.prefix);
    const bool severe = level == QLatin1String("error") || level == QLatin1String("fatal");
    // Protocol and demuxer warnings name the cause (an HTTP status, a refused
    // connection); other warnings are noise for an error text.
    const bool relevant = severe || prefix.startsWith(QLatin1String("ffmpeg")) || prefix == QLatin1String("stream");
    if (!relevant) return;
    const QString text = redactUrlQueries(QString::fromUtf8(message.text).trimmed(), m_currentQuery);
    if (text.isEmpty()) return;
    qCDebug(lcPlayback).noquote() << "libmpv" << level << prefix << text;
    m_recentLog.append(text);
    while (m_recentLog.size() > kRecentLogLines) m_recentLog.removeFirst();
    if (severe && isConnectionFailure(prefix, text)) {
        m_streamFailures.append(text);
        while (m_streamFailures.size() > kStreamFailureLines) m_streamFailures.removeFirst();
    }
}

void MpvEngine::onEndFile(const mpv_event_end_file &end) {
    const bool failed = end.reason == MPV_END_FILE_REASON_ERROR;
    if (m_load && m_load->entryId >= 0 && end.playlist_entry_id == m_load->entryId) {
        if (failed) m_pendingMediaError = end.error;
        finishPendingLoad();
        m_currentEntry = -1;
        return;
    }
    if (end.playlist_entry_id != m_currentEntry) return; // a replaced or stopped entry
    m_currentEntry = -1;
    releaseSeekWaiters();
    if (failed) {
        m_pendingMediaError = end.error;
    } else if (end.reason == MPV_END_FILE_REASON_EOF && !m_eofReached) {
        // keep-open normally holds the file at its end; a stream that ends
        // anyway has still played to its end, unless it broke off.
        onEndReached();
    }
}

// When the connection drops, libmpv reconnects a few times (about 11 s in
// all) and then takes what it has for the whole file: it plays the rest of
// its buffer and stops at the last frame, reporting the end of the file as if
// the media had ended there. Such an end, well short of the length and after
// the connection failed, is a failure of the stream, so that recovery reloads
// it at the position instead of the queue moving on.
void MpvEngine::onEndReached() {
    m_eofReached = true;
    if (const auto lost = lostStreamReason()) {
        m_pendingStreamLoss = *lost; // reported with the rest of this turn's failures
        return;
    }
    emit completedStream();
}

std::optional<QString> MpvEngine::lostStreamReason() const {
    if (m_streamFailures.isEmpty()) return std::nullopt;
    const Micros length = m_duration.value();
    const Micros at = m_heldPosition.value_or(m_position.value());
    if (length <= Micros(0) || length - at <= kLostStreamMargin) return std::nullopt;
    return QStringLiteral("connection lost: ") + m_streamFailures.join(QStringLiteral("; "));
}

void MpvEngine::onPlaybackRestart() {
    const bool loadDone = m_load && m_load->fileLoaded;
    if (m_load && !loadDone) return;
    if (loadDone) {
        finishPendingLoad();
    } else {
        // A seek leaves the end; libmpv may not report the flag's short drop
        // to false, only the next end.
        m_eofReached = false;
    }
    refreshPosition();
    releaseSeekWaiters();
    if (loadDone) {
        // End reports are held back while a load runs; a start at or past the
        // end has already reached it.
        int eof = 0;
        if (mpv_get_property(m_mpv.get(), "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0 && eof != 0 && !m_eofReached)
            onEndReached();
    }
}

// libmpv hands out log messages only when no other event is queued, so the
// lines that explain a failed file arrive after its end; the error is reported
// once the queue is empty.
void MpvEngine::reportPendingMediaError() {
    QString text;
    if (m_pendingMediaError) {
        text = QString::fromUtf8(mpv_error_string(*m_pendingMediaError));
        if (!m_recentLog.isEmpty()) text += QStringLiteral(": ") + m_recentLog.join(QStringLiteral("; "));
    } else if (m_pendingStreamLoss) {
        text = *m_pendingStreamLoss;
    } else {
        return;
    }
    m_pendingMediaError.reset();
    m_pendingStreamLoss.reset();
    text = redactUrlQueries(text, m_currentQuery);
    m_recentLog.clear();
    qCWarning(lcPlayback).noquote() << "playback failed:" << text;
    emit errorStream(PlaybackError(text, classifyNativePlaybackError(text)));
}

void MpvEngine::refreshPosition() {
    if (!m_mpv || m_load) return;
    double seconds = 0;
    if (mpv_get_property(m_mpv.get(), "time-pos", MPV_FORMAT_DOUBLE, &seconds) >= 0)
        publishPosition(secondsToMicros(seconds));
}

void MpvEngine::reportPosition(Micros position) {
    if (m_positionReport.isActive()) {
        m_heldPosition = position;
        return;
    }
    const qint64 since = m_lastPositionReport.isValid() ? m_lastPositionReport.elapsed() : kPositionReportMs;
    if (since >= kPositionReportMs) {
        publishPosition(position);
        return;
    }
    m_heldPosition = position;
    m_positionReport.start(int(kPositionReportMs - since));
}

// Passes a position on at once; a held, older report is dropped.
void MpvEngine::publishPosition(Micros position) {
    m_positionReport.stop();
    m_heldPosition.reset();
    m_lastPositionReport.start();
    m_position.set(position);
}

void MpvEngine::finishPendingLoad() {
    if (!m_load) return;
    SharedFuture<void> opened = m_load->opened;
    m_load.reset();
    opened.setValue();
}

void MpvEngine::releaseSeekWaiters() {
    auto waiters = std::move(m_seekWaiters);
    m_seekWaiters.clear();
    for (auto &waiter : waiters) waiter.setValue();
}

void MpvEngine::failEverythingPending(const PlaybackError &error) {
    const auto exception = std::make_exception_ptr(PlaybackFailure(error));
    auto replies = std::move(m_replies);
    m_replies.clear();
    for (auto &[id, reply] : replies) reply.setError(exception);
    if (m_load) {
        SharedFuture<void> opened = m_load->opened;
        m_load.reset();
        opened.setError(exception);
    }
    for (auto *list : {&m_seekWaiters, &m_renderContextWaiters}) {
        auto waiters = std::move(*list);
        list->clear();
        for (auto &waiter : waiters) waiter.setError(exception);
    }
}

// --- requests -------------------------------------------------------------

mpv_handle *MpvEngine::requireHandle() const {
    if (!m_mpv) throw failure(QStringLiteral("libmpv is not available"));
    return m_mpv.get();
}

QByteArray MpvEngine::mediaTarget(const QUrl &address) const {
    if (auto target = safeTarget(address)) return *target;
    const QString scheme = address.scheme().toLower();
    // Written "lavfi:<graph>" or "av:<format>:<url>": QUrl cannot hold libmpv's
    // "av://lavfi:<graph>", whose graph it would take for a host and port.
    if (m_options.allowGeneratedSources && scheme == QLatin1String("av"))
        return QByteArrayLiteral("av://") + address.path(QUrl::FullyDecoded).toUtf8();
    if (m_options.allowGeneratedSources && scheme == QLatin1String("lavfi"))
        return QByteArrayLiteral("av://lavfi:") + address.path(QUrl::FullyDecoded).toUtf8();
    throw refused(address);
}

MpvEngine::Issued MpvEngine::track(quint64 id, int rc, const char *what) {
    if (rc < 0) throw mpvFailure(what, rc);
    SharedFuture<Reply> reply;
    m_replies.emplace(id, reply);
    return Issued{id, reply};
}

MpvEngine::Issued MpvEngine::issueCommand(const QList<QByteArray> &args) {
    mpv_handle *h = requireHandle();
    std::vector<const char *> argv;
    argv.reserve(args.size() + 1);
    for (const QByteArray &arg : args) argv.push_back(arg.constData());
    argv.push_back(nullptr);
    const quint64 id = m_nextReplyId++;
    return track(id, mpv_command_async(h, id, argv.data()), args.isEmpty() ? "command" : args.first().constData());
}

MpvEngine::Issued MpvEngine::issueSetFlag(const char *name, bool value) {
    mpv_handle *h = requireHandle();
    int flag = value ? 1 : 0;
    const quint64 id = m_nextReplyId++;
    return track(id, mpv_set_property_async(h, id, name, MPV_FORMAT_FLAG, &flag), name);
}

MpvEngine::Issued MpvEngine::issueSetString(const char *name, const QByteArray &value) {
    mpv_handle *h = requireHandle();
    const char *text = value.constData();
    const quint64 id = m_nextReplyId++;
    return track(id, mpv_set_property_async(h, id, name, MPV_FORMAT_STRING, &text), name);
}

QCoro::Task<> MpvEngine::runCommand(QList<QByteArray> args) {
    const QPointer<MpvEngine> self(this);
    const QByteArray name = args.value(0);
    const Issued issued = issueCommand(args);
    const Reply reply = co_await issued.reply;
    ensureAlive(self);
    throwIfFailed(reply.error, name.constData());
}

QCoro::Task<> MpvEngine::waitForRenderContext() {
    SharedFuture<void> ready;
    m_renderContextWaiters.push_back(ready);
    QTimer::singleShot(kRenderContextWaitMs, this, [ready]() mutable { ready.setValue(); });
    co_await ready;
}

// --- operations -----------------------------------------------------------

QCoro::Task<> MpvEngine::loadSource(MediaSource source, Micros startAt) {
    const std::optional<QUrl> address = source.videoUrl() ? source.videoUrl() : source.audioUrl();
    publishPosition(startAt);
    m_duration.set(source.duration());
    const quint64 generation = ++m_loadGeneration;
    finishPendingLoad(); // an earlier load that has not opened yet is replaced
    releaseSeekWaiters();
    requireHandle();
    const QPointer<MpvEngine> self(this);

    if (!address) {
        m_currentEntry = -1;
        m_currentQuery.clear();
        // Built apart from the co_await: GCC 12 cannot keep an initializer
        // list's array in a coroutine frame.
        QList<QByteArray> stop{QByteArrayLiteral("stop")};
        co_await runCommand(std::move(stop));
        co_return;
    }
    const QByteArray target = mediaTarget(*address);

    if (source.videoUrl() && m_video && m_video->hasSurface() && !m_video->hasRenderContext()) {
        co_await waitForRenderContext();
        ensureAlive(self);
        if (generation != m_loadGeneration) co_return; // a newer load took over
    }

    // Loading never starts playback.
    const Issued paused = issueSetFlag("pause", true);
    const Reply pauseReply = co_await paused.reply;
    ensureAlive(self);
    throwIfFailed(pauseReply.error, "pause");
    if (generation != m_loadGeneration) co_return;

    m_recentLog.clear();
    m_streamFailures.clear();
    m_pendingStreamLoss.reset();
    m_currentQuery = address->query(QUrl::FullyEncoded);
    m_eofReached = false;
    QList<QByteArray> args{QByteArrayLiteral("loadfile"), target, QByteArrayLiteral("replace")};
    // The start as an option of the file, so libmpv opens it there instead of
    // showing the beginning first.
    QList<QByteArray> fileOptions = source.videoUrl() ? videoFileOptions() : audioFileOptions();
    if (startAt > Micros(0)) fileOptions.append(QByteArrayLiteral("start=") + secondsText(startAt));
    args.append(fileOptions.join(','));
    const Issued issued = issueCommand(args);
    m_load = PendingLoad{generation, issued.id, -1, false, SharedFuture<void>()};
    const SharedFuture<void> opened = m_load->opened;

    const Reply reply = co_await issued.reply;
    ensureAlive(self);
    if (reply.error < 0) {
        if (m_load && m_load->generation == generation) m_load.reset();
        throwIfFailed(reply.error, "loadfile");
    }
    co_await opened;
    ensureAlive(self);
    // The file before this one, its cache and its decoders are gone now.
    heapTrimmer().request();
}

QCoro::Task<> MpvEngine::play() {
    const QPointer<MpvEngine> self(this);
    const Issued issued = issueSetFlag("pause", false);
    const Reply reply = co_await issued.reply;
    ensureAlive(self);
    throwIfFailed(reply.error, "play");
}

QCoro::Task<> MpvEngine::pause() {
    const QPointer<MpvEngine> self(this);
    const Issued issued = issueSetFlag("pause", true);
    const Reply reply = co_await issued.reply;
    ensureAlive(self);
    throwIfFailed(reply.error, "pause");
}

QCoro::Task<> MpvEngine::seek(Micros position) {
    const QPointer<MpvEngine> self(this);
    // Registered before the command: its restart may be drained in the same
    // turn as its reply, before this coroutine resumes.
    SharedFuture<void> restarted;
    m_seekWaiters.push_back(restarted);
    QTimer::singleShot(kSeekRestartWaitMs, this, [restarted]() mutable { restarted.setValue(); });
    const Issued issued = issueCommand({QByteArrayLiteral("seek"), secondsText(std::max(Micros(0), position)),
                                        QByteArrayLiteral("absolute+exact")});
    const Reply reply = co_await issued.reply;
    ensureAlive(self);
    if (reply.error < 0) {
        std::erase_if(m_seekWaiters, [&](const SharedFuture<void> &w) { return w.sameAs(restarted); });
        throwIfFailed(reply.error, "seek");
    }
    co_await restarted;
    ensureAlive(self);
}

void MpvEngine::setVolume(double volume) {
    const double clamped = std::clamp(volume, 0.0, 1.0);
    m_volume.set(clamped);
    if (!m_mpv) return;
    double scaled = clamped * 100.0;
    mpv_set_property_async(m_mpv.get(), 0, "volume", MPV_FORMAT_DOUBLE, &scaled);
}

void MpvEngine::setSpeed(double rate) {
    m_speed.set(rate);
    if (!m_mpv) return;
    double value = rate;
    mpv_set_property_async(m_mpv.get(), 0, "speed", MPV_FORMAT_DOUBLE, &value);
}

QCoro::Task<> MpvEngine::setSubtitle(std::optional<QString> text) {
    const QPointer<MpvEngine> self(this);
    if (!text) {
        const Issued issued = issueSetString("sid", QByteArrayLiteral("no"));
        const Reply reply = co_await issued.reply;
        ensureAlive(self);
        throwIfFailed(reply.error, "subtitles off");
        co_return;
    }
    // libmpv's memory stream: the argument is the subtitle itself, never a
    // file name it could open.
    QList<QByteArray> args{QByteArrayLiteral("sub-add"), QByteArrayLiteral("memory://") + text->toUtf8(),
                           QByteArrayLiteral("select")};
    co_await runCommand(std::move(args));
}

QCoro::Task<> MpvEngine::loadSubtitleUri(QUrl uri, std::optional<QString> language) {
    const auto target = safeTarget(uri);
    if (!target) throw refused(uri);
    QList<QByteArray> args{QByteArrayLiteral("sub-add"), *target, QByteArrayLiteral("select")};
    if (language) {
        args.append(language->toUtf8()); // title
        args.append(language->toUtf8());
    }
    co_await runCommand(std::move(args));
}

MpvVideoController *MpvEngine::videoController() {
    if (m_video) return m_video;
    m_video = new MpvVideoController(m_mpv, this);
    m_video->setSubtitleText(m_subtitleText);
    connect(m_video, &MpvVideoController::renderContextChanged, this, &MpvEngine::onRenderContextChanged);
    if (m_mpv) {
        const char *hwdec = "auto-safe";
        mpv_set_property_async(m_mpv.get(), 0, "hwdec", MPV_FORMAT_STRING, &hwdec);
    }
    return m_video;
}

void MpvEngine::onRenderContextChanged() {
    const bool active = m_video && m_video->hasRenderContext();
    if (m_mpv) {
        // libmpv re-creates the video output at once, also in the middle of a file.
        const char *vo = active ? "libmpv" : "null";
        mpv_set_property_async(m_mpv.get(), 0, "vo", MPV_FORMAT_STRING, &vo);
    }
    if (active) {
        auto waiters = std::move(m_renderContextWaiters);
        m_renderContextWaiters.clear();
        for (auto &waiter : waiters) waiter.setValue();
    }
}

std::optional<QString> MpvEngine::propertyText(const QString &name) const {
    if (!m_mpv) return std::nullopt;
    char *value = mpv_get_property_string(m_mpv.get(), name.toUtf8().constData());
    if (!value) return std::nullopt;
    QString text = QString::fromUtf8(value);
    mpv_free(value);
    return text;
}

MpvPropertyReader mpvPropertyReaderFor(MpvEngine &engine) {
    return [engine = QPointer<MpvEngine>(&engine)](const QString &name) -> std::optional<QString> {
        if (!engine) return std::nullopt;
        return engine->propertyText(name);
    };
}

} // namespace vel
