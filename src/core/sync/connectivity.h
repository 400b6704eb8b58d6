#pragma once
// What the rest of the client knows about the network: whether the service
// can be reached (ConnectivityStatus, from a probe every 30 s) and what kind
// of network the device is on (NetworkTypeSignal, from the platform).

#include "core/utils/clock.h"
#include "core/utils/lifetime.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vel {

class ConnectivityPort {
public:
    using Listener = std::function<void(bool online)>;
    using Unsubscribe = std::function<void()>;

    virtual ~ConnectivityPort() = default;
    // The last state the port reported.
    virtual bool isOnline() const = 0;
    // The listener hears changes only, never the current state.
    virtual Unsubscribe subscribe(Listener listener) = 0;
    // The service was found out of reach by other means (the start-up gave
    // up on it and the user chose to go on offline): offline now, without
    // waiting for checks to fail; the next successful check brings the port
    // back online.
    virtual void markUnreachable() = 0;
};

// One reachability check: true when the service answered.
using ConnectivityProbe = std::function<QCoro::Task<bool>()>;

// A HEAD request to `baseUrl` on a client of its own (no cookies, no
// credentials, no redirects followed, its connections closed afterwards):
// true for any HTTP answer, even 404 or 503, since the host answered; false on
// any transport error, on 5 s without a connection, 8 s before the request is
// sent or 8 s more without a response head. Never throws.
QCoro::Task<bool> httpProbe(QString baseUrl, Scheduler &scheduler = systemScheduler());
// httpProbe against the address `baseUrl` gives at the time of each check
// (by default the effective API base address, which the remote
// configuration may change).
ConnectivityProbe makeHttpProbe(std::function<QString()> baseUrl = {}, Scheduler &scheduler = systemScheduler());

// Checks every 30 s while anyone listens and reports offline only after two
// failed checks in a row: one lost request must not flip the whole client
// into its offline mode. One success reports online again.
class ProbeConnectivityPort final : public ConnectivityPort {
public:
    static constexpr Millis kInterval{30000};
    static constexpr int kFailuresBeforeOffline = 2;

    explicit ProbeConnectivityPort(ConnectivityProbe probe = makeHttpProbe(), Scheduler &scheduler = systemScheduler(),
                                   Millis interval = kInterval, int failuresBeforeOffline = kFailuresBeforeOffline);
    ~ProbeConnectivityPort() override;
    ProbeConnectivityPort(const ProbeConnectivityPort &) = delete;
    ProbeConnectivityPort &operator=(const ProbeConnectivityPort &) = delete;

    bool isOnline() const override { return m_online; }
    // Starts the periodic checks when they are not running and checks at once.
    Unsubscribe subscribe(Listener listener) override;
    // Counts as the failed checks that make the port offline; the checks
    // keep their times.
    void markUnreachable() override;

    // One check; does nothing while another runs.
    QCoro::Task<> check();

    bool isProbing() const { return m_probing; }
    bool isTimerRunning() const { return m_timer.isActive(); }
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }
    int consecutiveFailures() const { return m_failures; }

private:
    void report(bool online);
    void startCheck();

    ConnectivityProbe m_probe;
    Scheduler &m_scheduler;
    Millis m_interval;
    int m_failuresBeforeOffline;
    std::map<quint64, Listener> m_listeners; // in subscription order
    quint64 m_nextListenerId = 0;
    TimerHandle m_timer;
    bool m_online = true;
    int m_failures = 0;
    bool m_probing = false;
    LifeToken m_life;
};

// A ProbeConnectivityPort with its defaults.
std::unique_ptr<ConnectivityPort> createConnectivityPort();
// The shared port, created on first use and never destroyed.
ConnectivityPort &connectivityPort();

// The observable online flag: true until two consecutive probes fail. The page
// chrome shows its offline pill from it; the sample data sources answer from
// the caches alone while it is false.
class ConnectivityStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY changed)
public:
    explicit ConnectivityStatus(ConnectivityPort &port, QObject *parent = nullptr);
    ~ConnectivityStatus() override;

    bool isOnline() const { return m_online; }
    bool isAttached() const { return static_cast<bool>(m_unsubscribe); }

    // Takes the port's state and, the first time, subscribes for the life of
    // this object, which starts the port's checks. Every call notifies.
    Q_INVOKABLE void attach();

    static ConnectivityStatus *create(QQmlEngine *, QJSEngine *);

signals:
    void changed();

private:
    void onPortChanged(bool online);

    ConnectivityPort &m_port;
    bool m_online = true;
    ConnectivityPort::Unsubscribe m_unsubscribe;
};

// The shared status over connectivityPort().
ConnectivityStatus &demoConnectivity();

// The connection types the platform reports.
enum class ConnectionType { None, Wifi, Ethernet, Mobile, Bluetooth, Vpn, Other };
using ConnectionTypes = QList<ConnectionType>;

// Wi-Fi or Ethernet.
bool isWifiLike(const ConnectionTypes &types);
// Mobile and neither Wi-Fi nor Ethernet.
bool isCellularOnly(const ConnectionTypes &types);

// The platform's network-type service.
class NetworkTypeService {
public:
    virtual ~NetworkTypeService() = default;
    // The current types; nothing when the platform cannot tell.
    virtual std::optional<ConnectionTypes> current() = 0;
    // Calls `listener` with every new answer for the life of the service.
    virtual void subscribe(std::function<void(const ConnectionTypes &types)> listener) = 0;
};

// The service over QNetworkInformation; nullptr when no backend loads. A
// backend that cannot tell the transport medium gives no answers.
std::unique_ptr<NetworkTypeService> createQtNetworkTypeService();

// The kind of network, as last reported by the platform. Absent until the
// first answer; callers decide what absent means.
class NetworkTypeSignal : public QObject {
    Q_OBJECT
public:
    using ServiceFactory = std::function<std::unique_ptr<NetworkTypeService>()>;

    explicit NetworkTypeSignal(ServiceFactory factory = createQtNetworkTypeService, QObject *parent = nullptr);
    ~NetworkTypeSignal() override;

    // Subscribes to the platform once; later calls do nothing. Without a
    // platform service it stays without answers (and tries again next time).
    void attach();
    bool isAttached() const { return m_subscribed; }

    const std::optional<ConnectionTypes> &lastTypes() const { return m_types; }
    std::optional<bool> onWifi() const;
    std::optional<bool> onCellular() const;

signals:
    void changed();

private:
    void store(const ConnectionTypes &types);

    ServiceFactory m_factory;
    std::unique_ptr<NetworkTypeService> m_service;
    bool m_subscribed = false;
    std::optional<ConnectionTypes> m_types;
};

NetworkTypeSignal &networkTypeSignal();

} // namespace vel
