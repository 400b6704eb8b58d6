/*
 * Times the launch up to the first home content and delivers one sample to a sink. markLaunch must
 * come first, since without it no sample is made; markFirstContent then schedules complete, which
 * adds the build check and calls deliver. Until a sink is attached the sample waits in m_pending.
 * Leaving "/" before the first content abandons the measurement, and the router subscription ends
 * at whichever of the two comes first.
 */
#include "core/perf/app_ready_tracker.h"

#include "core/perf/perf_marks.h"
#include "core/storage/preferences_store.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"
#include "core/utils/shared_future.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <stdexcept>

namespace vel {

namespace {

const QString kPrefix = QStringLiteral("[perf] ");
const QString kUnknownBuild = QStringLiteral("unknown");

// The reader is taken by value, so the callable lives in the coroutine frame even after
// packageBuildId has timed out and returned. Version "1.4.0" with build number "27" gives
// "1.4.0+27"; an empty version or a failure gives "unknown".
QCoro::Task<> readBuildIdInto(PackageInfoReader reader, SharedFuture<QString> result) {
    try {
        const PackageInfo info = co_await reader();
        if (info.version.isEmpty()) throw std::runtime_error("no application version");
        result.setValue(info.version + QLatin1Char('+') + info.buildNumber);
    } catch (...) {
        result.setValue(kUnknownBuild);
    }
}

} // namespace

QString AppReadySample::toString() const {
    return QStringLiteral("AppReadySample(%1 ms, cold: %2)")
        .arg(elapsedMs())
        .arg(cold ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<PackageInfo> readPackageInfo() {
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) throw std::runtime_error("no application version");
    co_return PackageInfo{version, QStringLiteral(VEL_BUILD_NUMBER)};
}

QCoro::Task<QString> packageBuildId(PackageInfoReader reader, Scheduler &scheduler, Millis timeout) {
    SharedFuture<QString> result;
    (void)readBuildIdInto(std::move(reader), result);
    // Whichever comes first wins; the later one is ignored.
    TimerHandle timer = scheduler.singleShot(timeout, [result]() mutable { result.setValue(kUnknownBuild); });
    QString id = co_await result;
    timer.cancel();
    co_return id;
}

AppReadyTracker::AppReadyTracker(Clock &clock) : m_clock(clock) {}

AppReadyTracker::~AppReadyTracker() {
    stopWatching();
}

void AppReadyTracker::markLaunch() {
    if (m_launchedAt) return;
    m_launchedAt = m_clock.monotonic();
    perfMark(QStringLiteral("app_launch"));
}

void AppReadyTracker::markSplashEnd() {
    if (m_splashEnded) return;
    m_splashEnded = true;
    perfMark(QStringLiteral("splash_end"));
}

void AppReadyTracker::markFeedResponse() {
    if (m_feedResponse) return;
    m_feedResponse = true;
    perfMark(QStringLiteral("feed_response"));
}

void AppReadyTracker::markFirstContent() {
    // Content that appears after the measurement was abandoned makes no mark and no sample.
    if (m_firstContent || m_abandoned) return;
    m_firstContent = true;
    // From here on, moving to another page can no longer abandon the measurement.
    stopWatching();
    perfMark(QStringLiteral("first_content"));
    // The callback runs later, perhaps after the tracker is gone, so it checks this watch before
    // using the tracker.
    const LifeWatch alive = m_life.watch();
    auto run = [this, alive] {
        if (alive) fireAndForget(complete(this, alive), kPrefix);
    };
    if (m_postFrame) {
        m_postFrame(std::move(run));
    } else {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(run), Qt::QueuedConnection);
    }
}

QCoro::Task<> AppReadyTracker::complete(AppReadyTracker *self, LifeWatch alive) {
    if (!self->m_launchedAt) co_return;
    // Taken before the build check is awaited, so a slow check does not lengthen the sample. A
    // launch at 1,000,000 us and a frame at 1,850,000 us give 850 ms.
    const Micros elapsed = self->m_clock.monotonic() - *self->m_launchedAt;
    bool cold = false;
    try {
        cold = co_await self->firstLaunchOfBuild();
    } catch (...) {
        qCDebug(lcPerf).noquote() << kPrefix + QStringLiteral("build check failed: ")
                                         + describeException(std::current_exception());
        cold = false;
    }
    // The tracker may have been destroyed during the await, so self must not be used before this
    // check.
    if (!alive) co_return;
    self->deliver(AppReadySample{elapsed, cold});
}

void AppReadyTracker::deliver(const AppReadySample &sample) {
    if (!m_sink) {
        m_pending = sample;
        return;
    }
    try {
        m_sink(sample);
    } catch (...) {
        printWithPrefix(kPrefix + QStringLiteral("sample sink failed: "), describeException(std::current_exception()));
    }
}

void AppReadyTracker::attach(Sink sink) {
    m_sink = std::move(sink);
    // An empty sink leaves the sample waiting for the next attach.
    if (!m_pending || !m_sink) return;
    const AppReadySample sample = *m_pending;
    // Cleared before delivery, so a sink that throws does not get the same sample again.
    m_pending.reset();
    deliver(sample);
}

void AppReadyTracker::watchLocation(ListenFn listen, LocationFn location) {
    stopWatching();
    if (m_firstContent || m_abandoned) return;
    m_location = std::move(location);
    if (listen) m_unlisten = listen([this] { checkLocation(); });
    // The subscription reports changes only, so a launch that already opened on another page has
    // to be caught here.
    checkLocation();
}

void AppReadyTracker::checkLocation() {
    const QString path = m_location ? m_location() : QString();
    if (path.isEmpty() || path == QLatin1String("/")) return;
    m_abandoned = true;
    stopWatching();
}

void AppReadyTracker::stopWatching() {
    // The member is emptied before the function runs, so repeated or nested calls end the
    // subscription only once.
    if (auto unlisten = std::exchange(m_unlisten, nullptr)) unlisten();
    m_location = nullptr;
}

QCoro::Task<bool> AppReadyTracker::firstLaunchOfBuild(PreferencesFn preferences, BuildIdFn buildId) {
    PreferencesStore *prefs = preferences ? preferences() : m_preferences;
    if (!prefs) throw std::runtime_error("no preferences store");
    // The argument goes first, then the source from setBuildIdSource, then packageBuildId.
    QCoro::Task<QString> pendingId = buildId ? buildId() : m_buildId ? m_buildId() : packageBuildId();
    const QString id = co_await std::move(pendingId);
    const QString key = QString::fromLatin1(kBuildPreferenceKey);
    // With "1.4.0+27" stored, the id "1.4.0+28" is written and gives true; the next start finds it
    // equal and gives false.
    if (prefs->getString(key) == id) co_return false;
    prefs->setString(key, id);
    // Committed before answering true, so a later crash cannot make the same build look new again.
    // complete turns this exception into cold = false.
    if (!prefs->flush()) throw std::runtime_error("the build id could not be stored");
    co_return true;
}

AppReadyTracker &appReadyTracker() {
    static AppReadyTracker *instance = new AppReadyTracker();
    return *instance;
}

} // namespace vel
