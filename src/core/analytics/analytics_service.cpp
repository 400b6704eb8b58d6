/*
 * Sends events to a sink while the user is opted in, and drops them otherwise. The log methods
 * build a name, parameters and items and pass through log() to emitOp(), which sends at once,
 * queues behind a pending enable, or drops. Enabling, disabling and opt-out checks run one after
 * another on the chain ending in m_tail. Consent changes raise m_generation, so work begun under
 * an older choice can tell that it is outdated. While opted out without a confirmed switch-off, a
 * periodic watch looks for a running backend to turn off.
 */
#include "core/analytics/analytics_service.h"

#include "core/utils/async.h"

#include <QHash>

#include <algorithm>

namespace vel {

// Mixes both fields because equality compares both; equal items must hash alike.
size_t qHash(const AnalyticsItem &item, size_t seed) noexcept { return qHashMulti(seed, item.id, item.type); }

QCoro::Task<std::shared_ptr<AnalyticsSink>> UnavailableAnalyticsGateway::obtainSink() { co_return std::shared_ptr<AnalyticsSink>(); }
QCoro::Task<bool> UnavailableAnalyticsGateway::hasInitializedApp() { co_return false; }
QCoro::Task<std::shared_ptr<AnalyticsSink>> UnavailableAnalyticsGateway::existingAppSink() { co_return std::shared_ptr<AnalyticsSink>(); }

QString libraryChangeEventName(bool added, LibraryChangeList list) {
    // The stems differ from the enum names: Likes gives "favorite", so removing a like is
    // "favorite_remove". Whatever is neither Likes nor WatchList becomes "follow".
    const char *stem = list == LibraryChangeList::Likes ? "favorite" : list == LibraryChangeList::WatchList ? "watchlist" : "follow";
    return QString::fromLatin1(stem) + (added ? QStringLiteral("_add") : QStringLiteral("_remove"));
}

QString downloadEventName(DownloadAnalyticsAction action) {
    switch (action) {
    case DownloadAnalyticsAction::Start: return QStringLiteral("download_start");
    case DownloadAnalyticsAction::Complete: return QStringLiteral("download_complete");
    case DownloadAnalyticsAction::Fail: return QStringLiteral("download_fail");
    case DownloadAnalyticsAction::Delete: return QStringLiteral("download_delete");
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn about an enumerator left out.
    return QString();
}

QString screenClassOf(const QString &routeTemplate) {
    // Skipping empty parts makes "/" and "" both yield an empty list, and lets "/movie/:id" start
    // with "movie" instead of an empty segment.
    const QStringList parts = routeTemplate.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return QStringLiteral("home");
    if (parts.first().startsWith(QLatin1Char(':'))) return QStringLiteral("unmatched");
    return parts.first();
}

namespace {

// Takes op by value on purpose: a lambda coroutine reads its captures from the closure, so the
// closure has to live in this frame until op finishes. Errors of the previous step and of op are
// both swallowed, so one failed step does not stop those queued after it.
QCoro::Task<> runAfter(SharedFuture<void> previous, std::function<QCoro::Task<>()> op) {
    try {
        co_await previous;
    } catch (...) {
    }
    try {
        co_await op();
    } catch (...) {
    }
}

// An already finished future, so the first queued operation has nothing to wait for.
SharedFuture<void> completed() {
    SharedFuture<void> done;
    done.setValue();
    return done;
}

} // namespace

AnalyticsService::AnalyticsService(bool optedIn, bool supported, Dependencies dependencies)
    : m_gateway(dependencies.gateway ? std::move(dependencies.gateway) : std::make_shared<UnavailableAnalyticsGateway>()),
      m_scheduler(dependencies.scheduler ? *dependencies.scheduler : systemScheduler()), m_supported(supported),
      m_optedIn(optedIn), m_tail(completed()) {
    // Starting opted out still needs the watch, since a backend app may already be running. This
    // enqueues at once, so m_tail has to be initialised before the body runs.
    if (m_supported && !m_optedIn) armOptOutWatch();
}

std::shared_ptr<AnalyticsService> AnalyticsService::init(bool optedIn, Dependencies dependencies) {
    // Both capabilities are required. They are read here because dependencies is moved from on the
    // next line.
    const bool supported = dependencies.capabilities.hasAnalytics && dependencies.capabilities.hasPush;
    std::shared_ptr<AnalyticsService> service(new AnalyticsService(optedIn, supported, std::move(dependencies)));
    // The enable is queued but not awaited, so the service is returned at once. Events logged in
    // the meantime wait behind it in the queue.
    if (supported && optedIn) (void)service->enableCollection(service->m_generation);
    return service;
}

std::shared_ptr<AnalyticsService> AnalyticsService::init(bool optedIn) {
    return init(optedIn, Dependencies{});
}

SharedFuture<void> AnalyticsService::enqueue(std::function<QCoro::Task<>()> op) {
    // The new step waits on the old tail and then becomes the tail, which keeps operations in call
    // order without a lock. The returned future ends when this op has ended, failed or not.
    m_tail = SharedFuture<void>::start(runAfter(m_tail, std::move(op)));
    return m_tail;
}

QCoro::Task<> AnalyticsService::emitOp(SinkOp op) {
    if (m_sink) {
        // The local copy keeps the sink alive across the wait, because setOptIn(false) can empty
        // m_sink meanwhile.
        std::shared_ptr<AnalyticsSink> sink = m_sink;
        try {
            co_await op(*sink);
        } catch (...) {
        }
        co_return;
    }
    // With no sink yet, an event is worth keeping only if an enable is still pending; otherwise it
    // is dropped and not replayed later.
    if (m_optedIn && m_pendingEnables > 0) {
        const int generation = m_generation;
        QPointer<AnalyticsService> self(this);
        std::function<QCoro::Task<>()> step = [self, generation, op]() -> QCoro::Task<> {
            // Consent may have changed while the event waited. If it was queued at generation 1
            // and the user then switches off (2) and on again (3), the event is dropped although a
            // sink may exist. A missing sink means the enable brought none.
            if (!self || generation != self->m_generation || !self->m_sink) co_return;
            std::shared_ptr<AnalyticsSink> sink = self->m_sink;
            co_await op(*sink);
        };
        SharedFuture<void> queued = enqueue(std::move(step));
        try {
            co_await queued;
        } catch (...) {
        }
    }
}

SharedFuture<void> AnalyticsService::enableCollection(int generation) {
    // Counted when queued, not when run, so events logged right after this call are held instead
    // of dropped. It is a counter because quick off and on switches can leave several enables in
    // the queue.
    ++m_pendingEnables;
    QPointer<AnalyticsService> self(this);
    return enqueue([self, generation]() -> QCoro::Task<> {
        if (!self) co_return;
        try {
            co_await self->enableCollectionOp(generation);
        } catch (...) {
        }
        // Runs on success and failure alike; a count left too high would make emitOp() keep
        // queueing. The service may have been destroyed during the wait, hence the check.
        if (self) --self->m_pendingEnables;
    });
}

QCoro::Task<> AnalyticsService::enableCollectionOp(int generation) {
    QPointer<AnalyticsService> self(this);
    // The choice changed before this step's turn came, so the backend is not touched at all.
    if (generation != m_generation) co_return;
    std::shared_ptr<AnalyticsSink> sink = m_sink;
    if (!sink) {
        // A local copy keeps the gateway alive during the wait even if the service goes away.
        std::shared_ptr<AnalyticsGateway> gateway = m_gateway;
        sink = co_await gateway->obtainSink();
    }
    if (!sink || !self) co_return;
    // Compared again after the wait, because consent can be withdrawn while the sink is being
    // obtained.
    if (generation == m_generation) {
        try {
            co_await sink->setCollectionEnabled(true);
        } catch (...) {
        }
        if (!self) co_return;
        // The sink is published only if the choice still stands after the second wait. From then
        // on emitOp() sends directly.
        if (generation == m_generation) {
            m_sink = sink;
            co_return;
        }
    }
    // An outdated enable may already have initialised the backend or switched collection on, so it
    // has to be undone here.
    co_await disableSuperseded(sink);
}

QCoro::Task<> AnalyticsService::disableSuperseded(std::shared_ptr<AnalyticsSink> sink) {
    // Opted in again: a newer enable was queued by setOptIn(), and switching off now would work
    // against it.
    if (m_optedIn) co_return;
    QPointer<AnalyticsService> self(this);
    try {
        co_await sink->setCollectionEnabled(false);
    } catch (...) {
        // m_disabledOnBackend stays unset, so a running watch tries again on a later tick.
        co_return;
    }
    if (!self) co_return;
    m_disabledOnBackend = true;
    stopOptOutWatch();
}

QCoro::Task<> AnalyticsService::setOptIn(bool value) {
    // Repeating the current choice must not raise the generation, which would discard events still
    // waiting for the enable.
    if (value == m_optedIn) co_return;
    m_optedIn = value;
    // Outdates the steps already queued or suspended. It comes before enableCollection(), which
    // has to carry the new number.
    ++m_generation;
    if (!m_supported) co_return;
    if (value) {
        stopOptOutWatch();
        m_disabledOnBackend = false;
        SharedFuture<void> enabled = enableCollection(m_generation);
        try {
            // Opting in completes after the enable step has run, whether or not a sink was
            // obtained. Opting out does not wait for the backend.
            co_await enabled;
        } catch (...) {
        }
        co_return;
    }
    // Emptying m_sink before any wait stops new events at once, even while the backend has yet to
    // be switched off.
    std::shared_ptr<AnalyticsSink> sink = std::exchange(m_sink, nullptr);
    // Cleared first because armOptOutWatch() does nothing while the flag is set.
    m_disabledOnBackend = false;
    // No sink is held, yet an enable may be halfway through or an app may be running, so the watch
    // takes over.
    if (!sink) {
        armOptOutWatch();
        co_return;
    }
    QPointer<AnalyticsService> self(this);
    (void)enqueue([self, sink]() -> QCoro::Task<> {
        bool switchedOff = false;
        try {
            co_await sink->setCollectionEnabled(false);
            switchedOff = true;
        } catch (...) {
        }
        if (!self) co_return;
        if (switchedOff) {
            self->m_disabledOnBackend = true;
        } else {
            // The switch-off failed and this sink is no longer held, so the watch has to find the
            // running app again and retry.
            self->armOptOutWatch();
        }
    });
}

void AnalyticsService::armOptOutWatch() {
    if (m_disabledOnBackend) return;
    // Keeps a single timer when several paths arm the watch.
    if (m_watch.isActive()) return;
    QPointer<AnalyticsService> self(this);
    auto tick = [self] {
        if (!self) return;
        (void)self->enqueue([self]() -> QCoro::Task<> {
            if (self) co_await self->tickOptOut();
        });
    };
    m_watch = m_scheduler.periodic(kOptOutWatchPeriod, tick);
    // The first check happens now instead of after the 5000 ms period.
    tick();
}

void AnalyticsService::stopOptOutWatch() { m_watch.cancel(); }

// A sink found for an app the backend still runs is switched off the same
// way a superseded enable is.
QCoro::Task<> AnalyticsService::tickOptOut() {
    // A tick can sit in the queue while the user opts in or another step completes the switch-off.
    if (m_optedIn || m_disabledOnBackend) co_return;
    QPointer<AnalyticsService> self(this);
    std::shared_ptr<AnalyticsGateway> gateway = m_gateway;
    const bool running = co_await gateway->hasInitializedApp();
    // Nothing is running yet. The watch stays armed, so an app started later is still found.
    if (!running || !self) co_return;
    std::shared_ptr<AnalyticsSink> sink = co_await gateway->existingAppSink();
    if (!sink || !self) co_return;
    // Consent may have changed during the two waits; the called method checks it again.
    co_await disableSuperseded(sink);
}

QCoro::Task<> AnalyticsService::log(QString name, AnalyticsParams params, QList<AnalyticsItem> items) {
    // Captured by value because the operation may run later from the queue, after the arguments of
    // this call are gone.
    SinkOp op = [name, params, items](AnalyticsSink &sink) { return sink.recordEvent(name, params, items); };
    co_await emitOp(std::move(op));
}

QCoro::Task<> AnalyticsService::logViewItem(QString id, QString kind) {
    QString name = QStringLiteral("view_item");
    AnalyticsParams params{{QStringLiteral("content_type"), kind}};
    QList<AnalyticsItem> items{{id, kind}};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logSearch(QString tab, int length) {
    QString name = QStringLiteral("search");
    // The length of the query is sent, not its text.
    AnalyticsParams params{{QStringLiteral("search_term_len"), qint64(length)},
                                          {QStringLiteral("tab"), tab},
                                          {QStringLiteral("nl"), qint64(0)}};
    QList<AnalyticsItem> items{};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logSearchResultSelected(QString kind, int position, QString tab) {
    QString name = QStringLiteral("select_search_result");
    AnalyticsParams params{{QStringLiteral("position"), qint64(position)},
                                                        {QStringLiteral("tab"), tab},
                                                        {QStringLiteral("content_type"), kind}};
    QList<AnalyticsItem> items{};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logLogin(QString method) {
    QString name = QStringLiteral("login");
    AnalyticsParams params{{QStringLiteral("method"), method}};
    QList<AnalyticsItem> items{};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logLibraryChange(bool added, QString id, QString kind, LibraryChangeList list) {
    QString name = libraryChangeEventName(added, list);
    AnalyticsParams params{{QStringLiteral("content_type"), kind}};
    QList<AnalyticsItem> items{{id, kind}};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logScreenView(QString routeTemplate) {
    QString name = QStringLiteral("screen_view");
    AnalyticsParams params{{QStringLiteral("screen_name"), routeTemplate},
                                               {QStringLiteral("screen_class"), screenClassOf(routeTemplate)}};
    QList<AnalyticsItem> items{};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logNavigationError(QString routeTemplate) {
    QString name = QStringLiteral("navigation_error");
    AnalyticsParams params{{QStringLiteral("route_template"), routeTemplate}};
    QList<AnalyticsItem> items{};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logAppReady(bool cold, qint64 elapsedMs) {
    QString name = QStringLiteral("app_ready");
    // Negative times are raised to 0, so -20 is sent as 0. The flag is cast because a bool would
    // be stored in the QVariant as a bool.
    AnalyticsParams params{{QStringLiteral("fmr_ms"), std::max<qint64>(0, elapsedMs)}, {QStringLiteral("cold"), qint64(cold ? 1 : 0)}};
    QList<AnalyticsItem> items{};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logPlaybackStarted(bool cold, QString id, QString kind, qint64 latencyMs) {
    QString name = QStringLiteral("playback_started");
    AnalyticsParams params{{QStringLiteral("content_type"), kind},
                                                    {QStringLiteral("latency_ms"), std::max<qint64>(0, latencyMs)},
                                                    {QStringLiteral("cold"), qint64(cold ? 1 : 0)}};
    QList<AnalyticsItem> items{{id, kind}};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logPlaybackFailed(QString code, QString id, QString kind) {
    QString name = QStringLiteral("playback_failed");
    AnalyticsParams params{{QStringLiteral("content_type"), kind}, {QStringLiteral("code"), code}};
    QList<AnalyticsItem> items{{id, kind}};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logMediaImpression(QString kind, int position, QString railId) {
    QString name = QStringLiteral("media_impression");
    AnalyticsParams params{{QStringLiteral("rail_id"), railId},
                                                    {QStringLiteral("position"), qint64(position)},
                                                    {QStringLiteral("content_type"), kind}};
    QList<AnalyticsItem> items{};
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logDownload(DownloadAnalyticsAction action, std::optional<QString> code, QString kind) {
    AnalyticsParams params{{QStringLiteral("content_type"), kind}};
    // The "code" parameter is left out entirely when there is none, rather than sent empty.
    if (code) params.append({QStringLiteral("code"), *code});
    QString name = downloadEventName(action);
    QList<AnalyticsItem> items;
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::logBootstrapEvent(QString name, AnalyticsParams params) {
    QList<AnalyticsItem> items;
    // Name and parameters pass through unchecked, so the caller has to keep to the QString and
    // qint64 value rule.
    return log(std::move(name), std::move(params), std::move(items));
}

QCoro::Task<> AnalyticsService::setUserId(std::optional<QString> id) {
    // An empty optional is passed on as it is. Like events, user ids and properties set while
    // opted out are dropped, not remembered for a later opt-in.
    SinkOp op = [id](AnalyticsSink &sink) { return sink.setUserId(id); };
    co_await emitOp(std::move(op));
}

QCoro::Task<> AnalyticsService::setUserProperty(QString name, QString value) {
    SinkOp op = [name, value](AnalyticsSink &sink) { return sink.setUserProperty(name, value); };
    co_await emitOp(std::move(op));
}

namespace {
std::shared_ptr<AnalyticsService> &slot() {
    // Created on first use, which avoids depending on the initialisation order of globals. It has
    // no lock, so reading and setting belong on one thread.
    static std::shared_ptr<AnalyticsService> service;
    return service;
}
} // namespace

std::shared_ptr<AnalyticsService> appAnalytics() { return slot(); }
void setAppAnalytics(std::shared_ptr<AnalyticsService> service) { slot() = std::move(service); }

void withAnalytics(const std::function<QCoro::Task<>(AnalyticsService &)> &call) {
    std::shared_ptr<AnalyticsService> service = appAnalytics();
    if (!service) return;
    // Catches what call throws before it returns a task, including the exception from an empty
    // std::function.
    try {
        fireAndForget(call(*service), QStringLiteral("analytics: "));
    } catch (...) {
    }
}

} // namespace vel
