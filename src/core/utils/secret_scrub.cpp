#include "core/utils/secret_scrub.h"

#include <QRegularExpression>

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
    u"jwt",
};
constexpr const char16_t *kSecretSuffixes[] = {
    u"token",     u"password",  u"passwd",     u"passphrase", u"secret",     u"apikey",      u"privatekey",
    u"secretkey", u"accesskey", u"signingkey", u"signature",  u"credential", u"credentials", u"cookie",
};

enum class NameKind { plain, code, key, cookie, authorization };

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
    for (const char16_t *exact : kSecretNames)
        if (name == QStringView(exact)) return NameKind::plain;
    for (const char16_t *suffix : kSecretSuffixes)
        if (name.endsWith(QStringView(suffix))) return NameKind::plain;
    return std::nullopt;
}

// A code that names a kind of error ("AGE_RESTRICTED", "HTTP_503", 42) says
// what failed and is no credential.
bool isErrorCode(QStringView value) {
    static const QRegularExpression kind(QStringLiteral("^(?:[A-Z]+(?:_[A-Z0-9]+)*|[0-9]{1,3})$"));
    return kind.match(value).hasMatch();
}

qsizetype backslashesBefore(const QString &text, qsizetype at) {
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
};

// A string that opens at `at` (its quote, after `level` backslashes): the
// index just past its closing quote, or the end of the text.
qsizetype stringEnd(const QString &text, qsizetype at, qsizetype level, QChar quote) {
    for (qsizetype i = at + level + 1; i < text.size(); ++i) {
        if (text[i] == quote && closesAt(backslashesBefore(text, i), level)) return i + 1;
    }
    return text.size();
}

// An array or object that opens at `at`: the index just past its closing
// bracket. Strings inside (at `level`) are skipped; a quote of an outer
// level ends the value where the surrounding string ends.
qsizetype containerEnd(const QString &text, qsizetype at, qsizetype level) {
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

qsizetype runOf(const QString &text, qsizetype at, const QRegularExpression &pattern) {
    const auto match = pattern.match(QStringView(text), at, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
    return match.hasMatch() ? match.capturedLength() : 0;
}

// The value after a secret name and its separator, starting at `at`, and
// what replaces it; none when nothing there is secret.
std::optional<Value> secretValue(const QString &text, qsizetype at, NameKind kind, bool quotedName, qsizetype level,
                                 QChar nameQuote, QStringView separator) {
    // A query parameter percent-encoded inside another: up to the encoded "&".
    static const QRegularExpression encoded(QStringLiteral(R"((?:(?!%(?:25)?26)[^&\s"'<>#])+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression parameter(QStringLiteral(R"((?:[^&\s"'\\<>]|\\.)+)"));
    static const QRegularExpression bare(QStringLiteral(R"((?:[^\s,;&)\]}"'\\<>]|\\.)+)"));
    static const QRegularExpression number(QStringLiteral(R"(-?[0-9][0-9.eE+-]*)"));
    static const QRegularExpression literal(QStringLiteral(R"((?:true|false|null)\b)"));
    static const QRegularExpression scheme(QStringLiteral(R"([A-Za-z][A-Za-z0-9-]*[ \t]+(?=\S))"));
    static const QRegularExpression credential(QStringLiteral(R"(\S+)"));

    if (at >= text.size()) return std::nullopt;
    const bool assigned = separator == u"=";
    if (separator.size() > 1) {
        const qsizetype n = runOf(text, at, encoded);
        if (n == 0) return std::nullopt;
        return Value{at + n, kRedacted};
    }
    if (kind == NameKind::key && !assigned) return std::nullopt;
    if (!quotedName && !assigned && kind == NameKind::cookie) {
        qsizetype end = at;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
        if (end == at) return std::nullopt;
        return Value{end, kRedacted};
    }
    if (!quotedName && !assigned && kind == NameKind::authorization) {
        const qsizetype kept = runOf(text, at, scheme);
        const qsizetype n = runOf(text, at + kept, credential);
        if (n == 0) return std::nullopt;
        return Value{at + kept + n, text.mid(at, kept) + kRedacted};
    }

    qsizetype valueLevel = 0;
    while (at + valueLevel < text.size() && text[at + valueLevel] == u'\\') ++valueLevel;
    const QChar first = at + valueLevel < text.size() ? text[at + valueLevel] : QChar();
    if (first == u'"' || first == u'\'') {
        const qsizetype end = stringEnd(text, at, valueLevel, first);
        const qsizetype inner = at + valueLevel + 1;
        const qsizetype innerEnd = std::max(inner, end - valueLevel - 1);
        if (kind == NameKind::code && isErrorCode(QStringView(text).mid(inner, innerEnd - inner))) return std::nullopt;
        return Value{end, quotedRedacted(valueLevel, first)};
    }
    if (valueLevel > 0) return std::nullopt;
    if (first == u'[' || first == u'{') {
        const qsizetype end = containerEnd(text, at, level);
        return Value{end, quotedName ? quotedRedacted(level, nameQuote) : kRedacted};
    }
    if (assigned) {
        const qsizetype n = runOf(text, at, parameter);
        if (n == 0 || (kind == NameKind::code && isErrorCode(QStringView(text).mid(at, n)))) return std::nullopt;
        return Value{at + n, kRedacted};
    }
    if (runOf(text, at, literal) > 0) return std::nullopt;
    if (quotedName) {
        // A JSON number; any other word after a quoted name is prose (an
        // error that names the member: key "code": expected string).
        const qsizetype n = runOf(text, at, number);
        if (n == 0 || (kind == NameKind::code && isErrorCode(QStringView(text).mid(at, n)))) return std::nullopt;
        return Value{at + n, quotedRedacted(level, nameQuote)};
    }
    const qsizetype n = runOf(text, at, bare);
    if (n == 0 || (kind == NameKind::code && isErrorCode(QStringView(text).mid(at, n)))) return std::nullopt;
    return Value{at + n, kRedacted};
}

// Every secret name followed by ":", "=" or an encoded "=", in whichever
// notation, with its value replaced.
QString scrubNamedValues(const QString &text) {
    // A quoted name (after any escaping backslashes, closed the same way), or
    // an unquoted one that starts a word: after a non-name character, a
    // percent escape (also encoded twice) or an escaped line break.
    static const QRegularExpression named(
        QStringLiteral(R"((?<q>\\*["'])?(?(<q>)|(?:(?<=%[0-9A-Fa-f]{2})(?<!%25)|(?<=%25[0-9A-Fa-f]{2})|(?<=\\[nrt])|)"
                       R"((?<![A-Za-z0-9_.\-%\\])(?<!%[0-9A-Fa-f]))))"
                       R"((?<name>(?:[A-Za-z0-9_.\-]|\\+u[0-9A-Fa-f]{4})+)(?(<q>)\k<q>)[ \t]*)"
                       R"((?<sep>:|=|%3[Dd]|%253[Dd])[ \t]*)"));
    QString out;
    qsizetype copied = 0;
    for (auto it = named.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() < copied) continue;
        const auto kind = secretKind(match.capturedView(u"name"));
        if (!kind) continue;
        const QStringView quote = match.capturedView(u"q");
        const bool quoted = !quote.isEmpty();
        const qsizetype level = quoted ? quote.size() - 1 : 0;
        const QChar nameQuote = quoted ? quote.back() : QChar(u'"');
        const auto value =
            secretValue(text, match.capturedEnd(), *kind, quoted, level, nameQuote, match.capturedView(u"sep"));
        if (!value) continue;
        out += QStringView(text).mid(copied, match.capturedEnd() - copied);
        out += value->replacement;
        copied = value->end;
    }
    if (copied == 0) return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

QString scrubClientErrorText(const QString &text) {
    static const QRegularExpression url(QStringLiteral(R"(https?://[^\s'"<>]+)"));
    static const QRegularExpression userInfo(QStringLiteral(R"((\b[a-z][a-z0-9+.\-]*://)[^/\s@'"<>?#]*@)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // JSON web tokens (their header is JSON, so base64 "eyJ"), and the
    // service's own access and refresh tokens.
    static const QRegularExpression tokens(QStringLiteral(
        R"((?<![A-Za-z0-9_\-])(?:eyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]*|(?:at|rt)-[A-Za-z0-9_\-]{16,}))"));
    static const QRegularExpression bearer(QStringLiteral(R"(\b((?i)bearer)\s+[A-Za-z0-9._~+/=-]+)"));
    // Basic credentials are base64 of "user:password": whole groups of four,
    // with a digit, a sign or both letter cases, so "basic settings" stays.
    static const QRegularExpression basic(
        QStringLiteral(R"(\b((?i)basic)\s+(?=[A-Za-z0-9+/]*(?:[0-9+/=]|[a-z][A-Za-z0-9+/]*[A-Z]|[A-Z][A-Za-z0-9+/]*[a-z])))"
                       R"((?:[A-Za-z0-9+/]{4}){2,}(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?(?![A-Za-z0-9+/=]))"));

    QString out;
    qsizetype last = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        const QString found = match.captured();
        const qsizetype cut = [&] {
            const qsizetype q = found.indexOf(QLatin1Char('?'));
            const qsizetype h = found.indexOf(QLatin1Char('#'));
            if (q < 0) return h;
            if (h < 0) return q;
            return std::min(q, h);
        }();
        out += cut < 0 ? found : found.left(cut) + QStringLiteral("?[redacted]");
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    out.replace(userInfo, QStringLiteral("\\1[redacted]@"));
    out.replace(tokens, kRedacted);
    out.replace(bearer, QStringLiteral("\\1 [redacted]"));
    out.replace(basic, QStringLiteral("\\1 [redacted]"));
    return scrubNamedValues(out);
}

} // namespace vel
