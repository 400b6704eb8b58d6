#pragma once
// Follows the controller while a video plays: when the device drops frames it
// switches to the next lighter stream on its own (with a notice that offers to
// undo it), or, when it cannot, shows a notice offering a lower quality. Once
// the lighter stream plays well, the heavier class is remembered so the
// stream choice avoids it for a while.

#include "core/models/media_item.h"
#include "core/playback/data/playback_manifest.h"
#include "core/playback/decode/decode_health_monitor.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class DecodeStruggleStore;
class NativeDecodeCapability;

struct DecodeStruggleNotice {
    QString itemId;
    // Nothing when there is nothing lighter to offer.
    std::optional<PlaybackVariant> lighter;
    bool operator==(const DecodeStruggleNotice &) const = default;
};

struct DecodeStepDownNotice {
    QString itemId;
    PlaybackVariant from;
    PlaybackVariant to;
    std::optional<QString> classKey;
    bool operator==(const DecodeStepDownNotice &) const = default;
};

class DecodeStepDownCoordinator {
public:
    static constexpr Millis kStepDownNoticeTime{10000};
    static constexpr int kMaxInertRuns = 3;

    struct Hooks {
        std::function<std::optional<MediaItem>()> currentItem;
        // The current item is a film or a series episode.
        std::function<bool()> isVideo;
        std::function<PlaybackManifestPtr()> currentManifest;
        std::function<std::optional<PlaybackVariant>()> currentVariant;
        std::function<bool()> isPlaying;
        std::function<bool()> isBuffering;
        // Reloads the current item with another variant at the current position.
        std::function<QCoro::Task<>(PlaybackVariant variant)> reloadVariant;
        std::function<void()> notify;
        // Nothing when the engine gives no decode statistics.
        std::function<DecodeStatsSample()> statsSource;
    };

    DecodeStepDownCoordinator(Hooks hooks, NativeDecodeCapability &capability, DecodeStruggleStore &store,
                              Scheduler &scheduler = systemScheduler());
    ~DecodeStepDownCoordinator();
    DecodeStepDownCoordinator(const DecodeStepDownCoordinator &) = delete;
    DecodeStepDownCoordinator &operator=(const DecodeStepDownCoordinator &) = delete;

    void sync();
    void onSeek();
    void onManualQualityChange();
    std::optional<DecodeStruggleNotice> struggleNotice() const;
    std::optional<DecodeStepDownNotice> stepDownNotice() const;
    QCoro::Task<> tryLowerQuality();
    QCoro::Task<> undoStepDown();
    void dismissStruggle();
    void dismissStepDown();

    DecodeHealthMonitor *monitor() const { return m_monitor.get(); }

private:
    struct PendingConfirmation {
        QString classKey;
        QString itemId;
        QUrl address;
    };

    std::optional<QString> currentItemId() const;
    void handleStruggling();
    void handleHealthy();
    void handleInert();
    QCoro::Task<> stepDown(DecodeStepDownNotice notice);
    void setStepDownNotice(DecodeStepDownNotice notice);
    void clearStepDownNotice();
    void notify();

    Hooks m_hooks;
    NativeDecodeCapability &m_capability;
    DecodeStruggleStore &m_store;
    Scheduler &m_scheduler;
    std::unique_ptr<DecodeHealthMonitor> m_monitor;
    std::optional<QString> m_monitoredKey;
    std::optional<DecodeStepDownNotice> m_stepDown;
    TimerHandle m_stepDownTimer;
    std::optional<DecodeStruggleNotice> m_struggle;
    std::optional<QString> m_manualItemId;
    std::optional<PendingConfirmation> m_pending;
    int m_inertCount = 0;
    std::optional<QString> m_inertKey;
    LifeToken m_life;
};

} // namespace vel
