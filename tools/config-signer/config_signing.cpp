/*
 * Loads, creates and uses Ed25519 keys through OpenSSL, and wraps a signed payload in a JSON
 * envelope. A key comes in through fromPem, which fromPemFile also uses, or through generate, and
 * one SigningKey then owns its EVP_PKEY until the destructor or a move assignment frees it. A
 * moved-from key holds null and must not be used for signing. OpenSSL failures become
 * SigningError, thrown after the temporary BIO or digest context is freed.
 */
#include "config_signing.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace vel::signing {
namespace {

EVP_PKEY *asKey(void *key) {
    return static_cast<EVP_PKEY *>(key);
}

} // namespace

SigningKey SigningKey::fromPem(const QByteArray &pem) {
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    if (!bio) throw SigningError("out of memory");
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    // The parsed key does not depend on the BIO, so it is freed before the checks below can throw.
    BIO_free(bio);
    if (!key) throw SigningError("not a PEM private key");
    // The PEM reader accepts RSA, EC and other keys too; the fixed 32 and 64 byte sizes below hold
    // for Ed25519.
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        throw SigningError("not an Ed25519 key");
    }
    return SigningKey(key);
}

SigningKey SigningKey::fromPemFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw SigningError("cannot read the key file " + path.toStdString());
    try {
        return fromPem(file.readAll());
    } catch (const SigningError &error) {
        throw SigningError(path.toStdString() + ": " + error.what());
    }
}

SigningKey SigningKey::generate() {
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key) throw SigningError("key generation failed");
    return SigningKey(key);
}

// The source is left null, which EVP_PKEY_free ignores, so the key is freed once.
SigningKey::SigningKey(SigningKey &&other) noexcept : m_key(std::exchange(other.m_key, nullptr)) {}

SigningKey &SigningKey::operator=(SigningKey &&other) noexcept {
    // Without this test, self-assignment would free the key and keep the dangling pointer.
    if (this != &other) {
        EVP_PKEY_free(asKey(m_key));
        m_key = std::exchange(other.m_key, nullptr);
    }
    return *this;
}

SigningKey::~SigningKey() {
    EVP_PKEY_free(asKey(m_key));
}

QByteArray SigningKey::rawPublicKey() const {
    QByteArray raw(32, '\0');
    size_t length = size_t(raw.size());
    if (EVP_PKEY_get_raw_public_key(asKey(m_key), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1 ||
        length != 32)
        throw SigningError("cannot read the public key");
    return raw;
}

QByteArray SigningKey::sign(const QByteArray &message) const {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (!context) throw SigningError("out of memory");
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // The digest stays null because Ed25519 does its own hashing, and it needs the one-shot
    // EVP_DigestSign.
    const bool ok = EVP_DigestSignInit(context, nullptr, nullptr, nullptr, asKey(m_key)) == 1 &&
                    EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                                   reinterpret_cast<const unsigned char *>(message.constData()),
                                   size_t(message.size())) == 1;
    EVP_MD_CTX_free(context);
    if (!ok || length != 64) throw SigningError("signing failed");
    return signature;
}

QByteArray SigningKey::privatePem() const {
    BIO *bio = BIO_new(BIO_s_mem());
    if (!bio) throw SigningError("out of memory");
    QByteArray pem;
    if (PEM_write_bio_PrivateKey(bio, asKey(m_key), nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        // data points into the BIO's buffer, so the bytes are copied before BIO_free.
        pem = QByteArray(data, int(size));
    }
    BIO_free(bio);
    if (pem.isEmpty()) throw SigningError("cannot write the key");
    return pem;
}

// The signature covers the raw payload bytes, not their Base64 text; ordered_json keeps the fields
// in the order set here.
QByteArray makeEnvelope(const SigningKey &key, const QString &keyId, const QByteArray &payload) {
    nlohmann::ordered_json envelope;
    envelope["format"] = "vel-signed-config/1";
    envelope["key_id"] = keyId.toStdString();
    envelope["payload"] = payload.toBase64().toStdString();
    envelope["signature"] = key.sign(payload).toBase64().toStdString();
    return QByteArray::fromStdString(envelope.dump());
}

} // namespace vel::signing
