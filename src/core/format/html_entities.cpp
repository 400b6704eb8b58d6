/*
 * Decodes character references in one left-to-right pass. A regular expression finds the
 * candidates, decodeReference() judges each one, with parseCodePoint() for the numeric forms, and
 * the result is assembled from untouched stretches of the input and the decoded characters. An
 * empty optional means "not decodable" and leaves the reference as written.
 */
#include "core/format/html_entities.h"

#include <QRegularExpression>

#include <optional>

namespace vel {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Digits are accumulated by hand with a ceiling, so that no length of digits
// can overflow and leading zeros stay harmless.
std::optional<char32_t> parseCodePoint(QStringView digits, int base) {
    if (digits.isEmpty()) return std::nullopt;
    char32_t value = 0;
    for (QChar c : digits) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        // The previous round left at most 0x10FFFF, so this step gives at most 0x10FFFF * 16 + 15
        // = 0x10FFFFF, which fits in 32 bits before the check below.
        value = value * char32_t(base) + char32_t(d);
        if (value > kMaxCodePoint) return std::nullopt;
    }
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
}

std::optional<QString> decodeReference(QStringView body) {
    if (body.startsWith(u'#')) {
        const QStringView number = body.mid(1);
        const bool hex = number.startsWith(u'x') || number.startsWith(u'X');
        const auto code = hex ? parseCodePoint(number.mid(1), 16) : parseCodePoint(number, 10);
        if (!code) return std::nullopt;
        const char32_t ucs4[] = {*code};
        // A code point above U+FFFF becomes a surrogate pair, two QChars.
        return QString::fromUcs4(ucs4, 1);
    }
    if (body == u"nbsp") return QStringLiteral(" ");
    if (body == u"amp") return QStringLiteral("&");
    if (body == u"lt") return QStringLiteral("<");
    if (body == u"gt") return QStringLiteral(">");
    if (body == u"quot") return QStringLiteral("\"");
    if (body == u"apos") return QStringLiteral("'");
    return std::nullopt;
}

} // namespace

QString unescapeHtmlEntities(const QString &text) {
    if (!text.contains(u'&')) return text;

    // "x" or "X" before hexadecimal digits; names are letters only.
    static const QRegularExpression reference(QStringLiteral("&(#[xX]?[0-9a-fA-F]+|[a-zA-Z]+);"));
    QString out;
    qsizetype copied = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const auto decoded = decodeReference(match.capturedView(1));
        // `copied` stays where it is, so the undecoded reference goes out with the next plain
        // stretch.
        if (!decoded) continue;
        out += QStringView(text).mid(copied, match.capturedStart(0) - copied);
        out += *decoded;
        copied = match.capturedEnd(0);
    }
    // A decoded match ends past index 0, so zero means nothing was decoded.
    if (copied == 0) return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace vel
