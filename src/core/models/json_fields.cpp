/*
 * Supplies the field conversions that the records share, with care for values at the edge of their
 * type. The readers treat a missing key and null alike where a value is optional, and throw a
 * JsonError naming the key when a value has the wrong type or range. The truncating helpers clamp
 * instead of throwing. Durations cross between integer milliseconds in JSON and microseconds in
 * memory.
 */
#include "core/models/json_fields.h"

#include <cmath>
#include <limits>

namespace vel::fields {

namespace {
// Gives null for both a missing key and a null value. The pointer refers into the object, so it
// must not outlive it.
const Json *present(const Json &object, std::string_view key) {
    if (!object.is_object()) json::throwWrongType("(record)", "object", object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The largest count that still fits after multiplying by 1000: 9223372036854775.
constexpr std::int64_t kMaxMillis = std::numeric_limits<std::int64_t>::max() / 1000;

std::chrono::microseconds fromMillis(std::int64_t ms, std::string_view key) {
    // Checked before the return, whose implicit conversion to microseconds multiplies by 1000 and
    // would overflow.
    if (ms > kMaxMillis || ms < -kMaxMillis)
        throw JsonError(JsonError::Kind::BadValue, std::string(key),
                        "key \"" + std::string(key) + "\": duration out of range");
    return std::chrono::milliseconds(ms);
}
} // namespace

std::optional<std::int64_t> optionalTruncatedInteger(const Json &object, std::string_view key) {
    using Limits = std::numeric_limits<std::int64_t>;
    const Json *value = present(object, key);
    if (!value) return std::nullopt;
    // Has to come before the next test, because is_number_integer() is also true for unsigned
    // values. A count above the signed maximum would then come out negative instead of clamped.
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(Limits::max()) ? Limits::max() : static_cast<std::int64_t>(u);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        // Cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
        const double d = std::trunc(value->get<double>());
        // 2^63 is exact in a double; converting anything at or beyond it is undefined.
        if (d >= 0x1p63) return Limits::max();
        // The comparison is strict because -2^63 itself fits in the type.
        if (d < -0x1p63) return Limits::min();
        return static_cast<std::int64_t>(d);
    }
    json::throwWrongType(key, "number", *value);
}

std::chrono::microseconds requiredMillis(const Json &object, std::string_view key) {
    return fromMillis(json::required<std::int64_t>(object, key), key);
}

std::optional<std::chrono::microseconds> optionalMillis(const Json &object, std::string_view key) {
    const auto ms = json::optional<std::int64_t>(object, key);
    if (!ms) return std::nullopt;
    return fromMillis(*ms, key);
}

std::int64_t wholeMillis(std::chrono::microseconds value) {
    // The cast truncates toward zero, so 1999 microseconds give 1 and -1999 give -1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(value).count();
}

std::optional<QUrl> optionalUri(const Json &object, std::string_view key) {
    const auto text = json::optional<QString>(object, key);
    if (!text) return std::nullopt;
    // Returned early because QUrl reports an empty URL as not valid, so the check below would
    // reject it.
    if (text->isEmpty()) return QUrl();
    QUrl uri(*text, QUrl::TolerantMode);
    if (!uri.isValid())
        throw JsonError(JsonError::Kind::BadValue, std::string(key),
                        "key \"" + std::string(key) + "\": not a valid URI");
    return uri;
}

std::string uriText(const QUrl &uri) {
    // toEncoded() would also encode a '#' held in the fragment, but QUrl keeps
    // the %23 it reads back as it is, so the address read would not equal the
    // one written. Short of that '#', this is the same ASCII text.
    return uri.toString(QUrl::EncodeSpaces | QUrl::EncodeUnicode | QUrl::EncodeReserved).toStdString();
}

QString textForm(const Json &value) {
    // Dumping a string would wrap it in quotes and escape it, so strings are taken directly.
    if (value.is_string()) return json::toQString(value.get_ref<const std::string &>());
    return json::toQString(json::dump(value));
}

Json texts(const QStringList &values) {
    Json array = Json::array();
    array.get_ref<Json::array_t &>().reserve(static_cast<size_t>(values.size()));
    for (const QString &value : values) array.push_back(value.toStdString());
    return array;
}

} // namespace vel::fields

namespace vel {

const Json &jsonField(const Json &object, const char *key) {
    // Static, so the reference returned for an absent key stays valid after the call.
    static const Json kNull;
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

std::int64_t truncatedInt64(double value) {
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    // 2^63 is exactly representable; anything at or past it is out of range.
    if (t >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (t < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t);
}

// Clamps twice, first to 64 bits and then to int, so 3000000000.0 gives 2147483647 where int has
// 32 bits.
int truncatedInt(double value) {
    const std::int64_t wide = truncatedInt64(value);
    if (wide > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (wide < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(wide);
}

} // namespace vel
