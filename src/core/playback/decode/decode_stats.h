#pragma once
// Decode statistics as libmpv reports them, and the rule that tells a window
// of playback in which the device could not keep up.

#include "core/utils/clock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vel {

struct PlaybackVariant;
class AppLocalizations;

struct DecodeStatsSample {
    std::optional<double> estimatedFps;
    std::optional<double> containerFps;
    std::optional<std::int64_t> droppedFrames;

    bool isEmpty() const { return !estimatedFps && !containerFps && !droppedFrames; }
    bool operator==(const DecodeStatsSample &) const = default;
};

// Reads one libmpv property as text; nothing when it cannot be read. The
// engine's property reader has this shape.
using DecodePropertyReader = std::function<std::optional<QString>(const QString &name)>;

// Reads the four properties the health rule needs. Exists only over the native
// libmpv player: other engines give no statistics, and then nothing is sampled.
class MpvDecodeStatsSource {
public:
    explicit MpvDecodeStatsSource(DecodePropertyReader reader) : m_reader(std::move(reader)) {}
    DecodeStatsSample read() const;

private:
    DecodePropertyReader m_reader;
};

// A window is bad when output runs clearly slower than the stream's own rate,
// or when more than a tenth of the frames expected in it were dropped.
bool isBadDecodeWindow(const std::optional<DecodeStatsSample> &previous, const DecodeStatsSample &current,
                       Micros interval);

// "H.264", "HEVC 10-bit" and the like; nothing without a codec.
std::optional<QString> videoCodecLabel(const PlaybackVariant &variant, const AppLocalizations &texts);

} // namespace vel
