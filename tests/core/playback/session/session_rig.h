/*
 * Wires a PlaybackController to fakes so that session tests run without a real player or real
 * time. A test starts an item or presses a session button, then calls settle() before it looks at
 * the state.
 */
#pragma once
// One controller on the simulated engine and a fake clock, with the sample
// songs queued; nothing plays until a test says so.
#include "core/data/demo_catalog.h"
#include "core/playback/control/playback_controller.h"
#include "core/playback/simulated_engine.h"
#include "core/settings/settings_service.h"
#include "support/fake_clock.h"

#include <QCoreApplication>

namespace vel::test {

struct SessionRig {
    // The order of the members matters: the scheduler is built on the clock, and the controller,
    // which is given pointers to clock, scheduler and settings, comes last so that it is destroyed
    // first.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SettingsService settings{[] { return QLocale::English; }};
    std::unique_ptr<PlaybackController> playback;

    explicit SessionRig(QList<MediaItem> queue, PlaybackController::MaturityCheck blocked = {}) {
        PlaybackController::Dependencies deps;
        deps.engine = std::make_unique<SimulatedEngine>(scheduler);
        deps.settings = &settings;
        deps.offlinePlayback = [](MediaItem) -> QCoro::Task<std::optional<OfflinePlayableSource>> {
            co_return std::nullopt;
        };
        deps.maturityCheck = std::move(blocked);
        deps.initialQueue = std::move(queue);
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        playback = std::make_unique<PlaybackController>(std::move(deps));
        settle();
    }

    static MediaItem sample(const QString &id) { return demoCatalogById().value(id); }

    void settle() {
        // Events and due timers can each give rise to the other, so they are drained in turn; a
        // fixed number of rounds also ends if work keeps renewing itself.
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            scheduler.runDue();
        }
    }
    void start(const MediaItem &item) {
        (void)playback->play(item);
        settle();
    }
    QString current() const { return playback->currentItem().id(); }
};

} // namespace vel::test
