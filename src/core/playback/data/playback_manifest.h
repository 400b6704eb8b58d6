#pragma once
// How one catalog item can be played: its stream variants by quality, subtitle
// files, downloads on offer, the resume position and the moment the signed
// addresses stop working. Built from the service's playback answers, or by
// offline playback for downloaded files, and never changed afterwards: code
// that must tell "the same manifest" from "an equal one" holds a
// PlaybackManifestPtr and compares pointers.
//
// The stream choice rules live here too, so the controller, the warm window,
// downloads and the quality menu all pick the same variant.

#include "core/settings/settings_enums.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace vel {

class MediaItem;
class NativeDecodeCapability;

// The label the service uses for a quality: "sd", "hd", "fhd".
QString wireValue(StreamQuality quality);

struct PlaybackVariant {
    QUrl url;
    QString quality; // the label; empty when the service gave none
    QString mimeType;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<std::int64_t> bitrateKbps;
    std::optional<QString> videoCodec; // lower-case
    std::optional<int> videoBitDepth;

    // An audio-only stream, by its MIME type, else by its address.
    bool isAudio() const;
    bool operator==(const PlaybackVariant &) const = default;
};

struct ManifestSubtitle {
    QUrl url;
    QString language;
    QString format;
    bool operator==(const ManifestSubtitle &) const = default;
};

struct ManifestDownloadQuality {
    QUrl url;
    QString quality;
    std::optional<std::int64_t> sizeBytes;
    bool operator==(const ManifestDownloadQuality &) const = default;
};

struct PlaybackManifest;
using PlaybackManifestPtr = std::shared_ptr<const PlaybackManifest>;

struct PlaybackManifest {
    static constexpr std::chrono::seconds kDefaultStaleGrace{30};

    QList<PlaybackVariant> variants;          // service order
    QList<ManifestSubtitle> subtitles;        // service order
    QList<ManifestDownloadQuality> downloadQualities; // service order
    bool downloadable = false;
    std::optional<Micros> resumePosition;
    std::optional<QDateTime> expiresAt;

    // Reads the object the playback endpoints answer with (after the "data"
    // unwrapping). Entries that are not objects or lack a usable "url" are
    // skipped; a key of the wrong JSON type throws JsonError, because such an
    // answer is a fault of the service that must not pass for "no manifest".
    static PlaybackManifest fromJson(const Json &object);
    static PlaybackManifestPtr parse(const Json &object);

    bool isAudio() const;

    // The stream to play for the quality setting. Audio items always get their
    // best audio (the 128 kbps stream on a mobile network when asked); video
    // avoids classes this device struggled with unless nothing else is left.
    std::optional<PlaybackVariant> bestFor(StreamQuality quality, bool preferCellularAudio = false) const;
    std::optional<PlaybackVariant> bestFor(StreamQuality quality, bool preferCellularAudio,
                                           const NativeDecodeCapability &capability) const;
    // The next lighter stream the device can decode, for the decode step-down.
    std::optional<PlaybackVariant> lighterThan(const PlaybackVariant &variant,
                                               const NativeDecodeCapability &capability) const;
    std::optional<ManifestDownloadQuality> bestDownloadFor(StreamQuality quality) const;
    // The first variant of each label, in manifest order (the quality menu).
    QList<PlaybackVariant> distinctVariants() const;
    // True from `grace` before the expiry on; never without an expiry.
    bool isStale(const QDateTime &now, Micros grace = kDefaultStaleGrace) const;
    // A copy with another expiry; the lists are shared, not copied.
    PlaybackManifest withExpiresAt(const QDateTime &expiresAt) const;

    bool operator==(const PlaybackManifest &) const = default;
};

// Whether an address names an audio file, by the extension of its path.
bool isAudioAddress(const QUrl &url);

// The start position for a manifest's resume position in an item of `total`
// length: nothing when there is none, or when it lies in the last 2 % (the
// item counts as finished and starts again from the beginning).
std::optional<Micros> clampResumePosition(std::optional<Micros> resume, Micros total);

// Whether audio should use its 128 kbps stream: true exactly when the network
// type signal says the device is on a mobile network; no answer yet counts as
// not mobile.
bool preferCellularAudio();

// What the player's quality menu shows as selected. A pick the user makes
// stays until the item or the manifest object changes.
class QualitySelectionState {
public:
    void ensure(const MediaItem &item, const PlaybackManifestPtr &manifest, StreamQuality quality);

    const std::optional<QString> &itemId() const { return m_itemId; }
    const PlaybackManifestPtr &manifest() const { return m_manifest; }
    const std::optional<PlaybackVariant> &selected() const { return m_selected; }
    void setSelected(std::optional<PlaybackVariant> variant) { m_selected = std::move(variant); }

private:
    std::optional<QString> m_itemId;
    PlaybackManifestPtr m_manifest;
    std::optional<PlaybackVariant> m_selected;
};

} // namespace vel
