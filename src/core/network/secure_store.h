#pragma once
// The operating system's credential store behind an interface of our own, so
// the session code is tested against a fake and the app uses the desktop's
// secret service. Nothing here ever falls back to a plain file.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vel {

class SecureStoreError : public std::runtime_error {
public:
    enum class Kind { NoBackend, AccessDenied, Other };
    SecureStoreError(Kind kind, const std::string &what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

class SecureStore {
public:
    virtual ~SecureStore() = default;
    // Nothing when no entry exists; throws SecureStoreError when the store
    // cannot be read (locked keyring, no secret service).
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a missing entry is no error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The desktop's secret service (GNOME Keyring, KWallet) through QtKeychain.
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Velnoria"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

// Process memory only: tests, and the session of a run on a machine without
// any secret service.
class MemorySecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Tests make the next operations fail as a real store can.
    void failWith(std::optional<SecureStoreError::Kind> kind) { m_failure = kind; }
    bool contains(const QString &key) const { return m_entries.contains(key); }
    void put(const QString &key, const QString &value) { m_entries.insert(key, value); }

private:
    void maybeFail() const;
    QHash<QString, QString> m_entries;
    std::optional<SecureStoreError::Kind> m_failure;
};

} // namespace vel
