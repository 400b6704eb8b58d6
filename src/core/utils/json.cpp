#include "core/utils/json.h"

#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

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

// Builds the document bottom up, stopping at the first error, at nesting
// beyond kMaxDepth or past the value budget instead of throwing, so every
// failure leaves through one place. The library's own builder is no use here:
// it puts every member through the ordered object's insert, which looks for
// the key among all members before it (a text of many distinct keys takes
// time in the square of their number), and it grows an object's members in
// place, where a longer object copies every member built so far, subtrees and
// all (the members' keys are const, so the library cannot move them). Here an
// open object's members wait in a list that moves, repeated keys are settled
// once the object is complete, and each finished value is moved into its
// parent once.
class LimitedBuilder {
public:
    // `bytesRead` is how far the parser has read into the text.
    explicit LimitedBuilder(const std::size_t &bytesRead) : m_bytesRead(bytesRead) {}

    bool null() { return spend() && put(Json(nullptr)); }
    bool boolean(bool value) { return spend() && put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return spend() && put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return spend() && put(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t &) { return spend() && put(Json(value)); }
    // The parser refills the text it lends before each token, so it is taken.
    bool string(Json::string_t &value) { return spend() && put(Json(std::move(value))); }
    bool binary(Json::binary_t &value) { return spend() && put(Json(std::move(value))); }
    bool key(Json::string_t &value) {
        m_open.back().enter(std::move(value));
        return true;
    }
    bool start_object(std::size_t) { return spend() && open(true); }
    bool start_array(std::size_t) { return spend() && open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    template<typename Exception>
    bool parse_error(std::size_t position, const std::string &, const Exception &) {
        m_errorAt = position;
        return false;
    }

    Json take() { return std::move(m_root); }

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
    using Member = std::pair<std::string, Json>;

    // An array or object being read.
    class Open {
    public:
        explicit Open(bool object) : m_object(object) {}

        void enter(std::string &&key) { m_members.emplace_back(std::move(key), Json()); }

        void add(Json &&value) {
            if (m_object) m_members.back().second = std::move(value);
            else m_items.push_back(std::move(value));
        }

        Json finish() {
            if (!m_object) return Json(std::move(m_items));
            // A repeated key keeps its first place and takes the last value.
            Json out = Json::object();
            auto &members = out.get_ref<Json::object_t &>();
            if (m_members.size() <= kSortFrom) {
                members.reserve(m_members.size());
                for (Member &m : m_members) {
                    const auto same = std::find_if(members.begin(), members.end(),
                                                   [&m](const auto &kept) { return kept.first == m.first; });
                    if (same != members.end()) same->second = std::move(m.second);
                    else members.emplace_back(std::move(m.first), std::move(m.second));
                }
                return out;
            }
            const std::vector<std::size_t> first = firstOfEachKey();
            std::size_t kept = 0;
            for (std::size_t i = 0; i < m_members.size(); ++i) {
                if (first[i] == i) ++kept;
                else m_members[first[i]].second = std::move(m_members[i].second);
            }
            members.reserve(kept);
            for (std::size_t i = 0; i < m_members.size(); ++i)
                if (first[i] == i) members.emplace_back(std::move(m_members[i].first), std::move(m_members[i].second));
            return out;
        }

    private:
        // For each member, the position of the first member with its key:
        // members sorted by a hash of their key, and those of equal hashes by
        // the key itself, so that keys chosen to collide cannot make it slower
        // than n log n comparisons.
        std::vector<std::size_t> firstOfEachKey() const {
            std::vector<std::size_t> first(m_members.size());
            std::vector<std::pair<std::size_t, std::size_t>> byHash;
            byHash.reserve(m_members.size());
            for (std::size_t i = 0; i < m_members.size(); ++i)
                byHash.emplace_back(std::hash<std::string_view>()(m_members[i].first), i);
            std::sort(byHash.begin(), byHash.end());
            std::vector<std::pair<std::string_view, std::size_t>> byKey;
            for (std::size_t from = 0, to = 0; from < byHash.size(); from = to) {
                while (to < byHash.size() && byHash[to].first == byHash[from].first) ++to;
                if (to - from == 1) {
                    first[byHash[from].second] = byHash[from].second;
                    continue;
                }
                byKey.clear();
                for (std::size_t k = from; k < to; ++k)
                    byKey.emplace_back(m_members[byHash[k].second].first, byHash[k].second);
                std::sort(byKey.begin(), byKey.end());
                for (std::size_t k = 0; k < byKey.size(); ++k) {
                    const bool repeat = k > 0 && byKey[k].first == byKey[k - 1].first;
                    first[byKey[k].second] = repeat ? first[byKey[k - 1].second] : byKey[k].second;
                }
            }
            return first;
        }

        // A few members are faster compared with each other than sorted.
        static constexpr std::size_t kSortFrom = 16;

        bool m_object;
        Json::array_t m_items;
        std::vector<Member> m_members;
    };

    // A value more than the text read so far allows stops the parse there:
    // a text made to swell is refused as it starts to, not once it is built.
    bool spend() {
        if (++m_values <= valueBudgetFor(m_bytesRead)) return true;
        m_overBudget = true;
        return false;
    }
    bool open(bool object) {
        if (m_open.size() >= std::size_t(kMaxDepth)) {
            m_tooDeep = true;
            return false;
        }
        m_open.emplace_back(object);
        return true;
    }
    bool close() {
        Json done = m_open.back().finish();
        m_open.pop_back();
        return put(std::move(done));
    }
    bool put(Json &&value) {
        if (m_open.empty()) m_root = std::move(value);
        else m_open.back().add(std::move(value));
        return true;
    }

    std::vector<Open> m_open;
    Json m_root;
    const std::size_t &m_bytesRead;
    std::size_t m_values = 0;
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
    std::size_t read = 0;
    LimitedBuilder builder(read);
    if (!Json::sax_parse(CountingReader(text.data(), &read), CountingReader(text.data() + text.size(), &read),
                         &builder)) {
        if (failure) *failure = builder.failure();
        return std::nullopt;
    }
    return builder.take();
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
