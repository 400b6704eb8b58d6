#include "core/platform/platform_appearance.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

namespace vel {

namespace {

// A missing or hanging gsettings must not hold up the first frame for long.
constexpr int kStartWaitMs = 300;
constexpr int kFinishWaitMs = 700;

std::optional<QString> gnomeInterfaceSetting(const QString &key) {
    QProcess process;
    process.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), key});
    if (!process.waitForStarted(kStartWaitMs)) return std::nullopt;
    if (!process.waitForFinished(kFinishWaitMs)) {
        process.kill();
        process.waitForFinished(kStartWaitMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    QString value = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

bool readReducedMotion() {
    // The switch is an explicit request and wins over a desktop that still animates.
    if (qEnvironmentVariable("VELNORIA_REDUCED_MOTION") == QLatin1String("1")) return true;
    const auto animations = gnomeInterfaceSetting(QStringLiteral("enable-animations"));
    return animations && *animations == QLatin1String("false");
}

} // namespace

bool LinuxPlatformAppearance::prefersDark() {
    if (!m_prefersDark) {
        bool dark = true;
        if (const auto scheme = gnomeInterfaceSetting(QStringLiteral("color-scheme"))) {
            if (*scheme == QLatin1String("prefer-dark")) {
                dark = true;
            } else if (*scheme == QLatin1String("prefer-light")) {
                dark = false;
            } else {
                // "default": GNOME draws light unless the GTK theme itself is a dark one.
                const auto gtkTheme = gnomeInterfaceSetting(QStringLiteral("gtk-theme"));
                dark = gtkTheme && gtkTheme->contains(QLatin1String("dark"), Qt::CaseInsensitive);
            }
        }
        m_prefersDark = dark;
    }
    return *m_prefersDark;
}

bool LinuxPlatformAppearance::reducedMotion() {
    if (!m_reducedMotion)
        m_reducedMotion = m_pendingReducedMotion.valid() ? m_pendingReducedMotion.get() : readReducedMotion();
    return *m_reducedMotion;
}

void LinuxPlatformAppearance::prefetchReducedMotion() {
    if (m_reducedMotion || m_pendingReducedMotion.valid()) return;
    // A QThread, not a bare one: QProcess watches its pipes with socket
    // notifiers, which need the thread's own event dispatcher.
    auto answer = std::make_shared<std::promise<bool>>();
    m_pendingReducedMotion = answer->get_future();
    QThread *reader = QThread::create([answer] { answer->set_value(readReducedMotion()); });
    QObject::connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader->start();
}

namespace {
LinuxPlatformAppearance &linuxPlatformAppearance() {
    static LinuxPlatformAppearance *instance = new LinuxPlatformAppearance();
    return *instance;
}
} // namespace

PlatformAppearance &platformAppearance() {
    return linuxPlatformAppearance();
}

void prefetchPlatformAppearance() {
    linuxPlatformAppearance().prefetchReducedMotion();
}

} // namespace vel
