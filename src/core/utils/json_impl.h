/*
 * Reads typed values out of JSON in two layers. Each Reader specialization only decides whether a
 * value converts to its type, and answers nothing when it does not. The templates as, required,
 * optional and lenient check for null or a missing key, then turn that nothing into an exception
 * or an empty result, with the Reader's name as the expected type in the error text. A type
 * without a specialization does not compile, because the primary template is only declared.
 */
#pragma once
// Template definitions for json.h.

#include <climits>

namespace vel::json {

[[noreturn]] void throwWrongType(std::string_view key, const char *expected, const Json &got);

template<>
struct Reader<bool> {
    static constexpr const char *name = "boolean";
    static std::optional<bool> read(const Json &v) {
        if (v.is_boolean()) return v.get<bool>();
        return std::nullopt;
    }
};

template<>
struct Reader<std::int64_t> {
    static constexpr const char *name = "integer";
    static std::optional<std::int64_t> read(const Json &v) {
        // The library counts unsigned numbers as integers too, so signed ones are picked out
        // first. Unsigned ones must fit: 9223372036854775807 is read, while 9223372036854775808
        // gives nothing instead of wrapping negative.
        if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
        }
        return std::nullopt;
    }
};

template<>
struct Reader<int> {
    static constexpr const char *name = "integer";
    static std::optional<int> read(const Json &v) {
        // Narrowing starts from the 64-bit value, so 2147483648 is refused instead of wrapping to
        // a negative int.
        auto wide = Reader<std::int64_t>::read(v);
        if (!wide || *wide < INT_MIN || *wide > INT_MAX) return std::nullopt;
        return static_cast<int>(*wide);
    }
};

template<>
struct Reader<double> {
    static constexpr const char *name = "number";
    static std::optional<double> read(const Json &v) {
        // Integers pass as well; beyond 2^53 they can be rounded.
        if (v.is_number()) return v.get<double>();
        return std::nullopt;
    }
};

template<>
struct Reader<std::string> {
    static constexpr const char *name = "string";
    static std::optional<std::string> read(const Json &v) {
        if (v.is_string()) return v.get<std::string>();
        return std::nullopt;
    }
};

template<>
struct Reader<QString> {
    static constexpr const char *name = "string";
    static std::optional<QString> read(const Json &v) {
        if (v.is_string()) return toQString(v.get_ref<const std::string &>());
        return std::nullopt;
    }
};

template<>
struct Reader<QStringList> {
    static constexpr const char *name = "array of strings";
    static std::optional<QStringList> read(const Json &v) {
        if (!v.is_array()) return std::nullopt;
        QStringList out;
        out.reserve(static_cast<qsizetype>(v.size()));
        for (const auto &e : v) {
            // One element of another type rejects the whole list: ["a", 1] gives nothing, while []
            // gives an empty list.
            if (!e.is_string()) return std::nullopt;
            out.push_back(toQString(e.get_ref<const std::string &>()));
        }
        return out;
    }
};

template<>
struct Reader<QDateTime> {
    static constexpr const char *name = "ISO-8601 date-time";
    static std::optional<QDateTime> read(const Json &v) {
        if (!v.is_string()) return std::nullopt;
        // Text that does not parse also gives nothing, so required() reports it as a wrong type:
        // expected ISO-8601 date-time, got string.
        return parseDateTime(v.get_ref<const std::string &>());
    }
};

template<typename T>
T as(const Json &value, std::string_view what) {
    if (value.is_null()) throw JsonError(JsonError::Kind::Null, std::string(what), std::string(what) + " is null");
    auto v = Reader<T>::read(value);
    // throwWrongType does not return, so the dereference below is reached only with a value.
    if (!v) throwWrongType(what, Reader<T>::name, value);
    return std::move(*v);
}

template<typename T>
std::optional<T> optional(const Json &object, std::string_view key) {
    if (!object.is_object()) throwWrongType("(record)", "object", object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    auto v = Reader<T>::read(*it);
    if (!v) throwWrongType(key, Reader<T>::name, *it);
    return v;
}

template<typename T>
T required(const Json &object, std::string_view key) {
    if (!object.is_object()) throwWrongType("(record)", "object", object);
    auto it = object.find(key);
    if (it == object.end())
        throw JsonError(JsonError::Kind::Missing, std::string(key), "missing key \"" + std::string(key) + "\"");
    if (it->is_null())
        throw JsonError(JsonError::Kind::Null, std::string(key), "key \"" + std::string(key) + "\" is null");
    auto v = Reader<T>::read(*it);
    if (!v) throwWrongType(key, Reader<T>::name, *it);
    return std::move(*v);
}

template<typename T>
std::optional<T> lenient(const Json &object, std::string_view key) {
    // Even a record that is not an object reads as nothing here, where optional() throws.
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return Reader<T>::read(*it);
}

// Objects and arrays are handed back by reference into the document.
const Json &requiredObject(const Json &object, std::string_view key);
const Json &requiredArray(const Json &object, std::string_view key);
// A null pointer means the key is missing or null; another type throws. The pointer leads into
// `object` and must not outlive it.
const Json *optionalObject(const Json &object, std::string_view key);
const Json *optionalArray(const Json &object, std::string_view key);

} // namespace vel::json
