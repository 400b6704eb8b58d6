/*
 * Passes errors to the destinations a reporter holds: the pre-init buffer, a backend sink, and the
 * HTTP sink while opt-in is on. Switching the backend on or off is done by steps on a chain that
 * run one after another, and a generation number lets a queued enable() notice that the choice has
 * changed since. An opt-out counts as done only when a running backend has accepted it; until then
 * a periodic watch keeps trying. Reports do not wait for that chain. setCrashReporter() swaps the
 * process-wide reporter and replays the old one's buffer into the new one.
 */
#include "crash_reporter.h"

#include "core/build_config.h"
#include "core/network/api_config.h"
#include "core/utils/async.h"
#include "core/version/semver.h"

#include <openssl/rand.h>

#include <execinfo.h>

#include <stdexcept>

namespace vel {

QCoro::Task<std::shared_ptr<CrashlyticsSink>> UnavailableCrashBackendGateway::initialise() {
    throw std::runtime_error("no crash backend is configured for this platform");
    // Never reached, but a co_return makes this function a coroutine, so the exception surfaces at
    // the co_await in enable() and not at the call.
    co_return std::shared_ptr<CrashlyticsSink>();
}

void PreInitCrashBuffer::add(Report report) {
    // After the replay nothing reads the queue any more, so new reports are not kept.
    if (m_replayed) return;
    m_reports.push_back(std::move(report));
    while (m_reports.size() > size_t(kCapacity)) m_reports.pop_front();
}

QCoro::Task<> PreInitCrashBuffer::replayInto(std::shared_ptr<CrashReporter> reporter) {
    if (m_replayed) co_return;
    // Flag and queue are settled before the first co_await: a second call returns at once, and a
    // report added during the replay cannot disturb the loop. The clear() is there because a
    // moved-from deque has no specified content.
    m_replayed = true;
    auto reports = std::move(m_reports);
    m_reports.clear();
    for (auto &report : reports) {
        if (auto *error = std::get_if<ErrorReport>(&report))
            co_await reporter->recordError(error->error, error->stack, error->fatal);
        else
            co_await reporter->recordFrameworkError(std::get<FrameworkErrorReport>(report));
    }
}

CrashReporter::CrashReporter(Parts parts) : m_parts(std::move(parts)) {
    if (!m_parts.scheduler) m_parts.scheduler = &systemScheduler();
    if (!m_parts.gateway) m_parts.gateway = std::make_shared<UnavailableCrashBackendGateway>();
    // The chain starts out settled, so the first append() has something to await. This, the
    // scheduler and the gateway must be in place before armOptOutWatch(), which uses all three.
    m_chain.setValue();
    if (m_parts.supported && !m_parts.optIn) armOptOutWatch();
}

CrashReporter::~CrashReporter() {
    // Ended first, so steps still queued on the chain stop at their `alive` test and do not call
    // into a destroyed reporter.
    m_life.end();
    m_optOutWatch.cancel();
}

std::shared_ptr<CrashReporter> CrashReporter::preInit() {
    Parts parts;
    parts.preInitBuffer = std::make_shared<PreInitCrashBuffer>();
    return std::make_shared<CrashReporter>(std::move(parts));
}

QCoro::Task<std::shared_ptr<CrashReporter>> CrashReporter::init(CrashContextProvider contextProvider, bool optIn) {
    const QString platform = QString::fromLatin1(build::kPlatformName);
    // The package version is compiled in here, so reading it cannot stall.
    std::optional<QString> version = co_await readInstalledAppVersion();
    // `supported` stays false, so setOptIn() on this reporter only opens or closes the way to the
    // HTTP sink and queues no backend step.
    Parts parts;
    parts.optIn = optIn;
    parts.httpSink = std::make_shared<ClientErrorHttpSink>(version, ApiConfig::effectiveBaseUrl(),
                                                           std::move(contextProvider), platform);
    co_return std::make_shared<CrashReporter>(std::move(parts));
}

QCoro::Task<> CrashReporter::recordError(std::exception_ptr error, std::optional<QString> stack, bool fatal) {
    const LifeWatch alive = m_life.watch();
    if (m_parts.preInitBuffer) m_parts.preInitBuffer->add(PreInitCrashBuffer::ErrorReport{error, stack, fatal});
    // The local copy keeps the sink alive across the co_await even if optOut() resets m_sink
    // meanwhile. Its failure is swallowed so that the HTTP sink still gets the report.
    if (auto sink = m_sink) {
        try {
            const DescribedError described = describeError(error);
            co_await sink->recordError(described, stack);
        } catch (...) {
        }
        if (!alive) co_return;
    }
    // Read after the backend's co_await, so an opt-out made during that wait already holds this
    // report back.
    if (m_parts.optIn && m_parts.httpSink) {
        auto http = m_parts.httpSink;
        try {
            co_await http->recordError(error, stack, fatal);
        } catch (...) {
        }
    }
}

QCoro::Task<> CrashReporter::recordFrameworkError(FrameworkErrorReport report) {
    const LifeWatch alive = m_life.watch();
    if (m_parts.preInitBuffer) m_parts.preInitBuffer->add(report);
    if (auto sink = m_sink) {
        try {
            co_await sink->recordFrameworkError(report);
        } catch (...) {
        }
        if (!alive) co_return;
    }
    if (m_parts.optIn && m_parts.httpSink) {
        auto http = m_parts.httpSink;
        try {
            co_await http->recordFrameworkError(report);
        } catch (...) {
        }
    }
}

void CrashReporter::setCustomKey(const QString &key, const QString &value) {
    const auto it = m_customKeys.constFind(key);
    // An unchanged value is not sent again. Values are stored even without a sink, because
    // enable() sends the whole set once it has one.
    if (it != m_customKeys.constEnd() && *it == value) return;
    m_customKeys.insert(key, value);
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // while captures would go with the temporary lambda at the end of this statement.
    if (auto sink = m_sink)
        fireAndForget([](std::shared_ptr<CrashlyticsSink> s, QString k, QString v) -> QCoro::Task<> {
            try {
                co_await s->setCustomKey(k, v);
            } catch (...) {
            }
        }(sink, key, value), QStringLiteral("crash reporter: "));
}

QCoro::Task<> CrashReporter::setOptIn(bool optIn) {
    if (optIn == m_parts.optIn) co_return;
    m_parts.optIn = optIn;
    ++m_generation;
    if (!m_parts.supported) co_return;
    if (optIn) {
        m_optOutWatch.cancel();
        m_optOutConfirmed = false;
        // With in, out, in chosen quickly, the generations are 1, 2 and 3; the enable(1) still
        // queued sees 3 and does nothing.
        const int generation = m_generation;
        append([this, generation] { return enable(generation); });
    } else {
        optOut();
    }
}

// Each step awaits the chain as it was when the step was added and then becomes its new end, so
// steps never overlap. `step` is a parameter of the running coroutine, which keeps the captures of
// a lambda step alive until that step has finished. Steps may capture `this`, since they start
// only while the reporter lives.
void CrashReporter::append(std::function<QCoro::Task<>()> step) {
    const LifeWatch alive = m_life.watch();
    auto run = [](SharedFuture<void> previous, std::function<QCoro::Task<>()> step,
                  LifeWatch alive) -> QCoro::Task<> {
        try {
            co_await previous;
        } catch (...) {
        }
        if (!alive) co_return;
        try {
            co_await step();
        } catch (...) {
            // One failing step never breaks the chain.
        }
    };
    m_chain = SharedFuture<void>::start(run(m_chain, std::move(step), alive));
}

QCoro::Task<> CrashReporter::enable(int generation) {
    const LifeWatch alive = m_life.watch();
    if (generation != m_generation) co_return;
    std::shared_ptr<CrashlyticsSink> sink = m_sink;
    // If this throws, append() swallows it and m_sink stays empty.
    if (!sink) sink = co_await m_parts.gateway->initialise();
    if (!alive || !sink) co_return;
    co_await sink->setCollectionEnabled(true);
    if (!alive) co_return;
    // The choice changed during the waits above. If it is now out, the collection just switched on
    // is switched off again; if it is in once more, the later enable() completes the work.
    if (generation != m_generation) {
        if (!m_parts.optIn) co_await sink->setCollectionEnabled(false);
        co_return;
    }
    m_sink = sink;
    // Iterates over a copy, because setCustomKey() may change m_customKeys during a co_await and
    // invalidate the iterators.
    const auto keys = m_customKeys;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) co_await sink->setCustomKey(it.key(), it.value());
}

void CrashReporter::optOut() {
    std::shared_ptr<CrashlyticsSink> sink = m_sink ? m_sink : m_parts.gateway->existingInstance();
    // Dropped at once and not in the queued step, so no further report reaches the backend while
    // earlier steps are still running.
    m_sink.reset();
    m_optOutConfirmed = false;
    if (!sink) {
        armOptOutWatch();
        return;
    }
    append([this, sink]() -> QCoro::Task<> {
        const LifeWatch alive = m_life.watch();
        bool off = false;
        try {
            co_await sink->setCollectionEnabled(false);
            off = true;
        } catch (...) {
        }
        if (!alive) co_return;
        // A failed switch-off is not final: the watch tries again until one succeeds or the user
        // opts in.
        if (off)
            m_optOutConfirmed = true;
        else
            armOptOutWatch();
    });
}

void CrashReporter::armOptOutWatch() {
    if (m_optOutConfirmed || m_optOutWatch.isActive()) return;
    checkOptOut();
    // The first check can finish without suspending; then no timer is needed.
    if (m_optOutConfirmed) return;
    const LifeWatch alive = m_life.watch();
    m_optOutWatch = m_parts.scheduler->periodic(kOptOutRetryPeriod, [this, alive] {
        if (alive) checkOptOut();
    });
}

void CrashReporter::checkOptOut() {
    if (m_parts.optIn || m_optOutConfirmed) {
        m_optOutWatch.cancel();
        return;
    }
    const auto instance = m_parts.gateway->existingInstance();
    // No instance yet, so nothing to switch off; the next tick, 5 s later, asks again.
    if (!instance) return;
    append([this, instance]() -> QCoro::Task<> {
        const LifeWatch alive = m_life.watch();
        // If this throws, append() swallows it, nothing is confirmed, and the watch goes on.
        co_await instance->setCollectionEnabled(false);
        // The user may have opted in during the wait, and confirming then would record an opt-out
        // that no longer holds.
        if (!alive || m_parts.optIn) co_return;
        m_optOutConfirmed = true;
        m_optOutWatch.cancel();
    });
}

namespace {
std::shared_ptr<CrashReporter> &installedReporter() {
    static std::shared_ptr<CrashReporter> reporter;
    return reporter;
}
} // namespace

std::shared_ptr<CrashReporter> crashReporterPtr() {
    auto &reporter = installedReporter();
    if (!reporter) reporter = CrashReporter::preInit();
    return reporter;
}

CrashReporter &crashReporter() {
    return *crashReporterPtr();
}

void setCrashReporter(std::shared_ptr<CrashReporter> reporter) {
    auto &current = installedReporter();
    std::shared_ptr<CrashReporter> previous = current;
    // Installed before the replay starts, so errors raised during it reach the new reporter.
    // Installing null replays nothing, and the next crashReporterPtr() makes a fresh pre-init
    // reporter.
    current = reporter;
    if (previous && previous != reporter && previous->preInitBuffer() && reporter)
        fireAndForget(previous->preInitBuffer()->replayInto(reporter), QStringLiteral("crash reporter: "));
}

QString telemetrySessionId() {
    static const QString id = [] {
        QByteArray bytes(12, '\0');
        // RAND_bytes answers 1 only on success; otherwise the process ends here, as the buffer
        // could not serve as an id.
        if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size())) != 1)
            qFatal("no secure random source for the telemetry session id");
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }();
    return id;
}

QString captureStackTrace() {
    void *frames[64];
    // At most 64 frames are taken; callers further out are missing from the text.
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols) return {};
    QStringList lines;
    // Starts at 1 because frame 0 is this function. The strings lie in the same allocation as the
    // array, so the single free() below releases them all.
    for (int i = 1; i < count; ++i) lines.append(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

} // namespace vel
