#pragma once
// Making signed configuration envelopes: the build signs the built-in one, the
// service emulator signs what its mirrors serve, tests sign with throw-away
// keys. The client itself only ever verifies, so none of this links into it.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace vel::signing {

class SigningError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An Ed25519 private key held in memory.
class SigningKey {
public:
    // Reads a PEM private key file; throws SigningError when it is not an
    // Ed25519 key (the message names the file, never its content).
    static SigningKey fromPemFile(const QString &path);
    static SigningKey fromPem(const QByteArray &pem);
    // A fresh key from the system's secure random source.
    static SigningKey generate();

    SigningKey(SigningKey &&other) noexcept;
    SigningKey &operator=(SigningKey &&other) noexcept;
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;
    ~SigningKey();

    // The raw 32-byte public key.
    QByteArray rawPublicKey() const;
    QByteArray rawPublicKeyBase64() const { return rawPublicKey().toBase64(); }
    // The 64-byte signature over `message`.
    QByteArray sign(const QByteArray &message) const;
    // PKCS#8 PEM of the private key (tests hand it to the emulator).
    QByteArray privatePem() const;

private:
    explicit SigningKey(void *key) : m_key(key) {}
    void *m_key = nullptr; // EVP_PKEY
};

// The envelope text for `payload` (the exact bytes that are signed):
// {"format":"vel-signed-config/1","key_id":…,"payload":…,"signature":…}.
QByteArray makeEnvelope(const SigningKey &key, const QString &keyId, const QByteArray &payload);

} // namespace vel::signing
