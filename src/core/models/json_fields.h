#pragma once
// Field readers and writers the catalog records share beyond the generic typed
// access of core/utils/json.h: millisecond durations, URIs, counts that arrive
// as any number, and lists of records.

#include "core/utils/json.h"

#include <QList>
#include <QUrl>

#include <chrono>

namespace vel::fields {

// A count that may arrive as a real: truncated towards zero, and held to the
// range of a 64-bit integer instead of overflowing. Nothing when missing or
// null; JsonError when the value is not a number.
std::optional<std::int64_t> optionalTruncatedInteger(const Json &object, std::string_view key);

// Durations are stored as integer milliseconds and held in microseconds, so a
// duration that came from the engine keeps its precision until it is written.
// A millisecond count too large for microseconds is refused (BadValue).
std::chrono::microseconds requiredMillis(const Json &object, std::string_view key);
std::optional<std::chrono::microseconds> optionalMillis(const Json &object, std::string_view key);
// Whole milliseconds, the sub-millisecond part dropped.
std::int64_t wholeMillis(std::chrono::microseconds value);

// A text read as a URI. Nothing when missing or null; JsonError when it is not a
// text (WrongType) or not a URI (BadValue, without echoing the address, which
// may be signed). The empty text is an empty URI.
std::optional<QUrl> optionalUri(const Json &object, std::string_view key);
// The stored text of a URI, ASCII only; optionalUri() reads it back equal.
std::string uriText(const QUrl &uri);

// A value as text: a string as it is, anything else as its compact JSON.
QString textForm(const Json &value);

inline Json text(const QString &value) {
    return Json(value.toStdString());
}
Json texts(const QStringList &values);

// A required array whose every element is a record of type T.
template<typename T>
QList<T> requiredRecords(const Json &object, std::string_view key) {
    const Json &array = json::requiredArray(object, key);
    QList<T> out;
    out.reserve(static_cast<qsizetype>(array.size()));
    for (const Json &element : array) out.push_back(T::fromJson(element));
    return out;
}

template<typename T>
Json records(const QList<T> &values) {
    Json array = Json::array();
    array.get_ref<Json::array_t &>().reserve(static_cast<size_t>(values.size()));
    for (const T &value : values) array.push_back(value.toJson());
    return array;
}

} // namespace vel::fields

namespace vel {

// A JSON number as an integer: the fraction cut off toward zero, clamped to
// the range of the type. Service answers carry counts and pages this way.
std::int64_t truncatedInt64(double value);
// The value under `key`, or null when the key is absent.
const Json &jsonField(const Json &object, const char *key);
int truncatedInt(double value);

} // namespace vel
