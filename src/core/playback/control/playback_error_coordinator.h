#pragma once
// Holds the one error message the player shows. A failing item is retried
// automatically a few times before the user sees anything, because most
// engine failures (a dropped connection, a CDN hiccup) go away on a reload.
// The numbers let the player tell a new error from one it already announced.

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

    // What the controller lends the coordinator.
    struct Hooks {
        PlaybackEngine *engine = nullptr;
        std::function<QString()> currentItemId;
        // A playback service is installed and a manifest is resolved.
        std::function<bool()> isManifestBacked;
        std::function<QCoro::Task<>()> reResolve;
        // Loads the current item again from its beginning.
        std::function<QCoro::Task<>()> reload;
        // Grows with every load of the engine: a retry scheduled before a
        // newer load would throw away what the user chose meanwhile.
        std::function<int()> loadGeneration;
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
    void handleEngineError(const PlaybackError &error);

private:
    void onNotice(const QString &text);
    void onPlayBlocked();
    void scheduleRetry(const QString &itemId, int generation);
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
