#pragma once
// Holds the one error message the player shows. A failing item is retried
// automatically a few times before the user sees anything, because most
// engine failures (a dropped connection, a CDN hiccup) go away on a reload.
// The numbers let the player tell a new error from one it already announced.
//
// A retry belongs to the load that failed: it reloads that item only while it
// is still the current one and nothing newer was loaded since. The recovery
// may already have moved on (an item that fails at its very end is treated as
// finished and the queue advances); an error of a load that is no longer the
// latest is then left alone, and every step through the queue or new play
// request drops a retry still waiting.

#include "core/playback/playback_engine.h"
#include "core/playback/playback_error.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class AppLocalizations;

class PlaybackErrorCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryLimit = 3;
    static constexpr Millis kRetryDelay{2000};

    // One load of the engine: the item loaded and the load generation, which
    // grows with every load.
    struct LoadRef {
        QString itemId;
        int generation = 0;
        bool operator==(const LoadRef &) const = default;
    };

    // What the controller lends the coordinator.
    struct Hooks {
        PlaybackEngine *engine = nullptr;
        // The item the queue is on now.
        std::function<QString()> currentItemId;
        // A playback service is installed and a manifest is resolved.
        std::function<bool()> isManifestBacked;
        std::function<QCoro::Task<>()> reResolve;
        // Loads the current item again where it stopped.
        std::function<QCoro::Task<>()> reload;
        // The engine's latest load: a retry scheduled before a newer load
        // would throw away what the user chose meanwhile.
        std::function<LoadRef()> latestLoad;
        std::function<bool()> isPlaying;
        std::function<void(bool)> setPlaying;
        std::function<void()> notify;
        std::function<std::shared_ptr<const AppLocalizations>()> texts;
        Scheduler *scheduler = nullptr;
    };

    explicit PlaybackErrorCoordinator(Hooks hooks, QObject *parent = nullptr);
    ~PlaybackErrorCoordinator() override;

    const std::optional<QString> &message() const { return m_message; }
    std::optional<PlaybackErrorKind> kind() const;
    std::optional<PlaybackErrorCode> code() const;
    // Errors that ended in a shown failure.
    int failureNumber() const { return m_failureNumber; }
    // Every change of the message: failures, notices and blocked starts.
    int messageNumber() const { return m_messageNumber; }
    int retryCount() const { return m_retryCount; }

    // Does not notify: the caller does.
    void setMessage(const QString &text, PlaybackErrorCode code = PlaybackErrorCode::unknown);
    // The numbers stay, so the player never re-announces an old error.
    void clear();
    // Grants the re-resolve step again for the next start of an item.
    void forgetReResolved() { m_lastReResolvedItem.reset(); }
    // A stream that stopped moving is treated like an engine time-out.
    void reportDeadStream(const QString &text);
    // An engine error of the load `failed`, taken when the engine reported it
    // (before the recovery reacted). Ignored when that load is no longer the
    // latest one, or its item no longer the current one.
    void handleEngineError(const PlaybackError &error, const LoadRef &failed);
    // Drops the retries still waiting: the queue stepped on or a new play
    // request came in.
    void cancelPendingRetries();
    bool hasPendingRetry() const;

private:
    void onNotice(const QString &text);
    void onPlayBlocked();
    // The failed load is still the engine's latest and its item the current one.
    bool isStillCurrent(const LoadRef &load) const;
    void scheduleRetry(const LoadRef &failed);
    QCoro::Task<> runRetry();

    Hooks m;
    std::optional<QString> m_message;
    PlaybackErrorKind m_kind = PlaybackErrorKind::transient;
    std::optional<PlaybackErrorCode> m_code; // none for notices and blocked starts
    int m_failureNumber = 0;
    int m_messageNumber = 0;
    int m_retryCount = 0;
    std::optional<QString> m_lastErrorItem;
    std::optional<QString> m_lastReResolvedItem;
    QList<TimerHandle> m_retries;
};

} // namespace vel
