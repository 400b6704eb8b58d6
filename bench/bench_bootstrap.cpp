// What verifying a signed configuration costs beside a bare JSON parse of the
// same payload: the built-in envelope, and one at the 65,536-byte limit.
#include "config_signing.h"
#include "core/bootstrap/config_store.h"
#include "core/bootstrap/signed_config.h"
#include "core/build_config.h"
#include "core/utils/json.h"

#include <benchmark/benchmark.h>

namespace {

// Times the signature check and decoding of two envelopes against a JSON parse of their payloads
// alone. AtLimit makes the large case: it generates a key, pads the built-in payload until the
// signed envelope all but reaches kMaxSignedConfigBytes, and fills the rest with spaces. Its
// verifier holds the matching public key under b1, the id the envelope was made with. atLimit()
// builds it once, on first use, for both limit benchmarks.
struct AtLimit {
    vel::signing::SigningKey key = vel::signing::SigningKey::generate();
    QByteArray payload;
    QByteArray envelope;
    AtLimit() {
        vel::Json p = vel::json::parse(builtInPayload());
        // Unknown members are ignored, so the padding only adds bytes to check.
        for (std::size_t pad = 40000;; ++pad) {
            p["padding"] = std::string(pad, 'x');
            payload = vel::json::dumpBytes(p);
            envelope = vel::signing::makeEnvelope(key, QStringLiteral("b1"), payload);
            if (envelope.size() >= vel::kMaxSignedConfigBytes - 4) break;
            // Base64 makes 4 characters of 3 bytes, so three quarters of the gap is added, less
            // the one that ++pad adds. A gap of 400 gives 299 + 1 = 300 more bytes, or 400
            // characters. The max keeps pad from shrinking when the gap is tiny.
            pad += std::max<qsizetype>(0, (vel::kMaxSignedConfigBytes - 4 - envelope.size()) * 3 / 4 - 1);
        }
        // Spaces after the closing brace are legal JSON, so the size becomes exact without
        // touching the signed payload.
        envelope.append(QByteArray(vel::kMaxSignedConfigBytes - envelope.size(), ' '));
    }
    static QByteArray builtInPayload() {
        const vel::Json envelope = vel::json::parse(vel::BootstrapConfigStore::loadBundledConfig());
        return QByteArray::fromBase64(QByteArray::fromStdString(envelope["payload"].get<std::string>()));
    }
    vel::SignedConfigVerifier verifier() const { return vel::SignedConfigVerifier({{QStringLiteral("b1"), key.rawPublicKey()}}); }
};

const AtLimit &atLimit() {
    static const AtLimit limit;
    return limit;
}

void BM_DecodeBuiltIn(benchmark::State &state) {
    const QByteArray envelope = vel::BootstrapConfigStore::loadBundledConfig();
    const vel::SignedConfigVerifier verifier = vel::SignedConfigVerifier::builtIn();
    state.counters["bytes"] = double(envelope.size());
    for (auto _ : state) benchmark::DoNotOptimize(vel::decodeSignedConfig(envelope, verifier));
}
BENCHMARK(BM_DecodeBuiltIn);

void BM_BareParseBuiltIn(benchmark::State &state) {
    const QByteArray payload = AtLimit::builtInPayload();
    for (auto _ : state) benchmark::DoNotOptimize(vel::json::parse(payload));
}
BENCHMARK(BM_BareParseBuiltIn);

void BM_DecodeAtLimit(benchmark::State &state) {
    const AtLimit &limit = atLimit();
    const vel::SignedConfigVerifier verifier = limit.verifier();
    // An error here keeps the timing loop from running, so no figure appears for an envelope of
    // another size.
    if (limit.envelope.size() != vel::kMaxSignedConfigBytes) state.SkipWithError("envelope is not at the limit");
    state.counters["bytes"] = double(limit.envelope.size());
    for (auto _ : state) benchmark::DoNotOptimize(vel::decodeSignedConfig(limit.envelope, verifier));
}
BENCHMARK(BM_DecodeAtLimit);

void BM_BareParseAtLimit(benchmark::State &state) {
    const AtLimit &limit = atLimit();
    state.counters["bytes"] = double(limit.payload.size());
    for (auto _ : state) benchmark::DoNotOptimize(vel::json::parse(limit.payload));
}
BENCHMARK(BM_BareParseAtLimit);

} // namespace

BENCHMARK_MAIN();
