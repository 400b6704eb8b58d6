/*
 * Watches two separate things: whether the service answers over HTTP, and which transport the
 * platform reports. A timer and each new subscription start a check in ProbeConnectivityPort, the
 * check awaits the probe, and report() passes a changed state to the listeners, among them
 * ConnectivityStatus, which hands it on to QML. Platform answers go from QNetworkInformation
 * through QtNetworkTypeService into NetworkTypeSignal. Both QObject wrappers stay idle until
 * attach() is called. Coroutines and subscription callbacks can outlive the object they serve, so
 * they check that it still exists before they touch it.
 */
#include "core/sync/connectivity.h"

#include "core/network/api_config.h"
#include "core/utils/async.h"
#include "core/utils/logging.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlEngine>

#include <algorithm>

namespace vel {

namespace {

const QString kPrefix = QStringLiteral("[connectivity] ");

constexpr Millis kConnectTimeout{5000};
constexpr Millis kOpenTimeout{8000};
constexpr Millis kHeadTimeout{8000};

// The deadlines of one probe, shared by the reply's signal handlers.
struct ProbeDeadlines {
    QPointer<QNetworkReply> reply;
    bool timedOut = false;
    TimerHandle opening;
    TimerHandle connecting;
    TimerHandle head;

    // timedOut is set before abort(), because abort() emits finished and may resume the waiting
    // coroutine before it returns; the coroutine then reads the flag. A reply that has already
    // finished is left alone, so a late timer cannot turn an answer into a failure.
    void expire() {
        if (reply && reply->isRunning()) {
            timedOut = true;
            reply->abort();
        }
    }
    void cancelAll() {
        opening.cancel();
        connecting.cancel();
        head.cancel();
    }
};

template<typename T>
struct DeleteLater {
    void operator()(T *object) const {
        if (object) object->deleteLater();
    }
};

} // namespace

QCoro::Task<bool> httpProbe(QString baseUrl, Scheduler &scheduler) {
    const QUrl url(baseUrl);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return false;

    // A client of its own: no connection is reused from an earlier check, and
    // deleting it closes whatever it opened. Deleted later, because this
    // coroutine resumes inside the reply's own finished signal.
    std::unique_ptr<QNetworkAccessManager, DeleteLater<QNetworkAccessManager>> network(new QNetworkAccessManager());
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setSslConfiguration(serviceSslConfiguration());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    std::unique_ptr<QNetworkReply, DeleteLater<QNetworkReply>> reply(network->head(request));
    QNetworkReply *raw = reply.get();
    auto deadlines = std::make_shared<ProbeDeadlines>();
    deadlines->reply = raw;
    // Timers and signal handlers hold the deadlines weakly: the coroutine owns them, and a
    // callback that comes after it has ended finds nothing to act on.
    const std::weak_ptr<ProbeDeadlines> weak = deadlines;
    auto expire = [weak] {
        if (auto d = weak.lock()) d->expire();
    };
    // Covers all that precedes sending, name lookup included. The connecting deadline runs beside
    // it once a socket starts to connect, and whichever ends first aborts the reply.
    deadlines->opening = scheduler.singleShot(kOpenTimeout, expire);
    QObject::connect(raw, &QNetworkReply::socketStartedConnecting, raw, [weak, expire, &scheduler] {
        if (auto d = weak.lock()) d->connecting = scheduler.singleShot(kConnectTimeout, expire);
    });
    QObject::connect(raw, &QNetworkReply::requestSent, raw, [weak, expire, &scheduler] {
        auto d = weak.lock();
        if (!d) return;
        d->opening.cancel();
        d->connecting.cancel();
        // requestSent can be emitted more than once for a reply; the test keeps a repeat from
        // pushing the running deadline back.
        if (!d->head.isActive()) d->head = scheduler.singleShot(kHeadTimeout, expire);
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [weak] {
        if (auto d = weak.lock()) d->cancelAll();
    });

    if (raw->isRunning()) co_await raw;
    deadlines->cancelAll();
    if (raw->isOpen()) (void)raw->readAll(); // the body, if any, is not wanted

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt numbers transport failures below 100; above are HTTP answers, which
    // count: the host answered.
    const bool transportOk = raw->error() == QNetworkReply::NoError || raw->error() >= 100;
    // A 404 arrives as error 203 with a status and counts as reachable; a refused connection is
    // error 1 and does not. The status is tested as well, since a refused proxy is error 101,
    // which passes the number test but has no HTTP status.
    co_return !deadlines->timedOut && status.isValid() && transportOk;
}

ConnectivityProbe makeHttpProbe(std::function<QString()> baseUrl, Scheduler &scheduler) {
    if (!baseUrl) baseUrl = &ApiConfig::effectiveBaseUrl;
    // Not a coroutine itself: the address is read now and handed over by
    // value, so the check never reaches back into this function object.
    return [baseUrl = std::move(baseUrl), &scheduler]() { return httpProbe(baseUrl(), scheduler); };
}

ProbeConnectivityPort::ProbeConnectivityPort(ConnectivityProbe probe, Scheduler &scheduler, Millis interval,
                                             int failuresBeforeOffline)
    : m_probe(std::move(probe)), m_scheduler(scheduler), m_interval(interval),
      m_failuresBeforeOffline(failuresBeforeOffline) {}

ProbeConnectivityPort::~ProbeConnectivityPort() {
    m_timer.cancel();
}

// Each subscription asks for a check, which check() drops while another runs. Ids are not reused,
// so calling the returned function twice cannot remove another listener. When the last listener
// goes, the timer stops.
ConnectivityPort::Unsubscribe ProbeConnectivityPort::subscribe(Listener listener) {
    const quint64 id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    if (!m_timer.isActive()) m_timer = m_scheduler.periodic(m_interval, [this] { startCheck(); });
    startCheck();
    const LifeWatch alive = m_life.watch();
    return [this, alive, id] {
        if (!alive) return;
        m_listeners.erase(id);
        if (m_listeners.empty()) {
            m_timer.cancel();
            m_timer = TimerHandle();
        }
    };
}

void ProbeConnectivityPort::markUnreachable() {
    // Raises the count to the threshold but never lowers it: with a threshold of 2, a count of 0
    // becomes 2 and a count of 5 stays 5. Another failed check then keeps the port offline.
    m_failures = std::max(m_failures, m_failuresBeforeOffline);
    report(false);
}

void ProbeConnectivityPort::startCheck() {
    fireAndForget(check(), kPrefix + QStringLiteral("check failed: "));
}

QCoro::Task<> ProbeConnectivityPort::check() {
    if (m_probing) co_return;
    m_probing = true;
    // The port may be destroyed while the probe is awaited. The watch lives in the coroutine's
    // frame, so it can be read after the wait before a member is touched.
    const LifeWatch alive = m_life.watch();
    const ConnectivityProbe probe = m_probe; // outlives this port if it must
    bool reachable = false;
    try {
        reachable = co_await probe();
    } catch (...) {
        // An exception counts as neither success nor failure. The flag is cleared so that later
        // checks can run, and the error goes on to whoever runs this check.
        if (alive) m_probing = false;
        throw;
    }
    if (!alive) co_return;
    // With a threshold of 2, the first failure just raises the count to 1, the second reaches 2
    // and reports offline, and later ones call report(false) to no effect.
    if (reachable) {
        m_failures = 0;
        report(true);
    } else if (++m_failures >= m_failuresBeforeOffline) {
        report(false);
    }
    // Cleared after report(), so a listener that subscribes while being told does not start a
    // check inside this one.
    m_probing = false;
}

void ProbeConnectivityPort::report(bool online) {
    if (online == m_online) return;
    // Set before the listeners are called, so isOnline() already agrees with what they hear.
    // Because the loop runs over a copy, a listener removed by another during the round is still
    // called in it.
    m_online = online;
    // A copy: a listener may subscribe or unsubscribe while it is told.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners) {
        try {
            listener(online);
        } catch (...) {
            printWithPrefix(kPrefix + QStringLiteral("listener failed: "), describeException(std::current_exception()));
        }
    }
}

std::unique_ptr<ConnectivityPort> createConnectivityPort() {
    return std::make_unique<ProbeConnectivityPort>();
}

ConnectivityPort &connectivityPort() {
    static ConnectivityPort *instance = createConnectivityPort().release();
    return *instance;
}

ConnectivityStatus::ConnectivityStatus(ConnectivityPort &port, QObject *parent) : QObject(parent), m_port(port) {}

ConnectivityStatus::~ConnectivityStatus() {
    if (m_unsubscribe) m_unsubscribe();
}

void ConnectivityStatus::attach() {
    m_online = m_port.isOnline();
    // m_unsubscribe doubles as the mark of being subscribed, so a repeated attach() refreshes the
    // state without adding a second listener.
    if (!m_unsubscribe) {
        QPointer<ConnectivityStatus> self(this);
        m_unsubscribe = m_port.subscribe([self](bool online) {
            if (self) self->onPortChanged(online);
        });
    }
    emit changed();
}

void ConnectivityStatus::onPortChanged(bool online) {
    if (online == m_online) return;
    m_online = online;
    emit changed();
}

ConnectivityStatus *ConnectivityStatus::create(QQmlEngine *, QJSEngine *) {
    ConnectivityStatus *instance = &demoConnectivity();
    // Without this the QML engine would take ownership and could delete an object that C++ code
    // shares.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

ConnectivityStatus &demoConnectivity() {
    static ConnectivityStatus *instance = new ConnectivityStatus(connectivityPort());
    return *instance;
}

bool isWifiLike(const ConnectionTypes &types) {
    return types.contains(ConnectionType::Wifi) || types.contains(ConnectionType::Ethernet);
}

bool isCellularOnly(const ConnectionTypes &types) {
    return types.contains(ConnectionType::Mobile) && !isWifiLike(types);
}

namespace {

class QtNetworkTypeService final : public NetworkTypeService {
public:
    explicit QtNetworkTypeService(QNetworkInformation *info) : m_info(info) {}

    std::optional<ConnectionTypes> current() override {
        if (!m_info || !m_info->supports(QNetworkInformation::Feature::TransportMedium)) return std::nullopt;
        // Tested before the medium, so a disconnected device is reported as None whatever medium
        // the backend still names.
        if (m_info->supports(QNetworkInformation::Feature::Reachability) &&
            m_info->reachability() == QNetworkInformation::Reachability::Disconnected)
            return ConnectionTypes{ConnectionType::None};
        switch (m_info->transportMedium()) {
        case QNetworkInformation::TransportMedium::WiFi: return ConnectionTypes{ConnectionType::Wifi};
        case QNetworkInformation::TransportMedium::Ethernet: return ConnectionTypes{ConnectionType::Ethernet};
        case QNetworkInformation::TransportMedium::Cellular: return ConnectionTypes{ConnectionType::Mobile};
        case QNetworkInformation::TransportMedium::Bluetooth: return ConnectionTypes{ConnectionType::Bluetooth};
        case QNetworkInformation::TransportMedium::Unknown: break;
        }
        return ConnectionTypes{ConnectionType::Other};
    }

    void subscribe(std::function<void(const ConnectionTypes &)> listener) override {
        if (!m_info) return;
        // Either signal can change the answer, so both lead to a fresh current(). An absent answer
        // is not passed on.
        auto notify = [this, listener] {
            if (auto types = current()) listener(*types);
        };
        QObject::connect(m_info, &QNetworkInformation::transportMediumChanged, &m_context, notify);
        QObject::connect(m_info, &QNetworkInformation::reachabilityChanged, &m_context, notify);
    }

private:
    QPointer<QNetworkInformation> m_info;
    // Ends the connections with this service.
    QObject m_context;
};

} // namespace

std::unique_ptr<NetworkTypeService> createQtNetworkTypeService() {
    // A backend that can tell the medium is tried first, then the default one; if that cannot tell
    // it either, current() gives nothing.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::TransportMedium)) {
        (void)QNetworkInformation::loadDefaultBackend();
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info) return nullptr;
    return std::make_unique<QtNetworkTypeService>(info);
}

NetworkTypeSignal::NetworkTypeSignal(ServiceFactory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)) {}

NetworkTypeSignal::~NetworkTypeSignal() = default;

void NetworkTypeSignal::attach() {
    if (m_subscribed) return;
    try {
        if (!m_service && m_factory) m_service = m_factory();
        if (!m_service) return;
        QPointer<NetworkTypeSignal> self(this);
        m_service->subscribe([self](const ConnectionTypes &types) {
            if (self) self->store(types);
        });
        // Set after subscribe() returns, so if that throws the next attach() tries again with the
        // service already made. The current types are read after subscribing, so a change between
        // the two steps is not missed.
        m_subscribed = true;
        if (auto types = m_service->current()) store(*types);
    } catch (...) {
        qCDebug(lcApi).noquote() << kPrefix + QStringLiteral("network type unavailable: ")
                                       + describeException(std::current_exception());
    }
}

void NetworkTypeSignal::store(const ConnectionTypes &types) {
    if (m_types == types) return;
    m_types = types;
    emit changed();
}

std::optional<bool> NetworkTypeSignal::onWifi() const {
    if (!m_types) return std::nullopt;
    return isWifiLike(*m_types);
}

std::optional<bool> NetworkTypeSignal::onCellular() const {
    if (!m_types) return std::nullopt;
    return isCellularOnly(*m_types);
}

NetworkTypeSignal &networkTypeSignal() {
    static NetworkTypeSignal *instance = new NetworkTypeSignal();
    return *instance;
}

} // namespace vel
