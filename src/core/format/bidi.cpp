#include "core/format/bidi.h"

#include <QLocale>

namespace vel {

namespace {
constexpr char16_t kLri = 0x2066;
constexpr char16_t kRli = 0x2067;
constexpr char16_t kFsi = 0x2068;
constexpr char16_t kPdi = 0x2069;
constexpr char16_t kLrm = 0x200E;
constexpr char16_t kRlm = 0x200F;
} // namespace

QString ltrIsolate(const QString &text) { return QChar(kLri) + text + QChar(kPdi); }

QString autoIsolate(const QString &text) { return QChar(kFsi) + text + QChar(kPdi); }

namespace {
bool isIsolateStart(QChar c) { return c == QChar(kLri) || c == QChar(kRli) || c == QChar(kFsi); }

// Whether the whole of `text` is one isolate: it opens with an initiator
// whose matching U+2069 is its last character.
bool isOneIsolate(const QString &text) {
    if (text.size() < 2 || !isIsolateStart(text.front()) || text.back() != QChar(kPdi)) return false;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isIsolateStart(c)) {
            ++depth;
        } else if (c == QChar(kPdi)) {
            if (--depth == 0) return i == text.size() - 1;
        }
    }
    return false;
}
} // namespace

QString isolateEmbedded(const QString &value) {
    if (value.isEmpty() || isOneIsolate(value)) return value;
    // A value from outside may hold a stray U+2069, which would end the
    // isolate early, or an unclosed initiator, which would run on past it:
    // the first is dropped, the second closed.
    QString out;
    out.reserve(value.size() + 4);
    out += QChar(kFsi);
    int depth = 0;
    for (const QChar c : value) {
        if (isIsolateStart(c)) {
            ++depth;
        } else if (c == QChar(kPdi)) {
            if (depth == 0) continue;
            --depth;
        }
        out += c;
    }
    for (; depth > 0; --depth) out += QChar(kPdi);
    out += QChar(kPdi);
    return out;
}

bool isRightToLeftLanguage(const QString &localeName) {
    return QLocale(localeName).textDirection() == Qt::RightToLeft;
}

QString isolateInDirection(const QString &text, const QString &localeName) {
    return QChar(isRightToLeftLanguage(localeName) ? kRli : kLri) + text + QChar(kPdi);
}

QString joinIsolated(const QStringList &parts, const QString &separator, const QString &localeName) {
    QStringList kept;
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty()) kept << isolateInDirection(part, localeName);
    if (kept.isEmpty()) return QString();
    return QChar(isRightToLeftLanguage(localeName) ? kRlm : kLrm) + kept.join(separator);
}

} // namespace vel
