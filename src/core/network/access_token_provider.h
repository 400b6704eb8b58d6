#pragma once
// Holds the tokens of the current session in memory, hands the bearer token to
// every authenticated request, and refreshes the session shortly before the
// token expires, once for all requests that ask at the same time.

#include "core/network/refresh_gate.h"
#include "core/utils/clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include "core/utils/lifetime.h"

namespace vel {

class SessionAccessTokenProvider {
public:
    static constexpr Millis kDefaultRefreshMargin{60000};

    explicit SessionAccessTokenProvider(Clock &clock = systemClock(), Millis refreshMargin = kDefaultRefreshMargin);

    bool hasSession() const { return m_currentAccessToken && !m_currentAccessToken->isEmpty(); }
    // True once the token is within the margin of its expiry (or past it).
    bool isExpiring() const;

    // The token for the next request, refreshed first when it is expiring.
    QCoro::Task<std::optional<QString>> accessToken();
    QCoro::Task<RefreshOutcome> refreshOnce();

    void update(std::optional<QString> accessToken, std::optional<QDateTime> expiresAt,
                std::optional<QString> refreshToken);
    void clear();

    void setRefresher(RefreshGate::Refresher refresher) { m_gate->setRefresher(std::move(refresher)); }
    // The gate the API client shares, so both refresh paths join one refresh.
    std::shared_ptr<RefreshGate> refreshGate() const { return m_gate; }

    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    const std::optional<QDateTime> &expiresAt() const { return m_expiresAt; }
    Millis refreshMargin() const { return m_refreshMargin; }

private:
    Clock *m_clock;
    Millis m_refreshMargin;
    std::optional<QString> m_currentAccessToken;
    std::optional<QString> m_refreshToken;
    std::optional<QDateTime> m_expiresAt;
    std::shared_ptr<RefreshGate> m_gate;
    LifeToken m_life;
};

} // namespace vel
