#pragma once
// One session refresh at a time. The token provider (refreshing ahead of
// expiry) and the API client (refreshing after a 401) share one gate, so a
// refresh token is never presented twice: the second presentation would be
// refused and sign the user out.

#include "core/network/api_errors.h"
#include "core/utils/lifetime.h"
#include "core/utils/shared_future.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vel {

class RefreshGate {
public:
    using Refresher = std::function<QCoro::Task<RefreshOutcome>()>;

    void setRefresher(Refresher refresher) { m_refresher = std::move(refresher); }
    bool hasRefresher() const { return static_cast<bool>(m_refresher); }
    bool isRefreshing() const { return m_inFlight.has_value(); }

    // Joins the running refresh, or starts one. A refresher that fails gives
    // `Unavailable`; the next caller then starts afresh.
    QCoro::Task<RefreshOutcome> refreshOnce();

private:
    QCoro::Task<RefreshOutcome> run();

    Refresher m_refresher;
    std::optional<SharedFuture<RefreshOutcome>> m_inFlight;
    LifeToken m_life;
};

} // namespace vel
