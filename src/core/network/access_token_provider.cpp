/*
 * Serves the held token and sends refreshes through the shared gate. accessToken() ignores the
 * outcome of a refresh and reads the fields again, so a new token reaches it only through
 * update().
 */
#include "core/network/access_token_provider.h"

namespace vel {

SessionAccessTokenProvider::SessionAccessTokenProvider(Clock &clock, Millis refreshMargin)
    : m_clock(&clock), m_refreshMargin(refreshMargin), m_gate(std::make_shared<RefreshGate>()) {}

bool SessionAccessTokenProvider::isExpiring() const {
    // Without a valid expiry the token never counts as expiring, so accessToken() hands it out as
    // it is.
    if (!m_expiresAt || !m_expiresAt->isValid()) return false;
    // With the default margin of 60 s, a token that expires at 12:00:00 is expiring from 11:59:00
    // on.
    return m_expiresAt->toUTC().addMSecs(-m_refreshMargin.count()) <= m_clock->now().toUTC();
}

QCoro::Task<std::optional<QString>> SessionAccessTokenProvider::accessToken() {
    // Taken before the first suspension: the provider may be destroyed during the wait, and its
    // members may be read only once this says otherwise.
    const LifeWatch alive = m_life.watch();
    if (!hasSession()) co_return std::nullopt;
    if (isExpiring() && m_gate->hasRefresher()) (void)co_await m_gate->refreshOnce();
    if (!alive) co_return std::optional<QString>{};
    // Whatever is held now: the new token after a refresh, the old one when it
    // failed, nothing when the session ended meanwhile.
    std::optional<QString> token;
    if (hasSession()) token = m_currentAccessToken;
    co_return token;
}

QCoro::Task<RefreshOutcome> SessionAccessTokenProvider::refreshOnce() {
    const LifeWatch alive = m_life.watch();
    const RefreshOutcome outcome = co_await m_gate->refreshOnce();
    if (!alive) co_return RefreshOutcome::Unavailable;
    co_return outcome;
}

// Replaces all three: an argument left empty erases the value held before.
void SessionAccessTokenProvider::update(std::optional<QString> accessToken, std::optional<QDateTime> expiresAt,
                                        std::optional<QString> refreshToken) {
    m_currentAccessToken = std::move(accessToken);
    m_expiresAt = std::move(expiresAt);
    m_refreshToken = std::move(refreshToken);
}

void SessionAccessTokenProvider::clear() {
    m_currentAccessToken.reset();
    m_expiresAt.reset();
    m_refreshToken.reset();
}

} // namespace vel
