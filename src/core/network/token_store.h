#pragma once
// The session's JSON object in the secure store, so a session survives a
// restart. The session is a secret: it is never logged and never written
// anywhere in the clear.

#include "core/network/secure_store.h"
#include "core/utils/json.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include "core/utils/lifetime.h"

namespace vel {

class TokenStore {
public:
    static constexpr const char *kKey = "vel.session.v1";

    explicit TokenStore(std::shared_ptr<SecureStore> store);

    // The stored session object. A store that cannot be read now (a locked
    // keyring) answers nothing and keeps its entry for a later run; only a
    // value that was read and is no JSON object is deleted.
    QCoro::Task<std::optional<Json>> readSessionJson();
    // Replaces the stored session. Without any secret service the session is
    // kept in memory for this run only. Other failures are thrown.
    QCoro::Task<> writeSessionJson(Json session);
    QCoro::Task<std::optional<QString>> refreshToken();
    // Deletes the entry; failures are printed, never thrown, so signing out
    // always completes.
    QCoro::Task<> clear();

    bool isMemoryOnly() const { return m_memoryOnly; }

private:
    void switchToMemory();

    std::shared_ptr<SecureStore> m_store;
    bool m_memoryOnly = false;
    std::optional<QString> m_memoryValue;
    LifeToken m_life;
};

} // namespace vel
