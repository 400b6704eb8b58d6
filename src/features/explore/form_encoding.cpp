/*
 * Converts between plain text and the escaped form used in locations and request queries. Encoding
 * works on the UTF-8 bytes of the text; decoding gathers bytes first and reads them as UTF-8 at
 * the end. The query functions join or split pairs around the single-value ones, so a separator
 * inside a value stays escaped until the split is done.
 */
#include "features/explore/form_encoding.h"

namespace vel {

namespace {

bool formIsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Gives -1 for anything but a hex digit, so that formDecode can tell a malformed escape from a
// zero.
int formHexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

} // namespace

QString formEncode(const QString &text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (formIsUnreserved(c)) {
            out += QLatin1Char(c);
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            // Where char is signed, bytes from 0x80 up would be negative table indexes without
            // this cast. "é" is the bytes C3 A9 and comes out as %C3%A9.
            const auto b = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        }
    }
    return out;
}

QString formEncodeQuery(const QueryPairs &pairs) {
    QString out;
    for (const auto &[key, value] : pairs) {
        if (value.isEmpty()) continue;
        // Tests the output rather than the position, since skipped pairs at the front must not
        // leave a leading "&".
        if (!out.isEmpty()) out += QLatin1Char('&');
        out += formEncode(key) + QLatin1Char('=') + formEncode(value);
    }
    return out;
}

QString formDecode(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('+')) {
            bytes += ' ';
        } else if (c == QLatin1Char('%') && i + 2 < text.size() && formHexValue(text[i + 1]) >= 0 &&
                   formHexValue(text[i + 2]) >= 0) {
            // Each escape adds one byte: %C3 and %A9 become "é" only in the final fromUtf8.
            bytes += static_cast<char>(formHexValue(text[i + 1]) * 16 + formHexValue(text[i + 2]));
            i += 2;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Both halves of a surrogate pair must convert together, as a lone half has no valid
            // UTF-8 form.
            bytes += text.mid(i, 2).toUtf8();
            ++i;
        } else {
            bytes += text.mid(i, 1).toUtf8();
        }
    }
    return QString::fromUtf8(bytes);
}

QueryPairs formDecodeQuery(QStringView query) {
    QueryPairs out;
    for (QStringView part : query.split(QLatin1Char('&'))) {
        if (part.isEmpty()) continue;
        // The first "=" splits, so "a=b=c" gives ("a", "b=c").
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) out.append({formDecode(part), QString()});
        else out.append({formDecode(part.left(eq)), formDecode(part.mid(eq + 1))});
    }
    return out;
}

QStringView queryOfLocation(const QString &location) {
    QStringView view(location);
    // The fragment is cut first, so "/explore#a?b" has no query. The result is a view into
    // `location`, which must outlive it.
    const qsizetype hash = view.indexOf(QLatin1Char('#'));
    if (hash >= 0) view = view.left(hash);
    const qsizetype mark = view.indexOf(QLatin1Char('?'));
    if (mark < 0) return {};
    return view.mid(mark + 1);
}

} // namespace vel

namespace vel {

QString encodeUriComponent(const QString &text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    const bool dotsOnly = !bytes.isEmpty() && bytes.count('.') == bytes.size();
    QString out;
    for (const char c : bytes) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          QByteArrayView("-_.!~*'()").contains(c);
        // ".." becomes "%2E%2E", while "a.b" keeps its dot.
        if (keep && !(dotsOnly && c == '.')) {
            out += QLatin1Char(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        }
    }
    return out;
}

} // namespace vel
