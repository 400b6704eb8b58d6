#include "core/utils/json.h"

#include <QTimeZone>

#include <charconv>
#include <iterator>

namespace vel {

JsonError::JsonError(Kind kind, std::string key, const std::string &what)
    : std::runtime_error(what), m_kind(kind), m_key(std::move(key)) {}

namespace json {

const char *typeName(const Json &value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "object";
    case Json::value_t::array: return "array";
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "real";
    case Json::value_t::binary: return "binary";
    case Json::value_t::discarded: return "discarded";
    }
    return "unknown";
}

void throwWrongType(std::string_view key, const char *expected, const Json &got) {
    throw JsonError(JsonError::Kind::WrongType, std::string(key),
                    "key \"" + std::string(key) + "\": expected " + expected + ", got " + typeName(got));
}

namespace {
const Json *find(const Json &object, std::string_view key) {
    if (!object.is_object()) throwWrongType("(record)", "object", object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}
} // namespace

const Json &requiredObject(const Json &object, std::string_view key) {
    const Json *v = find(object, key);
    if (!v) {
        const bool present = object.contains(key);
        throw JsonError(present ? JsonError::Kind::Null : JsonError::Kind::Missing, std::string(key),
                        "key \"" + std::string(key) + (present ? "\" is null" : "\" is missing"));
    }
    if (!v->is_object()) throwWrongType(key, "object", *v);
    return *v;
}

const Json &requiredArray(const Json &object, std::string_view key) {
    const Json *v = find(object, key);
    if (!v) {
        const bool present = object.contains(key);
        throw JsonError(present ? JsonError::Kind::Null : JsonError::Kind::Missing, std::string(key),
                        "key \"" + std::string(key) + (present ? "\" is null" : "\" is missing"));
    }
    if (!v->is_array()) throwWrongType(key, "array", *v);
    return *v;
}

const Json *optionalObject(const Json &object, std::string_view key) {
    const Json *v = find(object, key);
    if (v && !v->is_object()) throwWrongType(key, "object", *v);
    return v;
}

const Json *optionalArray(const Json &object, std::string_view key) {
    const Json *v = find(object, key);
    if (v && !v->is_array()) throwWrongType(key, "array", *v);
    return v;
}

namespace {

// Builds the document like the library's own parser, but stops at the first
// error, at nesting beyond kMaxDepth or past the value budget instead of
// throwing, so every failure leaves through one place. The library's own
// parser builds deep documents without recursing; what it hands back would
// overflow the stack later.
class LimitedBuilder {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

    // `bytesRead` is how far the parser has read into the text.
    LimitedBuilder(Json &result, const std::size_t &bytesRead)
        : m_dom(result, /*allow_exceptions=*/false), m_bytesRead(bytesRead) {}

    bool null() { return spend() && m_dom.null(); }
    bool boolean(bool value) { return spend() && m_dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return spend() && m_dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return spend() && m_dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t &text) {
        return spend() && m_dom.number_float(value, text);
    }
    bool string(Json::string_t &value) { return spend() && m_dom.string(value); }
    bool binary(Json::binary_t &value) { return spend() && m_dom.binary(value); }
    bool key(Json::string_t &value) { return m_dom.key(value); }
    bool start_object(std::size_t size) { return spend() && enter() && m_dom.start_object(size); }
    bool end_object() { return leave() && m_dom.end_object(); }
    bool start_array(std::size_t size) { return spend() && enter() && m_dom.start_array(size); }
    bool end_array() { return leave() && m_dom.end_array(); }

    template<typename Exception>
    bool parse_error(std::size_t position, const std::string &, const Exception &) {
        m_errorAt = position;
        return false;
    }

    // Why the parse stopped; call only after it did.
    std::string failure() const {
        if (m_tooDeep) return "JSON nested deeper than " + std::to_string(kMaxDepth) + " levels";
        if (m_overBudget)
            return "JSON with more values than its size allows (" + std::to_string(m_values) + " in its first " +
                   std::to_string(m_bytesRead) + " bytes; at most " + std::to_string(kMinValueBudget) +
                   " and one per " + std::to_string(kBytesPerValue) + " bytes)";
        // The library's message quotes the offending bytes; keep only where it
        // failed, since bodies can carry secrets.
        return "malformed JSON at byte " + std::to_string(m_errorAt);
    }

private:
    // A value more than the text read so far allows stops the parse there:
    // a text made to swell is refused as it starts to, not once it is built.
    bool spend() {
        if (++m_values <= valueBudgetFor(m_bytesRead)) return true;
        m_overBudget = true;
        return false;
    }
    bool enter() {
        if (++m_depth <= kMaxDepth) return true;
        m_tooDeep = true;
        return false;
    }
    bool leave() {
        --m_depth;
        return true;
    }

    Dom m_dom;
    const std::size_t &m_bytesRead;
    std::size_t m_values = 0;
    int m_depth = 0;
    bool m_tooDeep = false;
    bool m_overBudget = false;
    std::size_t m_errorAt = 0;
};

// The text as the parser reads it, counting how far it has read.
class CountingReader {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    CountingReader(const char *at, std::size_t *read) : m_at(at), m_read(read) {}
    reference operator*() const { return *m_at; }
    CountingReader &operator++() {
        ++m_at;
        ++*m_read;
        return *this;
    }
    CountingReader operator++(int) {
        CountingReader before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingReader &other) const { return m_at == other.m_at; }
    bool operator!=(const CountingReader &other) const { return m_at != other.m_at; }

private:
    const char *m_at;
    std::size_t *m_read;
};

std::optional<Json> parseLimited(std::string_view text, std::string *failure) {
    Json result;
    std::size_t read = 0;
    LimitedBuilder builder(result, read);
    if (!Json::sax_parse(CountingReader(text.data(), &read), CountingReader(text.data() + text.size(), &read),
                         &builder)) {
        if (failure) *failure = builder.failure();
        return std::nullopt;
    }
    return result;
}

} // namespace

Json parse(std::string_view text) {
    std::string failure;
    std::optional<Json> result = parseLimited(text, &failure);
    if (!result) throw JsonError(JsonError::Kind::Malformed, {}, failure);
    return std::move(*result);
}

Json parse(const QByteArray &text) {
    return parse(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

std::optional<Json> tryParse(std::string_view text) {
    return parseLimited(text, nullptr);
}

std::string dump(const Json &value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QByteArray dumpBytes(const Json &value) {
    const std::string s = dump(value);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString toQString(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QString &text) {
    return text.toStdString();
}

namespace {

struct Cursor {
    std::string_view s;
    size_t i = 0;
    bool done() const { return i >= s.size(); }
    char peek() const { return done() ? '\0' : s[i]; }
    bool digits(size_t n, int &out) {
        if (i + n > s.size()) return false;
        int v = 0;
        for (size_t k = 0; k < n; ++k) {
            const char c = s[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i += n;
        out = v;
        return true;
    }
    bool eat(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
};

} // namespace

std::optional<QDateTime> parseDateTime(std::string_view text) {
    Cursor c{text};
    int y = 0, mo = 0, d = 0;
    if (!c.digits(4, y) || !c.eat('-') || !c.digits(2, mo) || !c.eat('-') || !c.digits(2, d)) return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid()) return std::nullopt;
    if (c.done()) return QDateTime(date, QTime(0, 0), Qt::LocalTime);
    if (!c.eat('T') && !c.eat('t') && !c.eat(' ')) return std::nullopt;
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (!c.digits(2, h) || !c.eat(':') || !c.digits(2, mi)) return std::nullopt;
    if (c.eat(':')) {
        if (!c.digits(2, sec)) return std::nullopt;
        if (c.eat('.') || c.eat(',')) {
            // Any number of fraction digits; the first three are milliseconds.
            size_t n = 0;
            int scale = 100;
            while (!c.done() && c.peek() >= '0' && c.peek() <= '9') {
                if (n < 3) ms += (c.peek() - '0') * scale, scale /= 10;
                ++c.i;
                ++n;
            }
            if (n == 0) return std::nullopt;
        }
    }
    const QTime time(h, mi, sec, ms);
    if (!time.isValid()) return std::nullopt;
    if (c.done()) return QDateTime(date, time, Qt::LocalTime);
    if (c.eat('Z') || c.eat('z')) {
        if (!c.done()) return std::nullopt;
        return QDateTime(date, time, QTimeZone::utc());
    }
    const char sign = c.peek();
    if (sign != '+' && sign != '-') return std::nullopt;
    ++c.i;
    int oh = 0, om = 0;
    if (!c.digits(2, oh)) return std::nullopt;
    c.eat(':');
    if (!c.done() && !c.digits(2, om)) return std::nullopt;
    if (!c.done() || oh > 23 || om > 59) return std::nullopt;
    const int offset = (sign == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    return QDateTime(date, time, QTimeZone(offset));
}

std::string formatDateTime(const QDateTime &value) {
    return value.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

} // namespace json
} // namespace vel
