/*
 * Turns version text into digit strings and pre-release identifiers, then ranks versions by
 * walking those parts in order. The parser lets only canonical numbers through, and the ranking
 * relies on that, since it compares digit counts before digits. Hashing covers the same parts as
 * the ranking, so versions that compare equal also hash alike. Reading the installed version is
 * separate and yields plain text that has not been parsed.
 */
#include "core/version/semver.h"

#include "core/build_config.h"

#include <QRegularExpression>

namespace vel {

namespace {

// Digits of canonical non-negative integers (no leading zeros): the longer
// number is the larger, and numbers of one length compare as text.
int compareDigits(const QString &a, const QString &b) {
    // "10" against "9" ends here: two digits against one give 1, where text order would give -1.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isNumericIdentifier(const QString &id) {
    if (id.isEmpty()) return false;
    // "01" is treated as text while "0" alone stays a number, so compareDigits never meets a
    // leading zero.
    if (id.size() > 1 && id.at(0) == u'0') return false;
    for (QChar c : id)
        if (c < u'0' || c > u'9') return false;
    return true;
}

int compareIdentifiers(const QString &a, const QString &b) {
    const bool aNum = isNumericIdentifier(a);
    const bool bNum = isNumericIdentifier(b);
    if (aNum && bNum) return compareDigits(a, b);
    // Numbers rank below words: "1.0.0-1" comes before "1.0.0-alpha".
    if (aNum != bNum) return aNum ? -1 : 1;
    // Code units, case-sensitive.
    const int c = QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

std::optional<SemVer> SemVer::tryParse(const QString &text) {
    // [0-9] rather than \d, and anchored at the very end: "$" alone would also
    // accept a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        R"((0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*))"
        R"((?:-([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?)"
        R"((?:\+[0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*)?)")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    SemVer v;
    v.m_major = match.captured(1);
    v.m_minor = match.captured(2);
    v.m_patch = match.captured(3);
    // "beta.1" becomes "beta" and "1". Without a capture the list must stay empty: splitting an
    // empty text gives one empty identifier, and a release would then rank as a pre-release.
    if (match.hasCaptured(4)) v.m_preRelease = match.captured(4).split(u'.');
    return v;
}

int SemVer::compareTo(const SemVer &other) const {
    if (int c = compareDigits(m_major, other.m_major)) return c;
    if (int c = compareDigits(m_minor, other.m_minor)) return c;
    if (int c = compareDigits(m_patch, other.m_patch)) return c;

    // A release ranks above its pre-releases.
    if (m_preRelease.isEmpty() || other.m_preRelease.isEmpty()) {
        if (m_preRelease.isEmpty() == other.m_preRelease.isEmpty()) return 0;
        return m_preRelease.isEmpty() ? 1 : -1;
    }
    const qsizetype shared = std::min(m_preRelease.size(), other.m_preRelease.size());
    for (qsizetype i = 0; i < shared; ++i) {
        if (int c = compareIdentifiers(m_preRelease.at(i), other.m_preRelease.at(i))) return c;
    }
    // The shared identifiers were all equal, so the longer list ranks higher: "1.0.0-beta" comes
    // before "1.0.0-beta.1".
    if (m_preRelease.size() == other.m_preRelease.size()) return 0;
    return m_preRelease.size() < other.m_preRelease.size() ? -1 : 1;
}

QString SemVer::toString() const {
    QString text = m_major + u'.' + m_minor + u'.' + m_patch;
    if (!m_preRelease.isEmpty()) text += u'-' + m_preRelease.join(u'.');
    return text;
}

size_t qHash(const SemVer &version, size_t seed) noexcept {
    return qHashMulti(seed, version.major(), version.minor(), version.patch(), version.preRelease());
}

QString buildAppVersion() {
    return QString::fromUtf8(build::kAppVersion);
}

QCoro::Task<std::optional<QString>> readInstalledAppVersion(AppVersionSource source) {
    std::optional<QString> result;
    try {
        // Calling an empty std::function throws, so it is tested first and ends as no version.
        const QString version = source ? source().trimmed() : QString();
        if (!version.isEmpty()) result = version;
    } catch (...) {
        // The version only decorates reports; a failing source means "unknown".
    }
    co_return result;
}

} // namespace vel
