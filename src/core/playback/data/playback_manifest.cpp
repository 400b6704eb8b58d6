/*
 * Turns the service's JSON answer into a manifest and picks from it what to play or download.
 * Reading runs from fromJson() through entries(), which hands each array element to one small
 * parser per kind; a parser answers nothing to skip its element and throws to refuse the whole
 * answer. Choosing works on the quality labels: the requested one first, then the rest in
 * kFallbackOrder, with the device's decode verdict as a filter for video. The selectors return
 * copies and leave the manifest unchanged. QualitySelectionState is the one stateful part and
 * keeps a choice tied to one item and one manifest object.
 */
#include "core/playback/data/playback_manifest.h"

#include "core/models/json_fields.h"
#include "core/models/media_item.h"
#include "core/playback/data/native_decode_capability.h"
#include "core/sync/connectivity.h"

#include <array>
#include <climits>
#include <cmath>

namespace vel {

namespace {

// Heaviest first, and the order carries meaning: the searches try labels in this order, and
// lighterThan() takes a later index to mean a lighter stream.
constexpr std::array<StreamQuality, 3> kFallbackOrder{StreamQuality::fhd, StreamQuality::hd, StreamQuality::sd};

// Treats a missing key and an explicit null alike. The pointer leads into `object`, so it is good
// only while that object lives unchanged.
const Json *presentValue(const Json &object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// An array under `key`; absent or null reads as empty, any other type is a
// fault of the answer.
const Json *arrayOrNothing(const Json &object, std::string_view key) {
    const Json *value = presentValue(object, key);
    if (value && !value->is_array()) json::throwWrongType(key, "array", *value);
    return value;
}

// Text under `key`, empty when absent or null; another type is a fault.
QString strictText(const Json &entry, std::string_view key) {
    return json::optional<QString>(entry, key).value_or(QString());
}

// The entry's address, or nothing when the entry must be skipped. A "url"
// that is present but not text is a fault of the answer, not a skip.
std::optional<QUrl> entryUrl(const Json &entry) {
    const auto text = json::optional<QString>(entry, "url");
    if (!text || text->isEmpty()) return std::nullopt;
    QUrl url(*text, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// A whole number from 1 to INT_MAX, else nothing; a bad value costs only this field and never
// throws. 1080 and 1080.0 both give 1080, while 0, -5, 1080.5 and the text "1080" give nothing.
std::optional<int> positiveWhole(const Json &entry, std::string_view key) {
    const Json *value = presentValue(entry, key);
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_integer()) {
        // An unsigned number also answers true to is_number_integer(), so it is singled out here
        // and compared as 64-bit unsigned. Read as signed, a value above INT64_MAX would not keep
        // its value.
        if (value->is_number_unsigned()) {
            const auto u = value->get<std::uint64_t>();
            if (u < 1 || u > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
            return static_cast<int>(u);
        }
        const auto i = value->get<std::int64_t>();
        if (i < 1 || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    const double d = value->get<double>();
    // Written as !(d > 0) so that NaN is refused too, since every comparison with NaN is false.
    // The range is checked before the cast because converting an out-of-range double to int is
    // undefined.
    if (!(d > 0) || d > INT_MAX || std::trunc(d) != d) return std::nullopt;
    return static_cast<int>(d);
}

std::optional<std::int64_t> roundedNumber(const Json &entry, std::string_view key) {
    const Json *value = presentValue(entry, key);
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    const double d = value->get<double>();
    // 2^63 is exact in a double; llround beyond the range is unspecified.
    if (!std::isfinite(d) || d >= 0x1p63 || d < -0x1p63) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(d)); // halves away from zero
}

// Only the address decides whether the variant exists; the numbers and the label are optional
// extras, and a bad one is left unset so that one odd field does not cost a playable stream.
std::optional<PlaybackVariant> variantFromJson(const Json &entry) {
    auto url = entryUrl(entry);
    if (!url) return std::nullopt;
    PlaybackVariant v;
    v.url = std::move(*url);
    const Json *label = presentValue(entry, "quality");
    // "label" is consulted only when "quality" is absent or null. A "quality" of another type
    // blocks that fallback and leaves the label empty, which keeps the variant out of the searches
    // by label.
    if (!label) label = presentValue(entry, "label");
    if (label && label->is_string()) v.quality = json::toQString(label->get_ref<const std::string &>());
    v.mimeType = json::lenient<QString>(entry, "mime_type").value_or(QString());
    v.width = positiveWhole(entry, "width");
    v.height = positiveWhole(entry, "height");
    v.videoBitDepth = positiveWhole(entry, "video_bit_depth");
    v.bitrateKbps = roundedNumber(entry, "bitrate_kbps");
    if (auto codec = json::lenient<QString>(entry, "video_codec")) {
        // Normalised so that " HEVC " and "hevc" lead to the same decode class key. A blank codec
        // stays unset, because a variant without a codec has no class key and so cannot be
        // avoided.
        const QString trimmed = codec->trimmed().toLower();
        if (!trimmed.isEmpty()) v.videoCodec = trimmed;
    }
    return v;
}

std::optional<ManifestSubtitle> subtitleFromJson(const Json &entry) {
    auto url = entryUrl(entry);
    if (!url) return std::nullopt;
    return ManifestSubtitle{std::move(*url), strictText(entry, "language"), strictText(entry, "format")};
}

// Stricter than a variant: the label and the size are read with the throwing helpers, so a wrong
// type there fails the whole manifest instead of dropping one field.
std::optional<ManifestDownloadQuality> downloadQualityFromJson(const Json &entry) {
    auto url = entryUrl(entry);
    if (!url) return std::nullopt;
    return ManifestDownloadQuality{std::move(*url), strictText(entry, "quality"),
                                   json::optional<std::int64_t>(entry, "size_bytes")};
}

// Keeps the array's order, which matters because the searches take the first match. A null `array`
// gives an empty list. An exception from `parse` is not caught here, so it discards the entries
// already read.
template<typename T, typename Parse>
QList<T> entries(const Json *array, Parse parse) {
    QList<T> out;
    if (!array) return out;
    for (const Json &element : *array) {
        if (!element.is_object()) continue;
        if (auto parsed = parse(element)) out.push_back(std::move(*parsed));
    }
    return out;
}

// The first variant with the requested label that `accept` approves, then the
// same for the other labels, heaviest first. Unlabelled variants never win.
template<typename Accept>
std::optional<PlaybackVariant> searchByLabel(const QList<PlaybackVariant> &variants, StreamQuality requested,
                                             Accept accept) {
    const auto scan = [&](StreamQuality q) -> std::optional<PlaybackVariant> {
        const QString label = wireValue(q);
        for (const PlaybackVariant &v : variants)
            if (v.quality == label && accept(v)) return v;
        return std::nullopt;
    };
    // With hd requested the labels are tried as hd, fhd, sd. The fallback may therefore be heavier
    // than what was asked for, and `accept` is applied at every label.
    if (auto found = scan(requested)) return found;
    for (StreamQuality q : kFallbackOrder) {
        if (q == requested) continue;
        if (auto found = scan(q)) return found;
    }
    return std::nullopt;
}

// An unknown verdict passes; only a class marked as avoided is refused. Demanding `smooth` would
// shut out every stream the device merely makes no claim about.
bool decodable(const NativeDecodeCapability &capability, const PlaybackVariant &v) {
    return capability.decodeOf(v) != Playability::avoided;
}

} // namespace

QString wireValue(StreamQuality quality) {
    switch (quality) {
    case StreamQuality::sd: return QStringLiteral("sd");
    case StreamQuality::hd: return QStringLiteral("hd");
    case StreamQuality::fhd: return QStringLiteral("fhd");
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new quality is added without a label.
    return QStringLiteral("hd");
}

bool isAudioAddress(const QUrl &url) {
    static const QLatin1StringView kExtensions[] = {
        QLatin1StringView(".mp3"), QLatin1StringView(".m4a"), QLatin1StringView(".aac"),  QLatin1StringView(".flac"),
        QLatin1StringView(".ogg"), QLatin1StringView(".oga"), QLatin1StringView(".opus"), QLatin1StringView(".wav"),
    };
    // Only the path is examined, so a signed query does not hide the extension:
    // "/a/Song.MP3?sig=1" counts as audio.
    const QString path = url.path(QUrl::FullyDecoded).toLower();
    for (const auto extension : kExtensions)
        if (path.endsWith(extension)) return true;
    return false;
}

// The MIME type decides when it says enough, and the address is only the fallback. A playlist type
// such as "application/x-mpegurl" counts as not audio, whatever extension its address has.
bool PlaybackVariant::isAudio() const {
    const QString mime = mimeType.toLower();
    if (mime.startsWith(QLatin1String("audio/"))) return true;
    if (mime.startsWith(QLatin1String("video/")) || mime.contains(QLatin1String("mpegurl"))) return false;
    return isAudioAddress(url);
}

PlaybackManifest PlaybackManifest::fromJson(const Json &object) {
    if (!object.is_object()) json::throwWrongType("(manifest)", "object", object);
    PlaybackManifest m;
    m.variants = entries<PlaybackVariant>(arrayOrNothing(object, "variants"), variantFromJson);
    m.subtitles = entries<ManifestSubtitle>(arrayOrNothing(object, "subtitles"), subtitleFromJson);

    // One shared empty object stands in when "download" is missing, null or not an object. The two
    // reads below then need no special case and yield an empty list and false.
    static const Json kNoDownload = Json::object();
    const Json *download = presentValue(object, "download");
    if (!download || !download->is_object()) download = &kNoDownload;
    m.downloadQualities =
        entries<ManifestDownloadQuality>(arrayOrNothing(*download, "qualities"), downloadQualityFromJson);
    m.downloadable = json::optional<bool>(*download, "downloadable").value_or(false);

    m.resumePosition = fields::optionalMillis(object, "resume_from_ms");
    if (const Json *expires = presentValue(object, "expires_at")) {
        if (!expires->is_string()) json::throwWrongType("expires_at", "string", *expires);
        m.expiresAt = json::parseDateTime(expires->get_ref<const std::string &>());
    }
    return m;
}

// Each call makes a new object, so two parses of the same answer are equal by value but differ as
// pointers.
PlaybackManifestPtr PlaybackManifest::parse(const Json &object) {
    return std::make_shared<const PlaybackManifest>(fromJson(object));
}

// A single video variant makes the whole item video. Downloads are asked only when there are no
// variants at all, and a manifest with neither is not audio.
bool PlaybackManifest::isAudio() const {
    if (!variants.isEmpty()) {
        for (const PlaybackVariant &v : variants)
            if (!v.isAudio()) return false;
        return true;
    }
    if (!downloadQualities.isEmpty()) {
        for (const ManifestDownloadQuality &d : downloadQualities)
            if (!isAudioAddress(d.url)) return false;
        return true;
    }
    return false;
}

std::optional<PlaybackVariant> PlaybackManifest::bestFor(StreamQuality quality, bool preferCellularAudio) const {
    return bestFor(quality, preferCellularAudio, deviceDecodeCapability());
}

// Audio and video part ways here. Audio ignores both the quality setting and the capability; video
// is searched twice, first without the avoided classes and then with them.
std::optional<PlaybackVariant> PlaybackManifest::bestFor(StreamQuality quality, bool preferCellularAudio,
                                                         const NativeDecodeCapability &capability) const {
    const bool audio = isAudio();
    if (audio && preferCellularAudio) {
        // Needs exactly 128 after rounding, so 127.6 in the answer matches and 129 does not.
        // Labels are not looked at, and without a match the normal audio choice below applies.
        for (const PlaybackVariant &v : variants)
            if (v.bitrateKbps == 128) return v;
    }
    const auto any = [](const PlaybackVariant &) { return true; };
    if (audio) return searchByLabel(variants, StreamQuality::fhd, any);
    if (auto found = searchByLabel(variants, quality, [&](const PlaybackVariant &v) { return decodable(capability, v); }))
        return found;
    // Everything with a known label was avoided, so a stream that may stutter is preferred to
    // none. The result is still empty when no variant carries one of the three labels.
    return searchByLabel(variants, quality, any);
}

// From fhd it tries each hd variant in service order and then each sd one, and never goes back up.
// An sd variant has nothing below it, and one without a known label has no rank, so both give
// nothing.
std::optional<PlaybackVariant> PlaybackManifest::lighterThan(const PlaybackVariant &variant,
                                                             const NativeDecodeCapability &capability) const {
    qsizetype position = -1;
    for (qsizetype i = 0; i < qsizetype(kFallbackOrder.size()); ++i)
        if (wireValue(kFallbackOrder[size_t(i)]) == variant.quality) position = i;
    if (position < 0) return std::nullopt;
    for (qsizetype i = position + 1; i < qsizetype(kFallbackOrder.size()); ++i) {
        const QString label = wireValue(kFallbackOrder[size_t(i)]);
        for (const PlaybackVariant &v : variants) {
            // A different address also rules out the given variant itself.
            if (v.quality == label && v.url != variant.url && decodable(capability, v)) return v;
        }
    }
    return std::nullopt;
}

std::optional<ManifestDownloadQuality> PlaybackManifest::bestDownloadFor(StreamQuality quality) const {
    // Audio always asks for the top label here too, whatever the setting. Device decoding plays no
    // part in the choice of a download.
    const StreamQuality requested = isAudio() ? StreamQuality::fhd : quality;
    const auto scan = [&](StreamQuality q) -> std::optional<ManifestDownloadQuality> {
        const QString label = wireValue(q);
        for (const ManifestDownloadQuality &d : downloadQualities)
            if (d.quality == label) return d;
        return std::nullopt;
    };
    if (auto found = scan(requested)) return found;
    for (StreamQuality q : kFallbackOrder) {
        if (q == requested) continue;
        if (auto found = scan(q)) return found;
    }
    return std::nullopt;
}

// Unlabelled variants share the empty label, so the first of them is kept as well. Later variants
// with the same label are dropped even when their codec or address differs.
QList<PlaybackVariant> PlaybackManifest::distinctVariants() const {
    QList<PlaybackVariant> out;
    QStringList seen;
    for (const PlaybackVariant &v : variants) {
        if (seen.contains(v.quality)) continue;
        seen << v.quality;
        out << v;
    }
    return out;
}

bool PlaybackManifest::isStale(const QDateTime &now, Micros grace) const {
    if (!expiresAt) return false;
    // With an expiry of 12:00:00 and a grace of 30 seconds, the manifest is stale from 11:59:30
    // on, that instant included.
    return now >= expiresAt->addMSecs(-std::chrono::duration_cast<Millis>(grace).count());
}

PlaybackManifest PlaybackManifest::withExpiresAt(const QDateTime &value) const {
    PlaybackManifest copy = *this;
    copy.expiresAt = value;
    return copy;
}

std::optional<Micros> clampResumePosition(std::optional<Micros> resume, Micros total) {
    if (!resume || *resume <= Micros(0) || total <= Micros(0)) return std::nullopt;
    // A position beyond the end is cut to the total, which the test below then treats as finished.
    const Micros candidate = std::min(*resume, total);
    // At least 0.98 of the total, in whole milliseconds, without rounding
    // through a double.
    const std::int64_t candidateMs = fields::wholeMillis(candidate);
    const std::int64_t totalMs = fields::wholeMillis(total);
    // This is candidate / total >= 49 / 50 without a division. For a total of 100000 ms, 98000
    // gives 4900000 on both sides and starts over, while 97999 gives 4899950 and is kept.
    if (candidateMs * 50 >= totalMs * 49) return std::nullopt;
    return candidate;
}

bool preferCellularAudio() {
    return networkTypeSignal().onCellular().value_or(false);
}

void QualitySelectionState::ensure(const MediaItem &item, const PlaybackManifestPtr &manifest, StreamQuality quality) {
    // The same item with the same manifest pointer returns early, which protects the user's pick.
    // A changed `quality` alone does not choose again, but a newly parsed manifest does, even one
    // with equal content.
    if (m_itemId == item.id() && m_manifest == manifest) return;
    m_itemId = item.id();
    m_manifest = manifest;
    // A null manifest clears the selection, so a variant of the previous item cannot remain
    // selected.
    m_selected = manifest ? manifest->bestFor(quality) : std::nullopt;
}

} // namespace vel
