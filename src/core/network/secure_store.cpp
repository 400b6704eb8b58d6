/*
 * Implements the secure store twice: with QtKeychain jobs, and with a hash in memory. A keychain
 * operation creates its job, lets runJob() look for a backend, start the job and wait for it, and
 * then inspects job.error(). Failures become a SecureStoreError through throwFor(), and its kind
 * is what callers decide by: TokenStore turns to memory on NoBackend alone.
 */
#include "core/network/secure_store.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <qt6keychain/keychain.h>

namespace vel {

namespace {

// Call this only after finding a real error, because it throws whatever the job holds; an error
// without a case of its own becomes Other.
[[noreturn]] void throwFor(const QKeychain::Job &job) {
    using QKeychain::Error;
    SecureStoreError::Kind kind = SecureStoreError::Kind::Other;
    switch (job.error()) {
    case Error::NoBackendAvailable:
    case Error::NotImplemented: kind = SecureStoreError::Kind::NoBackend; break;
    case Error::AccessDenied:
    case Error::AccessDeniedByUser: kind = SecureStoreError::Kind::AccessDenied; break;
    default: break;
    }
    // The error text names the store, never the value.
    throw SecureStoreError(kind, "secure store: " + job.errorString().toStdString());
}

// QtKeychain reports a missing session bus or secret service as a generic
// error; telling it apart matters, because only "no service at all" may keep
// the session in memory, while a locked keyring must keep the stored entry.
void requireBackend() {
#if defined(Q_OS_LINUX)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        throw SecureStoreError(SecureStoreError::Kind::NoBackend, "secure store: no session bus");
    static const QStringList services{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
                                      QStringLiteral("org.kde.kwalletd6")};
    // These are the services running now. A secret service that D-Bus would start on demand is
    // missing here, so the activatable names are added below; if that query fails, the running
    // ones alone decide.
    QStringList present = bus.interface()->registeredServiceNames().value();
    const QDBusReply<QStringList> activatable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    if (activatable.isValid()) present += activatable.value();
    for (const QString &name : services)
        if (present.contains(name)) return;
    throw SecureStoreError(SecureStoreError::Kind::NoBackend, "secure store: no secret service on the session bus");
#endif
}

// Takes the job by reference, so the caller must keep it alive until the wait ends; the callers
// here hold it in their own coroutine frame. A failed job does not throw here: the caller has to
// check job.error() afterwards.
template<typename J>
QCoro::Task<> runJob(J &job) {
    requireBackend();
    // The job is a local variable of the caller, so QtKeychain must not delete it when it
    // finishes.
    job.setAutoDelete(false);
    // With the fallback off, a missing backend ends the job with an error instead of storing the
    // value unencrypted.
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job);
    // Checked before the general test, because throwFor() would report a missing entry as a
    // failure of kind Other.
    if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job.error() != QKeychain::NoError) throwFor(job);
    std::optional<QString> value = job.textData();
    co_return value;
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await runJob(job);
    if (job.error() != QKeychain::NoError) throwFor(job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) throwFor(job);
}

void MemorySecureStore::maybeFail() const {
    // The failure is not used up by throwing: operations go on failing until failWith() is given
    // no kind. contains() and put() skip this check, so a test can still inspect and fill the
    // store meanwhile.
    if (m_failure) throw SecureStoreError(*m_failure, "secure store: simulated failure");
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    maybeFail();
    std::optional<QString> value;
    if (auto it = m_entries.constFind(key); it != m_entries.cend()) value = *it;
    co_return value;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value) {
    maybeFail();
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key) {
    maybeFail();
    m_entries.remove(key);
    co_return;
}

} // namespace vel
