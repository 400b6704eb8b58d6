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
