#pragma once
// The device's verdict on decoding a stream variant. Only plain 8-bit h264 up
// to 1080 lines is claimed to play smoothly; everything else is "no claim".
// A class of streams (codec, bit depth, size) that recently made this device
// drop frames is avoided: the decode health code remembers such classes in its
// struggle store and answers through the lookup installed here.

#include <QString>

#include <functional>
#include <optional>

namespace vel {

struct PlaybackVariant;

enum class Playability { smooth, unknown, avoided };

class NativeDecodeCapability {
public:
    // Whether the struggle store currently avoids a decode class key.
    using AvoidedLookup = std::function<bool(const QString &classKey)>;

    explicit NativeDecodeCapability(AvoidedLookup isAvoided = {});

    // Without a lookup nothing is avoided.
    void setAvoidedLookup(AvoidedLookup isAvoided);
    Playability decodeOf(const PlaybackVariant &variant) const;

private:
    AvoidedLookup m_isAvoided;
};

// The process-wide capability that the controller, the stream choice and the
// step-down share; the struggle store is hooked in with setAvoidedLookup().
NativeDecodeCapability &deviceDecodeCapability();

// "sd", "hd", "fhd", "uhd" by height, else by width, else the variant's own
// label when it is one of the first three; "u" when nothing tells.
QString sizeClassOf(const PlaybackVariant &variant);
// codec ":" bit depth (or "u") ":" size class, e.g. "hevc:10:uhd"; nothing
// without a codec, so such a variant is never avoided.
std::optional<QString> decodeClassKeyOf(const PlaybackVariant &variant);

} // namespace vel
