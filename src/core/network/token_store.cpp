/*
 * Keeps the session as JSON text under one key of a SecureStore. Once a read or write meets
 * NoBackend, switchToMemory() turns the object to a string in memory, and nothing turns it back
 * during the run. refreshToken() goes through readSessionJson(), so it shares the handling of
 * unreadable and damaged entries.
 */
#include "core/network/token_store.h"

#include "core/utils/logging.h"

namespace vel {

namespace {
const QString kPrefix = QStringLiteral("[auth] ");
}

TokenStore::TokenStore(std::shared_ptr<SecureStore> store) : m_store(std::move(store)) {}

void TokenStore::switchToMemory() {
    if (m_memoryOnly) return;
    m_memoryOnly = true;
    printWithPrefix(kPrefix, QStringLiteral("no secret service available; the session is kept for this run only"));
}

QCoro::Task<std::optional<Json>> TokenStore::readSessionJson() {
    // Taken before the first wait, because the TokenStore may be destroyed while the store
    // answers; after a successful read, members are used only if it still exists.
    const LifeWatch alive = m_life.watch();
    std::optional<QString> text;
    if (m_memoryOnly) {
        text = m_memoryValue;
    } else {
        try {
            text = co_await m_store->read(QString::fromLatin1(kKey));
            if (!alive) co_return std::optional<Json>{};
        } catch (const SecureStoreError &e) {
            // Only NoBackend changes the mode. After any other error the next read asks the store
            // again.
            if (e.kind() == SecureStoreError::Kind::NoBackend) switchToMemory();
            else printWithPrefix(kPrefix, QStringLiteral("session read failed: ") + QString::fromUtf8(e.what()));
            co_return std::nullopt;
        }
    }
    if (!text) co_return std::nullopt;
    std::optional<Json> parsed = json::tryParse(text->toStdString());
    // Valid JSON of another type, such as an array or a number, counts as damaged as well.
    if (parsed && parsed->is_object()) co_return parsed;
    // A damaged entry would fail every start; it is gone and the user signs in again.
    printWithPrefix(kPrefix, QStringLiteral("stored session is damaged; removing it"));
    co_await clear();
    if (!alive) co_return std::optional<Json>{};
    co_return std::nullopt;
}

QCoro::Task<> TokenStore::writeSessionJson(Json session) {
    const QString text = QString::fromStdString(json::dump(session));
    if (!m_memoryOnly) {
        try {
            co_await m_store->write(QString::fromLatin1(kKey), text);
            co_return;
        } catch (const SecureStoreError &e) {
            // AccessDenied and Other go to the caller, who thus learns that the session was not
            // saved; m_memoryValue stays unchanged. NoBackend continues to the assignment below.
            if (e.kind() != SecureStoreError::Kind::NoBackend) throw;
            switchToMemory();
        }
    }
    m_memoryValue = text;
}

QCoro::Task<std::optional<QString>> TokenStore::refreshToken() {
    const LifeWatch alive = m_life.watch();
    const std::optional<Json> session = co_await readSessionJson();
    if (!alive) co_return std::optional<QString>{};
    std::optional<QString> token;
    if (session) token = json::lenient<QString>(*session, "refresh_token");
    co_return token;
}

QCoro::Task<> TokenStore::clear() {
    const LifeWatch alive = m_life.watch();
    // Dropped before the wait, so the copy in memory is gone even if the store fails to delete its
    // entry. In memory mode this is all there is to do.
    m_memoryValue.reset();
    if (m_memoryOnly) co_return;
    try {
        co_await m_store->remove(QString::fromLatin1(kKey));
        if (!alive) co_return;
    } catch (const SecureStoreError &e) {
        printWithPrefix(kPrefix, QStringLiteral("session delete failed: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace vel
