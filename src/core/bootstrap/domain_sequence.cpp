/*
 * Normalises the mirror entries once at construction, then builds URLs, matches stored host names
 * and works out the order of attempts from them. The order is plain index arithmetic and does not
 * look at the list.
 */
#include "domain_sequence.h"

#include "core/build_config.h"

#include <stdexcept>

namespace vel {

ConfigDomainSequence::ConfigDomainSequence(QStringList hosts) {
    for (QString &host : hosts) {
        const qsizetype scheme = host.indexOf(QLatin1String("://"));
        if (scheme >= 0) host = host.mid(scheme + 3);
        while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    }
    m_hosts = std::move(hosts);
}

const ConfigDomainSequence &ConfigDomainSequence::builtIn() {
    static const ConfigDomainSequence sequence = [] {
        QStringList hosts;
        for (const char *mirror : build::kConfigMirrors) hosts.append(QString::fromLatin1(mirror));
        return ConfigDomainSequence(hosts);
    }();
    return sequence;
}

QString ConfigDomainSequence::hostFor(int index) const {
    if (index < 0 || index > kLastIndex || index >= m_hosts.size())
        throw std::out_of_range("mirror index " + std::to_string(index) + " outside 0..11");
    return m_hosts[index];
}

QUrl ConfigDomainSequence::configUrlFor(int index) const {
    return QUrl(QStringLiteral("https://") + hostFor(index) + QStringLiteral("/config.json"), QUrl::StrictMode);
}

QList<int> ConfigDomainSequence::resolutionOrder(std::optional<int> lastSuccessfulIndex, int lastIndex) {
    const int last = std::clamp(lastIndex, 1, kLastIndex);
    // A missing index, 0 or one past the end starts at 1, because 0 already leads the list. With 4
    // remembered and 11 as the last, the order is 0, 4 to 11, then 1 to 3, so no mirror is tried
    // twice.
    const int start = lastSuccessfulIndex && *lastSuccessfulIndex >= 1 && *lastSuccessfulIndex <= last
                          ? *lastSuccessfulIndex
                          : 1;
    QList<int> order{0};
    for (int i = start; i <= last; ++i) order.append(i);
    for (int i = 1; i < start; ++i) order.append(i);
    return order;
}

std::optional<int> ConfigDomainSequence::indexOfHost(const QString &host) const {
    QString wanted = host.toLower();
    if (wanted.endsWith(QLatin1Char('.'))) wanted.chop(1);
    for (int i = 0; i < m_hosts.size(); ++i)
        if (m_hosts[i].toLower() == wanted) return i;
    return std::nullopt;
}

} // namespace vel
