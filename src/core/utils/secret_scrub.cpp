#include "core/utils/secret_scrub.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace vel {

namespace {

const QString kRedacted = QStringLiteral("[redacted]");

// A name is secret when, in lower case and without "_", "-" and ".", it is
// one of these or ends in one of the suffixes.
constexpr const char16_t *kSecretNames[] = {
    u"pass", u"pwd", u"pin", u"newpin", u"oldpin", u"currentpin", u"pincode", u"passcode", u"otp", u"totp",
    u"otpcode", u"mfacode", u"code", u"authcode", u"authorizationcode", u"verificationcode", u"resetcode",
    u"smscode", u"sig", u"key", u"auth", u"authorization", u"proxyauthorization", u"verifier", u"codeverifier",
    u"jwt", u"sid",
};
constexpr const char16_t *kSecretSuffixes[] = {
    u"token",     u"password",  u"passwd",     u"passphrase", u"secret",     u"apikey",      u"privatekey",
    u"secretkey", u"accesskey", u"signingkey", u"signature",  u"credential", u"credentials", u"cookie",
    u"sessionid", u"sessid",
};

// "session" is a secret as a JSON member or an assignment (a session
// document, a session cookie) but not before ":" in prose ("media session:").
enum class NameKind { plain, code, key, cookie, authorization, session };

// The name with "\u" escapes decoded (written with one backslash or more,
// inside JSON that was itself quoted), lower-cased, without separators.
QString normalisedName(QStringView name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'\\') {
            qsizetype j = i;
            while (j < name.size() && name[j] == u'\\') ++j;
            bool ok = false;
            if (j + 4 < name.size() && name[j] == u'u') {
                const uint code = name.mid(j + 1, 4).toUInt(&ok, 16);
                if (ok) {
                    const QChar c(static_cast<char16_t>(code));
                    if (c != u'_' && c != u'-' && c != u'.') out += c.toLower();
                    i = j + 4;
                    continue;
                }
            }
            i = j - 1;
            continue;
        }
        const QChar c = name[i];
        if (c == u'_' || c == u'-' || c == u'.') continue;
        out += c.toLower();
    }
    return out;
}

std::optional<NameKind> secretKind(QStringView rawName) {
    const QString name = normalisedName(rawName);
    if (name == u"code") return NameKind::code;
    if (name == u"key") return NameKind::key;
    if (name == u"cookie" || name == u"setcookie") return NameKind::cookie;
    if (name == u"authorization" || name == u"proxyauthorization") return NameKind::authorization;
    if (name == u"session") return NameKind::session;
    for (const char16_t *exact : kSecretNames)
        if (name == QStringView(exact)) return NameKind::plain;
    for (const char16_t *suffix : kSecretSuffixes)
        if (name.endsWith(QStringView(suffix))) return NameKind::plain;
    return std::nullopt;
}

// Every scan below reads each character a bounded number of times, so a
// line of any length is scrubbed whole in time proportional to it: no
// pattern here may backtrack over a long run, nor give up on one and so
// let the rest of the line through.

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
// The character at `i`, or U+0000 outside the text.
QChar charAt(QStringView text, qsizetype i) {
    return i >= 0 && i < text.size() ? text[i] : QChar();
}
bool startsWith(QStringView text, qsizetype i, QStringView what, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    return i >= 0 && i <= text.size() && text.mid(i).startsWith(what, cs);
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

struct Value {
    qsizetype end = 0;
    QString replacement;
    // The value's end is a guess (a string closed by a quote that may as
    // well open the next member's name), so what it covered is read again
    // for names of its own.
    bool rescan = false;
    // Where a name starts that ends this one-word value with its separator
    // ("password=token: …"): it is read again, with the value after it.
    qsizetype trailingName = -1;
};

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
        if (c == u'"' || c == u'\'') {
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

// How many characters from `at` are neither white space nor in `stops`,
// nor the "/>" that ends a tag; a backslash takes the character after it
// along (but not a line break).
qsizetype escapedRun(QStringView text, qsizetype at, QStringView stops) {
    qsizetype i = at;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\\') {
            if (i + 1 < text.size() && text[i + 1] != u'\n') {
                i += 2;
                continue;
            }
            break;
        }
        if (isSpace(c) || stops.contains(c) || (c == u'/' && charAt(text, i + 1) == u'>')) break;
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
        if (isSpace(c) || QStringView(u"&\"'<>#").contains(c)) break;
        ++i;
    }
    return i - at;
}

// A JSON number: -?[0-9][0-9.eE+-]*.
qsizetype numberRun(QStringView text, qsizetype at) {
    qsizetype i = at;
    if (charAt(text, i) == u'-') ++i;
    if (!isDigit(charAt(text, i))) return 0;
    while (i < text.size() && (isDigit(text[i]) || QStringView(u".eE+-").contains(text[i]))) ++i;
    return i - at;
}

bool isLiteral(QStringView text, qsizetype at) {
    for (QStringView word : {QStringView(u"true"), QStringView(u"false"), QStringView(u"null")})
        if (startsWith(text, at, word) && !isWordChar(charAt(text, at + word.size()))) return true;
    return false;
}

// The scheme before a credential ("Token ", "Digest "): a word, then blanks
// with something after them; its length, or 0.
qsizetype schemeRun(QStringView text, qsizetype at) {
    if (!isLetter(charAt(text, at))) return 0;
    qsizetype i = at + 1;
    while (i < text.size() && (isLetter(text[i]) || isDigit(text[i]) || text[i] == u'-')) ++i;
    const qsizetype word = i;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    if (i == word || i >= text.size() || isSpace(text[i])) return 0;
    return i - at;
}

// "=>" joins a name and its value in a hash literal, where a comma or a
// closing bracket ends a bare value.
enum class Separator { colon, equals, arrow, encoded };

// Whether `value` is already what a redaction leaves: the mark (or marks
// side by side, where a value and the name that ended it went), bare or in
// the quotes (escaped or not) of a string.
bool isMark(QStringView value) {
    if (!value.isEmpty() && value.size() % kRedacted.size() == 0 &&
        value == QString(kRedacted).repeated(value.size() / kRedacted.size()))
        return true;
    const qsizetype side = (value.size() - kRedacted.size()) / 2;
    if (side < 1 || value.size() != kRedacted.size() + 2 * side || value.mid(side, kRedacted.size()) != kRedacted)
        return false;
    const QStringView open = value.left(side);
    const QChar quote = open.back();
    return (quote == u'"' || quote == u'\'') && open == value.right(side) &&
           std::all_of(open.begin(), open.end() - 1, [](QChar c) { return c == u'\\'; });
}

std::optional<std::pair<Separator, qsizetype>> separatorAt(QStringView text, qsizetype at);
qsizetype blanksEnd(QStringView text, qsizetype at, bool lineBreaks);

// The start of a name, bare or quoted, that ends the word [from, end)
// together with its separator ("x=token:", "…'pin':"), or -1.
qsizetype trailingNameStart(QStringView text, qsizetype from, qsizetype end) {
    for (const qsizetype width : {1, 2}) {
        const qsizetype at = end - width;
        if (at <= from) continue;
        const auto separator = separatorAt(text, at);
        if (!separator || separator->second != end) continue;
        const QChar quote = text[at - 1];
        const bool quoted = quote == u'"' || quote == u'\'';
        const qsizetype nameEnd = quoted ? at - 1 : at;
        qsizetype start = nameEnd;
        while (start > from && isNameChar(text[start - 1])) --start;
        if (start == nameEnd) continue;
        if (!quoted) return start;
        if (start > from && text[start - 1] == quote) return start - 1;
    }
    return -1;
}

// A one-word value, with the name that may end it.
Value wordValue(QStringView text, qsizetype at, qsizetype length, QString replacement) {
    return Value{at + length, std::move(replacement), false, trailingNameStart(text, at, at + length)};
}

// The value after a secret name and its separator, starting at `at`, and
// what replaces it; none when nothing there is secret.
std::optional<Value> secretValue(QStringView text, qsizetype at, NameKind kind, bool quotedName, qsizetype level,
                                 QChar nameQuote, Separator separator) {
    if (at >= text.size()) return std::nullopt;
    const bool assigned = separator == Separator::equals || separator == Separator::arrow;
    if (separator == Separator::encoded) {
        const qsizetype n = encodedRun(text, at);
        if (n == 0) return std::nullopt;
        return wordValue(text, at, n, kRedacted);
    }
    if (kind == NameKind::key && !assigned) return std::nullopt;
    if (kind == NameKind::session && !assigned && !quotedName) return std::nullopt;
    if (!quotedName && !assigned && kind == NameKind::cookie) {
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
        if (end == at) return std::nullopt;
        return Value{end, kRedacted};
    }
    // A header value may be JSON all the same (a string, an object).
    qsizetype slashes = at;
    while (charAt(text, slashes) == u'\\') ++slashes;
    const QChar opening = charAt(text, slashes);
    const bool structured = opening == u'"' || opening == u'\'' || (slashes == at && (opening == u'[' || opening == u'{'));
    if (!quotedName && !assigned && kind == NameKind::authorization && !structured) {
        const qsizetype kept = schemeRun(text, at);
        const qsizetype n = escapedRun(text, at + kept, u"<>");
        if (n == 0) return std::nullopt;
        return wordValue(text, at + kept, n, text.mid(at, kept).toString() + kRedacted);
    }

    qsizetype valueLevel = 0;
    while (at + valueLevel < text.size() && text[at + valueLevel] == u'\\') ++valueLevel;
    const QChar first = charAt(text, at + valueLevel);
    if (first == u'"' || first == u'\'') {
        const qsizetype end = stringEnd(text, at, valueLevel, first);
        const qsizetype inner = at + valueLevel + 1;
        const qsizetype innerEnd = std::max(inner, end - valueLevel - 1);
        if (kind == NameKind::code && isErrorCode(text.mid(inner, innerEnd - inner))) return std::nullopt;
        // A closing quote glued to a word, or followed by a separator, may
        // as well open or close the next member's name ("otp: "access_token":
        // "…"", a stray quote before a member).
        const bool glued = end < text.size() && (isNameChar(text[end]) || text[end] == u'\\');
        const bool named = end < text.size() && separatorAt(text, blanksEnd(text, end, true)).has_value();
        return Value{end, quotedRedacted(valueLevel, first), glued || named};
    }
    if (valueLevel > 0) return std::nullopt;
    if (first == u'[' || first == u'{') {
        qsizetype end = containerEnd(text, at, level);
        // An assigned value runs on to white space whatever it starts with,
        // but for a mark, which is whole.
        if (assigned && !isMark(text.mid(at, end - at)))
            end += escapedRun(text, end, separator == Separator::arrow ? u",;&)]}\"'<>" : u"&\"'<>");
        return Value{end, quotedName ? quotedRedacted(level, nameQuote) : kRedacted, false,
                     assigned ? trailingNameStart(text, at, end) : -1};
    }
    if (assigned) {
        const qsizetype n = escapedRun(text, at, separator == Separator::arrow ? u",;&)]}\"'<>" : u"&\"'<>");
        if (n == 0 || (kind == NameKind::code && isErrorCode(text.mid(at, n)))) return std::nullopt;
        return wordValue(text, at, n, kRedacted);
    }
    if (isLiteral(text, at)) return std::nullopt;
    if (quotedName) {
        // A JSON number; any other word after a quoted name is prose (an
        // error that names the member: key "code": expected string).
        const qsizetype n = numberRun(text, at);
        if (n == 0 || (kind == NameKind::code && isErrorCode(text.mid(at, n)))) return std::nullopt;
        return Value{at + n, quotedRedacted(level, nameQuote)};
    }
    const qsizetype n = escapedRun(text, at, u",;&)]}\"'<>");
    if (n == 0 || (kind == NameKind::code && isErrorCode(text.mid(at, n)))) return std::nullopt;
    return wordValue(text, at, n, kRedacted);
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

// Whether an unquoted name may start at `at`: at the start of a word, right
// after a redaction (`boundary`; the scrubbed text reads a mark there), and
// after whatever is glued to a word without being part of it: a percent
// escape (also encoded twice), a backslash or an escape it starts ("\n"),
// a "%" that starts no escape ("100%password").
bool startsName(QStringView text, qsizetype at, qsizetype boundary) {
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
    if (is(2, u'\\') && QStringView(u"nrtbf").contains(before)) return true;
    // A "\u" escape is read from its backslash.
    if (before == u'\\') return !isUnicodeEscapeAt(text, at);
    return !isNameChar(before);
}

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
        if (startsWith(text, at + 1, u"3D", Qt::CaseInsensitive)) return std::pair(Separator::encoded, at + 3);
        if (startsWith(text, at + 1, u"253D", Qt::CaseInsensitive)) return std::pair(Separator::encoded, at + 5);
        return std::nullopt;
    default: return std::nullopt;
    }
}

qsizetype blanksEnd(QStringView text, qsizetype at, bool lineBreaks) {
    while (at < text.size()) {
        const QChar c = text[at];
        if (c == u' ' || c == u'\t' || (lineBreaks && (c == u'\n' || c == u'\r'))) {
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

struct Named {
    qsizetype nameStart = 0;
    qsizetype nameEnd = 0;
    qsizetype end = 0; // past the separator and the blanks after it
    bool quoted = false;
    qsizetype level = 0;
    QChar quote;
    Separator separator = Separator::colon;
};

// A name followed by a separator at `at`: quoted (after any escaping
// backslashes, closed the same way; JSON may break the line after it or its
// colon) or unquoted.
std::optional<Named> namedAt(QStringView text, qsizetype at, qsizetype boundary = -1) {
    const QChar c = text[at];
    if (c == u'"' || c == u'\'') {
        const qsizetype end = nameEnd(text, at + 1);
        if (end == at + 1) return std::nullopt;
        qsizetype level = 0;
        while (charAt(text, end + level) == u'\\') ++level;
        if (charAt(text, end + level) != c || level > backslashesBefore(text, at)) return std::nullopt;
        const auto separator = separatorAt(text, blanksEnd(text, end + level + 1, true));
        if (!separator) return std::nullopt;
        return Named{at + 1, end, blanksEnd(text, separator->second, true), true, level, c, separator->first};
    }
    if (!startsName(text, at, boundary)) return std::nullopt;
    const qsizetype end = nameEnd(text, at);
    if (end == at) return std::nullopt;
    const auto separator = separatorAt(text, blanksEnd(text, end, false));
    if (!separator) return std::nullopt;
    return Named{at, end, blanksEnd(text, separator->second, false), false, 0, QChar(u'"'), separator->first};
}

// Every secret name followed by a separator, in whichever notation, with
// its value replaced. A value that is already a mark stays as it is, so
// scrubbed text scrubs to itself.
QString scrubNamedValues(const QString &source) {
    const QStringView text(source);
    QString out;
    qsizetype copied = 0, wordStart = -1;
    for (qsizetype i = 0; i < text.size();) {
        const auto named = namedAt(text, i, i == wordStart ? i : copied > 0 ? copied : -1);
        if (!named) {
            ++i;
            continue;
        }
        const auto kind = secretKind(text.mid(named->nameStart, named->nameEnd - named->nameStart));
        if (!kind) {
            // A shorter name may start inside this one ("\npin").
            i = named->nameStart + 1;
            continue;
        }
        const auto value = secretValue(text, named->end, *kind, named->quoted, named->level, named->quote,
                                       named->separator);
        if (!value || isMark(text.mid(named->end, value->end - named->end))) {
            i = named->end;
            continue;
        }
        qsizetype from = named->end;
        QString replacement = value->replacement;
        if (from < copied) {
            // Found again inside a value redacted before: only what runs
            // past it is left to redact.
            if (value->end <= copied) {
                i = named->end;
                continue;
            }
            from = copied;
            replacement = kRedacted;
        }
        out += text.mid(copied, from - copied);
        out += replacement;
        copied = value->end;
        i = value->rescan ? named->end : value->end;
        if (value->trailingName >= 0) i = wordStart = value->trailingName;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

// The text of an XML element with a secret name ("<password>…</password>",
// "<wsse:Password Type=…>…", CDATA sections), up to the next tag.
QString scrubElements(const QString &source) {
    const QStringView text(source);
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = source.indexOf(u'<'); i >= 0 && i < text.size(); i = source.indexOf(u'<', i)) {
        qsizetype j = i + 1, local = j;
        while (j < text.size() && (isNameChar(text[j]) || text[j] == u':')) {
            if (text[j] == u':') local = j + 1;
            ++j;
        }
        // The name ends the tag or is followed by attributes ("<passwd=…>"
        // is no element).
        const QChar after = charAt(text, j);
        if (j == local || !(after == u'>' || after == u'/' || isSpace(after))) {
            i = std::max(j, i + 1);
            continue;
        }
        // Attributes, on the same line and never past another "<".
        qsizetype k = j;
        while (k < text.size() && text[k] != u'>' && text[k] != u'<' && text[k] != u'\n') ++k;
        if (j == local || charAt(text, k) != u'>' || text[k - 1] == u'/') {
            i = std::max(k, i + 1);
            continue;
        }
        i = k + 1;
        const auto kind = secretKind(text.mid(local, j - local));
        if (!kind || *kind == NameKind::key) continue;
        const qsizetype start = k + 1;
        // Up to the next tag; every CDATA section on the way is content.
        qsizetype end = start;
        while (end < text.size()) {
            if (text[end] != u'<') {
                ++end;
            } else if (startsWith(text, end, u"<![CDATA[")) {
                const qsizetype close = source.indexOf(QStringLiteral("]]>"), end + 9);
                end = close < 0 ? text.size() : close + 3;
            } else {
                break;
            }
        }
        const QStringView inner = text.mid(start, end - start).trimmed();
        if (inner.isEmpty() || (*kind == NameKind::code && isErrorCode(inner))) continue;
        out += text.mid(copied, start - copied);
        out += kRedacted;
        copied = i = end;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

// "user:password@" after a scheme ("https://", "ftp://").
QString scrubUserInfo(const QString &source) {
    const QStringView text(source);
    const auto isSchemeChar = [](QChar c) { return isLetter(c) || isDigit(c) || c == u'+' || c == u'.' || c == u'-'; };
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = source.indexOf(u"://"); i >= 0; i = source.indexOf(u"://", i)) {
        qsizetype from = i;
        while (from > copied && isSchemeChar(text[from - 1])) --from;
        // The scheme starts with a letter, glued to what precedes it or not.
        while (from < i && !isLetter(text[from])) ++from;
        const qsizetype hostStart = i + 3;
        qsizetype end = hostStart;
        while (end < text.size() && !isSpace(text[end]) && !QStringView(u"/@'\"<>?#").contains(text[end])) ++end;
        if (from == i || charAt(text, end) != u'@') {
            i = hostStart;
            continue;
        }
        out += text.mid(copied, hostStart - copied);
        out += kRedacted + u'@';
        copied = i = end + 1;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

// The length of a scheme that ends the credential [start, end): "Bearer"
// or "Basic" with white space after it, so the credential written after it
// is the real one ("Bearer Basic dXNl…", "Basic x/Bearer …"), or a URL's
// ("xhttps://…"), which the URL rule reads.
qsizetype trailingScheme(QStringView text, qsizetype start, qsizetype end) {
    const auto endsWith = [&](QStringView scheme, Qt::CaseSensitivity cs) {
        return end - start >= scheme.size() && text.mid(end - scheme.size(), scheme.size()).compare(scheme, cs) == 0;
    };
    if (startsWith(text, end, u"://")) {
        if (endsWith(u"https", Qt::CaseSensitive)) return 5;
        if (endsWith(u"http", Qt::CaseSensitive)) return 4;
        return 0;
    }
    if (!isSpace(charAt(text, end))) return 0;
    for (const QStringView scheme : {QStringView(u"bearer"), QStringView(u"basic")})
        if (endsWith(scheme, Qt::CaseInsensitive)) return scheme.size();
    return 0;
}

// "Basic" (also glued to what precedes it, as a one-word value may take it
// along) and a base64 credential: whole groups of four, with a digit, a
// sign or both letter cases, so "basic settings" stays.
QString scrubBasic(const QString &source) {
    const QStringView text(source);
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = source.indexOf(u"basic", 0, Qt::CaseInsensitive); i >= 0;
         i = source.indexOf(u"basic", i, Qt::CaseInsensitive)) {
        const qsizetype word = i + 5;
        qsizetype start = word;
        while (start < text.size() && isSpace(text[start])) ++start;
        i = word;
        if (start == word) continue;
        qsizetype end = start;
        bool lower = false, upper = false, sign = false;
        while (end < text.size() && (isLetter(text[end]) || isDigit(text[end]) || text[end] == u'+' || text[end] == u'/'))
            ++end;
        const qsizetype scheme = trailingScheme(text, start, end);
        end -= scheme;
        for (qsizetype k = start; k < end; ++k) {
            lower = lower || (text[k] >= u'a' && text[k] <= u'z');
            upper = upper || isUpper(text[k]);
            sign = sign || !isLetter(text[k]);
        }
        const qsizetype length = end - start, needed = (4 - length % 4) % 4;
        qsizetype padding = 0;
        while (padding < needed && charAt(text, end + padding) == u'=') ++padding;
        const bool whole = length >= 8 && needed < 3 && padding == needed;
        if (!whole || !(sign || padding > 0 || (lower && upper))) {
            // Another "basic" in this run is followed by white space only at
            // its end ("Basic Basic dXNl…").
            i = std::max(end - 5, word);
            continue;
        }
        // Whatever is glued to the credential goes with it
        // ("basic newpassword=hunter2"), up to a colon that may end a name.
        qsizetype stop = end + padding;
        const QStringView delimiters(u"\"'<>,;:&\\()[]{}");
        while (scheme == 0 && stop < text.size() && !isSpace(text[stop]) && !delimiters.contains(text[stop])) ++stop;
        out += text.mid(copied, word - copied);
        out += u' ' + kRedacted;
        copied = i = stop;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

// A Digest credential: its parameters (name=value or name="value", joined
// by commas) hold the proof of the password ("response") and what it was
// made from.
QString scrubDigest(const QString &source) {
    const QStringView text(source);
    const auto parameterAt = [&](qsizetype p) -> qsizetype {
        // The end of name=value at p, or -1.
        if (!isLetter(charAt(text, p))) return -1;
        while (p < text.size() && (isWordChar(text[p]) || text[p] == u'-')) ++p;
        if (charAt(text, p) != u'=') return -1;
        ++p;
        if (charAt(text, p) == u'"') {
            for (++p; p < text.size(); ++p) {
                if (text[p] == u'\\') ++p;
                // A quote glued to a word opens what follows ("e=" "token":…)
                // rather than closing the value, and is left to it.
                else if (text[p] == u'"') return isNameChar(charAt(text, p + 1)) ? p : p + 1;
            }
            return text.size();
        }
        while (p < text.size() && !isSpace(text[p]) && text[p] != u',') ++p;
        return p;
    };
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = source.indexOf(u"digest", 0, Qt::CaseInsensitive); i >= 0;
         i = source.indexOf(u"digest", i, Qt::CaseInsensitive)) {
        const qsizetype word = i + 6;
        i = word;
        qsizetype start = word;
        while (charAt(text, start) == u' ' || charAt(text, start) == u'\t') ++start;
        if (isWordChar(charAt(text, word - 7)) || start == word) continue;
        qsizetype end = parameterAt(start);
        if (end < 0) continue;
        for (;;) {
            qsizetype next = end;
            while (charAt(text, next) == u' ' || charAt(text, next) == u'\t' || charAt(text, next) == u',') ++next;
            const qsizetype more = next > end ? parameterAt(next) : -1;
            if (more < 0) break;
            end = more;
        }
        out += text.mid(copied, start - copied);
        out += kRedacted;
        copied = i = end;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

// The body of a PEM private key, with or without its end line.
QString scrubPrivateKeys(const QString &source) {
    const QStringView text(source);
    static const QString begin = QStringLiteral("-----BEGIN ");
    static const QString dashes = QStringLiteral("-----");
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = source.indexOf(begin); i >= 0; i = source.indexOf(begin, i)) {
        qsizetype label = i + begin.size();
        i = label;
        while (label < text.size() && (isUpper(text[label]) || isDigit(text[label]) || text[label] == u' ')) ++label;
        if (!startsWith(text, label, dashes) || !text.mid(i, label - i).contains(u"PRIVATE")) continue;
        const qsizetype start = label + dashes.size();
        qsizetype end = source.indexOf(QStringLiteral("-----END"), start);
        if (end < 0) end = text.size();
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
        const int a = base64Digit(text[i]), b = base64Digit(text[i + 1]);
        const bool wordStart = !isLetter(charAt(text, i - 1)) && !isDigit(charAt(text, i - 1));
        const int first = a < 0 || b < 0 ? 0 : (a << 2) | (b >> 4);
        if (!wordStart || (first != '{' && first != '[')) {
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

// Every scan from here on reads the text as UTF-16 code units, so a lone
// surrogate anywhere is one more character that is not part of a secret,
// and never turns a rule off.

// Every http or https URL (up to white space, a quote, "<" or ">"; a quote
// escaped in quoted JSON with the backslashes before it) loses its query and
// fragment.
QString scrubUrlQueries(const QString &source) {
    const QStringView text(source);
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = source.indexOf(u"http"); i >= 0; i = source.indexOf(u"http", i)) {
        qsizetype hostStart = i + 4;
        if (charAt(text, hostStart) == u's') ++hostStart;
        if (!startsWith(text, hostStart, u"://")) {
            i += 4;
            continue;
        }
        hostStart += 3;
        qsizetype end = hostStart, cut = -1;
        while (end < text.size() && !isSpace(text[end]) && !QStringView(u"'\"<>").contains(text[end])) {
            if (cut < 0 && (text[end] == u'?' || text[end] == u'#')) cut = end;
            ++end;
        }
        i = std::max(end, hostStart);
        if (charAt(text, end) == u'"' || charAt(text, end) == u'\'') {
            while (end > hostStart && text[end - 1] == u'\\') --end;
        }
        if (cut < 0 || cut >= end) continue;
        out += text.mid(copied, cut - copied);
        out += QStringLiteral("?[redacted]");
        copied = end;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

// Whether the word [start, end) is a secret name with a separator after it,
// which the name rule reads as such ("at-risk_user_password=…").
bool namesSecret(QStringView text, qsizetype start, qsizetype end) {
    return secretKind(text.mid(start, end - start)).has_value() &&
           separatorAt(text, blanksEnd(text, end, false)).has_value();
}

// Bare tokens: JSON web tokens (header and payload are JSON, so base64
// "eyJ"; one glued to a word needs both to tell it from the word), and the
// service's own access and refresh tokens ("at-", "rt-", a word of their
// own). Read before the names, a token that is a secret name with its
// separator is left to them; read after them, it goes too.
QString scrubBareTokens(const QString &source, bool leaveNames) {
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
        if ((startsWith(text, word, u"at-") || startsWith(text, word, u"rt-")) && wordEnd - word >= 3 + 16 &&
            !(leaveNames && namesSecret(text, word, wordEnd))) {
            start = word;
            end = wordEnd;
        }
        if (start < 0) {
            const qsizetype found = text.mid(word, wordEnd - word).indexOf(u"eyJ");
            const qsizetype head = found < 0 ? -1 : word + found;
            const qsizetype second = wordEnd + 1, secondEnd = second + tokenRun(text, second);
            if (head >= 0 && head + 3 < wordEnd && charAt(text, wordEnd) == u'.' && secondEnd > second &&
                charAt(text, secondEnd) == u'.' && (head == word || startsWith(text, second, u"eyJ"))) {
                start = head;
                end = secondEnd + 1 + tokenRun(text, secondEnd + 1);
            }
        }
        if (start < 0) continue;
        out += text.mid(copied, start - copied);
        out += kRedacted;
        copied = i = end;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

// "Bearer" in any letter case (glued to what precedes it or not), white
// space, and the credential. Read before the names, so that a one-word value
// that takes "…Bearer" along leaves no credential behind, a credential that
// ends in a secret name with its separator ("Bearer token: …") ends before
// it; read after them, it goes whole.
QString scrubBearer(const QString &source, bool leaveNames) {
    const QStringView text(source);
    const auto isCredentialChar = [](QChar c) { return isTokenChar(c) || QStringView(u"._~+/=").contains(c); };
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = source.indexOf(u"bearer", 0, Qt::CaseInsensitive); i >= 0;
         i = source.indexOf(u"bearer", i, Qt::CaseInsensitive)) {
        const qsizetype word = i + 6;
        qsizetype start = word;
        while (start < text.size() && isSpace(text[start])) ++start;
        qsizetype end = start;
        while (end < text.size() && isCredentialChar(text[end])) ++end;
        i = std::max(end, word);
        if (start == word || end == start) continue;
        if (const qsizetype scheme = trailingScheme(text, start, end); scheme > 0) {
            end -= scheme;
            i = end;
        }
        if (leaveNames) {
            qsizetype name = end;
            while (name > start && isNameChar(text[name - 1])) --name;
            if (name < end && namesSecret(text, name, end)) end = name;
        }
        if (end == start) continue;
        out += text.mid(copied, word - copied);
        out += u' ' + kRedacted;
        copied = end;
    }
    if (copied == 0) return source;
    out += text.mid(copied);
    return out;
}

QString scrub(const QString &text, int depth) {
    // Words that may also be names go before the names and again after them.
    QString out = scrubBasic(scrubBearer(scrubUserInfo(scrubPrivateKeys(text)), true));
    out = scrubBareTokens(scrubDigest(scrubUrlQueries(out)), true);
    if (depth < kMaxEncodedDepth) out = scrubEncodedDocuments(out, depth);
    out = scrubBearer(scrubBareTokens(scrubNamedValues(scrubElements(out)), false), false);
    // A value redacted inside a tag or next to a URL can complete either
    // ("<password pin="x<y">…", a quote that ended a URL): both are read
    // once more, so scrubbed text scrubs to itself.
    return scrubElements(scrubUrlQueries(out));
}

} // namespace

QString scrubClientErrorText(const QString &text) {
    return scrub(text, 0);
}

} // namespace vel
