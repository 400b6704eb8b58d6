#pragma once
// Application versions with Semantic Versioning 2.0.0 precedence, for the
// update policy (minimum supported and latest version against the installed one).

#include <QCoro/QCoroTask>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>

namespace vel {

class SemVer {
public:
    // "0.0.0".
    SemVer() = default;

    // The whole text must be a version: "1.2.3", "1.2.3-beta.1", "1.2.3+build.7".
    // Nothing is trimmed; "v1.2.3", "1.2", "01.2.3" and " 1.2.3" fail.
    static std::optional<SemVer> tryParse(const QString &text);

    // The numbers as their decimal digits (no leading zeros): kept as text so a
    // version of any length compares correctly and nothing overflows.
    const QString &major() const { return m_major; }
    const QString &minor() const { return m_minor; }
    const QString &patch() const { return m_patch; }
    // Empty for a release. Build metadata is not kept.
    const QStringList &preRelease() const { return m_preRelease; }

    // -1, 0 or 1 by precedence.
    int compareTo(const SemVer &other) const;
    bool atLeast(const SemVer &other) const { return compareTo(other) >= 0; }

    // Equal precedence: versions that differ only in build metadata are equal.
    friend bool operator==(const SemVer &a, const SemVer &b) { return a.compareTo(b) == 0; }
    friend std::strong_ordering operator<=>(const SemVer &a, const SemVer &b) { return a.compareTo(b) <=> 0; }

    // "1.2.3" or "1.2.3-beta.1"; never the build metadata.
    QString toString() const;

private:
    QString m_major = QStringLiteral("0");
    QString m_minor = QStringLiteral("0");
    QString m_patch = QStringLiteral("0");
    QStringList m_preRelease;
};

size_t qHash(const SemVer &version, size_t seed = 0) noexcept;

// Where the installed version comes from; tests put their own text in.
using AppVersionSource = std::function<QString()>;

// The version this build was made as.
QString buildAppVersion();

// The installed version, trimmed; nothing when it is empty or the source fails
// (the failure is not reported: the version only decorates reports).
QCoro::Task<std::optional<QString>> readInstalledAppVersion(AppVersionSource source = buildAppVersion);

} // namespace vel

template<>
struct std::hash<vel::SemVer> {
    size_t operator()(const vel::SemVer &version) const noexcept { return vel::qHash(version); }
};
