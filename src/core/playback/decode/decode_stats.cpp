/*
 * Turns libmpv's property texts into a sample, judges a window from two samples, and names a
 * variant's codec for display. Values that are missing or cannot be parsed stay absent instead of
 * becoming zero, so the window rule skips a check whose inputs it lacks.
 */
#include "core/playback/decode/decode_stats.h"

#include "app_localizations.h"
#include "core/format/localized.h"
#include "core/playback/data/playback_manifest.h"

#include <cmath>

namespace vel {

namespace {

std::optional<double> parseRate(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // A zero, negative or non-finite rate counts as unknown, which keeps it out of the comparisons
    // in isBadDecodeWindow.
    if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseCount(const QString &text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

} // namespace

DecodeStatsSample MpvDecodeStatsSource::read() const {
    // A missing reader, an unreadable property and a throwing reader all end as text that the
    // parsers turn into an absent value, so one failure does not lose the other properties.
    const auto text = [this](const char *name) {
        try {
            return m_reader ? m_reader(QString::fromLatin1(name)).value_or(QString()) : QString();
        } catch (...) {
            return QString();
        }
    };
    const QString estimated = text("estimated-vf-fps");
    const QString container = text("container-fps");
    const QString dropped = text("frame-drop-count");
    const QString decoderDropped = text("decoder-frame-drop-count");
    DecodeStatsSample sample;
    sample.estimatedFps = parseRate(estimated);
    sample.containerFps = parseRate(container);
    const auto a = parseCount(dropped);
    const auto b = parseCount(decoderDropped);
    // One counter is enough, the other then counts as 0. With neither, the field stays absent, so
    // that isEmpty can still hold.
    if (a || b) sample.droppedFrames = a.value_or(0) + b.value_or(0);
    return sample;
}

bool isBadDecodeWindow(const std::optional<DecodeStatsSample> &previous, const DecodeStatsSample &current,
                       Micros interval) {
    // At 24 fps the limit is 20.4: an output of 20 is bad, 21 is not. This check needs no previous
    // sample.
    if (current.estimatedFps && current.containerFps && *current.estimatedFps < 0.85 * *current.containerFps) {
        return true;
    }
    const std::optional<double> reference = current.containerFps ? current.containerFps : current.estimatedFps;
    if (previous && previous->droppedFrames && current.droppedFrames && reference) {
        const auto wholeMillis = std::chrono::duration_cast<Millis>(interval).count();
        // 24 fps over 2000 ms expects 48 frames, so 5 new drops exceed the limit of 4.8 and 4 do
        // not. The counters are running totals, hence the difference; one that fell back gives a
        // negative growth and never a bad window.
        const double expected = *reference * static_cast<double>(wholeMillis) / 1000.0;
        const auto grown = static_cast<double>(*current.droppedFrames - *previous->droppedFrames);
        if (expected > 0 && grown > 0.1 * expected) return true;
    }
    return false;
}

std::optional<QString> videoCodecLabel(const PlaybackVariant &variant, const AppLocalizations &texts) {
    if (!variant.videoCodec) return std::nullopt;
    const QString codec = variant.videoCodec->toLower();
    QString name;
    if (codec == u"h264") name = QStringLiteral("H.264");
    else if (codec == u"hevc") name = QStringLiteral("HEVC");
    else if (codec == u"vp9") name = QStringLiteral("VP9");
    else if (codec == u"av1") name = QStringLiteral("AV1");
    else if (codec == u"mpeg4") name = QStringLiteral("MPEG-4");
    else name = variant.videoCodec->toUpper();
    // An unknown depth or one of 8 bits adds nothing to the name.
    if (variant.videoBitDepth && *variant.videoBitDepth > 8) {
        return texts.videoCodecBitDepthLabel(name, localizeDigits(QString::number(*variant.videoBitDepth), texts));
    }
    return name;
}

} // namespace vel
