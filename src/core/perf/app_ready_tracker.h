#pragma once
// How long the application takes from process start to the first content of
// the home page, and whether this was the first launch of the installed build.
// One sample per process goes to the analytics facade. Measuring never
// changes what the user sees: every failure here is swallowed.

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vel {

class PreferencesStore;

struct AppReadySample {
    // From the launch mark to the frame after the first content was marked.
    Micros elapsed{0};
    // The first launch of this build of the application.
    bool cold = false;

    qint64 elapsedMs() const { return std::chrono::duration_cast<Millis>(elapsed).count(); }
    // "AppReadySample(<ms> ms, cold: true|false)".
    QString toString() const;
    bool operator==(const AppReadySample &) const = default;
};

// The installed version and build number.
struct PackageInfo {
    QString version;
    QString buildNumber;
};
using PackageInfoReader = std::function<QCoro::Task<PackageInfo>()>;

// This build's package information: the application version and the build
// number set at build time (VEL_BUILD_NUMBER). Fails when no version is set.
QCoro::Task<PackageInfo> readPackageInfo();

// "<version>+<build number>", or "unknown" when the information fails or does
// not arrive within `timeout`.
QCoro::Task<QString> packageBuildId(PackageInfoReader reader = readPackageInfo,
                                    Scheduler &scheduler = systemScheduler(), Millis timeout = Millis(5000));

class AppReadyTracker {
public:
    using Sink = std::function<void(const AppReadySample &sample)>;
    using LocationFn = std::function<QString()>;
    using Unsubscribe = std::function<void()>;
    // Subscribes `onChange` to the router's location changes; gives the
    // function that ends the subscription.
    using ListenFn = std::function<Unsubscribe(std::function<void()> onChange)>;
    using PreferencesFn = std::function<PreferencesStore *()>;
    using BuildIdFn = std::function<QCoro::Task<QString>()>;
    // Runs the callback once the frame being built has been drawn, without
    // asking for an extra frame.
    using PostFrameHook = std::function<void(std::function<void()> callback)>;

    static constexpr const char *kBuildPreferenceKey = "perf.app_ready_build";

    explicit AppReadyTracker(Clock &clock = systemClock());
    ~AppReadyTracker();
    AppReadyTracker(const AppReadyTracker &) = delete;
    AppReadyTracker &operator=(const AppReadyTracker &) = delete;

    // The first call starts the stopwatch and marks "app_launch"; later calls do nothing.
    void markLaunch();
    // Each marks once, the first time it is called.
    void markSplashEnd();
    void markFeedResponse();
    // Marks "first_content" once and, after the next drawn frame, makes the sample.
    void markFirstContent();

    // Watches the router: a location other than "/" (or empty) abandons the
    // measurement, since a launch that opens on, or leaves for, another page
    // says nothing about the home page. Replaces any earlier router.
    void watchLocation(ListenFn listen, LocationFn location);
    // The same over a QObject router and its change signal.
    template<typename Router, typename Signal>
    void watchLocation(Router *router, Signal changed, LocationFn location) {
        watchLocation(
            [router, changed](std::function<void()> onChange) -> Unsubscribe {
                const auto connection = QObject::connect(router, changed, router, [onChange] { onChange(); });
                return [connection] { QObject::disconnect(connection); };
            },
            std::move(location));
    }

    // Hands over a sample that is waiting, exactly once, and every later one.
    void attach(Sink sink);

    // True when the build id differs from the one stored under
    // "perf.app_ready_build", which it then stores and commits; false when it
    // is the same. Throws when the preferences cannot be read or written.
    // Defaults: the preferences given to setPreferences(), packageBuildId().
    QCoro::Task<bool> firstLaunchOfBuild(PreferencesFn preferences = {}, BuildIdFn buildId = {});

    // The process's preferences store, for firstLaunchOfBuild's default.
    void setPreferences(PreferencesStore *preferences) { m_preferences = preferences; }
    void setBuildIdSource(BuildIdFn buildId) { m_buildId = std::move(buildId); }
    // The UI installs one over its window; without one the sample is made on
    // the next event-loop turn.
    void setPostFrameHook(PostFrameHook hook) { m_postFrame = std::move(hook); }

    bool isAbandoned() const { return m_abandoned; }
    bool isWatching() const { return static_cast<bool>(m_unlisten); }
    const std::optional<AppReadySample> &pendingSample() const { return m_pending; }

private:
    void checkLocation();
    void stopWatching();
    void deliver(const AppReadySample &sample);
    static QCoro::Task<> complete(AppReadyTracker *self, LifeWatch alive);

    Clock &m_clock;
    std::optional<Micros> m_launchedAt;
    bool m_splashEnded = false;
    bool m_feedResponse = false;
    bool m_firstContent = false;
    bool m_abandoned = false;
    LocationFn m_location;
    Unsubscribe m_unlisten;
    Sink m_sink;
    std::optional<AppReadySample> m_pending;
    PreferencesStore *m_preferences = nullptr;
    BuildIdFn m_buildId;
    PostFrameHook m_postFrame;
    LifeToken m_life;
};

// The process-wide tracker, created on first use and never destroyed.
AppReadyTracker &appReadyTracker();

} // namespace vel
