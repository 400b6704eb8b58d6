#include "core/utils/secret_scrub.h"

#include <QList>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>

namespace vel {

namespace {

const QString kRedacted = QStringLiteral("[redacted]");

// A name is secret when, in lower case and without "_", "-" and ".", it is
// one of these or ends in one of the suffixes.
constexpr std::u16string_view kSecretNames[] = {
    u"pass", u"pwd", u"pin", u"newpin", u"oldpin", u"currentpin", u"pincode", u"passcode", u"otp", u"totp",
    u"otpcode", u"mfacode", u"code", u"authcode", u"authorizationcode", u"verificationcode", u"resetcode",
    u"smscode", u"sig", u"key", u"auth", u"authorization", u"proxyauthorization", u"verifier", u"codeverifier",
    u"jwt", u"sid", u"devicecode", u"usercode", u"linkcode", u"onetimecode",
};
constexpr std::u16string_view kSecretSuffixes[] = {
    u"token",     u"password",  u"passwd",     u"passphrase", u"secret",     u"apikey",      u"privatekey",
    u"secretkey", u"accesskey", u"signingkey", u"signature",  u"credential", u"credentials", u"cookie",
    u"sessionid", u"sessid",
};

// The schemes an authorization header names before its credential. Any
// other first word is the credential itself ("Authorization: s3cr3t").
constexpr std::u16string_view kAuthSchemes[] = {
    u"basic",      u"bearer", u"digest", u"negotiate", u"ntlm",  u"token", u"oauth",        u"dpop",
    u"hoba",       u"mutual", u"gnap",   u"vapid",     u"scram-sha-1",   u"scram-sha-256", u"concealed",
    u"privatetoken", u"aws4-hmac-sha256", u"kerberos", u"mac",
};

// What a challenge ("WWW-Authenticate: Bearer realm=…") names after its
// scheme.
constexpr std::u16string_view kChallengeParameters[] = {
    u"realm", u"scope", u"error", u"error_description", u"error_uri", u"charset",
};

// "session" is a secret as a JSON member or an assignment (a session
// document, a session cookie) but not before ":" in prose ("media session:").
enum class NameKind { plain, code, key, cookie, authorization, session };

// Every scan below reads each character a bounded number of times, so a
// line of any length is scrubbed whole in time proportional to it: no
// pattern here may backtrack over a long run, nor give up on one and so
// let the rest of the line through. The text is read as UTF-16 code units,
// so a lone surrogate is one more character that is no part of a secret.

bool isLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}
bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}
bool isUpper(QChar c) {
    return c.unicode() >= u'A' && c.unicode() <= u'Z';
}
bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return isDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}
bool isWordChar(QChar c) {
    return isLetter(c) || isDigit(c) || c == u'_';
}
bool isNameChar(QChar c) {
    return isWordChar(c) || c == u'.' || c == u'-';
}
bool isSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
bool isQuote(QChar c) {
    return c == u'"' || c == u'\'';
}
// The character at `i`, or U+0000 outside the text.
QChar charAt(QStringView text, qsizetype i) {
    return i >= 0 && i < text.size() ? text[i] : QChar();
}
// `what` is ASCII, lower case where `cs` ignores case.
bool startsWith(QStringView text, qsizetype i, std::u16string_view what, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    const qsizetype size = qsizetype(what.size());
    if (i < 0 || i + size > text.size()) return false;
    // Most places differ in their first characters; ASCII folds here, the
    // rest of Unicode ("ſ" is an "s") as the framework folds it.
    for (qsizetype k = 0; k < size; ++k) {
        char16_t c = text[i + k].unicode();
        if (c >= 0x80) return text.mid(i, size).compare(QStringView(what), cs) == 0;
        if (cs == Qt::CaseInsensitive && c >= u'A' && c <= u'Z') c += u'a' - u'A';
        if (c != what[size_t(k)]) return false;
    }
    return true;
}
// Whether `c` is one of the characters of `set`.
bool isOneOf(QChar c, std::u16string_view set) {
    return set.find(c.unicode()) != std::u16string_view::npos;
}

// The name with "\u" escapes decoded (written with one backslash or more,
// inside JSON that was itself quoted), lower-cased, without separators (the
// blank between two words: "API key" is "api_key").
// Names are looked up once for every name followed by a separator, so this
// stays off the heap for all but very long names.
using NormalisedName = QVarLengthArray<char16_t, 48>;
NormalisedName normalisedName(QStringView name) {
    NormalisedName out;
    const auto add = [&out](QChar c) {
        if (isUpper(c)) out.append(char16_t(c.unicode() + (u'a' - u'A')));
        else if (c.unicode() >= 0x80) out.append(c.toLower().unicode());
        else if (c != u'_' && c != u'-' && c != u'.' && !isBlank(c)) out.append(c.unicode());
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'\\') {
            qsizetype j = i;
            while (j < name.size() && name[j] == u'\\') ++j;
            bool ok = false;
            if (j + 4 < name.size() && name[j] == u'u') {
                const uint code = name.mid(j + 1, 4).toUInt(&ok, 16);
                if (ok) {
                    add(QChar(static_cast<char16_t>(code)));
                    i = j + 4;
                    continue;
                }
            }
            i = j - 1;
            continue;
        }
        add(name[i]);
    }
    return out;
}

// Whether a name may be secret by its last two letters: every name of a
// line is looked up, and most end in neither of a secret name's.
bool mayBeSecret(std::u16string_view name) {
    constexpr int kLetters = 26;
    static const std::array<bool, kLetters * kLetters> endings = [] {
        std::array<bool, kLetters * kLetters> table{};
        const auto add = [&table](std::u16string_view known) {
            table[size_t((known[known.size() - 2] - u'a') * kLetters + (known.back() - u'a'))] = true;
        };
        for (const std::u16string_view known : kSecretNames) add(known);
        for (const std::u16string_view known : kSecretSuffixes) add(known);
        for (const std::u16string_view known : {u"code", u"key", u"cookie", u"authorization", u"session"}) add(known);
        return table;
    }();
    if (name.size() < 2) return false;
    const char16_t a = name[name.size() - 2], b = name.back();
    if (a < u'a' || a > u'z' || b < u'a' || b > u'z') return false;
    return endings[size_t((a - u'a') * kLetters + (b - u'a'))];
}

std::optional<NameKind> secretKind(QStringView rawName) {
    const NormalisedName normalised = normalisedName(rawName);
    // Compared as plain code units: every name of a line is looked up.
    const std::u16string_view name(normalised.data(), size_t(normalised.size()));
    if (!mayBeSecret(name)) return std::nullopt;
    if (name == u"code") return NameKind::code;
    if (name == u"key") return NameKind::key;
    if (name == u"cookie" || name == u"setcookie") return NameKind::cookie;
    if (name == u"authorization" || name == u"proxyauthorization") return NameKind::authorization;
    if (name == u"session") return NameKind::session;
    for (const std::u16string_view exact : kSecretNames)
        if (name == exact) return NameKind::plain;
    for (const std::u16string_view suffix : kSecretSuffixes)
        if (name.ends_with(suffix)) return NameKind::plain;
    return std::nullopt;
}

bool isAuthScheme(QStringView word) {
    return std::any_of(std::begin(kAuthSchemes), std::end(kAuthSchemes),
                       [word](std::u16string_view scheme) {
                           return word.compare(QStringView(scheme), Qt::CaseInsensitive) == 0;
                       });
}

// A code that names a kind of error ("AGE_RESTRICTED", "HTTP_503", 42) says
// what failed and is no credential.
bool isErrorCode(QStringView value) {
    if (value.isEmpty()) return false;
    if (isDigit(value[0])) return value.size() <= 3 && std::all_of(value.begin(), value.end(), isDigit);
    qsizetype i = 0;
    while (i < value.size() && isUpper(value[i])) ++i;
    if (i == 0) return false;
    while (i < value.size()) {
        if (value[i] != u'_') return false;
        const qsizetype part = ++i;
        while (i < value.size() && (isUpper(value[i]) || isDigit(value[i]))) ++i;
        if (i == part) return false;
    }
    return true;
}

// How long the run of marks ("[redacted]", side by side where a value and
// the name that ended it went) from `at` is. A value that starts with one
// was scrubbed before and stays as it is, so scrubbed text scrubs to itself.
qsizetype marksAt(QStringView text, qsizetype at) {
    qsizetype i = at;
    while (i + kRedacted.size() <= text.size() && text.mid(i, kRedacted.size()) == kRedacted) i += kRedacted.size();
    return i - at;
}

// Whether `value` is already what a redaction leaves: marks, bare or in the
// quotes (escaped or not) of a string.
bool isMark(QStringView value) {
    if (!value.isEmpty() && marksAt(value, 0) == value.size()) return true;
    const qsizetype side = (value.size() - kRedacted.size()) / 2;
    if (side < 1 || value.size() != kRedacted.size() + 2 * side || value.mid(side, kRedacted.size()) != kRedacted)
        return false;
    const QStringView open = value.left(side);
    return isQuote(open.back()) && open == value.right(side) &&
           std::all_of(open.begin(), open.end() - 1, [](QChar c) { return c == u'\\'; });
}

qsizetype backslashesBefore(QStringView text, qsizetype at) {
    qsizetype n = 0;
    while (at - n - 1 >= 0 && text[at - n - 1] == u'\\') ++n;
    return n;
}

// Whether a quote preceded by `run` backslashes closes a string opened at
// the escaping level of `level` backslashes: level 0 closes on an even run,
// JSON quoted once (level 1) on 1, 5, 9…, twice (level 3) on 3, 11, 19….
bool closesAt(qsizetype run, qsizetype level) {
    return run % (2 * (level + 1)) == level;
}

// A string that opens at `at` (its quote, after `level` backslashes): the
// index just past its closing quote, or the end of the text.
qsizetype stringEnd(QStringView text, qsizetype at, qsizetype level, QChar quote) {
    for (qsizetype i = at + level + 1; i < text.size(); ++i) {
        if (text[i] == quote && closesAt(backslashesBefore(text, i), level)) return i + 1;
    }
    return text.size();
}

// An array or object that opens at `at`: the index just past its closing
// bracket. Strings inside (at `level`) are skipped; a quote of an outer
// level ends the value where the surrounding string ends.
qsizetype containerEnd(QStringView text, qsizetype at, qsizetype level) {
    int depth = 0;
    for (qsizetype i = at; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isQuote(c)) {
            const qsizetype run = backslashesBefore(text, i);
            if (run < level) return i - run;
            if (run == level) {
                i = stringEnd(text, i - run, level, c) - 1;
                continue;
            }
        } else if (c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u']' || c == u'}') {
            if (--depth == 0) return i + 1;
        }
    }
    return text.size();
}

QString quotedRedacted(qsizetype level, QChar quote) {
    const QString open = QString(level, u'\\') + quote;
    return open + kRedacted + open;
}

// Whether an escaped quote at `at`, in a value that is no string, is part
// of it: glued to more of it, rather than followed by what may follow a
// string it closes.
bool escapedQuoteGoesOn(QStringView text, qsizetype at) {
    const QChar c = charAt(text, at + 1);
    return !c.isNull() && !isSpace(c) && !isOneOf(c, u"\\\"',:;}])>&<");
}

// How many characters from `at` are neither white space nor in `stops`,
// nor the "/>" that ends a tag. A backslash takes the character after it
// along, but for a line break and a stop: an escaped quote ends a value
// inside quoted JSON as a plain one does outside it, where what follows
// may follow a string; glued to more of the value, it is part of it.
qsizetype escapedRun(QStringView text, qsizetype at, std::u16string_view stops) {
    qsizetype i = at;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\\') {
            const QChar next = charAt(text, i + 1);
            const bool inside = i + 1 < text.size() && next != u'\n' &&
                                (!isOneOf(next, stops) || (isQuote(next) && escapedQuoteGoesOn(text, i + 1)));
            if (inside) {
                i += 2;
                continue;
            }
            break;
        }
        if (isSpace(c) || isOneOf(c, stops) || (c == u'/' && charAt(text, i + 1) == u'>')) break;
        ++i;
    }
    return i - at;
}

// A query parameter percent-encoded inside another: up to the encoded "&"
// ("%26", or "%2526" encoded twice).
qsizetype encodedRun(QStringView text, qsizetype at) {
    qsizetype i = at;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'%' && (startsWith(text, i + 1, u"26") || startsWith(text, i + 1, u"2526"))) break;
        if (isSpace(c) || isOneOf(c, u"&\"'<>#")) break;
        ++i;
    }
    return i - at;
}

// The rest of a URL from `at`: up to white space, a quote, "<", ">" or the
// "/>" that ends a tag; a quote escaped in quoted JSON ends it before the
// backslashes.
qsizetype urlRun(QStringView text, qsizetype at) {
    qsizetype i = at;
    while (i < text.size() && !isSpace(text[i]) && !isOneOf(text[i], u"'\"<>") &&
           !(text[i] == u'/' && charAt(text, i + 1) == u'>'))
        ++i;
    if (isQuote(charAt(text, i))) {
        while (i > at && text[i - 1] == u'\\') --i;
    }
    return i - at;
}

bool isSchemeChar(QChar c) {
    return isLetter(c) || isDigit(c) || c == u'+' || c == u'-' || c == u'.';
}

// Where the host starts of a URL whose "://" is at `at`, or 0: any scheme,
// and a scheme that went with a value redacted before it ("[redacted]://").
qsizetype urlHostAt(QStringView text, qsizetype at) {
    if (charAt(text, at) != u':' || !startsWith(text, at + 1, u"//")) return 0;
    const QChar before = charAt(text, at - 1);
    if (isSchemeChar(before)) return at + 3;
    return before == u']' && at >= kRedacted.size() && text.mid(at - kRedacted.size(), kRedacted.size()) == kRedacted
               ? at + 3
               : 0;
}

// A JSON number: -?[0-9][0-9.eE+-]*.
qsizetype numberRun(QStringView text, qsizetype at) {
    qsizetype i = at;
    if (charAt(text, i) == u'-') ++i;
    if (!isDigit(charAt(text, i))) return 0;
    while (i < text.size() && (isDigit(text[i]) || isOneOf(text[i], u".eE+-"))) ++i;
    return i - at;
}

bool isLiteral(QStringView text, qsizetype at) {
    for (const std::u16string_view word : {u"true", u"false", u"null"})
        if (startsWith(text, at, word) && !isWordChar(charAt(text, at + qsizetype(word.size())))) return true;
    return false;
}

// "=>" joins a name and its value in a hash literal, where a comma or a
// closing bracket ends a bare value.
enum class Separator { colon, equals, arrow, encoded };

// ":", "=" and the look-alikes a hostile text may use in their place
// (full-width and small forms, the ratio sign), "=>" and ":=", and "="
// percent-encoded once or twice.
std::optional<std::pair<Separator, qsizetype>> separatorAt(QStringView text, qsizetype at) {
    const QChar c = charAt(text, at);
    switch (c.unicode()) {
    case u'=':
        return charAt(text, at + 1) == u'>' ? std::pair(Separator::arrow, at + 2) : std::pair(Separator::equals, at + 1);
    case u':': return charAt(text, at + 1) == u'=' ? std::pair(Separator::equals, at + 2) : std::pair(Separator::colon, at + 1);
    case u'\uFF1A': case u'\uFE55': case u'\uFE13': case u'\u2236': case u'\uA789':
        return std::pair(Separator::colon, at + 1);
    case u'\uFF1D': case u'\uFE66': return std::pair(Separator::equals, at + 1);
    case u'%':
        if (startsWith(text, at + 1, u"3d", Qt::CaseInsensitive)) return std::pair(Separator::encoded, at + 3);
        if (startsWith(text, at + 1, u"253d", Qt::CaseInsensitive)) return std::pair(Separator::encoded, at + 5);
        return std::nullopt;
    default: return std::nullopt;
    }
}

qsizetype blanksEnd(QStringView text, qsizetype at, bool lineBreaks) {
    while (at < text.size()) {
        const QChar c = text[at];
        if (isBlank(c) || (lineBreaks && (c == u'\n' || c == u'\r'))) {
            ++at;
        } else if (lineBreaks && c == u'\\') {
            // A line break escaped inside quoted JSON ("\n", "\\n"…).
            qsizetype j = at;
            while (j < text.size() && text[j] == u'\\') ++j;
            const QChar e = charAt(text, j);
            if (e != u'n' && e != u'r' && e != u't') break;
            at = j + 1;
        } else {
            break;
        }
    }
    return at;
}

// The end of a name that starts at `at`: name characters and "\u" escapes
// (after one backslash or more).
qsizetype nameEnd(QStringView text, qsizetype at) {
    qsizetype i = at;
    while (i < text.size()) {
        if (isNameChar(text[i])) {
            ++i;
            continue;
        }
        if (text[i] != u'\\') break;
        qsizetype j = i;
        while (j < text.size() && text[j] == u'\\') ++j;
        if (charAt(text, j) != u'u' || j + 4 >= text.size()) break;
        if (!std::all_of(text.begin() + j + 1, text.begin() + j + 5, isHex)) break;
        i = j + 5;
    }
    return i;
}

bool isUnicodeEscapeAt(QStringView text, qsizetype at) {
    return charAt(text, at) == u'u' && at + 4 < text.size() &&
           std::all_of(text.begin() + at + 1, text.begin() + at + 5, isHex);
}

// Whether an unquoted name may start at `at`: at the start of a word, where
// the value before it ended (`boundary`: "1" in "pin":1password=…), and
// after whatever is glued to a word without being part of it: a percent
// escape (also encoded twice), a backslash or an escape it starts ("\n"),
// a "%" that starts no escape ("100%password").
bool startsName(QStringView text, qsizetype at, qsizetype boundary) {
    // Callers ask just past a word too: a line may end there.
    if (at < 0 || at >= text.size()) return false;
    const QChar c = text[at];
    if (!isNameChar(c) && c != u'\\') return false;
    const QChar before = charAt(text, at - 1);
    if (c == u'\\') return at == boundary || (before != u'\\' && !isNameChar(before));
    if (at == boundary) return true;
    const auto is = [&](qsizetype back, char16_t expected) { return charAt(text, at - back) == expected; };
    // Inside a percent escape.
    if (before == u'%' && isHex(c) && isHex(charAt(text, at + 1))) return false;
    const bool escapedBefore = is(3, u'%') && isHex(charAt(text, at - 2)) && isHex(charAt(text, at - 1));
    if (escapedBefore && !(is(2, u'2') && is(1, u'5'))) return true;
    if (is(5, u'%') && is(4, u'2') && is(3, u'5') && isHex(charAt(text, at - 2)) && isHex(charAt(text, at - 1))) return true;
    if (is(2, u'\\') && isOneOf(before, u"nrtbf")) return true;
    // A "\u" escape is read from its backslash.
    if (before == u'\\') return !isUnicodeEscapeAt(text, at);
    return !isNameChar(before);
}

struct Named {
    qsizetype nameStart = 0;
    qsizetype nameEnd = 0;
    qsizetype end = 0; // past the separator and the blanks after it
    bool quoted = false;
    qsizetype level = 0;
    QChar quote;
    Separator separator = Separator::colon;
    // A name of two words ("API key", "session ID"): where the second
    // starts.
    qsizetype second = -1;
};

// A second word after a single blank at `at` ("key" in "API key"): where it
// ends, or `at`.
qsizetype secondWordEnd(QStringView text, qsizetype at) {
    if (!isBlank(charAt(text, at)) || !isLetter(charAt(text, at + 1))) return at;
    return nameEnd(text, at + 1);
}

// A name followed by a separator at `at`: quoted (after any escaping
// backslashes, closed the same way; JSON may break the line after it or its
// colon), or unquoted. An unquoted name closed by a quote is a JSON member
// whose opening quote is missing or closed the value before it
// ("pin":1pin":"x").
std::optional<Named> namedAt(QStringView text, qsizetype at, qsizetype boundary) {
    // Asked where a token or a tag ends, which may be the end of the line.
    if (at < 0 || at >= text.size()) return std::nullopt;
    const QChar c = text[at];
    if (isQuote(c)) {
        const qsizetype first = nameEnd(text, at + 1);
        if (first == at + 1) return std::nullopt;
        const qsizetype end = secondWordEnd(text, first);
        qsizetype level = 0;
        while (charAt(text, end + level) == u'\\') ++level;
        if (charAt(text, end + level) != c || level > backslashesBefore(text, at)) return std::nullopt;
        const auto separator = separatorAt(text, blanksEnd(text, end + level + 1, true));
        if (!separator) return std::nullopt;
        return Named{at + 1, end, blanksEnd(text, separator->second, true), true, level, c, separator->first,
                     end > first ? first + 1 : -1};
    }
    if (!startsName(text, at, boundary)) return std::nullopt;
    const qsizetype first = nameEnd(text, at);
    if (first == at) return std::nullopt;
    // The name ending at `end` (its second word starting at `second`).
    const auto endingAt = [&](qsizetype end, qsizetype second) -> std::optional<Named> {
        qsizetype level = 0;
        while (charAt(text, end + level) == u'\\') ++level;
        if (const QChar quote = charAt(text, end + level); isQuote(quote)) {
            if (const auto separator = separatorAt(text, blanksEnd(text, end + level + 1, true)))
                return Named{at,    end, blanksEnd(text, separator->second, true), true, level, quote, separator->first,
                             second};
        }
        if (const auto separator = separatorAt(text, blanksEnd(text, end, false)))
            return Named{at,    end, blanksEnd(text, separator->second, false), false, 0, QChar(u'"'), separator->first,
                         second};
        return std::nullopt;
    };
    if (auto named = endingAt(first, -1)) return named;
    const qsizetype second = secondWordEnd(text, first);
    return second == first ? std::nullopt : endingAt(second, first + 1);
}

// Whether a scheme's name at `at` is a word of its own: glued to a word, it
// is part of it ("torchbearer"), but for a capital that starts a word after
// a lower-case letter ("xBearer …").
bool schemeStandsAlone(QStringView text, qsizetype at) {
    const QChar before = charAt(text, at - 1);
    return !isLetter(before) || (isUpper(text[at]) && !isUpper(before));
}

// The length of a scheme that ends the credential [start, end) as a word of
// its own: "Bearer" or "Basic" with white space after it, so the credential
// written after it is the real one ("Bearer Basic dXNl…", "x/Bearer …"), or
// a URL's ("xhttps://…"), which the URL rules read.
qsizetype trailingScheme(QStringView text, qsizetype start, qsizetype end) {
    const auto endsWith = [&](std::u16string_view scheme, Qt::CaseSensitivity cs) {
        const qsizetype at = end - qsizetype(scheme.size());
        return at >= start && startsWith(text, at, scheme, cs) && schemeStandsAlone(text, at);
    };
    if (startsWith(text, end, u"://")) {
        const QStringView word = text.mid(start, end - start);
        if (word.endsWith(u"https")) return 5;
        return word.endsWith(u"http") ? 4 : 0;
    }
    if (!isSpace(charAt(text, end))) return 0;
    for (const std::u16string_view scheme : {std::u16string_view(u"bearer"), std::u16string_view(u"basic")})
        if (endsWith(scheme, Qt::CaseInsensitive)) return scheme.size();
    return 0;
}

// What the reader found and replaces: [start, end) by `replacement`, or
// nothing when it is a mark already.
struct Value {
    qsizetype start = 0;
    qsizetype end = 0;
    QString replacement;
    // Whether, inside another value, what it covers is read again too (a
    // run, a string, a line, a parameter list); a container is passed over
    // by its brackets.
    bool flat = true;
};

// The kinds of run a bare value reads to: which characters end it besides
// white space.
enum class Run { assigned, listed, header, encoded, line, url };

// The text is read once, left to right. At every place a construct may
// start (a tag, a URL's user information, a name with its separator, a
// credential's scheme), the first that reads there takes its value whole, up
// to the end its own notation gives it, and reading goes on after it: a
// value is never cut short by a name inside it, and what follows a value is
// read as what it is, a name glued to the value included. What a value
// covers is read once more, only for what reaches past its end.
class Reader {
public:
    // `tokens`: where bare tokens stand in the text, one placeholder
    // character each (sorted).
    Reader(QStringView text, const QList<qsizetype> &tokens) : m_text(text), m_tokens(tokens) {}

    QString read() {
        const qsizetype size = m_text.size();
        m_out.reserve(size + size / 8);
        for (qsizetype i = 0; i < size;) {
            if (insideWord(i)) {
                ++i;
                continue;
            }
            std::optional<qsizetype> end = readAt(i);
            if (!end) {
                ++i;
                continue;
            }
            i = *end;
        }
        copyTo(size);
        return m_out;
    }

private:
    QStringView m_text;
    const QList<qsizetype> &m_tokens;
    // The first token not copied yet.
    qsizetype m_nextToken = 0;
    QString m_out;
    qsizetype m_copied = 0;
    // Where the last value ended: a name or a scheme may start there even
    // when glued to it.
    qsizetype m_boundary = -1;

    // The last run and string read of each kind. Reading a value again meets
    // runs and strings that start inside one read before and end where it
    // ends ("pin:pin:pin:…"); they are not read to their end once more.
    struct Span {
        qsizetype from = -1;
        qsizetype end = -1;
    };
    mutable std::array<Span, 6> m_runs;
    mutable Span m_query;
    mutable std::array<Span, 16> m_strings;
    // The last search for the end of a CDATA section: from where, and where
    // the first "]]>" after it stands (-1: none).
    mutable Span m_cdataSearch{std::numeric_limits<qsizetype>::max(), -1};
    // The parameters of the last Digest list read, and its end.
    mutable QList<qsizetype> m_digestStarts;
    mutable qsizetype m_digestEnd = -1;
    // The secret element whose tag is being read.
    std::optional<NameKind> m_tag;

    QChar at(qsizetype i) const { return charAt(m_text, i); }

    // Whether nothing can start at `i`, inside a word after a letter: no
    // name (but after a percent escape or a "\n" escape glued to it) and no
    // scheme (but for a capital B or D). Most of a line is such.
    bool insideWord(qsizetype i) const {
        const QChar c = m_text[i];
        return i != m_boundary && isLetter(at(i - 1)) && isNameChar(c) && c != u'B' && c != u'D' &&
               at(i - 2) != u'\\' && at(i - 3) != u'%' && at(i - 5) != u'%';
    }

    qsizetype runEnd(Run kind, qsizetype from) const {
        Span &last = m_runs[size_t(kind)];
        if (last.from <= from && from < last.end && at(from - 1) != u'\\') return last.end;
        qsizetype end = from;
        std::u16string_view stops;
        switch (kind) {
        case Run::assigned: stops = u"&\"'<>"; break;
        case Run::listed: stops = u",;&)]}\"'<>"; break;
        case Run::header: stops = u"<>"; break;
        default: break;
        }
        switch (kind) {
        case Run::assigned:
        case Run::listed:
        case Run::header: end += escapedRun(m_text, from, stops); break;
        case Run::encoded: end += encodedRun(m_text, from); break;
        case Run::line:
            while (end < m_text.size() && m_text[end] != u'\n' && m_text[end] != u'\r') ++end;
            break;
        case Run::url: end += urlRun(m_text, from); break;
        }
        // A URL that starts in the run is part of it to its own end
        // ("pin: https://h/?a=1&b=…").
        if (kind != Run::url && kind != Run::line) {
            for (qsizetype k = from + 1; k + 3 <= end; ++k) {
                if (const qsizetype host = urlHostFrom(k); host > 0) {
                    qsizetype urlEnd = host + urlRun(m_text, host);
                    // An escaped quote glued to more of the value ends it no
                    // sooner there.
                    qsizetype quote = urlEnd;
                    while (at(quote) == u'\\') ++quote;
                    if (!stops.empty() && quote > urlEnd && isQuote(at(quote)) && escapedQuoteGoesOn(m_text, quote))
                        urlEnd = quote + 1 + escapedRun(m_text, quote + 1, stops);
                    end = std::max(end, urlEnd);
                    break;
                }
            }
        }
        last = Span{from, end};
        return end;
    }

    qsizetype stringEndAt(qsizetype from, qsizetype level, QChar quote) const {
        if (level >= 8) return stringEnd(m_text, from, level, quote);
        Span &last = m_strings[size_t(level * 2 + (quote == u'"' ? 0 : 1))];
        // No closing quote of this level between the last string's opening
        // and its end: one that opens inside it ends where it ends.
        if (last.from <= from && from + level + 1 < last.end) return last.end;
        last = Span{from, stringEnd(m_text, from, level, quote)};
        return last.end;
    }

    std::optional<qsizetype> readAt(qsizetype i) {
        const QChar c = m_text[i];
        if (m_tag && (c == u'<' || c == u'>')) {
            const NameKind kind = *m_tag;
            m_tag.reset();
            // "/>" closes an empty element, unless the "/" went with a value.
            if (c == u'>' && (at(i - 1) != u'/' || i - 1 < m_copied)) return readContent(i, kind);
        }
        if (c == u'<') return readTag(i);
        if (c == u':' && startsWith(m_text, i + 1, u"//")) {
            if (auto end = readUserInfo(i)) return end;
        }
        std::optional<Value> value = namedValue(i);
        if (!value) value = schemeAt(i);
        if (!value) return std::nullopt;
        return take(*value);
    }

    // Replaces the value, then reads what it covered once more for a name
    // or a scheme whose own value reaches past its end: a value that ends
    // with a name and its separator ("x=token:", "pin:pwd = …"), a string
    // that is a member's name ("otp: "access_token":…"), a credential that
    // ends with a scheme ("…/Bearer …"), a string whose closing quote opens
    // the value of what it ends with ("a=", "username=", "…: "). Values
    // inside it are read the same way, so what reaches past from inside one
    // of them ("password= Authorization:,Bearer …") is found too. Where
    // reading goes on.
    qsizetype take(const Value &value, bool readAgain = true) {
        qsizetype end = replace(value);
        if (!readAgain || m_copied != value.end) {
            m_boundary = end;
            return end;
        }
        m_boundary = value.start;
        // A secret element's tag that the value took the beginning of, its
        // ">" still to come ("pin: "<password a="b">…").
        std::optional<NameKind> tag;
        // Where the content of the last secret element closed inside the
        // value ends: an element inside it ends no later.
        qsizetype contentEnd = -1;
        for (qsizetype p = value.start; p < end;) {
            std::optional<Value> inner;
            if (m_text[p] == u'>') {
                // A secret element's content reaches past the value
                // ("Cookie:<pin>\nx").
                if (tag && at(p - 1) != u'/' && p >= contentEnd) {
                    inner = contentValue(p, *tag);
                    if (inner) contentEnd = inner->end;
                    if (inner && inner->end <= end) inner.reset();
                }
                tag.reset();
            } else if (m_text[p] == u'<') {
                const auto opened = tagAt(p);
                tag = opened ? opened->second : std::nullopt;
            }
            if (!inner) inner = namedValue(p, end);
            if (!inner) inner = schemeAt(p);
            if (!inner) inner = urlQueryAt(p, end);
            if (!inner) {
                ++p;
                continue;
            }
            // A tag's ">" between them ("<pin pin:x => …") is left to the
            // tag: it is read as such once the name has gone.
            const bool tagBetween = m_tag && inner->start > end && m_text.mid(end, inner->start - end).contains(u'>');
            if (inner->end > end && !tagBetween) {
                end = replace(*inner);
                // A mark reaching past: reading goes on after it.
                if (m_copied != inner->end) break;
            } else if (!inner->flat) {
                p = m_boundary = std::max(inner->end, p + 1);
                continue;
            }
            p = m_boundary = std::max(inner->start, p + 1);
        }
        if (tag) m_tag = tag;
        m_boundary = end;
        return end;
    }

    // The query and fragment of a URL whose "://" is at `i` (up to white
    // space, a quote, "<" or ">"; a quote escaped in quoted JSON with the
    // backslashes before it). Read where a value took the URL's beginning
    // along ("pin: https://h/?a=1&b=…"); elsewhere, URLs are cut once the
    // line is read.
    std::optional<Value> urlQueryAt(qsizetype i, qsizetype valueEnd) const {
        const qsizetype host = urlHostFrom(i);
        if (host == 0) return std::nullopt;
        const qsizetype end = runEnd(Run::url, host);
        // The first "?" or "#" after the host; one found before for an
        // earlier URL of the same run is the first after this host too.
        if (!(m_query.from <= host && host <= m_query.end)) {
            qsizetype cut = host;
            while (cut < m_text.size() && m_text[cut] != u'?' && m_text[cut] != u'#') ++cut;
            m_query = Span{host, cut};
        }
        if (m_query.end >= end) return std::nullopt;
        // Past the value's end, the rest of the URL goes with the query: no
        // URL rule would find it without its beginning.
        if (m_query.end > valueEnd) return Value{valueEnd, end, kRedacted};
        return Value{m_query.end, end, QStringLiteral("?[redacted]")};
    }

    // Replaces [start, end) (what a value read before already covers stays
    // covered), unless it is a mark; the value's end.
    qsizetype replace(const Value &value) {
        const QStringView found = m_text.mid(value.start, value.end - value.start);
        if (value.end <= m_copied || value.replacement.isEmpty() || isMark(found)) return std::max(value.end, m_copied);
        qsizetype from = value.start;
        QString replacement = value.replacement;
        if (from < m_copied) {
            from = m_copied;
            replacement = kRedacted;
        }
        copyTo(from);
        m_out += replacement;
        m_copied = value.end;
        return value.end;
    }

    // Copies the text from where copying stopped up to `to`, with the mark
    // in place of every token there; a token inside a value went with it.
    void copyTo(qsizetype to) {
        while (m_nextToken < m_tokens.size() && m_tokens[m_nextToken] < m_copied) ++m_nextToken;
        qsizetype from = m_copied;
        for (; m_nextToken < m_tokens.size() && m_tokens[m_nextToken] < to; ++m_nextToken) {
            const qsizetype token = m_tokens[m_nextToken];
            m_out += m_text.mid(from, token - from);
            m_out += kRedacted;
            from = token + 1;
        }
        m_out += m_text.mid(from, to - from);
    }

    bool isTokenAt(qsizetype i) const { return std::binary_search(m_tokens.begin(), m_tokens.end(), i); }

    // Where the host starts of a URL whose "://" is at `i`, or 0: also after
    // a token whose last part took the scheme along ("eyJ….https://h/?…").
    qsizetype urlHostFrom(qsizetype i) const {
        if (const qsizetype host = urlHostAt(m_text, i)) return host;
        return at(i) == u':' && startsWith(m_text, i + 1, u"//") && isTokenAt(i - 1) ? i + 3 : 0;
    }

    static Value markAt(qsizetype start, qsizetype length) { return Value{start, start + length, QString()}; }

    // A value read to the end of its run.
    std::optional<Value> runValue(Run run, qsizetype start, NameKind kind = NameKind::plain) const {
        const qsizetype end = runEnd(run, start);
        if (end == start || (kind == NameKind::code && isErrorCode(m_text.mid(start, end - start))))
            return std::nullopt;
        return Value{start, end, kRedacted};
    }

    // The value of a secret name at `i`; reading a value again, the name
    // ends inside it (after the number in "pin":1Cookie: …, reading goes on
    // at "Cookie").
    std::optional<Value> namedValue(qsizetype i, qsizetype within = -1) const {
        const auto named = namedAt(m_text, i, m_boundary);
        // Of a name of two words, the first may end the value ("Bearer API
        // key: …").
        if (!named || (within >= 0 && (named->second >= 0 ? named->second - 1 : named->nameEnd) > within))
            return std::nullopt;
        const auto kind = secretKind(m_text.mid(named->nameStart, named->nameEnd - named->nameStart));
        if (!kind) return std::nullopt;
        if (named->second >= 0) {
            // A second word that is a name of its own is read alone, and a
            // scheme is no first word, also before a quote ("Basic Password:
            // …", "Bearer xtoken\":…"): its credential is read first.
            if (!named->quoted) {
                // But for "code" after a word it names a secret code with
                // ("user code"), whose value stays no error code's.
                const auto own = secretKind(m_text.mid(named->second, named->nameEnd - named->second));
                if (own && own != NameKind::key && own != NameKind::session &&
                    !(own == NameKind::code && *kind == NameKind::plain))
                    return std::nullopt;
            }
            const QStringView first = m_text.mid(named->nameStart, named->second - 1 - named->nameStart);
            for (const std::u16string_view scheme : {u"bearer", u"basic", u"digest"})
                if (first.compare(QStringView(scheme), Qt::CaseInsensitive) == 0) return std::nullopt;
        }
        return secretValue(*named, *kind);
    }

    // The value after a secret name and its separator, in the name's
    // notation; none when nothing there is secret.
    std::optional<Value> secretValue(const Named &named, NameKind kind) const {
        const qsizetype start = named.end;
        if (start >= m_text.size()) return std::nullopt;
        const bool assigned = named.separator == Separator::equals || named.separator == Separator::arrow;
        if (const qsizetype marks = marksAt(m_text, start)) return markAt(start, marks);
        if (named.separator == Separator::encoded) return runValue(Run::encoded, start);
        if (kind == NameKind::key && !assigned) return std::nullopt;
        if (kind == NameKind::session && !assigned && !named.quoted) return std::nullopt;
        // A cookie header's value is the rest of its line.
        if (!named.quoted && !assigned && kind == NameKind::cookie) return runValue(Run::line, start);
        // A header value may be JSON all the same (a string, an object).
        qsizetype level = 0;
        while (at(start + level) == u'\\') ++level;
        const QChar first = at(start + level);
        const bool structured = isQuote(first) || (level == 0 && (first == u'[' || first == u'{'));
        const bool listed = named.separator == Separator::arrow || (!assigned && !named.quoted);
        const Run run = listed ? Run::listed : Run::assigned;
        // Assigned ("Authorization=Token …", ":=", "=>") as in a header.
        if (!named.quoted && kind == NameKind::authorization && !structured)
            return authorizationValue(start, assigned ? run : Run::header);

        if (isQuote(first)) {
            const qsizetype end = stringEndAt(start, level, first);
            const qsizetype inner = start + level + 1;
            const qsizetype innerEnd = std::max(inner, end - level - 1);
            if (kind == NameKind::code && isErrorCode(m_text.mid(inner, innerEnd - inner))) return std::nullopt;
            return Value{start, end, quotedRedacted(level, first)};
        }
        if (level > 0) return std::nullopt;
        if (first == u'[' || first == u'{') {
            const qsizetype end = containerEnd(m_text, start, named.level);
            // An assigned value runs on to white space whatever it starts with.
            if (!assigned)
                return Value{start, end, named.quoted ? quotedRedacted(named.level, named.quote) : kRedacted, false};
            return Value{start, end + escapedRun(m_text, end, listed ? u",;&)]}\"'<>" : u"&\"'<>"), kRedacted, false};
        }
        // A credential with its scheme ("token: Bearer …").
        if (!named.quoted) {
            if (auto value = schemeAt(start)) return value;
        }
        if (assigned) return runValue(run, start, kind);
        if (isLiteral(m_text, start)) return std::nullopt;
        if (named.quoted) {
            // A JSON number; any other word after a quoted name is prose (an
            // error that names the member: key "code": expected string).
            const qsizetype n = numberRun(m_text, start);
            if (n == 0 || (kind == NameKind::code && isErrorCode(m_text.mid(start, n)))) return std::nullopt;
            return Value{start, start + n, quotedRedacted(named.level, named.quote)};
        }
        return runValue(run, start, kind);
    }

    // An authorization header's value: the credential after a known scheme
    // (the scheme kept), or the whole first word. A word followed by a
    // separator is a name ("Authorization: token = …"), no scheme.
    std::optional<Value> authorizationValue(qsizetype start, Run run) const {
        qsizetype word = start;
        if (isLetter(at(word))) {
            while (isLetter(at(word)) || isDigit(at(word)) || at(word) == u'-') ++word;
        }
        const qsizetype credential = blanksEnd(m_text, word, false);
        if (word > start && credential > word && credential < m_text.size() && !isSpace(at(credential)) &&
            !separatorAt(m_text, credential) && isAuthScheme(m_text.mid(start, word - start))) {
            if (startsWith(m_text, start, u"digest", Qt::CaseInsensitive)) {
                if (auto value = digestParameters(credential)) return value;
            }
            if (const qsizetype marks = marksAt(m_text, credential)) return markAt(credential, marks);
            return runValue(run, credential);
        }
        return runValue(run, start);
    }

    // A credential's scheme at `i`, a word of its own (glued to no letter
    // before it, but for where a value ended): "Bearer", "Basic" or "Digest"
    // in any letter case, and its credential.
    std::optional<Value> schemeAt(qsizetype i) const {
        const QChar c = at(i);
        if (!(c == u'b' || c == u'B' || c == u'd' || c == u'D')) return std::nullopt;
        if (!schemeStandsAlone(m_text, i) && i != m_boundary) return std::nullopt;
        if (startsWith(m_text, i, u"bearer", Qt::CaseInsensitive)) return bearer(i + 6);
        if (startsWith(m_text, i, u"basic", Qt::CaseInsensitive)) return basic(i + 5);
        if (startsWith(m_text, i, u"digest", Qt::CaseInsensitive)) {
            const qsizetype start = blanksEnd(m_text, i + 6, false);
            if (start == i + 6) return std::nullopt;
            return digestParameters(start);
        }
        return std::nullopt;
    }

    // White space and a credential after "Bearer" (ending at `word`).
    std::optional<Value> bearer(qsizetype word) const {
        // A token is part of the credential it starts or ends
        // ("Bearer eyJ….d.e", a token of five parts).
        const auto isCredentialAt = [this](qsizetype p) {
            const QChar c = m_text[p];
            return isLetter(c) || isDigit(c) || isOneOf(c, u"-_._~+/=") || isTokenAt(p);
        };
        qsizetype start = word;
        while (start < m_text.size() && isSpace(m_text[start])) ++start;
        if (start == word || isChallengeParameter(start)) return std::nullopt;
        if (const qsizetype marks = marksAt(m_text, start)) return markAt(word, start + marks - word);
        qsizetype end = start;
        while (end < m_text.size() && isCredentialAt(end)) ++end;
        const qsizetype scheme = trailingScheme(m_text, start, end);
        end -= scheme;
        if (end == start) return std::nullopt;
        return Value{start, end, kRedacted};
    }

    // A challenge's parameter at `start` ("Bearer realm="api"", "error=…"):
    // a challenge asks for a credential and carries none.
    bool isChallengeParameter(qsizetype start) const {
        qsizetype end = start;
        while (isWordChar(at(end))) ++end;
        if (at(end) != u'=' || at(end + 1) == u'=') return false;
        const QStringView name = m_text.mid(start, end - start);
        return std::any_of(std::begin(kChallengeParameters), std::end(kChallengeParameters),
                           [name](std::u16string_view known) {
                               return name.compare(QStringView(known), Qt::CaseInsensitive) == 0;
                           });
    }

    // White space and a base64 credential after "Basic": whole groups of
    // four, with a digit, a sign or both letter cases, so "basic settings"
    // stays.
    std::optional<Value> basic(qsizetype word) const {
        qsizetype start = word;
        while (start < m_text.size() && isSpace(m_text[start])) ++start;
        if (start == word) return std::nullopt;
        if (const qsizetype marks = marksAt(m_text, start)) return markAt(word, start + marks - word);
        qsizetype end = start;
        while (end < m_text.size() && (isLetter(m_text[end]) || isDigit(m_text[end]) || m_text[end] == u'+' ||
                                       m_text[end] == u'/'))
            ++end;
        const qsizetype scheme = trailingScheme(m_text, start, end);
        end -= scheme;
        bool lower = false, upper = false, sign = false;
        for (qsizetype k = start; k < end; ++k) {
            lower = lower || (m_text[k] >= u'a' && m_text[k] <= u'z');
            upper = upper || isUpper(m_text[k]);
            sign = sign || !isLetter(m_text[k]);
        }
        const qsizetype length = end - start, needed = (4 - length % 4) % 4;
        qsizetype padding = 0;
        while (padding < needed && at(end + padding) == u'=') ++padding;
        const bool whole = length >= 8 && needed < 3 && padding == needed;
        if (!whole || !(sign || padding > 0 || (lower && upper))) return std::nullopt;
        // Whatever is glued to the credential goes with it
        // ("basic newpassword=hunter2"), up to a colon that may end a name.
        qsizetype stop = end + padding;
        while (scheme == 0 && stop < m_text.size() && !isSpace(m_text[stop]) &&
               !isOneOf(m_text[stop], u"\"'<>,;:&\\()[]{}"))
            ++stop;
        return Value{start, stop, kRedacted};
    }

    // A Digest credential's parameters from `start` (name=value or
    // name="value", joined by commas): they hold the proof of the password
    // ("response") and what it was made from.
    std::optional<Value> digestParameters(qsizetype start) const {
        if (const qsizetype marks = marksAt(m_text, start)) return markAt(start, marks);
        const auto parameterAt = [this](qsizetype p) -> std::optional<qsizetype> {
            if (!isLetter(at(p))) return std::nullopt;
            while (isWordChar(at(p)) || at(p) == u'-') ++p;
            if (at(p) != u'=') return std::nullopt;
            ++p;
            if (at(p) == u'"') {
                for (++p; p < m_text.size(); ++p) {
                    if (m_text[p] == u'\\') ++p;
                    // A quote glued to a word opens what follows ("e=" "token":…)
                    // rather than closing the value, and is left to it.
                    else if (m_text[p] == u'"') return isNameChar(at(p + 1)) ? p : p + 1;
                }
                return m_text.size();
            }
            while (p < m_text.size() && !isSpace(m_text[p]) && !isOneOf(m_text[p], u",\"<>")) ++p;
            return p;
        };
        // A list that starts at a parameter of the last one read ends where
        // it ends ("Digest a=Digest b=…").
        if (std::binary_search(m_digestStarts.begin(), m_digestStarts.end(), start))
            return Value{start, m_digestEnd, kRedacted};
        std::optional<qsizetype> end = parameterAt(start);
        if (!end) return std::nullopt;
        m_digestStarts = {start};
        for (;;) {
            qsizetype next = *end;
            while (isBlank(at(next)) || at(next) == u',') ++next;
            const auto more = next > *end ? parameterAt(next) : std::nullopt;
            if (!more) break;
            m_digestStarts.append(next);
            end = more;
        }
        m_digestEnd = *end;
        return Value{start, *end, kRedacted};
    }

    // An XML element with a secret name ("<password>…</password>",
    // "<wsse:Password Type=…>…"): its tag's name. The attributes are read as
    // any other text; the ">" that reading meets next, before another "<",
    // ends the tag, so a value that holds a ">" or a "<" ("pin="x<y"") ends
    // it no sooner than its mark does.
    std::optional<qsizetype> readTag(qsizetype i) {
        const auto tag = tagAt(i);
        if (!tag || !tag->second) return std::nullopt;
        m_tag = tag->second;
        return tag->first;
    }

    // A tag's name at `i` ("<" included): where it ends, and the kind of a
    // secret element's.
    std::optional<std::pair<qsizetype, std::optional<NameKind>>> tagAt(qsizetype i) const {
        qsizetype j = i + 1, local = j;
        while (j < m_text.size() && (isNameChar(m_text[j]) || m_text[j] == u':')) {
            if (m_text[j] == u':') local = j + 1;
            ++j;
        }
        // The name ends the tag or is followed by attributes ("<passwd=…>"
        // is no element).
        const QChar after = at(j);
        if (j == local || !(after == u'>' || after == u'/' || isSpace(after))) return std::nullopt;
        // Nor is a name with a separator after blanks ("<password = x>").
        if (isBlank(after) && separatorAt(m_text, blanksEnd(m_text, j, false))) return std::nullopt;
        auto kind = secretKind(m_text.mid(local, j - local));
        if (kind == NameKind::key) kind.reset();
        return std::pair(j, kind);
    }

    // The text of the element whose tag ends at `k`, up to the next tag;
    // every CDATA section on the way is content. An element whose value is
    // an element of its own ("<token><value>…</value></token>") holds it
    // whole, up to the tag that closes it, unless it holds secret elements
    // of their own (an envelope: "<auth><user>…<password>…").
    std::optional<qsizetype> readContent(qsizetype k, NameKind kind) {
        const auto content = contentValue(k, kind);
        if (!content) return std::nullopt;
        return take(*content);
    }

    std::optional<Value> contentValue(qsizetype k, NameKind kind) const {
        const qsizetype start = k + 1;
        qsizetype end = cdataEnd(start);
        QStringView inner = m_text.mid(start, end - start).trimmed();
        if (inner.isEmpty() && at(end) == u'<' && isLetter(at(end + 1))) {
            const auto children = childrenEnd(end);
            if (!children) return std::nullopt;
            end = *children;
            inner = m_text.mid(start, end - start).trimmed();
        }
        if (inner.isEmpty() || (kind == NameKind::code && isErrorCode(inner))) return std::nullopt;
        if (const qsizetype marks = marksAt(m_text, start)) end = start + marks;
        return Value{start, end, kRedacted};
    }

    // The first "]]>" from `from`, or -1. Elements read one after another
    // meet the same section again ("<pin>…<![CDATA[" over and over, none
    // closed): the last search answers every later one it covers.
    qsizetype cdataCloseFrom(qsizetype from) const {
        if (!(m_cdataSearch.from <= from && (m_cdataSearch.end < 0 || from <= m_cdataSearch.end)))
            m_cdataSearch = Span{from, m_text.indexOf(QStringLiteral("]]>"), from)};
        return m_cdataSearch.end;
    }

    // From `at`, text and CDATA sections up to the next tag.
    qsizetype cdataEnd(qsizetype at) const {
        qsizetype end = at;
        while (end < m_text.size()) {
            if (m_text[end] != u'<') {
                ++end;
            } else if (startsWith(m_text, end, u"<![CDATA[")) {
                const qsizetype close = cdataCloseFrom(end + 9);
                end = close < 0 ? m_text.size() : close + 3;
            } else {
                break;
            }
        }
        return end;
    }

    // Elements from `at` (a tag's "<"), up to the closing tag of the element
    // that holds them, or the end of the text; none when one of them is a
    // secret element.
    std::optional<qsizetype> childrenEnd(qsizetype at) const {
        int depth = 0;
        for (qsizetype i = at; i < m_text.size();) {
            if (m_text[i] != u'<') {
                const qsizetype end = cdataEnd(i);
                if (holdsScrubbedValue(i, end)) return std::nullopt;
                i = end;
                continue;
            }
            if (startsWith(m_text, i, u"<![CDATA[")) {
                i = cdataEnd(i);
                continue;
            }
            const bool closing = charAt(m_text, i + 1) == u'/';
            if (closing && depth == 0) return i;
            if (!closing) {
                const auto tag = tagAt(i);
                if (tag && tag->second) return std::nullopt;
            }
            qsizetype close = i + 1;
            while (close < m_text.size() && m_text[close] != u'>' && m_text[close] != u'<') ++close;
            // Nor does it hold a secret name whose value went already inside
            // a tag, or after a "<" that starts none ("<Cookie:[redacted]",
            // "<a Cookie: [redacted]"): the value took along the secret
            // element that made this one an envelope, and reading the
            // element again keeps what reading it first kept.
            if (holdsScrubbedValue(i + 1, close)) return std::nullopt;
            if (closing) --depth;
            else if (isLetter(charAt(m_text, i + 1)) && charAt(m_text, close - 1) != u'/') ++depth;
            i = charAt(m_text, close) == u'>' ? close + 1 : close;
        }
        return m_text.size();
    }

    // Whether a secret name with its separator at `i` has a mark for its
    // value.
    bool scrubbedValueAt(qsizetype i) const {
        const auto value = namedValue(i);
        return value && (value->replacement.isEmpty() || isMark(m_text.mid(value->start, value->end - value->start)));
    }

    // Whether a credential's scheme at `i` has a mark for its credential
    // ("Digest [redacted]", where a Digest list took "pin=[redacted]" in).
    bool scrubbedCredentialAt(qsizetype i) const {
        // Every place between an element's tags is asked: most start no
        // scheme's name.
        const QChar c = at(i);
        if (!(c == u'b' || c == u'B' || c == u'd' || c == u'D')) return false;
        for (const std::u16string_view scheme : {u"bearer", u"basic", u"digest"}) {
            if (!startsWith(m_text, i, scheme, Qt::CaseInsensitive)) continue;
            qsizetype credential = i + qsizetype(scheme.size());
            while (isSpace(at(credential))) ++credential;
            if (marksAt(m_text, credential) == 0) return false;
            const auto value = schemeAt(i);
            return value && value->replacement.isEmpty();
        }
        return false;
    }

    // Whether the text [from, to) between an element's tags holds a secret
    // name or a credential whose value went already ("<a>Cookie:
    // [redacted]"): the element held a secret of its own when it was read
    // first, and it is an envelope.
    bool holdsScrubbedValue(qsizetype from, qsizetype to) const {
        for (qsizetype p = from; p < to; ++p) {
            if ((isQuote(m_text[p]) || startsName(m_text, p, from)) && scrubbedValueAt(p)) return true;
            if (scrubbedCredentialAt(p)) return true;
        }
        return false;
    }

    // "user:password@" after a scheme ("https://", "ftp://"): up to the
    // last "@" before the host, as a password may hold one.
    std::optional<qsizetype> readUserInfo(qsizetype i) {
        qsizetype from = i;
        while (from > m_copied && isSchemeChar(m_text[from - 1])) --from;
        // The scheme starts with a letter, glued to what precedes it or not.
        while (from < i && !isLetter(m_text[from])) ++from;
        // A scheme a value or a token took along ("Bearer abcftp://…", a
        // service token glued to it) was one.
        if (from == i && !(i == m_copied && m_copied > 0) && !(at(i - 1) == u']' && urlHostAt(m_text, i) > 0) &&
            !isTokenAt(i - 1))
            return std::nullopt;
        const qsizetype hostStart = i + 3;
        qsizetype end = hostStart, last = -1;
        for (; end < m_text.size() && !isSpace(m_text[end]) && !isOneOf(m_text[end], u"/'\"<>?#"); ++end) {
            if (m_text[end] == u'@') last = end;
        }
        if (last < 0) return std::nullopt;
        take(Value{hostStart, last, kRedacted}, false);
        return last + 1;
    }
};

// The body of a PEM private key, with or without its end line.
QString scrubPrivateKeys(const QString &source) {
    const QStringView text(source);
    static const QString begin = QStringLiteral("-----BEGIN ");
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = source.indexOf(begin); i >= 0; i = source.indexOf(begin, i)) {
        qsizetype label = i + begin.size();
        i = label;
        while (label < text.size() && (isUpper(text[label]) || isDigit(text[label]) || text[label] == u' ')) ++label;
        if (!startsWith(text, label, u"-----") || !text.mid(i, label - i).contains(u"PRIVATE")) continue;
        const qsizetype start = label + 5;
        qsizetype end = source.indexOf(QStringLiteral("-----END"), start);
        if (end < 0) end = text.size();
        if (copied == 0) out.reserve(text.size());
        out += text.mid(copied, start - copied);
        out += kRedacted;
        copied = i = end;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

QString scrub(const QString &text, int depth);

int base64Digit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') return u - u'A';
    if (u >= u'a' && u <= u'z') return u - u'a' + 26;
    if (u >= u'0' && u <= u'9') return u - u'0' + 52;
    if (u == u'+' || u == u'-') return 62;
    if (u == u'/' || u == u'_') return 63;
    return -1;
}

// JSON wrapped in base64 (either alphabet; a cursor, a state, a cookie):
// the whole run is redacted when the JSON inside holds a secret.
QString scrubEncodedDocuments(const QString &source, int depth) {
    constexpr qsizetype kShortest = 16; // {"pin":1234} is 12 bytes, 16 in base64
    const QStringView text(source);
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i + kShortest <= text.size();) {
        if (isLetter(charAt(text, i - 1)) || isDigit(charAt(text, i - 1))) {
            ++i;
            continue;
        }
        const int a = base64Digit(text[i]), b = base64Digit(text[i + 1]);
        const int first = a < 0 || b < 0 ? 0 : (a << 2) | (b >> 4);
        if (first != '{' && first != '[') {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype end = start;
        while (end < text.size() && base64Digit(text[end]) >= 0) ++end;
        i = end;
        if (end - start < kShortest) continue;
        QByteArray bytes;
        bytes.reserve((end - start) * 3 / 4 + 1);
        unsigned bits = 0;
        int count = 0;
        for (qsizetype k = start; k < end; ++k) {
            bits = (bits << 6) | unsigned(base64Digit(text[k]));
            count += 6;
            if (count >= 8) {
                count -= 8;
                bytes.append(char((bits >> count) & 0xFF));
            }
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString inner = utf8.decode(bytes);
        if (utf8.hasError() || scrub(inner, depth + 1) == inner) continue;
        while (charAt(text, end) == u'=') ++end;
        if (copied == 0) out.reserve(text.size());
        out += text.mid(copied, start - copied);
        out += kRedacted;
        copied = i = end;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

// Encoded documents inside encoded documents are looked into this deep.
constexpr int kMaxEncodedDepth = 3;

bool isTokenChar(QChar c) {
    return isLetter(c) || isDigit(c) || c == u'_' || c == u'-';
}
qsizetype tokenRun(QStringView text, qsizetype at) {
    qsizetype i = at;
    while (i < text.size() && isTokenChar(text[i])) ++i;
    return i - at;
}

// Every URL (see urlHostAt and urlRun) loses its query and fragment, and
// the user information before its host, up to the last "@" there. Reading
// took the user information of most URLs before; this one has it of those
// whose host only ends where it did once a value inside it went
// ("http://,pin:a/b@h" reads as "http://,pin:[redacted]@h").
QString scrubUrls(const QString &source) {
    const QStringView text(source);
    QString out;
    qsizetype copied = 0;
    const auto replace = [&](qsizetype from, qsizetype to, QStringView with) {
        if (copied == 0) out.reserve(text.size());
        out += text.mid(copied, from - copied);
        out += with;
        copied = to;
    };
    for (qsizetype i = source.indexOf(u"://"); i >= 0; i = source.indexOf(u"://", i)) {
        const qsizetype hostStart = urlHostAt(text, i);
        if (hostStart == 0) {
            i += 3;
            continue;
        }
        const qsizetype end = hostStart + urlRun(text, hostStart);
        qsizetype cut = hostStart, user = -1;
        for (; cut < end && !isOneOf(text[cut], u"/?#"); ++cut) {
            if (text[cut] == u'@') user = cut;
        }
        if (user >= 0 && marksAt(text, hostStart) != user - hostStart) replace(hostStart, user, kRedacted);
        while (cut < end && text[cut] != u'?' && text[cut] != u'#') ++cut;
        i = std::max(end, hostStart);
        if (cut < end) replace(cut, end, u"?[redacted]");
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

// What stands for a bare token while the text is read: a character of no
// notation, which no rule starts, ends or stops at, so a value that begins
// or ends with a token runs on to its own end. Where the text holds one of
// its own, the places of the tokens tell them apart.
constexpr QChar kTokenPlaceholder(u'\uE000');

// Bare tokens: JSON web tokens (header and payload are JSON, so base64
// "eyJ"; one glued to a word needs both to tell it from the word), and the
// service's own access and refresh tokens ("at-", "rt-", a word of their
// own). Before reading (`tokens` given), each becomes the placeholder and
// its place in the returned text is listed; otherwise the mark.
QString scrubBareTokens(const QString &source, QList<qsizetype> *tokens = nullptr, bool *leftToReading = nullptr) {
    const QStringView text(source);
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (!isTokenChar(text[i])) {
            ++i;
            continue;
        }
        const qsizetype word = i, wordEnd = i + tokenRun(text, i);
        i = wordEnd;
        qsizetype start = -1, end = -1;
        // A JSON web token goes whole, also where its first part looks like
        // a token of the service ("at-eyJ…").
        qsizetype head = word;
        while (head + 3 <= wordEnd && !(text[head] == u'e' && text[head + 1] == u'y' && text[head + 2] == u'J'))
            ++head;
        const qsizetype second = wordEnd + 1, secondEnd = second + tokenRun(text, second);
        const bool service = (startsWith(text, word, u"at-") || startsWith(text, word, u"rt-"));
        // Where the last part of a JSON web token starts.
        qsizetype last = -1;
        if (head + 3 < wordEnd && charAt(text, wordEnd) == u'.' && secondEnd > second &&
            charAt(text, secondEnd) == u'.' && (head == word || startsWith(text, second, u"eyJ"))) {
            // Glued to a whole service token, it goes with it.
            start = service && head - word >= 3 + 16 ? word : head;
            last = secondEnd + 1;
            end = last + tokenRun(text, last);
        } else if (service && wordEnd - word >= 3 + 16) {
            start = word;
            // A URL's scheme glued to it is the URL's.
            end = wordEnd - trailingScheme(text, word, wordEnd);
        }
        if (start < 0) continue;
        // Before reading, a token that is a secret name with its separator
        // is left to it, so its value goes too ("at-…password=…"). A name
        // that goes on past the token is none. A last part that is such a
        // name on its own ("eyJ….t.pin=…") is left to reading alone.
        qsizetype after = end;
        while (charAt(text, after) == u'\\') ++after;
        if (tokens && !isNameChar(charAt(text, end)) && (after == end || isQuote(charAt(text, after)))) {
            const auto isSecretName = [&text](qsizetype from) {
                const auto named = namedAt(text, from, from);
                return named && secretKind(text.mid(named->nameStart, named->nameEnd - named->nameStart));
            };
            if (isSecretName(start)) {
                if (leftToReading) *leftToReading = true;
                continue;
            }
            if (last > 0 && isSecretName(last)) end = last - 1;
        }
        if (copied == 0) out.reserve(text.size());
        out += text.mid(copied, start - copied);
        if (tokens) {
            tokens->append(out.size());
            out += kTokenPlaceholder;
        } else {
            out += kRedacted;
        }
        copied = i = end;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

QString scrub(const QString &text, int depth) {
    // A key's body spans lines and holds anything, and a bare token is a
    // word whatever follows it: they go before the text is read, so that
    // what is glued to them is read as what it is ("eyJ….pin:…"), while a
    // value that begins or ends with a token is read whole.
    bool again = false;
    QString out;
    {
        // Gone before the next copy is made: a long line's copies come and
        // go in the same memory.
        QList<qsizetype> tokens;
        const QString tokensGone = scrubBareTokens(scrubPrivateKeys(text), &tokens, &again);
        out = Reader(tokensGone, tokens).read();
        again = again || out != tokensGone;
    }
    // Once more over what reading changed: a mark it put in may have set a
    // token apart ("pin":1at-…).
    if (again) out = scrubBareTokens(out);
    if (depth < kMaxEncodedDepth) out = scrubEncodedDocuments(out, depth);
    return scrubUrls(out);
}

} // namespace

QString scrubClientErrorText(const QString &text) {
    return scrub(text, 0);
}

} // namespace vel
