#include "playback_error_coordinator.h"

#include "app_localizations.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <algorithm>

namespace vel {

PlaybackErrorCoordinator::PlaybackErrorCoordinator(Hooks hooks, QObject *parent)
    : QObject(parent), m(std::move(hooks)) {
    // Engine errors come through the controller, which takes the failing load
    // before its recovery reacts (see handleEngineError).
    connect(m.engine, &PlaybackEngine::noticeStream, this, [this](const QString &text) {
        try {
            onNotice(text);
        } catch (...) {
            printWithPrefix(QStringLiteral("engine notice handling failed: "),
                            describeException(std::current_exception()));
        }
    });
    connect(m.engine, &PlaybackEngine::playBlockedStream, this, [this] {
        try {
            onPlayBlocked();
        } catch (...) {
            printWithPrefix(QStringLiteral("blocked start handling failed: "),
                            describeException(std::current_exception()));
        }
    });
}

// A retry that fires after the controller is gone would call into freed hooks.
PlaybackErrorCoordinator::~PlaybackErrorCoordinator() {
    for (TimerHandle &retry : m_retries) retry.cancel();
}

std::optional<PlaybackErrorKind> PlaybackErrorCoordinator::kind() const {
    if (!m_message) return std::nullopt;
    return m_kind;
}

std::optional<PlaybackErrorCode> PlaybackErrorCoordinator::code() const {
    if (!m_message) return std::nullopt;
    return m_code;
}

void PlaybackErrorCoordinator::setMessage(const QString &text, PlaybackErrorCode code) {
    m_message = text;
    m_kind = PlaybackErrorKind::transient;
    m_code = code;
    ++m_failureNumber;
    ++m_messageNumber;
}

void PlaybackErrorCoordinator::clear() { m_message.reset(); }

void PlaybackErrorCoordinator::reportDeadStream(const QString &text) {
    if (!m.isPlaying()) return;
    handleEngineError(PlaybackError(text, PlaybackErrorCode::timeout), m.latestLoad());
}

bool PlaybackErrorCoordinator::isStillCurrent(const LoadRef &load) const {
    return m.latestLoad() == load && m.currentItemId() == load.itemId;
}

void PlaybackErrorCoordinator::handleEngineError(const PlaybackError &error, const LoadRef &failed) {
    qCWarning(lcPlayback).noquote() << "engine error:" << redactUrlQueries(error.toString());
    if (!isStillCurrent(failed)) {
        // The recovery (or the user) has moved on: re-resolving, reloading or
        // showing the failure now would hit the item that replaced it.
        qCInfo(lcPlayback).noquote() << "engine error of item" << failed.itemId
                                     << "left alone: a newer load replaced it";
        return;
    }
    const QString &itemId = failed.itemId;
    if (m.isManifestBacked() && m_lastReResolvedItem != itemId) {
        // Signed addresses expire: a fresh manifest is the likeliest cure.
        m_lastReResolvedItem = itemId;
        fireAndForget(m.reResolve(), QStringLiteral("manifest re-resolve after an engine error failed: "));
        return;
    }
    if (m_lastErrorItem != itemId) {
        m_lastErrorItem = itemId;
        m_retryCount = 0;
    }
    if (m_retryCount < kRetryLimit) {
        ++m_retryCount;
        scheduleRetry(failed);
        return;
    }
    if (m.isPlaying()) m.setPlaying(false);
    // The engine's text may quote the signed address being played.
    m_message = redactUrlQueries(error.message());
    m_kind = error.kind();
    m_code = error.code();
    ++m_failureNumber;
    ++m_messageNumber;
    m.notify();
}

void PlaybackErrorCoordinator::scheduleRetry(const LoadRef &failed) {
    m_retries.removeIf([](const TimerHandle &retry) { return !retry.isActive(); });
    m_retries.push_back(m.scheduler->singleShot(kRetryDelay, [this, failed] {
        // The user moved on, or something newer was loaded: reloading now
        // would replace their choice.
        if (!isStillCurrent(failed)) {
            qCInfo(lcPlayback).noquote() << "retry of item" << failed.itemId << "dropped: a newer load replaced it";
            return;
        }
        fireAndForget(runRetry(), QStringLiteral("automatic retry failed: "));
    }));
}

void PlaybackErrorCoordinator::cancelPendingRetries() {
    for (TimerHandle &retry : m_retries) retry.cancel();
    m_retries.clear();
}

bool PlaybackErrorCoordinator::hasPendingRetry() const {
    return std::any_of(m_retries.cbegin(), m_retries.cend(), [](const TimerHandle &retry) { return retry.isActive(); });
}

QCoro::Task<> PlaybackErrorCoordinator::runRetry() {
    co_await m.reload();
    m.notify();
}

void PlaybackErrorCoordinator::onNotice(const QString &text) {
    m_message = text;
    m_kind = PlaybackErrorKind::transient;
    m_code.reset();
    ++m_messageNumber;
    m.notify();
}

void PlaybackErrorCoordinator::onPlayBlocked() {
    if (!m.isPlaying()) return;
    m.setPlaying(false);
    m_message = m.texts()->playbackErrorBlockedByBrowser();
    m_kind = PlaybackErrorKind::transient;
    m_code.reset();
    ++m_messageNumber;
    m.notify();
}

} // namespace vel
