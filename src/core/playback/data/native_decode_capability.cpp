/*
 * Estimates from a variant's codec, bit depth and size whether the device will decode it smoothly.
 * decodeClassKeyOf() condenses these into a key, which the installed lookup can mark as avoided;
 * otherwise fixed rules in decodeOf() decide.
 */
#include "core/playback/data/native_decode_capability.h"

#include "core/playback/data/playback_manifest.h"

namespace vel {

NativeDecodeCapability::NativeDecodeCapability(AvoidedLookup isAvoided) : m_isAvoided(std::move(isAvoided)) {}

void NativeDecodeCapability::setAvoidedLookup(AvoidedLookup isAvoided) {
    m_isAvoided = std::move(isAvoided);
}

Playability NativeDecodeCapability::decodeOf(const PlaybackVariant &variant) const {
    // Comes first so that an avoided class overrides the rules below. Without a codec there is no
    // key, and the lookup is not asked.
    if (const auto key = decodeClassKeyOf(variant); key && m_isAvoided && m_isAvoided(*key)) return Playability::avoided;
    if (variant.videoCodec != QStringLiteral("h264")) return Playability::unknown;
    if (variant.videoBitDepth && *variant.videoBitDepth >= 9) return Playability::unknown;
    const QString size = sizeClassOf(variant);
    if (size == QLatin1String("u") || size == QLatin1String("uhd")) return Playability::unknown;
    return Playability::smooth;
}

NativeDecodeCapability &deviceDecodeCapability() {
    static NativeDecodeCapability instance;
    return instance;
}

// Height decides when known, then width, then the quality label. A height of 800 gives "fhd",
// whatever the width. Labels other than the three listed end as "u".
QString sizeClassOf(const PlaybackVariant &variant) {
    if (variant.height) {
        const int h = *variant.height;
        if (h <= 576) return QStringLiteral("sd");
        if (h <= 720) return QStringLiteral("hd");
        if (h <= 1080) return QStringLiteral("fhd");
        return QStringLiteral("uhd");
    }
    if (variant.width) {
        const int w = *variant.width;
        if (w <= 1024) return QStringLiteral("sd");
        if (w <= 1280) return QStringLiteral("hd");
        if (w <= 1920) return QStringLiteral("fhd");
        return QStringLiteral("uhd");
    }
    if (variant.quality == QLatin1String("sd") || variant.quality == QLatin1String("hd") ||
        variant.quality == QLatin1String("fhd"))
        return variant.quality;
    return QStringLiteral("u");
}

// An 8-bit h264 variant of height 1080 gives "h264:8:fhd"; with the depth unknown it is
// "h264:u:fhd", a separate class.
std::optional<QString> decodeClassKeyOf(const PlaybackVariant &variant) {
    if (!variant.videoCodec) return std::nullopt;
    const QString depth = variant.videoBitDepth ? QString::number(*variant.videoBitDepth) : QStringLiteral("u");
    return *variant.videoCodec + QLatin1Char(':') + depth + QLatin1Char(':') + sizeClassOf(variant);
}

} // namespace vel
