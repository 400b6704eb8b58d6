#pragma once
// The twelve configuration mirrors and the order they are tried in. An entry
// is a host with an optional path prefix ("127.0.0.1:8471/m3" locally); the
// list is a build setting, tests build their own over the emulator.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vel {

class ConfigDomainSequence {
public:
    static constexpr int kLastIndex = 11;

    // Entries as given; a leading scheme is dropped, so "https://h/p" is "h/p".
    explicit ConfigDomainSequence(QStringList hosts);
    // The build's VEL_CONFIG_MIRRORS.
    static const ConfigDomainSequence &builtIn();

    const QStringList &hosts() const { return m_hosts; }
    // Throws std::out_of_range outside 0 to 11.
    QString hostFor(int index) const;
    // "https://" + host + "/config.json".
    QUrl configUrlFor(int index) const;
    // 0 first, then from the last host that worked to the end, then the rest.
    static QList<int> resolutionOrder(std::optional<int> lastSuccessfulIndex, int lastIndex = kLastIndex);
    // Ignores letter case and one trailing ".".
    std::optional<int> indexOfHost(const QString &host) const;

private:
    QStringList m_hosts;
};

} // namespace vel
