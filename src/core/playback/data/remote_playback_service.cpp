/*
 * Fetches manifests and posts playback reports over the API client, with a cache, a wait after
 * failures and one shared request per item. manifest() answers from the cache, joins a running
 * fetch or starts trackedFetch(), which wraps fetch() and clears the in-flight record afterwards.
 * Two counters keep late results out: the generation ties results to the time before an
 * invalidation, the serial ties a record to its own fetch. The service may be destroyed while a
 * coroutine is suspended, so members are touched after a wait only once the QPointer has been
 * checked. The end of the code installs the process-wide instance.
 */
#include "core/playback/data/remote_playback_service.h"

#include "core/models/json_fields.h"
#include "core/network/active_profile.h"
#include "core/network/identity_change.h"
#include "core/network/api_client.h"
#include "core/network/api_config.h"
#include "core/perf/perf_marks.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"
#include <QPointer>

namespace vel {

namespace {

const QLatin1StringView kStreamLimitCode("STREAM_LIMIT_EXCEEDED");
const QLatin1StringView kAgeRestrictedCode("AGE_RESTRICTED");

// Builds paths such as "/media/42/playback". The id goes through encodePathSegment() so that its
// characters cannot be read as path structure.
QString itemPath(const QString &itemId, const char *endpoint) {
    return QStringLiteral("/media/") + encodePathSegment(itemId) + QLatin1Char('/') + QLatin1String(endpoint);
}

// The object under "data" when there is one, else the whole answer.
const Json &unwrapData(const Json &answer) {
    const auto it = answer.find("data");
    return it != answer.end() && it->is_object() ? *it : answer;
}

// The code alone decides here, whatever the HTTP status. isAgeRestricted() asks for status 403 as
// well.
bool isStreamLimit(const ApiException &e) {
    return e.code() == kStreamLimitCode;
}

bool isAgeRestricted(const ApiException &e) {
    return e.statusCode() == 403 && e.code() == kAgeRestrictedCode;
}

// Returns a reference to the one stored hook, so the setter and the refusal callback work on the
// same object. The local static is created on first use and does not depend on initialisation
// order.
std::function<void()> &forbiddenHook() {
    static std::function<void()> hook;
    return hook;
}

RemotePlaybackService *&installedInstance() {
    static RemotePlaybackService *instance = nullptr;
    return instance;
}

} // namespace

const char *PlaybackStreamLimitExceeded::what() const noexcept {
    return "PlaybackStreamLimitExceeded: concurrent stream limit exceeded for this account";
}

const char *PlaybackAgeRestricted::what() const noexcept {
    return "PlaybackAgeRestricted: not available for the viewing profile";
}

// A linear search keeps the list in insertion order without a second index. Replacing in place
// means that a repeated id does not move to the end.
void PlaybackManifestBatch::insert(const QString &itemId, PlaybackManifestPtr manifest) {
    for (Entry &entry : m_entries) {
        if (entry.first == itemId) {
            entry.second = std::move(manifest);
            return;
        }
    }
    m_entries.append({itemId, std::move(manifest)});
}

PlaybackManifestPtr PlaybackManifestBatch::value(const QString &itemId) const {
    for (const Entry &entry : m_entries)
        if (entry.first == itemId) return entry.second;
    return nullptr;
}

QStringList PlaybackManifestBatch::ids() const {
    QStringList out;
    for (const Entry &entry : m_entries) out << entry.first;
    return out;
}

// The client, clock and scheduler are kept as plain pointers and not owned, so they must outlive
// the service.
RemotePlaybackService::RemotePlaybackService(ApiClient &client, std::function<void()> onForbidden, Clock &clock,
                                             Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_client(&client), m_onForbidden(std::move(onForbidden)), m_clock(&clock),
      m_scheduler(&scheduler) {}

RemotePlaybackService::~RemotePlaybackService() {
    for (ThrottleWait &wait : m_throttleWaits) {
        // Cancelling the timer alone would leave the waiting fetch suspended, because nothing else
        // would set its `done`. Both steps are needed for every wait.
        wait.timer.cancel();
        wait.done.setValue();
    }
}

// A manifest without an expiry is never cached, since nothing would tell when its addresses stop
// working. With one, it must still be more than kCacheMargin away. The test runs both on storing
// and on reading.
bool RemotePlaybackService::isCacheable(const PlaybackManifest &manifest) const {
    if (!manifest.expiresAt) return false;
    return m_clock->now() < manifest.expiresAt->addSecs(-kCacheMargin.count());
}

Micros RemotePlaybackService::throttleRemaining(const QString &itemId) const {
    const auto it = m_failedAt.constFind(itemId);
    if (it == m_failedAt.cend()) return Micros(0);
    // Measured on the monotonic clock, so a change of the system time neither stretches nor ends
    // the wait. A failure older than kFailureThrottle makes this negative, which is reported as
    // zero.
    const Micros left = Micros(kFailureThrottle) - (m_clock->monotonic() - *it);
    return left > Micros(0) ? left : Micros(0);
}

// Clearing the maps is not enough, because a fetch under way could fill them again; the new
// generation stops that. Callers already awaiting an old fetch still receive its result, while the
// next call starts its own.
void RemotePlaybackService::invalidateManifests() {
    ++m_generation;
    m_cache.clear();
    m_failedAt.clear();
    m_inFlight.clear();
}

// A failure from before an invalidation is ignored, so it cannot delay the first fetch of the new
// identity.
void RemotePlaybackService::recordFailure(const QString &itemId, int generation) {
    if (generation == m_generation) m_failedAt.insert(itemId, m_clock->monotonic());
}

void RemotePlaybackService::forbidden() {
    if (m_onForbidden) m_onForbidden();
}

QCoro::Task<PlaybackManifestPtr> RemotePlaybackService::manifest(QString itemId, bool fresh) {
    if (!fresh) {
        if (const auto it = m_cache.find(itemId); it != m_cache.end()) {
            if (isCacheable(**it)) {
                const PlaybackManifestPtr cached = *it;
                co_return cached;
            }
            // The entry has come too close to its expiry, so it is dropped and the call goes on as
            // if nothing had been cached.
            m_cache.erase(it);
        }
    }
    SharedFuture<PlaybackManifestPtr> result;
    // `fresh` is not consulted here: a fetch already running is joined either way, so simultaneous
    // callers cause one request.
    if (const auto it = m_inFlight.constFind(itemId); it != m_inFlight.cend()) {
        result = it->result;
    } else {
        const std::uint64_t serial = ++m_nextSerial;
        result = SharedFuture<PlaybackManifestPtr>::start(trackedFetch(itemId, serial));
        // A fetch that is already done has run its clean-up before any record existed. Recording
        // it now would leave a finished result that later callers keep joining instead of asking
        // the service.
        if (!result.isDone()) m_inFlight.insert(itemId, InFlight{serial, result});
    }
    co_return co_await result;
}

// Holds back a failure until the in-flight record is gone, then throws it on to everyone who
// shares the fetch. Without this step a failed fetch would stay recorded and be joined again.
QCoro::Task<PlaybackManifestPtr> RemotePlaybackService::trackedFetch(QString itemId, std::uint64_t serial) {
    const QPointer<RemotePlaybackService> self(this);
    std::exception_ptr error;
    PlaybackManifestPtr manifest;
    try {
        manifest = co_await fetch(itemId);
        if (!self) co_return PlaybackManifestPtr{};
    } catch (...) {
        error = std::current_exception();
    }
    // The check is repeated for the failure path, which skips the one inside the try block. When
    // the service is gone, the error is dropped and the caller gets null.
    if (!self) co_return PlaybackManifestPtr{};
    // An invalidation, or a newer fetch after it, may own the record by now.
    if (const auto it = m_inFlight.find(itemId); it != m_inFlight.end() && it->serial == serial) m_inFlight.erase(it);
    if (error) std::rethrow_exception(error);
    co_return manifest;
}

// Waits out an earlier failure, asks the service, then parses and perhaps caches. Transport errors
// and ordinary refusals end as null; the stream limit, the age restriction and a malformed answer
// are thrown.
QCoro::Task<PlaybackManifestPtr> RemotePlaybackService::fetch(QString itemId) {
    const QPointer<RemotePlaybackService> self(this);
    // Taken before the first suspension, so an invalidation during the throttle wait or the
    // request is noticed when the result is recorded.
    const int generation = m_generation;
    if (const Micros wait = throttleRemaining(itemId); wait > Micros(0)) {
        SharedFuture<void> done;
        // Rounded up to whole milliseconds, so that a remainder of 1.2 ms waits 2 ms and the
        // request does not go out early.
        const TimerHandle timer =
            m_scheduler->singleShot(std::chrono::ceil<Millis>(wait), [done]() mutable { done.setValue(); });
        m_throttleWaits.push_back({done, timer});
        co_await done;
        if (!self) co_return PlaybackManifestPtr{};
        // Removes only this fetch's own record, matched by the identity of its future, since
        // fetches for other items may be waiting too.
        m_throttleWaits.removeIf([&done](const ThrottleWait &w) { return w.done.sameAs(done); });
    }

    Json answer;
    std::optional<ApiException> refusal;
    std::exception_ptr failure;
    try {
        answer = co_await m_client->get(itemPath(itemId, "playback"));
        if (!self) co_return PlaybackManifestPtr{};
    } catch (const ApiException &e) {
        refusal = e;
    } catch (...) {
        failure = std::current_exception();
    }
    if (refusal) {
        // Every refusal counts as a failure, those thrown below included, so a retry straight away
        // has to wait.
        recordFailure(itemId, generation);
        if (isStreamLimit(*refusal)) throw PlaybackStreamLimitExceeded();
        // Any 403 that is not the stream limit runs the hook, but only the age code becomes an
        // exception. Other 403 answers end as null, like the remaining refusals.
        if (refusal->statusCode() == 403) {
            forbidden();
            if (refusal->code() == kAgeRestrictedCode) throw PlaybackAgeRestricted();
        }
        co_return PlaybackManifestPtr();
    }
    if (failure) {
        recordFailure(itemId, generation);
        qCDebug(lcPlayback).noquote() << "manifest fetch failed:" << describeException(failure);
        co_return PlaybackManifestPtr();
    }

    PlaybackManifestPtr manifest;
    try {
        manifest = PlaybackManifest::parse(unwrapData(answer));
    } catch (...) {
        // A malformed answer reaches the caller, and is spaced out like any
        // other failed fetch.
        recordFailure(itemId, generation);
        throw;
    }
    perfMark(QStringLiteral("manifest_ok"));
    // After an invalidation the manifest still goes to its caller but leaves no trace in the maps.
    // Otherwise success lifts the throttle, and the manifest is cached if its expiry is far enough
    // away.
    if (generation == m_generation) {
        m_failedAt.remove(itemId);
        if (isCacheable(*manifest)) m_cache.insert(itemId, manifest);
    }
    co_return manifest;
}

// Stands apart from manifest(): it neither reads nor fills the cache, and records no failure
// times. An empty id list returns at once without a request.
QCoro::Task<PlaybackManifestBatch> RemotePlaybackService::batch(QStringList itemIds) {
    const QPointer<RemotePlaybackService> self(this);
    PlaybackManifestBatch out;
    if (itemIds.isEmpty()) co_return out;

    Json body = Json::object();
    body["ids"] = fields::texts(itemIds);
    Json answer;
    std::optional<ApiException> refusal;
    bool failed = false;
    try {
        answer = co_await m_client->post(QStringLiteral("/media/playback-batch"), body, true);
        if (!self) co_return PlaybackManifestBatch{};
    } catch (const ApiException &e) {
        refusal = e;
    } catch (...) {
        failed = true;
    }
    if (refusal) {
        if (isStreamLimit(*refusal)) throw PlaybackStreamLimitExceeded();
        // An age refusal runs the hook but is not thrown, so the caller sees an empty batch, as
        // with other refusals apart from the stream limit.
        if (isAgeRestricted(*refusal)) forbidden();
        co_return out;
    }
    if (failed) co_return out;

    const auto data = answer.find("data");
    // The manifests must sit in an object under "data", keyed by item id. Unlike unwrapData(),
    // there is no fallback to the whole answer.
    if (data == answer.end() || !data->is_object()) co_return out;
    for (auto it = data->begin(); it != data->end(); ++it) {
        if (!it.value().is_object()) continue;
        out.insert(json::toQString(it.key()), PlaybackManifest::parse(it.value()));
    }
    co_return out;
}

QCoro::Task<> RemotePlaybackService::postProgress(QString itemId, Micros position, Micros duration) {
    const QPointer<RemotePlaybackService> self(this);
    // The cached resume position is out of date from now on.
    m_cache.remove(itemId);
    Json body = Json::object();
    body["position_ms"] = fields::wholeMillis(position);
    body["duration_ms"] = fields::wholeMillis(duration);
    try {
        co_await m_client->post(itemPath(itemId, "progress"), body, true);
        if (!self) co_return;
    } catch (...) {
        qCDebug(lcPlayback).noquote() << "progress post failed:" << describeException(std::current_exception());
    }
}

QCoro::Task<> RemotePlaybackService::postView(QString itemId) {
    const QPointer<RemotePlaybackService> self(this);
    Json body = Json::object();
    body["watch_time_seconds"] = 0;
    try {
        co_await m_client->post(itemPath(itemId, "view"), body, true);
        if (!self) co_return;
    } catch (...) {
        qCDebug(lcPlayback).noquote() << "view post failed:" << describeException(std::current_exception());
    }
}

// Failures here are not recorded, so they do not delay a later manifest fetch, and the failure
// throttle does not hold this request back.
QCoro::Task<std::optional<QUrl>> RemotePlaybackService::externalPlaybackUrl(QString itemId) {
    const QPointer<RemotePlaybackService> self(this);
    Json answer;
    std::optional<ApiException> refusal;
    bool failed = false;
    try {
        answer = co_await m_client->post(itemPath(itemId, "external-playback-url"), std::nullopt, true);
        if (!self) co_return std::optional<QUrl>{};
    } catch (const ApiException &e) {
        refusal = e;
    } catch (...) {
        failed = true;
    }
    if (refusal) {
        if (isStreamLimit(*refusal)) throw PlaybackStreamLimitExceeded();
        if (isAgeRestricted(*refusal)) {
            forbidden();
            throw PlaybackAgeRestricted();
        }
        co_return std::nullopt;
    }
    if (failed) co_return std::nullopt;
    const auto text = json::lenient<QString>(answer, "url");
    if (!text) co_return std::nullopt;
    QUrl url(*text, QUrl::TolerantMode);
    if (!url.isValid()) co_return std::nullopt;
    co_return url;
}

PlaybackService *installedPlaybackService() {
    return installedInstance();
}

void initAppPlaybackRepository() {
    // Makes repeated calls harmless: a second service would bring its own cache and a second
    // identity handler.
    if (installedInstance()) return;
    // Never disposed: readers keep the pointer for the whole process.
    auto *service = new RemotePlaybackService(appApiClient(), [] {
        // The hook is looked up at each refusal and not captured, so one set after installation
        // still takes effect. An empty hook is skipped.
        if (const auto &hook = forbiddenHook()) hook();
    });
    // Signed addresses belong to the identity that asked for them.
    identityChange().hold(IdentityChange::Step::Stop, service,
                          [service](const IdentityMove &) { service->invalidateManifests(); });
    // Published last, once the identity handler is registered, so whoever obtains the pointer gets
    // a service that is already invalidated on identity changes.
    installedInstance() = service;
}

// Replaces the previous hook, as there is room for one only; passing an empty function removes it.
void setPlaybackForbiddenHook(std::function<void()> hook) {
    forbiddenHook() = std::move(hook);
}

} // namespace vel
