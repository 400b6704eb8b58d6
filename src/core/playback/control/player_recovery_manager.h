#pragma once
// Runs after every engine error and brings the controller back in line with
// what the user last asked for: resume, reload, skip a finished item or repair
// a contradictory state. Three failed attempts in a row make it give up until
// the user starts playback again, so a broken stream cannot loop forever.

#include "core/models/media_item.h"
#include "core/playback/queue/queue_enums.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include "core/utils/lifetime.h"

namespace vel {

enum class RecoveryOutcome { noop, advanced, resumed, reloaded, sessionRepaired, gaveUp };

class PlayerRecoveryManager {
public:
    static constexpr int kAttemptLimit = 3;
    // An item this close to its end counts as finished.
    static constexpr Millis kEndTolerance{750};

    struct Hooks {
        std::function<PlaybackIntent()> intent;
        std::function<bool()> isPlaying;
        std::function<Micros()> position;
        std::function<Micros()> duration;
        std::function<bool()> hasRestoredResume;
        std::function<MediaItem()> currentItem;
        // A system pause or a shown error must not be undone behind the user's back.
        std::function<bool()> resumeSuppressed;
        std::function<QCoro::Task<>()> resume;
        std::function<QCoro::Task<>(MediaItem, Micros)> reload;
        std::function<QCoro::Task<>()> advance;
        std::function<void()> repair;
        std::function<void(RecoveryOutcome, bool success, const QString &itemId)> onOutcome;
    };

    explicit PlayerRecoveryManager(Hooks hooks) : m(std::move(hooks)) {}

    QCoro::Task<RecoveryOutcome> reconcile();
    void resetFailureCount() { m_failureCount = 0; }
    int failureCount() const { return m_failureCount; }

private:
    QCoro::Task<RecoveryOutcome> attempt(RecoveryOutcome outcome, std::function<QCoro::Task<>()> action);
    void report(RecoveryOutcome outcome, bool success);

    Hooks m;
    int m_failureCount = 0;
    LifeToken m_life;
};

} // namespace vel
