#pragma once
// Typed access to ordered JSON. Records of this client have a fixed key order
// and tell integers from reals, which Qt's JSON classes cannot; every reader
// goes through these helpers so a missing key, a null and a wrong type are told
// apart the same way everywhere.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vel {

using Json = nlohmann::ordered_json;

class JsonError : public std::runtime_error {
public:
    enum class Kind { Missing, Null, WrongType, Malformed, BadValue };
    JsonError(Kind kind, std::string key, const std::string &what);
    Kind kind() const { return m_kind; }
    const std::string &key() const { return m_key; }

private:
    Kind m_kind;
    std::string m_key;
};

namespace json {

// The JSON type a field is read as. An integer field refuses a real (12.0 is a
// type error); a real field accepts an integer.
template<typename T>
struct Reader;

// The value of `key`; throws JsonError when it is missing, null or of another type.
template<typename T>
T required(const Json &object, std::string_view key);

// The value of `key`, or nothing when it is missing or null; throws JsonError
// when it has another type.
template<typename T>
std::optional<T> optional(const Json &object, std::string_view key);

// Like optional(), but a value of another type also reads as nothing.
template<typename T>
std::optional<T> lenient(const Json &object, std::string_view key);

// Reads a value that is not under a key (an array element, a whole document).
template<typename T>
T as(const Json &value, std::string_view what = "value");

// How deep arrays and objects may nest in a parsed document. Every use of a
// document recurses over it (copies, comparisons, dump), so an input nested
// deeper than this is refused as malformed before it can exhaust the stack.
inline constexpr int kMaxDepth = 256;

// How many values (scalars, arrays and objects) the first `textBytes` bytes
// of a document may hold: kMinValueBudget, and one more per kBytesPerValue
// bytes. The service's answers take 25 bytes or more per value, a list of
// short ids 5; a text made to swell ([{},{},…]: one value per 3 bytes, each
// object dozens of bytes once built) is refused as soon as its values outrun
// its text, so what a parse builds stays proportional to what it was given.
inline constexpr std::size_t kBytesPerValue = 4;
inline constexpr std::size_t kMinValueBudget = 4096;
constexpr std::size_t valueBudgetFor(std::size_t textBytes) {
    return kMinValueBudget + textBytes / kBytesPerValue;
}

// Parses a document; throws JsonError(Malformed) on anything that is not JSON,
// on numbers beyond the range of a double, on nesting beyond kMaxDepth and on
// more values than valueBudgetFor() the text read up to each of them.
Json parse(std::string_view text);
Json parse(const QByteArray &text);
// Parses a document, or gives nothing when the text is not JSON.
std::optional<Json> tryParse(std::string_view text);

// Compact text that never throws: invalid UTF-8 in strings is replaced.
std::string dump(const Json &value);
QByteArray dumpBytes(const Json &value);

// ISO-8601 date-times: "2024-05-01T12:30:00Z", with or without a fraction, with
// "Z" or an offset; without either (and a bare date "2024-05-01", at midnight)
// the time is local. Nothing for anything else.
std::optional<QDateTime> parseDateTime(std::string_view text);
// UTC with a three-digit millisecond fraction: "2024-05-01T12:30:00.000Z".
std::string formatDateTime(const QDateTime &value);

QString toQString(const std::string &text);
std::string toStd(const QString &text);

const char *typeName(const Json &value);

} // namespace json
} // namespace vel

#include "json_impl.h"
