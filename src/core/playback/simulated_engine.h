#pragma once
// An engine without media: a clock that runs from the loaded start to the
// source's duration in 250 ms ticks and completes at the end. Used where the
// controller is built without the real engine.

#include "core/playback/playback_engine.h"
#include "core/utils/clock.h"

namespace vel {

class SimulatedEngine final : public PlaybackEngine {
    Q_OBJECT
public:
    static constexpr Millis kTick{250};

    explicit SimulatedEngine(Scheduler &scheduler = systemScheduler(), QObject *parent = nullptr);
    ~SimulatedEngine() override;

    const Listenable<Micros> &positionListenable() const override { return m_position; }
    const Listenable<Micros> &durationListenable() const override { return m_duration; }
    const Listenable<bool> &bufferingListenable() const override { return m_buffering; }
    const Listenable<double> &speedListenable() const override { return m_speed; }
    const Listenable<double> &volumeListenable() const override { return m_volume; }

    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(Micros position) override;
    void setVolume(double volume) override;
    void setSpeed(double rate) override;
    // Nothing to show: both subtitle calls complete at once.
    QCoro::Task<> setSubtitle(std::optional<QString> text) override;

    bool isTicking() const { return m_tick.isActive(); }
    // The subtitle address taken last; none after a text subtitle or none.
    const std::optional<QUrl> &subtitleUri() const { return m_subtitleUri; }

protected:
    QCoro::Task<> loadSource(MediaSource source, Micros startAt) override;
    QCoro::Task<> loadSubtitleUri(QUrl uri, std::optional<QString> language) override;

private:
    Micros clamp(Micros position) const;
    void stopTicking();
    void onTick();

    Scheduler &m_scheduler;
    Listenable<Micros> m_position{Micros(0)};
    Listenable<Micros> m_duration{Micros(0)};
    Listenable<bool> m_buffering{false};
    Listenable<double> m_speed{1.0};
    Listenable<double> m_volume{1.0};
    TimerHandle m_tick;
    std::optional<QUrl> m_subtitleUri;
};

} // namespace vel
